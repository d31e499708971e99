// The wide-string utilities: the path pieces by the library's grammar, text reading, cutting and
// trimming.
#include "platform/wide_string.h"

#include <gtest/gtest.h>

#include "os/fs.h"
#include "support/child.h"

namespace {

using namespace wide_string;
using Pieces = std::vector<std::u16string>;

// Failure messages take narrow text, so a row's UTF-16 input is converted before it goes into
// SCOPED_TRACE.
std::string Utf8(const std::u16string& s) { return os::ToNative(s); }

// A separator is added only where the first part lacks one, and it is a backslash even after
// slashes: "/tmp/bin" gives "/tmp/bin\configuration.txt". A second part that starts with a
// separator or a drive replaces the first, so "C:\a" and "D:b" give "D:b". One empty part yields
// the other; two empty parts fail.
TEST(WideStringPaths, CombineDirectoryAndFileName) {
    struct Row {
        const char16_t* a;
        const char16_t* b;
        bool ok;
        const char16_t* combined;
    } combine[] = {
        {u"C:\\a", u"b", true, u"C:\\a\\b"},
        {u"C:\\a\\", u"b", true, u"C:\\a\\b"},
        {u"C:/a/", u"b", true, u"C:/a/b"},
        {u"C:\\a", u"\\b", true, u"\\b"},
        {u"C:\\a", u"/b", true, u"/b"},
        {u"C:\\a", u"D:b", true, u"D:b"},
        {u"C:", u"x", true, u"C:\\x"},
        {u"", u"b", true, u"b"},
        {u"a", u"", true, u"a"},
        {u"", u"", false, u"unchanged"},
        {u"/tmp/bin", u"configuration.txt", true, u"/tmp/bin\\configuration.txt"},
    };
    for (const Row& row : combine) {
        SCOPED_TRACE(Utf8(row.a) + " + " + Utf8(row.b));
        // Preset to the text that the failing row expects, so that row also shows that a refused
        // call writes nothing.
        std::u16string out = u"unchanged";
        EXPECT_EQ(CombinePath(row.a, row.b, out), row.ok);
        EXPECT_EQ(out, row.combined);
    }

    // The separator at the cut belongs to neither part, except at a drive root: "C:\file.txt"
    // keeps "C:\" as its directory. A run of separators at the cut goes as a whole, while
    // "/tmp//bin//host" keeps the inner double slash. A bare "\\server" is all directory.
    struct Split {
        const char16_t* path;
        const char16_t* directory;
        const char16_t* file;
    } parts[] = {
        {u"C:\\dir\\file.txt", u"C:\\dir", u"file.txt"},
        {u"C:\\dir\\", u"C:\\dir", u""},
        {u"C:\\", u"C:\\", u""},
        {u"C:\\file.txt", u"C:\\", u"file.txt"},
        {u"C:file.txt", u"C:", u"file.txt"},
        {u"C:", u"C:", u""},
        {u"file.txt", u"", u"file.txt"},
        {u"\\\\server\\share\\f", u"\\\\server\\share", u"f"},
        {u"\\\\server", u"\\\\server", u""},
        {u"\\\\?\\C:\\x", u"\\\\?\\C:", u"x"},
        {u"dir/sub/file", u"dir/sub", u"file"},
        {u"/tmp//bin//host", u"/tmp//bin", u"host"},
        {u"C:\\src\\reader", u"C:\\src", u"reader"},
    };
    for (const Split& row : parts) {
        SCOPED_TRACE(Utf8(row.path));
        // Both start as "x" because several rows expect an empty part; without the preset, a call
        // that wrote nothing would pass.
        std::u16string directory = u"x", file = u"x";
        EXPECT_TRUE(GetDirectoryName(row.path, directory));
        EXPECT_TRUE(GetFileName(row.path, file));
        EXPECT_EQ(directory, row.directory);
        EXPECT_EQ(file, row.file);
    }

    // In place, as the loader uses them.
    std::u16string path = u"/opt/app/host";
    // Input and output are the same string here, so each function must finish with its input
    // before it stores the result. The path goes from "/opt/app/host" to "/opt/app" and then gets
    // the file name.
    EXPECT_TRUE(GetDirectoryName(path, path));
    EXPECT_TRUE(CombinePath(path, u"configuration.txt", path));
    EXPECT_EQ(path, u"/opt/app\\configuration.txt");
}

TEST(WideStringPaths, FailuresLeaveTheOutputAlone) {
    std::u16string out = u"kept";
    EXPECT_FALSE(GetDirectoryName(u"", out));
    EXPECT_FALSE(GetFileName(u"", out));
    // The 520-unit work buffer: a result of 520 units does not fit, 519 does.
    const std::u16string name519(519, u'n'), name520(520, u'n');
    // The limit counts the result, not the input: with the three-unit prefix, the 519-unit name
    // makes a path of 522 units and still succeeds below.
    EXPECT_FALSE(GetFileName(u"C:\\" + name520, out));
    // 518 units, one separator and one more unit make 520, which is refused; starting from 517
    // gives 519, which fits.
    EXPECT_FALSE(CombinePath(std::u16string(518, u'a'), u"b", out));
    // One check covers the four failed calls above, since any of them that wrote would have
    // replaced "kept".
    EXPECT_EQ(out, u"kept");
    EXPECT_TRUE(GetFileName(u"C:\\" + name519, out));
    EXPECT_EQ(out, name519);
    EXPECT_TRUE(CombinePath(std::u16string(517, u'a'), u"b", out));
    EXPECT_EQ(out.size(), 519u);
}

TEST(WideStringFiles, ExecutableAndExistence) {
    std::u16string exe;
    ASSERT_TRUE(GetExecutablePath(exe));
    EXPECT_TRUE(FileExists(exe));
    std::u16string folder;
    ASSERT_TRUE(GetDirectoryName(exe, folder));
    EXPECT_FALSE(FileExists(folder));  // a folder is no file
    EXPECT_FALSE(FileExists(u""));
    EXPECT_FALSE(FileExists(folder + u"/no-such-file"));
}

TEST(WideStringFiles, ReadAllTextAndLines) {
    xelt_test::ScopedTempDir dir;
    const std::u16string folder = os::FromNative(dir.path());
    // The bytes are a std::string so that the nul row can carry its zero with an explicit length
    // of 5. Both that zero and Ctrl-Z end the text early, and an empty file still counts as one
    // empty line.
    struct Row {
        const char* name;
        std::string bytes;
        const char16_t* text;
        Pieces lines;
    } rows[] = {
        {"lf", "a\nb\n", u"a\nb\n", {u"a", u"b", u""}},
        {"crlf", "a\r\nb", u"a\nb", {u"a", u"b"}},
        // Text mode leaves the CR before a CR LF, the line split then takes it.
        {"lone-cr", "a\rb\r\r\nc", u"a\rb\r\nc", {u"a\rb", u"c"}},
        {"bom", "\xEF\xBB\xBFx \xC3\xA9", u"x \u00E9", {u"x \u00E9"}},
        {"ctrl-z",
         "ab\x1A"
         "cd",
         u"ab",
         {u"ab"}},
        {"nul", std::string("ab\0cd", 5), u"ab", {u"ab"}},
        {"empty", "", u"", {u""}},
        {"bad-utf8", "a\xFFz", u"a\uFFFDz", {u"a\uFFFDz"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::u16string path = folder + u"/" + os::FromNative(row.name);
        // Written in binary, so the CR and LF bytes reach the disk exactly as the row gives them.
        xelt_test::WriteFile(dir.path() + "/" + row.name, row.bytes);
        std::u16string text;
        ASSERT_TRUE(ReadAllText(path, text));
        EXPECT_EQ(text, row.text);
        // The old element must be gone afterwards: success replaces the vector instead of
        // appending to it.
        Pieces lines{u"old"};
        ASSERT_TRUE(ReadAllLines(path, lines));
        EXPECT_EQ(lines, row.lines);
    }

    Pieces untouched{u"old"};
    std::u16string text = u"old";
    EXPECT_FALSE(ReadAllLines(folder + u"/missing", untouched));
    EXPECT_FALSE(ReadAllText(folder, text));  // a folder
    EXPECT_FALSE(ReadAllText(u"", text));
    // 1,024,000 units do not fit the reading buffer; one fewer do.
    xelt_test::WriteFile(dir.path() + "/big", std::string(1024000, 'x'));
    // The file is plain ASCII, so its byte count is also its unit count.
    EXPECT_FALSE(ReadAllText(folder + u"/big", text));
    EXPECT_EQ(text, u"old");
    EXPECT_EQ(untouched, Pieces{u"old"});
    xelt_test::WriteFile(dir.path() + "/big", std::string(1023999, 'x'));
    EXPECT_TRUE(ReadAllText(folder + u"/big", text));
    EXPECT_EQ(text.size(), 1023999u);
}

TEST(WideStringText, FindReplaceSplitTrim) {
    EXPECT_EQ(FindFirstOf(u"a/b", {u'b', u'/'}), 2);  // the first unit of the set decides
    EXPECT_EQ(FindFirstOf(u"a/b", {u'x', u'/'}), 1);
    EXPECT_EQ(FindFirstOf(u"a/b", {u'x'}), -1);
    EXPECT_EQ(FindFirstOf(u"", {u'x'}), -1);
    EXPECT_EQ(FindFirstOf(u"abc", {}), -1);

    // Inserted text is not searched again: each "a" becomes "ba" once, although "ba" contains the
    // pattern.
    EXPECT_EQ(ReplaceAll(u"aaa", u"a", u"ba"), u"bababa");
    EXPECT_EQ(ReplaceAll(u"a\r\nb\r\n", u"\r\n", u"\n"), u"a\nb\n");
    EXPECT_EQ(ReplaceAll(u"abab", u"ab", u""), u"");
    // An empty pattern changes nothing, rather than matching between the units.
    EXPECT_EQ(ReplaceAll(u"abc", u"", u"x"), u"abc");
    EXPECT_EQ(ReplaceChar(u"a b c", u' ', u'\t'), u"a\tb\tc");

    // With empty pieces kept, three separators give four pieces, the last one empty. Dropping them
    // leaves two, and turns an empty input from one piece into none.
    EXPECT_EQ(Split(u"a,,b,", u',', false), (Pieces{u"a", u"", u"b", u""}));
    EXPECT_EQ(Split(u"a,,b,", u',', true), (Pieces{u"a", u"b"}));
    EXPECT_EQ(Split(u"", u',', false), (Pieces{u""}));
    EXPECT_EQ(Split(u"", u',', true), Pieces{});
    // Every further separator counts as the first.
    EXPECT_EQ(Split(u"a;b,c", {u',', u';'}, false), (Pieces{u"a", u"b", u"c"}));

    EXPECT_EQ(Trim(u" \t a b \r\n"), u"a b");
    EXPECT_EQ(Trim(u"\u3000x\u2028"), u"x");
    EXPECT_EQ(Trim(u"\u00A0x\uFEFF"),
              u"\u00A0x\uFEFF");  // no-break space and BOM are no white space
    EXPECT_EQ(Trim(u" \t "), u"");
    std::u16string s = u"  y  ";
    TrimInPlace(s);
    EXPECT_EQ(s, u"y");
}

TEST(WideStringText, TryParseIntegerIsTheFlatParser) {
    // The preset 7 shows that success stores a value; the -12 must then survive both refusals.
    // "0x10" is refused as a whole, not read as 0 up to the "x".
    int value = 7;
    EXPECT_TRUE(TryParseInteger(u"-12", &value));
    EXPECT_EQ(value, -12);
    EXPECT_FALSE(TryParseInteger(u"0x10", &value));
    EXPECT_FALSE(TryParseInteger(u"", &value));
    EXPECT_EQ(value, -12);
}

}  // namespace
