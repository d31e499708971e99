// Debugger output, the console and message boxes.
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

namespace os {

constexpr unsigned kMessageBoxIconHand = 0x10;  // the error icon

// Shows a message box with an OK button and waits for it to be closed; 1
// (OK) when it was shown. There is no desktop on Linux: the box becomes the
// line "caption: text" (UTF-8 and a line feed) on the standard error stream,
// written at once, and the call returns without waiting.
int MessageBox(std::u16string_view text, std::u16string_view caption, unsigned flags);

}  // namespace os
