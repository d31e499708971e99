// Fuzzing of the configuration file: any bytes as its contents, through the reader, the line rules
// and the traces.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "os/fs.h"
#include "platform/configuration.h"
#include "platform/tracer.h"
#include "platform/wide_string.h"

namespace {

// Runs arbitrary bytes through the configuration reader as a file, then checks the string helpers
// on the file's text and on the same bytes taken as UTF-16 units. Start-up makes one scratch file
// name, which each input overwrites and RemoveScratch deletes at exit. A trace block of its own
// and zeroed globals keep one input from affecting the next. A broken rule traps, which the fuzzer
// reports as a crash.
void Check(bool condition) {
    if (!condition) __builtin_trap();
}

std::string g_folder, g_file;

void RemoveScratch() {
    // The file goes first, because rmdir fails on a folder that is not empty.
    std::remove(g_file.c_str());
    rmdir(g_folder.c_str());
}

// The text's pieces put together again give the text.
void CheckSplit(const std::u16string& text) {
    using namespace wide_string;
    // With false, empty pieces are kept: "a\n\nb" must give "a", "" and "b", or joining could not
    // restore the text.
    const auto pieces = Split(text, u'\n', false);
    std::u16string joined;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i) joined += u'\n';
        joined += pieces[i];
    }
    Check(joined == text);
    for (const auto& piece : Split(text, {u'\t', u' '}, true))
        Check(!piece.empty() && piece.find_first_of(u"\t ") == std::u16string::npos);
    const std::u16string trimmed = Trim(text);
    Check(Trim(trimmed) == trimmed);
    const int slash = FindFirstOf(text, {u'/'});
    Check(slash == -1 ? text.find(u'/') == std::u16string::npos
                      : text[static_cast<std::size_t>(slash)] == u'/');
    // n line feeds make n + 1 pieces, and each replacement adds one unit: "a\nb\nc" has 5 units
    // and 3 pieces, so the result has 7.
    Check(ReplaceAll(text, u"\n", u"\r\n").size() == text.size() + pieces.size() - 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/xelt-fuzz-config-XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    g_folder = tmpl;
    g_file = g_folder + "/configuration.txt";
    // Registered after both strings were constructed, so the handler runs before they are
    // destroyed.
    std::atexit(RemoveScratch);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Traces are formatted but go nowhere.
    STracerMemBlock block{};
    block.m_level = 4;
    block.m_outputMode = TracerOutputNone;
    STracerMemBlock* saved = g_tracer.m_block;
    // block lives on this call's stack, so the saved pointer must be put back before returning.
    g_tracer.m_block = &block;

    FILE* f = std::fopen(g_file.c_str(), "wb");
    if (!f) std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    g_numberOfCPUCores = 0;
    g_physicalAvailableMB = 0;
    g_vantoOptions = 0;
    ReadConfigurationFile(os::FromNative(g_file));

    std::u16string text;
    if (wide_string::ReadAllText(os::FromNative(g_file), text)) CheckSplit(text);
    // The same bytes as UTF-16 units.
    std::u16string units(size / 2, u'\0');
    // Low byte first; the last byte of an odd size is dropped, so 5 bytes give 2 units.
    for (std::size_t i = 0; i + 1 < size; i += 2)
        units[i / 2] = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    CheckSplit(units);

    g_tracer.m_block = saved;
    return 0;
}
