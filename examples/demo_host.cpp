// A small host: links libxelt.so as a framework host would and prints what the library sees.
#include <cstdio>
#include <string>

#include "xelt/char_class.h"
#include "xelt/text.h"
#include "xelt/xelt.h"

namespace {

std::string Narrow(const xelt_wchar* text) {
    std::string out;
    for (; *text; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
    return out;
}

}  // namespace

int main() {
    std::printf("xelt %d.%d.%d.%d\n", xelt_Version_GetVersionMajor(),
                xelt_Version_GetVersionMinor(), xelt_Version_GetBuildMajor(),
                xelt_Version_GetBuildMinor());

    // Text: the ANSI code page follows the user's locale; UTF-16 converts to UTF-8 and back.
    const char16_t* sample = u"Gr\u00FC\u00DFe, \u4E16\u754C \U0001F600";
    const std::string utf8 = torvid::pal::ToUTF8(sample);
    std::printf("ANSI code page %u; \"%s\" is %zu UTF-16 units, %zu UTF-8 bytes; round trip %s\n",
                torvid::pal::GetActiveCodePage(), utf8.c_str(), xelt_StrLenW(sample), utf8.size(),
                torvid::pal::ToUCS2(utf8, 65001) == sample ? "exact" : "differs");
    std::string cp1252;
    for (unsigned char b : torvid::pal::ToMBCS(u"caf\u00E9 \u4E16", 1252, '?')) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", b);
        cp1252 += hex;
    }
    std::printf("u\"caf\u00E9 \u4E16\" in code page 1252, '?' for what it lacks: %s\n",
                cp1252.c_str());
    std::printf("U+00C9 is %s; lower case U+%04X\n",
                torvid::pal::IsWAlpha(0xC9) ? "a letter" : "no letter",
                static_cast<unsigned>(torvid::pal::WToLower(0xC9)));

    STracerMemBlock* block = xelt_GetTracerMemBlock();
    if (!block) {
        std::printf("tracer: no shared block\n");
        return 1;
    }
    std::printf("tracer block: executable \"%s\", folder \"%s\", level %u, output mode %u\n",
                Narrow(block->m_executableName).c_str(), Narrow(block->m_folderName).c_str(),
                block->m_level, block->m_outputMode);
    if (block->m_logFile[0]) std::printf("tracer log file: %s\n", Narrow(block->m_logFile).c_str());

    // Every module of the process shares the block: switching it to the
    // console makes the library's level-4 messages appear on stdout.
    block->m_outputMode = TracerOutputConsole;
    block->m_level = 4;
    std::printf("tracer switched to console output at level 4\n");

    xelt_OutputDebugStringW(u"xelt demo host: hello from the debugger output");
    std::printf("sent a line to the debugger output (syslog)\n");
    return 0;
}
