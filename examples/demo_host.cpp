// A small host: links libxelt.so as a framework host would and prints what the library sees.
#include <stdlib.h>

#include <cstdio>
#include <string>

#include "xelt/char_class.h"
#include "xelt/locale.h"
#include "xelt/temp_file_manager.h"
#include "xelt/text.h"
#include "xelt/translation.h"
#include "xelt/uuid.h"
#include "xelt/xelt.h"

namespace {

// Calls the library's public functions area by area and prints what they give back. UTF-16 results
// mostly pass through Narrow, which keeps ASCII and turns each other unit into '?', so a surrogate
// pair prints as two; translations are printed as UTF-8 instead. main runs the text conversions
// first, then the Show functions, and the tracer near the end, because that part switches the
// block shared by the whole process to console output. A missing tracer block ends the program
// with exit code 1.
std::string Narrow(const xelt_wchar* text) {
    std::string out;
    for (; *text; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
    return out;
}

std::string Narrow(const std::u16string& text) { return Narrow(text.c_str()); }

// Paths follow the Windows grammar; files and folders go through the library.
void ShowPathsAndFiles() {
    // mkdtemp replaces the X characters in place, so this must be a writable array.
    char scratch[] = "/tmp/xelt-demo-XXXXXX";
    if (!mkdtemp(scratch)) return;
    xelt_wchar dir[260] = {}, file[260] = {}, text[64] = {};
    // The template is plain ASCII, so a cast per character is enough; the terminator is already
    // there because dir starts zeroed.
    for (size_t i = 0; scratch[i]; ++i) dir[i] = static_cast<xelt_wchar>(scratch[i]);
    xelt_Path_Combine(dir, u"demo\\sub", 260, dir);  // in place: ".../demo\sub"
    xelt_Directory_CreateDirectory(dir);
    xelt_Path_Combine(dir, u"note.txt", 260, file);
    xelt_File_WriteAllText(file, u"caf\u00E9\r\nbar", true);
    // The text written has 9 units: four for the word, CR, LF and three for "bar". With CR LF read
    // as LF, 8 units remain and text[4] is the line feed; otherwise text[4] would be the CR. The
    // check below looks at text only if the read succeeded.
    const int read = xelt_File_ReadAllText(file, 64, text);
    std::printf("paths: %s holds %d bytes; read back as %zu units (CR LF read as LF: %s)\n",
                Narrow(file).c_str(), xelt_File_FileSize(file), xelt_StrLenW(text),
                read && text[4] == u'\n' ? "yes" : "no");
    // dir is still the inner folder here, which holds just note.txt. No user pointer is needed,
    // since the count is taken from the return value.
    const int files = xelt_Directory_Traverse(
        dir, nullptr, [](const xelt_wchar*, void*) { return 1; }, nullptr, 1, 0);
    xelt_wchar name[260] = {};
    xelt_Path_GetFileNameWithoutExtension(file, 260, name);
    std::printf("paths: the walk saw %d file(s); the stem of the file is \"%s\"\n", files,
                Narrow(name).c_str());
    // dir was extended in place, so the scratch path is copied back over its start to delete the
    // whole tree and not just the inner folder.
    for (size_t i = 0; scratch[i]; ++i) dir[i] = static_cast<xelt_wchar>(scratch[i]);
    // sizeof counts the terminator: 22 - 1 = 21 is the index just past the 21 characters of the
    // path. The zero there cuts off the old "\demo\sub" tail.
    dir[sizeof scratch - 1] = 0;
    std::printf("paths: recursive delete of the scratch folder: %s\n",
                xelt_Directory_Delete(dir, true) ? "done" : "failed");
}

// A temporary folder of the process, and a new empty file in it.
void ShowTemporaryFiles() {
    // An exception from the constructor or from a call on temp becomes one printed line, and the
    // rest of the demo still runs.
    try {
        torvid::pal::TorvidTempFileManager temp(u"demo");
        const std::u16string file = temp.GetTempFile(u"page", u"txt", nullptr);
        std::printf("temporary folder: %s\ntemporary file: %s\n",
                    Narrow(temp.GetTempDirectory()).c_str(), Narrow(file).c_str());
    } catch (const std::exception& e) {
        std::printf("no temporary folder: %s\n", e.what());
    }
}

// The framework's folders: the support folder is the folder of libxelt.so.
void ShowFolders() {
    // The getters share one signature, so a table of function pointers lets a single loop call and
    // report them.
    struct {
        const char* name;
        int (*get)(xelt_wchar*, size_t);
    } folders[] = {
        {"support", xelt_Directory_GetSupportDirectory},
        {"fonts", xelt_Directory_GetFontDirectory},
        {"CMap", xelt_Directory_GetCMapDirectory},
    };
    for (const auto& f : folders) {
        // Zeroed anew for each getter, so no text of the previous folder can show up in the next
        // line.
        xelt_wchar folder[520] = {};
        // A result of 0 only adds "(missing)"; whatever path the getter wrote is printed all the
        // same.
        const int ok = f.get(folder, 520);
        std::printf("%s folder: %s%s\n", f.name, Narrow(folder).c_str(), ok ? "" : " (missing)");
    }
}

// The machine, dates and numbers.
void ShowSystemAndDates() {
    std::printf("process %d: %u cores, %u workers, working set %.1f MiB, %.0f MiB available\n",
                xelt_Process_GetProcessId(), xelt_GetNumberOfCPUCores(), xelt_GetNumberOfWorkers(),
                xelt_Memory_WorkingSet(), xelt_Memory_PhysicalAvailable());
    xelt_wchar now[32] = {};
    // Passed by address, unlike the plain buffer sizes in the other calls, so it needs a variable
    // of its own.
    size_t length = 32;
    if (xelt_CurrentTime2ISO8601(now, &length)) std::printf("now (UTC): %s\n", Narrow(now).c_str());
    xelt_wchar date[32] = {};
    if (xelt_PdfTime2LocalTime(u"D:20230415103000+02'00'", 32, date, false))
        std::printf("PDF date D:20230415103000+02'00' reads %s\n", Narrow(date).c_str());
    int month = 0, abbreviated = 0;
    double value = 0;
    xelt_Month_TryParse(u"Sept.", &month, &abbreviated);
    // There is no digit before the point; the text stands for -0.0005, which %g prints in just
    // that form.
    xelt_Double_TryParse(u"-.5e-3", &value);
    std::printf("\"Sept.\" is month %d (abbreviated: %d); \"-.5e-3\" is %g\n", month, abbreviated,
                value);
}

// Language tags and the language database.
void ShowLanguages() {
    int id = 1;
    xelt_wchar tag[12] = {};
    // The tag is asked for only once a language was found; if either call fails, the line with the
    // bare id is printed.
    if (xelt_GetSystemLanguage(&id) && xelt_GetNameFromLanguage(id, tag, 12))
        std::printf("system language: %d, tag \"%s\"\n", id, Narrow(tag).c_str());
    else
        std::printf("system language: none (id %d)\n", id);
    // The result is not tested: a failed lookup leaves id at 1, and the row lookup below decides
    // whether anything is printed.
    xelt_GetLanguageFromName(u"DE-at", &id);
    if (const SLangInfo* row = CTorvidLocale::GetLanguageInfo(id))
        std::printf("language %d: %s \"%s\", LCID 0x%04X, setlocale name \"%s\"\n", id,
                    Narrow(row->m_canonicalName).c_str(), Narrow(row->m_description).c_str(),
                    row->GetLCID(), Narrow(row->GetLocaleName()).c_str());
}

// Translations: the host's texts are English (60, en_US); the German catalog
// "demo" lies in the support folder's lang/de_DE/.
void ShowTranslations() {
    CTorvidTranslation& translation = CTorvidTranslation::GetTranslation();
    translation.SetLanguage(89);  // de_DE, whatever the user's language
    // The catalog's folder is named after the language, so SetLanguage has to come before this
    // call.
    const bool loaded = translation.AddCatalog(u"demo", 60);
    CTorvidLocale locale;
    // The GetString calls on locale pass null where the one on translation names "demo", so the
    // domain is set here once.
    locale.SetDomain(u"demo");
    locale.SetExpandedString(u"Close", u"Schlie\u00DFen (eigener Text)");
    // The key for the "2 pages" text is the singular text followed by a unit of value 1.
    std::printf(
        "catalog \"demo\" %s; \"Open\" reads \"%s\"; \"Close\" reads \"%s\"; 2 pages: \"%s\"\n",
        loaded ? "loaded" : "not found",
        torvid::pal::ToUTF8(locale.GetString(u"Open", nullptr)).c_str(),
        torvid::pal::ToUTF8(locale.GetString(u"Close", nullptr)).c_str(),
        torvid::pal::ToUTF8(translation.GetString(u"one page\x01", u"demo")).c_str());
}

}  // namespace

int main() {
    std::printf("xelt %d.%d.%d.%d\n", xelt_Version_GetVersionMajor(),
                xelt_Version_GetVersionMinor(), xelt_Version_GetBuildMajor(),
                xelt_Version_GetBuildMinor());

    // Text: the ANSI code page follows the user's locale; UTF-16 converts to UTF-8 and back.
    const char16_t* sample = u"Gr\u00FC\u00DFe, \u4E16\u754C \U0001F600";
    // The sample has 12 UTF-16 units, as the last character takes a surrogate pair. In UTF-8 it
    // has 20 bytes: 8 ASCII characters, two letters of 2 bytes, two ideographs of 3 and one
    // character of 4.
    const std::string utf8 = torvid::pal::ToUTF8(sample);
    std::printf("ANSI code page %u; \"%s\" is %zu UTF-16 units, %zu UTF-8 bytes; round trip %s\n",
                torvid::pal::GetActiveCodePage(), utf8.c_str(), xelt_StrLenW(sample), utf8.size(),
                torvid::pal::ToUCS2(utf8, 65001) == sample ? "exact" : "differs");
    std::string cp1252;
    // The bytes are read as unsigned char, since a negative char would print E9 as FFFFFFE9. The
    // expected output is 63 61 66 E9 20 3F, where 3F is the '?' for the ideograph.
    for (unsigned char b : torvid::pal::ToMBCS(u"caf\u00E9 \u4E16", 1252, '?')) {
        // Two digits, the space and the terminator fill it exactly.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", b);
        cp1252 += hex;
    }
    std::printf("u\"caf\u00E9 \u4E16\" in code page 1252, '?' for what it lacks: %s\n",
                cp1252.c_str());
    std::printf("U+00C9 is %s; lower case U+%04X\n",
                torvid::pal::IsWAlpha(0xC9) ? "a letter" : "no letter",
                static_cast<unsigned>(torvid::pal::WToLower(0xC9)));

    // Symbol-font text: a marker names the font; its private-use characters become standard ones.
    const std::u16string symbolText = u"<\u203DSymbol>\uF061 = \uF062<\u203DWingdings> \uF0FC";
    // 65001 is UTF-8. The false leaves the substitution table in force, on top of the mapping by
    // font.
    std::printf("symbol-font text as UTF-8: %s\n",
                torvid::pal::ToMBCSNoPrivates(symbolText, 65001, false, 0).c_str());

    // 32 hex digits and the terminator.
    char md5[33] = {};
    xelt_DoMD5ToHexString("abc", md5);
    std::printf("md5(\"abc\") = %s; a new UUID: %s\n", md5,
                torvid::platform::CreateUniqueStringA().c_str());

    ShowPathsAndFiles();
    ShowFolders();
    ShowTemporaryFiles();
    ShowSystemAndDates();
    ShowLanguages();
    ShowTranslations();

    STracerMemBlock* block = xelt_GetTracerMemBlock();
    if (!block) {
        std::printf("tracer: no shared block\n");
        return 1;
    }
    std::printf("tracer block: executable \"%s\", folder \"%s\", level %u, output mode %u\n",
                Narrow(block->m_executableName).c_str(), Narrow(block->m_folderName).c_str(),
                block->m_level, block->m_outputMode);
    // A zero first unit means that no log file is named.
    if (block->m_logFile[0]) std::printf("tracer log file: %s\n", Narrow(block->m_logFile).c_str());

    // Every module of the process shares the block: switching it to the
    // console makes the library's level-4 messages appear on stdout.
    block->m_outputMode = TracerOutputConsole;
    // Raised after the mode is switched, so no level-4 message can reach the previous output in
    // between.
    block->m_level = 4;
    std::printf("tracer switched to console output at level 4\n");

    // A release assertion: the box (a line on stderr here), then the traced line.
    xelt_SetCurrentConversionPath(u"C:\\docs\\input.pdf");
    xelt_Assert(u"pages > 0", u"C:\\src\\reader.cpp", 120);

    xelt_OutputDebugStringW(u"xelt demo host: hello from the debugger output");
    std::printf("sent a line to the debugger output (syslog)\n");
    return 0;
}
