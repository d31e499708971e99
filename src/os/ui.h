// Debugger output.
#pragma once

#include <string_view>

namespace os {

// Sends a text to the debugger output: syslog at debug priority, where
// journalctl shows it. The bytes are passed as they are; a text of nothing
// but line breaks is not sent, since a log record holds one line anyway.
void DebugOutput(std::string_view bytes);

}  // namespace os

namespace os {

// Writes bytes to the standard output in one call, through the C library's
// stream so that the host's own output stays in order.
void WriteConsole(std::string_view bytes);

}  // namespace os
