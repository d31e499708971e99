// The path grammar and the path family: tables of Windows and Linux paths, buffers, queries.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "os/fs.h"
#include "os/test_seams.h"
#include "platform/path_grammar.h"
#include "platform/paths.h"
#include "support/child.h"
#include "support/low_memory.h"
#include "support/sanitizers.h"
#include "xelt/text.h"
#include "xelt/xelt.h"

namespace {

namespace g = path_grammar;
using std::u16string;

// For failure messages only: test paths are UTF-16, and traces need narrow text.
std::string U8(std::u16string_view s) { return torvid::pal::ToUTF8(u16string(s)); }

using TextFn = std::function<int(const xelt_wchar*, size_t, xelt_wchar*)>;

// Runs fn on path and checks the result and text, then the buffer checklist:
// null buffer, capacity equal to the text's length (0, untouched), one more
// (1), and the input's own storage as the buffer.
void CheckBuffers(const TextFn& fn, const u16string& path, const u16string& expected) {
    // fn must return exactly 1 on success and 0 on failure, and path must be a real string, so
    // null inputs are tested separately by the callers.
    SCOPED_TRACE("input: " + U8(path) + " expected: " + U8(expected));
    EXPECT_EQ(fn(path.c_str(), 1000, nullptr), 0);
    // Eight spare units filled with '#' make any write past the answer visible, and show whether a
    // failed call wrote at all.
    std::vector<xelt_wchar> buf(expected.size() + 8, u'#');
    // For "file" this is a capacity of 4: the text would fit but its terminator would not, so the
    // call has to fail before it writes.
    EXPECT_EQ(fn(path.c_str(), expected.size(), buf.data()), 0);
    EXPECT_EQ(buf, std::vector<xelt_wchar>(expected.size() + 8, u'#'));
    // An assertion, because after a failure the buffer has no terminator and the next line would
    // read past its end.
    ASSERT_EQ(fn(path.c_str(), expected.size() + 1, buf.data()), 1);
    EXPECT_EQ(u16string(buf.data()), expected);
    EXPECT_EQ(buf[expected.size() + 1], u'#');  // nothing past the terminator
    // Sized for path and answer together, so either may be the longer one and the in-place call
    // cannot fail for lack of room.
    std::vector<xelt_wchar> same(path.size() + expected.size() + 4, u'#');
    std::copy(path.begin(), path.end(), same.begin());
    same[path.size()] = 0;
    // With input and output in one place, a function that writes before it has finished reading
    // would spoil its own input.
    ASSERT_EQ(fn(same.data(), same.size(), same.data()), 1);
    EXPECT_EQ(u16string(same.data()), expected);
}

TEST(PathGrammar, RootNameAndDirectory) {
    // The name is a drive or server prefix and the directory is the whole run of separators after
    // it. Three leading separators name no server, so "///x" has only a directory. \x3F stands for
    // a question mark because two of them before a slash form a trigraph where trigraphs are
    // enabled.
    struct Row {
        const char16_t* path;
        const char16_t* name;
        const char16_t* directory;
    } rows[] = {
        {u"C:\\x", u"C:", u"\\"},
        {u"c:", u"c:", u""},
        {u"C:x", u"C:", u""},
        {u"\\\\server\\share", u"\\\\server", u"\\"},
        {u"\\\\?\\C:\\x", u"\\\\?", u"\\"},
        {u"\\\\.\\dev", u"\\\\.", u"\\"},
        {u"\\??\\C:", u"\\??", u"\\"},
        {u"/?\x3F/x", u"/?\x3F", u"/"},
        {u"\\\\?\\\\x", u"\\\\?", u"\\\\"},  // a separator fifth: a server name "\\?"
        {u"\\\\?", u"\\\\?", u""},
        {u"/home/u", u"", u"/"},
        {u"//x", u"//x", u""},
        {u"//x//y", u"//x", u"//"},
        {u"///x", u"", u"///"},
        {u"x", u"", u""},
        {u"1:x", u"", u""},
        {u"\u00E9:x", u"", u""},  // drives are ASCII letters
        {u"", u"", u""},
    };
    // Both functions get the full path and work on their own; RootDirectory has to find the end of
    // the root name itself.
    for (const Row& row : rows) {
        SCOPED_TRACE(U8(row.path));
        EXPECT_EQ(g::RootName(row.path), row.name);
        EXPECT_EQ(g::RootDirectory(row.path), row.directory);
    }
}

// A path splits into root name, root directory and names. A run of separators between names counts
// once, and a separator at the end gives one empty last element, so "a\" has two elements and "a"
// has one.
TEST(PathGrammar, ElementsAbsoluteAndRooted) {
    struct Row {
        const char16_t* path;
        std::vector<u16string> elements;
        // Needs both a root name and a root directory: "C:a" lacks the second and "/home/u" the
        // first, so neither is absolute here.
        bool absolute;
        // Weaker than absolute: a leading separator is enough, or a letter and a colon. That
        // letter test is wider than the one for drives, so a path can be rooted although RootName
        // finds nothing in it.
        bool rooted;
    } rows[] = {
        {u"C:\\a\\b\\", {u"C:", u"\\", u"a", u"b", u""}, true, true},
        {u"C:a", {u"C:", u"a"}, false, true},
        {u"//x/y", {u"//x", u"/", u"y"}, true, true},
        {u"/home/u", {u"/", u"home", u"u"}, false, true},
        {u"\\x", {u"\\", u"x"}, false, true},
        {u"a//b", {u"a", u"b"}, false, false},
        {u"a\\", {u"a", u""}, false, false},
        {u"\\\\?\\C:\\x", {u"\\\\?", u"\\", u"C:", u"x"}, true, true},
        {u"x:", {u"x:"}, false, true},
        {u"\u00E9:x", {u"\u00E9:x"}, false, true},  // rooted by the letter test
        {u"1:", {u"1:"}, false, false},
        {u"", {}, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(U8(row.path));
        std::vector<u16string> got;
        // The elements are views, so they are copied into strings that can be compared with the
        // table.
        for (g::View e : g::Elements(row.path)) got.emplace_back(e);
        EXPECT_EQ(got, row.elements);
        EXPECT_EQ(g::IsAbsolute(row.path), row.absolute);
        EXPECT_EQ(g::IsRooted(row.path), row.rooted);
    }
}

// A q with another root name replaces p entirely. With the same one, or none, q's root directory
// cuts p back to its root name, and a q without one is added to p. So "C:\a" and "C:y" give
// "C:\a\y", while "C:\a" and "\b" give "C:\b". A bare drive gets no separator, but a bare server
// does.
TEST(PathGrammar, AppendRule) {
    struct Row {
        const char16_t* p;
        const char16_t* q;
        const char16_t* result;
    } rows[] = {
        {u"C:\\a", u"b", u"C:\\a\\b"},
        {u"C:\\a\\", u"b", u"C:\\a\\b"},
        {u"C:", u"b", u"C:b"},
        {u"", u"b", u"b"},
        {u"C:\\a", u"\\b", u"C:\\b"},
        {u"C:\\a", u"D:\\y", u"D:\\y"},
        {u"C:\\a", u"D:y", u"D:y"},
        {u"C:\\a", u"C:y", u"C:\\a\\y"},
        {u"\\\\s\\x", u"\\y", u"\\\\s\\y"},
        {u"/home", u"x", u"/home\\x"},
        {u"x", u"//s/y", u"//s/y"},
        {u"..", u"..", u"..\\.."},
        {u"\\\\server", u"x", u"\\\\server\\x"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(U8(row.p) + " + " + U8(row.q));
        // Append changes its first argument, so every row starts from a fresh string.
        u16string p = row.p;
        g::Append(p, row.q);
        EXPECT_EQ(p, row.result);
    }
}

// The four functions share one table because their answers have to agree on where the file name
// begins. Runs of separators before the name are dropped from the parent, except those that belong
// to the root: "//x/y" keeps "//x/".
TEST(Paths, PartsOfAPath) {
    struct Row {
        const char16_t* path;
        const char16_t* parent;
        const char16_t* name;
        // Starts at the last dot of the file name and stops at a colon. A leading dot alone starts
        // no extension, and neither does "..", yet "..." splits into ".." and ".".
        const char16_t* extension;
        const char16_t* stem;
    } rows[] = {
        {u"C:\\dir\\file.txt", u"C:\\dir", u"file.txt", u".txt", u"file"},
        {u"C:\\dir\\", u"C:\\dir", u"", u"", u""},
        {u"C:\\", u"C:\\", u"", u"", u""},
        {u"C:\\file.txt", u"C:\\", u"file.txt", u".txt", u"file"},
        {u"C:file.txt", u"C:", u"file.txt", u".txt", u"file"},
        {u"C:", u"C:", u"", u"", u""},
        {u"file.txt", u"", u"file.txt", u".txt", u"file"},
        {u"\\\\server\\share\\f", u"\\\\server\\share", u"f", u"", u"f"},
        {u"dir/sub/file", u"dir/sub", u"file", u"", u"file"},
        {u"C:\\dir\\\\\\f", u"C:\\dir", u"f", u"", u"f"},
        {u"\\\\?\\C:\\x", u"\\\\?\\C:", u"x", u"", u"x"},
        {u"archive.tar.gz", u"", u"archive.tar.gz", u".gz", u"archive.tar"},
        {u".profile", u"", u".profile", u"", u".profile"},
        {u"a.", u"", u"a.", u".", u"a"},
        {u"..", u"", u"..", u"", u".."},
        {u".", u"", u".", u"", u"."},
        {u"...", u"", u"...", u".", u".."},
        {u"file.txt:stream", u"", u"file.txt:stream", u".txt", u"file"},
        {u"dir.d\\file", u"dir.d", u"file", u"", u"file"},
        {u"/home/u", u"/home", u"u", u"", u"u"},
        {u"/home/u/.bashrc.bak", u"/home/u", u".bashrc.bak", u".bak", u".bashrc"},
        {u"/x", u"/", u"x", u"", u"x"},
        {u"/", u"/", u"", u"", u""},
        {u"//x", u"//x", u"", u"", u""},
        {u"//x/y", u"//x/", u"y", u"", u"y"},
        {u"/tmp\\TorvidDocuments\\pid_42", u"/tmp\\TorvidDocuments", u"pid_42", u"", u"pid_42"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(U8(row.path));
        // An empty part is still an answer: for "file.txt" the parent is empty text with result 1.
        // Only an empty or null path gives 0, as checked after the loop.
        CheckBuffers(xelt_Path_GetDirectoryName, row.path, row.parent);
        CheckBuffers(xelt_Path_GetFileName, row.path, row.name);
        CheckBuffers(xelt_Path_GetExtension, row.path, row.extension);
        CheckBuffers(xelt_Path_GetFileNameWithoutExtension, row.path, row.stem);
    }
    xelt_wchar buf[8] = {u'#', 0};
    for (const TextFn& fn :
         {TextFn(xelt_Path_GetDirectoryName), TextFn(xelt_Path_GetFileName),
          TextFn(xelt_Path_GetExtension), TextFn(xelt_Path_GetFileNameWithoutExtension)}) {
        // The null path comes with a usable buffer and capacity, so the 0 can only be due to the
        // path.
        EXPECT_EQ(fn(nullptr, 8, buf), 0);
        EXPECT_EQ(fn(u"", 8, buf), 0);
        EXPECT_EQ(buf[0], u'#');
    }
}

// Only the backslash counts here, although both separators are accepted elsewhere: "C:/dir/" gains
// a backslash, and its slash is not removed.
TEST(Paths, AddAndRemoveBackslash) {
    struct Row {
        const char16_t* path;
        const char16_t* added;
    } rows[] = {
        {u"C:\\dir", u"C:\\dir\\"},
        {u"C:\\dir\\", u"C:\\dir\\"},
        {u"C:/dir/", u"C:/dir/\\"},
        {u"/home/u", u"/home/u\\"},
    };
    for (const Row& row : rows) CheckBuffers(xelt_PathAddBackslash, row.path, row.added);
    xelt_wchar buf[4] = {u'#'};
    EXPECT_EQ(xelt_PathAddBackslash(u"", 4, buf), 0);
    EXPECT_EQ(xelt_PathAddBackslash(nullptr, 4, buf), 0);
    EXPECT_EQ(buf[0], u'#');

    struct RemoveRow {
        const char16_t* path;
        const char16_t* after;
        // The returned pointer marks the place of the original last unit, whether it was removed
        // or not. "C:\dir\" has 7 units and gives 6, where the terminator now stands; "C:\dir" has
        // 6 and gives 5, its final r.
        size_t at;
    } removes[] = {
        {u"C:\\dir\\", u"C:\\dir", 6}, {u"C:\\dir", u"C:\\dir", 5}, {u"C:/dir/", u"C:/dir/", 6},
        {u"C:\\", u"C:", 2},           {u"a\\\\", u"a\\", 2},
    };
    for (const RemoveRow& row : removes) {
        SCOPED_TRACE(U8(row.path));
        // The function shortens the text in place, so it needs writable storage rather than the
        // literal.
        u16string text = row.path;
        xelt_wchar* end = xelt_PathRemoveBackslash(text.data());
        // Read through c_str(), because the string's own size does not change when a terminator is
        // written into it.
        EXPECT_EQ(u16string(text.c_str()), row.after);
        EXPECT_EQ(end, text.data() + row.at);
    }
    xelt_wchar empty[1] = {0};
    // Empty text has no last unit to point at, so the answer is null, as for a null path.
    EXPECT_EQ(xelt_PathRemoveBackslash(empty), nullptr);
    EXPECT_EQ(xelt_PathRemoveBackslash(nullptr), nullptr);
}

TEST(Paths, QuoteSpaces) {
    struct Row {
        const char16_t* path;
        const char16_t* written;
        // 1 means that the written text is in quotes, including text that came in quoted. 0 for a
        // path without blanks is no failure: the path is still copied.
        int result;
    } rows[] = {
        {u"C:\\My Files\\a.txt", u"\"C:\\My Files\\a.txt\"", 1},
        {u"\"C:\\My Files\"", u"\"C:\\My Files\"", 1},
        {u"\"a b", u"\"\"a b\"", 1},
        {u"C:\\dir", u"C:\\dir", 0},
        {u"a\tb", u"a\tb", 0},  // a tab is not a blank
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(U8(row.path));
        // A path with only an opening quote does not count as quoted, so it gets a full pair
        // around it, and three quotes result.
        u16string exp = row.written;
        xelt_wchar buf[64];
        EXPECT_EQ(xelt_PathQuoteSpaces(row.path, 64, buf), row.result);
        EXPECT_EQ(u16string(buf), exp);
        // CheckBuffers takes 0 for a failure and expects an untouched buffer, so rows that copy
        // the path and return 0 cannot go through it.
        if (row.result == 1) CheckBuffers(xelt_PathQuoteSpaces, row.path, exp);
        // In place, the answer is the same.
        u16string same = row.path;
        // Growing to 64 units makes room for two more quotes and fills the rest with zeros, which
        // also terminates the input.
        same.resize(64);
        EXPECT_EQ(xelt_PathQuoteSpaces(same.data(), 64, same.data()), row.result);
        EXPECT_EQ(u16string(same.c_str()), exp);
    }
    xelt_wchar buf[4] = {u'#'};
    EXPECT_EQ(xelt_PathQuoteSpaces(u"", 4, buf), 0);
    EXPECT_EQ(xelt_PathQuoteSpaces(nullptr, 4, buf), 0);
    EXPECT_EQ(xelt_PathQuoteSpaces(u"a b", 5, buf), 0);  // "a b" quoted needs 6
    // Here 0 does mean failure, and the buffer is untouched. The result alone does not tell this
    // from a copied path without blanks.
    EXPECT_EQ(buf[0], u'#');
}

// The new extension may come with or without its dot. Null removes the old one with its dot, while
// empty text leaves the dot: "file" against "file.". In "file.txt:s" the extension found is the 4
// units ".txt", so the last 4 of the 10 units go and "file.t" remains to take ".md".
TEST(Paths, ChangeExtension) {
    struct Row {
        const char16_t* path;
        const char16_t* extension;
        const char16_t* result;
    } rows[] = {
        {u"file.txt", u"md", u"file.md"},
        {u"file.txt", u".md", u"file.md"},
        {u"file.txt", u"", u"file."},
        {u"file.txt", nullptr, u"file"},
        {u"archive.tar.gz", u"zip", u"archive.tar.zip"},
        {u"dir.d\\file", u"txt", u"dir.d\\file.txt"},
        {u".profile", u"bak", u".profile.bak"},
        {u"a.", u"b", u"a.b"},
        {u"file.txt:s", u"md", u"file.t.md"},  // the extension's length comes off the end
        {u"domain", u"mo", u"domain.mo"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(U8(row.path) + " ext " + (row.extension ? U8(row.extension) : "null"));
        const char16_t* ext = row.extension;
        // The shared check passes path, capacity and buffer only, so the extension is bound in the
        // lambda.
        CheckBuffers([ext](const xelt_wchar* p, size_t c,
                           xelt_wchar* b) { return xelt_Path_ChangeExtension(p, ext, c, b); },
                     row.path, row.result);
    }
    xelt_wchar buf[4] = {u'#', 0};
    EXPECT_EQ(xelt_Path_ChangeExtension(nullptr, u"x", 4, buf), 0);
    // Even with nothing to change, a null buffer is refused; the next call differs only in having
    // one.
    EXPECT_EQ(xelt_Path_ChangeExtension(u"", u"x", 4, nullptr), 0);
    EXPECT_EQ(xelt_Path_ChangeExtension(u"", u"x", 4, buf), 1);  // the extension is not used
    EXPECT_EQ(buf[0], 0);
    // The old extension goes through a work buffer of 260 units.
    u16string longest = u"a." + u16string(258, u'x');
    u16string tooLong = u"a." + u16string(259, u'x');
    // The extension counts with its dot and terminator: 258 letters need 260 units and just fit,
    // while 259 need 261. The output has ample room, so the second failure can only come from the
    // work buffer.
    std::vector<xelt_wchar> big(600);
    EXPECT_EQ(xelt_Path_ChangeExtension(longest.c_str(), u"y", big.size(), big.data()), 1);
    EXPECT_EQ(u16string(big.data()), u"a.y");
    EXPECT_EQ(xelt_Path_ChangeExtension(tooLong.c_str(), u"y", big.size(), big.data()), 0);
}

// Differs from Append: a rooted second path replaces the first completely, so "C:\a" and "\b" give
// "\b" and keep no drive, and a bare "C:" does get a separator. A slash at the end of the first
// path is enough, and no backslash is added after it.
TEST(Paths, Combine) {
    struct Row {
        const char16_t* first;
        const char16_t* second;
        const char16_t* result;  // null: 0
    } rows[] = {
        {u"C:\\a", u"b", u"C:\\a\\b"},
        {u"C:\\a\\", u"b", u"C:\\a\\b"},
        {u"C:/a/", u"b", u"C:/a/b"},
        {u"C:\\a", u"\\b", u"\\b"},
        {u"C:\\a", u"/b", u"/b"},
        {u"C:\\a", u"D:b", u"D:b"},
        {u"C:", u"x", u"C:\\x"},
        {u"", u"b", u"b"},
        {nullptr, u"b", u"b"},
        {u"a", u"", u"a"},
        {u"a", nullptr, u"a"},
        {u"a\\.\\..", u"..\\\\b", u"a\\.\\..\\..\\\\b"},  // nothing is normalised
        {u"/home/u/.local/share", u"TorvidDocuments", u"/home/u/.local/share\\TorvidDocuments"},
        {u"", u"", nullptr},
        {nullptr, nullptr, nullptr},
        {nullptr, u"", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE((row.first ? U8(row.first) : "null") + " + " +
                     (row.second ? U8(row.second) : "null"));
        xelt_wchar buf[64] = {u'#', 0};
        if (!row.result) {
            EXPECT_EQ(xelt_Path_Combine(row.first, row.second, 64, buf), 0);
            // With both paths null or empty there is nothing to combine, and the call must fail
            // without writing an empty string.
            EXPECT_EQ(buf[0], u'#');
            continue;
        }
        const char16_t* second = row.second;
        // A null first path cannot become the string that CheckBuffers needs, so these rows check
        // only the result here. Their text is compared in the second-path check below.
        if (row.first && row.first[0])
            CheckBuffers([second](const xelt_wchar* p, size_t c,
                                  xelt_wchar* b) { return xelt_Path_Combine(p, second, c, b); },
                         row.first, row.result);
        else
            EXPECT_EQ(xelt_Path_Combine(row.first, row.second, 64, buf), 1);
        // The second path's storage as the buffer works too.
        if (row.second && row.second[0]) {
            // The roles are swapped: first is fixed and the second path is the varying input, so
            // the in-place step now overwrites the second path's storage.
            const char16_t* first = row.first;
            CheckBuffers([first](const xelt_wchar* p, size_t c,
                                 xelt_wchar* b) { return xelt_Path_Combine(first, p, c, b); },
                         row.second, row.result);
        }
    }
}

// Valid asks for no more than a path that is neither null nor empty: a lone blank and "*" pass.
// Whether it is rooted is a separate question.
TEST(Paths, RootedValidAndSeparator) {
    struct Row {
        const char16_t* path;
        int rooted;
        int valid;
    } rows[] = {
        {u"\\x", 1, 1},  {u"/x", 1, 1},       {u"C:x", 1, 1},      {u"x:", 1, 1},
        {u"x", 0, 1},    {u"1:", 0, 1},       {u"\u00E9:x", 1, 1}, {u" ", 0, 1},
        {u"*", 0, 1},    {u"//server", 1, 1}, {u"/home/u", 1, 1},  {u"", 0, 0},
        {nullptr, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path ? U8(row.path) : "null");
        EXPECT_EQ(xelt_Path_IsRooted(row.path), row.rooted);
        EXPECT_EQ(xelt_Path_IsValid(row.path), row.valid);
    }
    EXPECT_EQ(xelt_Path_DirectorySeparatorChar(), u'\\');
    EXPECT_EQ(u16string(xelt_Path_DirectorySeparatorChar_ToString()), u"\\");
    // Compares the two pointers, not the text: repeated calls must return the same storage, so a
    // caller has nothing to free.
    EXPECT_EQ(xelt_Path_DirectorySeparatorChar_ToString(),
              xelt_Path_DirectorySeparatorChar_ToString());
}

// Leading elements that both paths share are dropped, each one left in from becomes "..", and the
// rest of to follows. "C:\a\b\" leaves b and an empty last element against "C:\a", hence "..\..".
// Elements match with regard to case, but either separator matches the other. Without a common
// root name the answer is to, unchanged.
TEST(Paths, RelativeTo) {
    struct Row {
        const char16_t* from;
        const char16_t* to;
        const char16_t* result;  // null: 0
    } rows[] = {
        {u"C:\\a\\b", u"C:\\a\\c\\d.txt", u"..\\c\\d.txt"},
        {u"C:\\a\\b\\", u"C:\\a", u"..\\.."},
        {u"C:\\a", u"C:\\a", u""},
        {u"C:\\A", u"C:\\a\\b", u"..\\a\\b"},
        {u"C:\\x", u"D:\\y", u"D:\\y"},
        {u"C:\\a", u"c:\\a", u"c:\\a"},
        {u"C:/a", u"C:\\a\\b", u"b"},
        {u"C:\\a\\\\b", u"C:\\a/b/c", u"c"},
        {u"", u"x\\y", u"x\\y"},
        {u"/home/u/a", u"/home/u/b/c", u"..\\b\\c"},
        {u"//x/a", u"//x/b", u"..\\b"},
        {u"", u"", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(U8(row.from) + " -> " + U8(row.to));
        xelt_wchar buf[64] = {u'#', 0};
        if (!row.result) {
            EXPECT_EQ(xelt_Path_RelativeTo(row.from, row.to, buf, 64), 0);
            // Two empty paths fail, while two equal paths that are not empty succeed with an empty
            // answer.
            EXPECT_EQ(buf[0], u'#');
            continue;
        }
        // The string version must give the same text, and it has no buffer that could limit it.
        EXPECT_EQ(MakeRelativePath(row.from, row.to), row.result);
        // This function takes the buffer before the capacity, unlike most of the path family, so
        // the lambda also swaps the two.
        const char16_t* to = row.to;
        if (row.from[0])
            CheckBuffers([to](const xelt_wchar* p, size_t c,
                              xelt_wchar* b) { return xelt_Path_RelativeTo(p, to, b, c); },
                         row.from, row.result);
    }
    xelt_wchar buf[8];
    // One bad argument at a time, with the others usable, so each call tests its own guard.
    EXPECT_EQ(xelt_Path_RelativeTo(nullptr, u"a", buf, 8), 0);
    EXPECT_EQ(xelt_Path_RelativeTo(u"a", nullptr, buf, 8), 0);
    EXPECT_EQ(xelt_Path_RelativeTo(u"a", u"b", nullptr, 8), 0);
    EXPECT_EQ(xelt_Path_RelativeTo(u"a", u"b", buf, 0), 0);
}

class CompactPath : public ::testing::Test {
  protected:
    // The measurer is global to the process and may capture a test's local variables. Left in
    // place, it would be called by later tests after those variables are gone.
    void TearDown() override { os::testing::SetTextMeasurer(nullptr); }
};

// These widths come to one per UTF-16 unit. Folders give way to "..." before the file name is cut:
// the 17 units of "C:\a\bbb\file.txt" become the 15 of "C:\...\file.txt", and at width 10 the name
// goes too. With the emoji row, width 6 would leave room for half a pair after "ab", so the text
// stops at "ab...".
TEST_F(CompactPath, ShortensInPlaceAndSaysWhetherItFits) {
    struct Row {
        const char16_t* path;
        unsigned width;
        const char16_t* result;
        // 0 means that even the shortest form is too wide: "..." measures 3 against a width of 2.
        // The buffer is still filled with that form.
        int fits;
    } rows[] = {
        {u"C:\\a\\bbb\\file.txt", 17, u"C:\\a\\bbb\\file.txt", 1},
        {u"C:\\a\\bbb\\file.txt", 15, u"C:\\...\\file.txt", 1},
        {u"C:\\aaaa\\bbbb\\file.txt", 20, u"C:\\aaaa\\...\\file.txt", 1},
        {u"C:\\a\\bbb\\file.txt", 10, u"C:\\...\\...", 1},
        {u"/home/user/documents/report.pdf", 20, u"/home/.../report.pdf", 1},
        {u"verylongname.txt", 8, u"veryl...", 1},
        {u"//server/share/dir/file.txt", 20, u"//server/.../file...", 1},  // the server stays
        {u"C:\\a\\bbb\\file.txt", 2, u"...", 0},
        {u"ab", 1, u"ab", 0},                           // never longer than it was
        {u"ab\U0001F600\U0001F600cd", 6, u"ab...", 1},  // a pair is never split
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(U8(row.path) + " in " + std::to_string(row.width));
        xelt_wchar buf[64];
        EXPECT_EQ(xelt_PathCompactPath(nullptr, row.path, row.width, 64, buf), row.fits);
        EXPECT_EQ(u16string(buf), row.result);
        u16string same = row.path;
        // Room for the full capacity passed below, since the call may use all 64 units of this
        // storage.
        same.resize(64);
        EXPECT_EQ(xelt_PathCompactPath(nullptr, same.data(), row.width, 64, same.data()), row.fits);
        EXPECT_EQ(u16string(same.c_str()), row.result);
    }
    xelt_wchar buf[4] = {u'#'};
    EXPECT_EQ(xelt_PathCompactPath(nullptr, nullptr, 100, 4, buf), 0);
    EXPECT_EQ(xelt_PathCompactPath(nullptr, u"abc", 100, 4, nullptr), 0);
    EXPECT_EQ(xelt_PathCompactPath(nullptr, u"abcd", 100, 4, buf), 0);  // no fit: no compacting
    // The capacity must hold the original path: "abcd" and its terminator need 5 units. This 0
    // leaves the buffer alone, unlike a 0 for a width that is too small.
    EXPECT_EQ(buf[0], u'#');
}

TEST_F(CompactPath, UsesTheMeasurer) {
    void* seen = nullptr;
    os::testing::SetTextMeasurer([&](void* dc, std::u16string_view t) {
        seen = dc;
        // Every unit counts double, so the full path measures 34 and does not fit in 30, while the
        // 15 units of the shortened one measure exactly 30.
        return static_cast<unsigned>(t.size() * 2);
    });
    // Only the address matters: it must reach the measurer unchanged, and nothing reads the value
    // behind it.
    int dc = 0;
    xelt_wchar buf[64];
    EXPECT_EQ(xelt_PathCompactPath(&dc, u"C:\\a\\bbb\\file.txt", 30, 64, buf), 1);
    EXPECT_EQ(u16string(buf), u"C:\\...\\file.txt");
    EXPECT_EQ(seen, &dc);
}

TEST(Paths, ExecutablePathAndName) {
    xelt_wchar buf[4096];
    ASSERT_EQ(xelt_Path_GetExecutablePath(buf, 4096), 1);
    const u16string full = buf;
    EXPECT_EQ(full.front(), u'/');
    EXPECT_TRUE(full.ends_with(u"/xelt_unit_tests"));
    // One unit more than the capacity passed, so the last one shows any write beyond the limit.
    xelt_wchar small[6] = {u'#', u'#', u'#', u'#', u'#', u'#'};
    // Five units hold four of the path and the terminator. A caller cannot learn from the result
    // that the path was cut.
    EXPECT_EQ(xelt_Path_GetExecutablePath(small, 5), 1);  // cut, still 1
    EXPECT_EQ(u16string(small), full.substr(0, 4));
    EXPECT_EQ(small[5], u'#');
    EXPECT_EQ(xelt_Path_GetExecutablePath(small, 0), 0);
    EXPECT_EQ(xelt_Path_GetExecutablePath(nullptr, 10), 0);

    // Puts the arguments in the common order of path, capacity and buffer. The path is ignored,
    // since the function asks about the running program.
    auto name = [](const xelt_wchar*, size_t c, xelt_wchar* b) {
        return xelt_Path_GetExecutableFileName(b, c);
    };
    const u16string input = u"unused";
    xelt_wchar nbuf[32] = {u'#'};
    // Unlike the full path above, the file name is not cut: without room for its terminator the
    // call fails and writes nothing.
    EXPECT_EQ(name(nullptr, 15, nbuf), 0);  // "xelt_unit_tests" is 15 units
    EXPECT_EQ(nbuf[0], u'#');
    EXPECT_EQ(name(nullptr, 16, nbuf), 1);
    EXPECT_EQ(u16string(nbuf), u"xelt_unit_tests");
    EXPECT_EQ(name(nullptr, 16, nullptr), 0);
    (void)input;
    // The test binary holds the library itself: its path is the executable's.
    EXPECT_EQ(GetLibraryPath(), full);
}

// Checks in a child, so that the test's own working folder stays.
TEST(Paths, CurrentFolderAndFullPath) {
    xelt_test::ScopedTempDir dir;
    // The system reports the working folder with symbolic links resolved, so the expected text has
    // to be resolved as well, in case the temporary folder lies behind a link.
    const u16string cwd = os::FromNative(std::filesystem::canonical(dir.path()).string());
    // Only the exit code comes back, so each check has its own number, small enough for the 8 bits
    // of an exit status.
    int rc = xelt_test::RunInChild([&] {
        if (chdir(dir.path().c_str()) != 0) return 1;
        xelt_wchar buf[512];
        xelt_wchar home[512];
        if (!xelt_Directory_GetCurrentDirectory(buf, 512) || u16string(buf) != cwd) return 2;
        // The home folder is expected to be the working folder, not the user's home.
        if (!xelt_Directory_GetHomeDirectory(home, 512) || u16string(home) != cwd) return 3;
        // A capacity of exactly the length leaves no room for the terminator.
        if (xelt_Directory_GetCurrentDirectory(buf, cwd.size()) != 0) return 4;
        if (xelt_Directory_GetCurrentDirectory(nullptr, 512) != 0) return 5;
        // A rooted path comes back as it is, even "C:x" and "\x", which name no complete place.
        // The others are only joined to the folder: ".." stays in the text and slashes are not
        // converted.
        struct Row {
            const char16_t* path;
            u16string full;
        } rows[] = {
            {u"x\\y.txt", cwd + u"\\x\\y.txt"},
            {u"x/y.txt", cwd + u"\\x/y.txt"},
            {u"..\\x", cwd + u"\\..\\x"},
            {u"", cwd},
            {u"C:x", u"C:x"},
            {u"\\x", u"\\x"},
            {u"/etc/x", u"/etc/x"},
        };
        // Tens give the row and units the check: 31 is the in-place check of the third row,
        // "..\x". Seven rows reach 73 at most, which leaves the codes from 90 free for the checks
        // after the loop.
        int code = 10;
        for (const Row& row : rows) {
            u16string same = row.path;
            same.resize(512);
            if (xelt_Path_GetFullPath(row.path, 512, buf) != 1 || u16string(buf) != row.full)
                return code;
            if (xelt_Path_GetFullPath(same.data(), 512, same.data()) != 1 ||
                u16string(same.c_str()) != row.full)
                return code + 1;
            // Exactly the length: 0, and the buffer keeps the unchanged path.
            std::vector<xelt_wchar> exact(row.full.size() + 1, u'#');
            if (!row.full.empty() &&
                xelt_Path_GetFullPath(row.path, row.full.size(), exact.data()) != 0)
                return code + 2;
            if (xelt_Path_GetFullPath(row.path, row.full.size() + 1, exact.data()) != 1 ||
                u16string(exact.data()) != row.full)
                return code + 3;
            code += 10;
        }
        if (xelt_Path_GetFullPath(nullptr, 512, buf) != 0) return 90;
        if (xelt_Path_GetFullPath(u"x", 512, nullptr) != 0) return 91;
        // The combination does not fit: 0, and the buffer holds the path as given.
        xelt_wchar shortBuf[4];
        // "ab" with its terminator needs 3 of the 4 units, so the path fits although the folder
        // joined to it does not.
        if (xelt_Path_GetFullPath(u"ab", 4, shortBuf) != 0 || u16string(shortBuf) != u"ab")
            return 92;
        // A deleted working folder cannot be read: the path comes back unchanged.
        if (rmdir(dir.path().c_str()) != 0) return 93;
        if (xelt_Directory_GetCurrentDirectory(buf, 512) != 0) return 94;
        if (xelt_Directory_GetHomeDirectory(buf, 512) != 0) return 95;
        // The result is 1 although nothing was made absolute, so success does not promise a full
        // path.
        if (xelt_Path_GetFullPath(u"x", 512, buf) != 1 || u16string(buf) != u"x") return 96;
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

TEST(Paths, LongWorkingFolderIsNotUsedForFullPaths) {
    xelt_test::ScopedTempDir dir;
    int rc = xelt_test::RunInChild([&] {
        // Grows by 41 units a step until it reaches at least 300, well past 260. The depth comes
        // from many names of 40, because a single name may not exceed 255 bytes on common Linux
        // file systems.
        std::string deep = dir.path();
        while (deep.size() < 300) deep += "/" + std::string(40, 'd');
        std::filesystem::create_directories(deep);
        // Done in the child, so the deep folder does not become the working folder of the tests
        // that follow.
        if (chdir(deep.c_str()) != 0) return 1;
        xelt_wchar buf[1024];
        // The folder itself is read whole...
        if (xelt_Directory_GetCurrentDirectory(buf, 1024) != 1) return 2;
        // ...but not through the full path's work buffer of 260 units.
        if (xelt_Path_GetFullPath(u"x", 1024, buf) != 1 || u16string(buf) != u"x") return 3;
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

// Out of memory, a path function reports its failure; no exception reaches the host.
TEST(Paths, NoExceptionLeavesAFunctionWhenMemoryRunsOut) {
#if defined(XELT_TEST_ASAN) || defined(XELT_TEST_TSAN)
    GTEST_SKIP() << "the sanitizer's allocator does not fail softly";
#else
    // The cap applies to a whole process and would starve the other tests, so it is set in a
    // child.
    int rc = xelt_test::RunInChild([] {
        // Has to be built before the cap is set, since this allocation is itself of the size that
        // must fail later.
        u16string huge(std::size_t{32} << 20, u'x');  // 64 MB: every copy of it fails
        // Gives PathQuoteSpaces a reason to quote; without a blank it would return 0 anyway, and
        // the check would say nothing.
        huge[1000] = u' ';
        if (!xelt_test::CapAddressSpace(std::size_t{16} << 20)) return 1;
        // The calls return 0 on failure, so an exception that gets out of any of them ends in the
        // handler below and gives code 11.
        try {
            xelt_wchar buf[600];
            if (xelt_PathAddBackslash(huge.c_str(), 600, buf) != 0) return 2;
            if (xelt_PathQuoteSpaces(huge.c_str(), 600, buf) != 0) return 3;
            if (xelt_PathCompactPath(nullptr, huge.c_str(), 100, 600, buf) != 0) return 4;
            // The huge text is the second path here and the first argument elsewhere, so the copy
            // of either one is covered.
            if (xelt_Path_Combine(u"C:\\a", huge.c_str(), 600, buf) != 0) return 5;
            if (xelt_Path_GetFileName(huge.c_str(), 600, buf) != 0) return 6;
            if (xelt_Path_GetFullPath(huge.c_str(), 600, buf) != 0) return 7;
            if (xelt_Path_RelativeTo(huge.c_str(), u"C:\\b", buf, 600) != 0) return 8;
            // Small work still succeeds.
            if (xelt_Path_Combine(u"C:\\a", u"b", 600, buf) != 1) return 9;
            if (u16string(buf) != u"C:\\a\\b") return 10;
        } catch (...) {
            return 11;
        }
        return 0;
    });
    EXPECT_EQ(rc, 0);
#endif
}

}  // namespace
