// The path of the document being converted, named in assertion messages.
#pragma once

#include <string>

extern std::u16string g_conversionPath;
