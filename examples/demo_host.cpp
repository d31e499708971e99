// A small host: links libxelt.so as a framework host would and prints what the library sees.
#include <cstdio>
#include <string>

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
