// The language database: one SLangInfo row per language id from 2 to 233, built on first use.
#pragma once

#include <map>

#include "xelt/locale.h"

// A row as the table holds it.
struct LanguageRow {
    int language;
    const char16_t* canonicalName;
    unsigned primaryLanguageId;
    unsigned subLanguageId;
    const char16_t* description;
    unsigned layoutDirection;
};

// The rows in ascending id order, 2 to 233.
extern const LanguageRow kLanguageRows[];
extern const std::size_t kLanguageRowCount;

// The database, keyed by language id; made complete by the first call.
const std::map<int, SLangInfo>& GetLanguageDatabase();
