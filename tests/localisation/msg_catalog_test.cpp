// Message catalogs: MO files in both byte orders, the header's character set, plural
// forms, and every kind of broken file.
#include "localisation/msg_catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "localisation/catalog_files.h"
#include "os/test_seams.h"
#include "platform/paths.h"
#include "support/child.h"

namespace {

// One message as raw bytes. A zero byte inside id separates singular from plural, and inside
// translation it separates the plural forms, so such values need the std::string constructor that
// takes a length.
struct Entry {
    std::string id;
    std::string translation;
};

// Overwrites four bytes in place and does not grow the string, so at + 4 must lie within out. The
// magic 0x950412de becomes DE 12 04 95 in little-endian order and 95 04 12 DE in big-endian order.
void Put(std::string& out, size_t at, uint32_t value, bool bigEndian) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = char(bigEndian ? value >> (24 - 8 * i) : value >> (8 * i));
}

// An MO file as msgfmt lays it out: header, id table, translation table, strings.
std::string MakeMo(const std::vector<Entry>& entries, bool bigEndian = false) {
    // With two entries the id table starts at 28, the translation table at 28 + 16 = 44 and the
    // strings at 60. Bytes that are not set below stay zero, which leaves the revision at 0 and
    // declares no hash table.
    const uint32_t n = uint32_t(entries.size());
    const uint32_t ids = 28, translations = ids + 8 * n;
    std::string out(translations + 8 * n, '\0');
    Put(out, 0, 0x950412de, bigEndian);
    Put(out, 8, n, bigEndian);
    Put(out, 12, ids, bigEndian);
    Put(out, 16, translations, bigEndian);
    // Fills slot i of a table with the text's length and offset. The offset is the current end of
    // out, so it must be taken before the text is appended. The length leaves out the terminating
    // zero but counts zeros inside the text.
    auto add = [&](uint32_t table, uint32_t i, const std::string& text) {
        Put(out, table + 8 * i, uint32_t(text.size()), bigEndian);
        Put(out, table + 8 * i + 4, uint32_t(out.size()), bigEndian);
        out += text;
        out += '\0';
    };
    // All ids are laid down before the first translation, and in the order given: nothing is
    // sorted or merged, so a test can write duplicate ids.
    for (uint32_t i = 0; i < n; ++i) add(ids, i, entries[i].id);
    for (uint32_t i = 0; i < n; ++i) add(translations, i, entries[i].translation);
    return out;
}

// Copies the file and adds one zero byte, so the buffer handed to the reader is one byte longer
// than the file. The bounds tests below depend on that extra byte.
std::shared_ptr<std::vector<char>> Buffer(const std::string& file) {
    auto data = std::make_shared<std::vector<char>>(file.begin(), file.end());
    data->push_back(0);
    return data;
}

// The map a file gives, or nullopt when the reader rejects it.
std::optional<std::map<std::u16string, std::u16string, std::less<>>> Read(const std::string& file) {
    // ReadHeader has to succeed before FillMessages runs on the same reader. A failure in either
    // gives nullopt, so callers cannot tell which step refused, and messages gathered up to then
    // are dropped.
    CMoCatalogReader reader;
    std::map<std::u16string, std::u16string, std::less<>> messages;
    if (!reader.ReadHeader(Buffer(file)) || !reader.FillMessages(messages)) return std::nullopt;
    return messages;
}

// The line feed after UTF-8 matters: the character set is recognised only when a line feed ends
// it, as HeaderCharsetChoosesTheCodePage shows.
const std::string kUtf8Header =
    "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=2;\n";

TEST(MoCatalog, BothByteOrdersGiveTheSameMap) {
    // The literal for "Open" is split because a hex escape takes in every hex digit that follows,
    // so \x96 would swallow the two letters f. The plural entries pass explicit lengths, 10 for
    // "file", a zero and "files", as the text would otherwise end at the zero.
    const std::vector<Entry> entries = {
        {"", kUtf8Header},
        {"Open",
         "\xC3\x96"
         "ffnen"},
        {std::string("file\0files", 10), std::string("Datei\0Dateien", 13)},
        {"Empty", ""},
        {std::string("one\0many", 8), std::string("\0nur zweite", 11)}};
    auto little = Read(MakeMo(entries));
    auto big = Read(MakeMo(entries, true));
    ASSERT_TRUE(little && big);
    EXPECT_EQ(*little, *big);
    // Form 0 is stored under the singular id and form 1 under that id plus the character U+0001.
    // The plural ids "files" and "many" are no keys, and "Empty" is absent because its translation
    // is empty.
    const std::map<std::u16string, std::u16string, std::less<>> expected = {
        {u"", u"Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=2;\n"},
        {u"Open", u"\u00D6ffnen"},
        {u"file", u"Datei"},
        {std::u16string(u"file\x01"), u"Dateien"},
        {std::u16string(u"one\x01"), u"nur zweite"}};  // an empty form 0 is not stored
    EXPECT_EQ(*little, expected);
}

TEST(MoCatalog, LaterEntryOfTheSameIdWins) {
    // Both "a" entries are read in table order and the second replaces the first, so three entries
    // leave two keys.
    auto messages = Read(MakeMo({{"a", "first"}, {"a", "second"}, {"b", "x"}}));
    ASSERT_TRUE(messages);
    EXPECT_EQ(messages->at(u"a"), u"second");
    EXPECT_EQ(messages->size(), 2u);
}

TEST(MoCatalog, HeaderCharsetChoosesTheCodePage) {
    // Fixes the ANSI page so that the fallback gives known text on any machine: in 1252 the bytes
    // C3 and 96 are U+00C3 and U+2013, while as UTF-8 they form the single character U+00D6.
    os::testing::SetAnsiCodePageOverride(1252);
    struct Row {
        std::string header;
        std::u16string charset;
        std::u16string open;  // what "\xC3\x96ffnen" converts to
    } rows[] = {
        {"Content-Type: text/plain; charset=UTF-8\n", u"UTF-8", u"\u00D6ffnen"},
        {"Content-Type: text/plain; charset=utf-8\n", u"utf-8", u"\u00C3\u2013ffnen"},
        {"Content-Type: text/plain; charset=UTF-8\r\n", u"UTF-8\r", u"\u00C3\u2013ffnen"},
        {"Content-Type: text/plain; charset=CHARSET\n", u"", u"\u00C3\u2013ffnen"},
        {"Content-Type: text/plain; charset=UTF-8", u"", u"\u00C3\u2013ffnen"},  // no line feed
        {"content-type: text/plain; charset=UTF-8\n", u"", u"\u00C3\u2013ffnen"},
    };
    // Only the exact spelling "UTF-8" selects UTF-8. The name runs up to the line feed, so a
    // carriage return stays part of it and defeats the match, as does lower case. The placeholder
    // CHARSET counts as no name, and so does a header field that is not spelled "Content-Type".
    for (const auto& row : rows) {
        SCOPED_TRACE(row.header);
        CMoCatalogReader reader;
        std::map<std::u16string, std::u16string, std::less<>> messages;
        ASSERT_TRUE(reader.ReadHeader(Buffer(MakeMo({{"", row.header},
                                                     {"Open",
                                                      "\xC3\x96"
                                                      "ffnen"}}))));
        // The character set is known once the header is read, before any message is converted.
        EXPECT_EQ(reader.Charset(), row.charset);
        ASSERT_TRUE(reader.FillMessages(messages));
        EXPECT_EQ(messages.at(u"Open"), row.open);
    }
    // No header entry at all: the ANSI page, and the catalog is still read.
    auto messages = Read(MakeMo({{"Open",
                                  "\xC3\x96"
                                  "ffnen"}}));
    ASSERT_TRUE(messages);
    EXPECT_EQ(messages->at(u"Open"), u"\u00C3\u2013ffnen");
    // The override outlives the test body, so it is put back to 0 for the tests that follow.
    os::testing::SetAnsiCodePageOverride(0);
}

TEST(MoCatalog, BrokenFilesAreRejectedWhole) {
    // This file is 68 bytes long: id table at 28, translation table at 44, then "a" at 60, "c" at
    // 62, "b" at 64 and "d" at 66, each with its terminator.
    const std::string good = MakeMo({{"a", "b"}, {"c", "d"}});
    std::string emptyCatalog(28, '\0');
    // With no entries both tables may start at 28, the very end of the file. This is the smallest
    // file accepted; cut to 27 bytes it is refused, although the added zero makes its buffer 28
    // bytes long.
    Put(emptyCatalog, 0, 0x950412de, false);
    Put(emptyCatalog, 12, 28, false);
    Put(emptyCatalog, 16, 28, false);
    EXPECT_TRUE(Read(emptyCatalog)) << "28 bytes with N = 0 is an empty catalog";
    EXPECT_TRUE(Read(emptyCatalog)->empty());

    // Entry 1 of the id table sits at 28 + 8; its length at +0, its offset at +4.
    auto patched = [&](size_t at, uint32_t value) {
        // Changes one field in a fresh copy, so a row has no other defect that could cause the
        // rejection.
        std::string file = good;
        Put(file, at, value, false);
        return file;
    };
    const uint32_t size = uint32_t(good.size());
    // The large values probe 32-bit wrap-around: 62 + 0xFFFFFFF0 would wrap to 46, which lies
    // inside the file. The length 68 + 2 - 62 = 8 makes "c" end at 70, just beyond the 69-byte
    // buffer. In the last row 28 + 16 + 8 + 4 is the offset field of entry 1 in the translation
    // table.
    struct Row {
        const char* what;
        std::string file;
    } rows[] = {
        {"27 bytes", emptyCatalog.substr(0, 27)},
        {"wrong magic", patched(0, 0x950412df)},
        {"id table past the end", patched(12, size)},
        {"translation table past the end", patched(16, 0xFFFFFFF8)},
        {"count beyond the tables", patched(8, 1000)},
        {"string offset past the end", patched(36 + 4, size + 1)},
        {"string end two past the end", patched(36, size + 2 - 62)},  // "c" lies at 62
        {"offset plus length overflows", patched(36, 0xFFFFFFF0)},
        {"translation offset past the end", patched(28 + 16 + 8 + 4, size + 7)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_FALSE(Read(row.file));
    }
}

TEST(MoCatalog, StringMayEndAtTheAddedZeroByte) {
    // The last string's terminator is the file's last byte; a length that
    // reaches one past it still lies within the buffer.
    std::string file = MakeMo({{"a", "xy"}});
    // The file shrinks from 49 to 48 bytes and "xy" fills bytes 46 and 47, so its terminator is
    // the zero that Buffer adds at index 48.
    file.pop_back();  // drop the last terminator: "xy" ends at the file's end
    auto messages = Read(file);
    ASSERT_TRUE(messages);
    EXPECT_EQ(messages->at(u"a"), u"xy");
}

TEST(MoCatalog, LookupIgnoresTheCount) {
    MsgCatalog catalog(u"app");
    EXPECT_EQ(catalog.Lookup(u"Open", 1), nullptr) << "no messages yet";
    catalog.SetMessages({{u"Open", u"\u00D6ffnen"}});
    // The plural form is chosen through the key, not here. 0xFFFFFFFF is the count a locale object
    // passes on when its caller gives none.
    for (unsigned count : {0u, 1u, 2u, 0xFFFFFFFFu}) {
        ASSERT_NE(catalog.Lookup(u"Open", count), nullptr);
        EXPECT_EQ(*catalog.Lookup(u"Open", count), u"\u00D6ffnen");
        EXPECT_EQ(catalog.Lookup(u"open", count), nullptr);
    }
    EXPECT_EQ(catalog.Lookup(nullptr, 1), nullptr);
}

// New messages of the same count as the old: the lookup answers from the new
// entries and never reaches the old ones, which are freed.
TEST(MoCatalog, ReplacedMessagesAreLookedUpAfresh) {
    MsgCatalog catalog(u"app");
    catalog.SetMessages({{u"Open", u"Auf"}, {u"Save", u"Sichern"}});
    // Looking up before the replacement makes the catalog answer from the old entries once, so
    // anything it prepared for them has to be renewed afterwards.
    ASSERT_NE(catalog.Lookup(u"Open", 1), nullptr);
    catalog.SetMessages({{u"Close", u"Zu"}, {u"Save", u"Speichern"}});
    EXPECT_EQ(catalog.Lookup(u"Open", 1), nullptr);
    ASSERT_NE(catalog.Lookup(u"Close", 1), nullptr);
    EXPECT_EQ(*catalog.Lookup(u"Close", 1), u"Zu");
    EXPECT_EQ(*catalog.Lookup(u"Save", 1), u"Speichern");
    // The result points at the string inside the catalog's own map, not at a copy, so it must not
    // be kept across SetMessages.
    EXPECT_EQ(catalog.Lookup(u"Save", 1), &catalog.GetMessages().at(u"Save"));
}

// Counts live catalogs through their domains' destruction.
TEST(MoCatalog, DestroyingTheFrontDestroysTheChain) {
    // A catalog owns the one in m_next. Only the front may be deleted by hand; deleting a later
    // one as well would free it twice.
    auto* first = new MsgCatalog(u"a");
    first->m_next = new MsgCatalog(u"b");
    first->m_next->m_next = new MsgCatalog(u"c");
    delete first;  // LeakSanitizer in the sanitizer build reports any catalog left behind
    SUCCEED();
}

using Messages = std::map<std::u16string, std::u16string, std::less<>>;

// The letters f are written as \x66 so that the escape before them does not absorb them. No header
// entry appears here, though the tests find one in the compiled catalog.
const std::string kSample = xelt_test::Po(
    "msgid \"Open\"\nmsgstr \"\xC3\x96\x66\x66nen\"\n\n"
    "msgctxt \"menu\"\nmsgid \"Open\"\nmsgstr \"\xC3\x96\x66\x66ne\"\n\n"
    "msgid \"file\"\nmsgid_plural \"files\"\nmsgstr[0] \"Datei\"\nmsgstr[1] \"Dateien\"\n\n"
    "msgid \"Later\"\nmsgstr \"\"\n");

// Catalogs as msgfmt writes them, in both byte orders, with and without a hash table.
TEST(MoFiles, MsgfmtCatalogsInEveryLayoutGiveOneMap) {
    xelt_test::ScopedTempDir dir;
    std::optional<Messages> first;
    for (const char* options :
         {"", "--endianness=big", "--no-hash", "--endianness=big --no-hash"}) {
        SCOPED_TRACE(options);
        const std::string mo = dir.path() + "/app.mo";
        ASSERT_TRUE(xelt_test::CompilePo(kSample, mo, options));
        // The caller owns the catalog that CreateCatalog returns, hence the unique_ptr.
        std::unique_ptr<MsgCatalog> catalog(CreateCatalog(xelt_test::Wide(mo).c_str(), u"app"));
        ASSERT_NE(catalog, nullptr);
        EXPECT_EQ(catalog->m_domain, u"app");
        EXPECT_EQ(catalog->m_next, nullptr);
        const Messages& m = catalog->GetMessages();
        EXPECT_EQ(m.at(u"Open"), u"\u00D6ffnen");
        EXPECT_EQ(m.at(u"menu\u0004Open"), u"\u00D6ffne");  // the context before U+0004
        EXPECT_EQ(m.at(u"file"), u"Datei");
        EXPECT_EQ(m.at(std::u16string(u"file\x01")), u"Dateien");
        EXPECT_EQ(m.count(u"Later"), 0u) << "an untranslated message is not stored";
        EXPECT_NE(m.at(u"").find(u"Plural-Forms"), std::u16string::npos)
            << "the header under the empty key";
        // Lookup answers from its index exactly as the map does.
        for (const auto& [key, text] : m) EXPECT_EQ(catalog->Lookup(key.c_str(), 2), &text);
        EXPECT_EQ(catalog->Lookup(u"Later", 1), nullptr);
        EXPECT_EQ(catalog->Lookup(u"Ope", 1), nullptr);
        // The first layout supplies the reference for the other three. It is stored as a copy
        // because m belongs to a catalog that dies with this pass.
        if (first)
            EXPECT_EQ(m, *first);
        else
            first = m;
    }
}

// A catalog in a legacy character set is read with the ANSI code page.
TEST(MoFiles, LegacyCharsetIsReadWithTheAnsiCodePage) {
    xelt_test::ScopedTempDir dir;
    const std::string mo = dir.path() + "/app.mo";
    ASSERT_TRUE(xelt_test::CompilePo(
        "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=ISO-8859-1\\n\"\n\n"
        "msgid \"Open\"\nmsgstr \"\xD6\x66\x66nen\"\n",
        mo));
    // The header names ISO-8859-1, yet the byte D6 follows the code page: U+00D6 in 1252 and
    // U+0426 in 1251. In 65001 it is a lead byte without a continuation byte, so it turns into
    // U+FFFD and the letter after it survives.
    struct Row {
        unsigned codePage;
        std::u16string open;
    } rows[] = {{1252, u"\u00D6ffnen"}, {1251, u"\u0426ffnen"}, {65001, u"\uFFFDffnen"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.codePage);
        os::testing::SetAnsiCodePageOverride(row.codePage);
        std::unique_ptr<MsgCatalog> catalog(CreateCatalog(xelt_test::Wide(mo).c_str(), u"app"));
        // The text is converted while the catalog is created, so the override can end here, before
        // an assertion could leave the test early.
        os::testing::SetAnsiCodePageOverride(0);
        ASSERT_NE(catalog, nullptr);
        EXPECT_EQ(catalog->GetMessages().at(u"Open"), row.open);
    }
}

TEST(MoFiles, MissingUnreadableAndTruncatedFilesGiveNoCatalog) {
    xelt_test::ScopedTempDir dir;
    const std::string mo = dir.path() + "/app.mo";
    ASSERT_TRUE(xelt_test::CompilePo(kSample, mo));
    // Kept in memory because the loop below overwrites the file with shortened copies.
    const std::string whole = xelt_test::ReadFile(mo);
    EXPECT_EQ(CreateCatalog(xelt_test::Wide(dir.path() + "/none.mo").c_str(), u"app"), nullptr);
    EXPECT_EQ(CreateCatalog(xelt_test::Wide(dir.path()).c_str(), u"app"), nullptr) << "a folder";
    EXPECT_EQ(CreateCatalog(nullptr, u"app"), nullptr);
    // Cut short: the tables or the strings now lie past the end.
    for (size_t size : {size_t(27), size_t(40), whole.size() / 2}) {
        SCOPED_TRACE(size);
        xelt_test::WriteFile(mo, whole.substr(0, size));
        EXPECT_EQ(CreateCatalog(xelt_test::Wide(mo).c_str(), u"app"), nullptr);
    }
}

// Where a domain's catalog is looked for: <support>\lang\<language>\<domain>.mo.
TEST(MoFiles, LoadCatalogFileFindsTheDomainUnderTheSupportFolder) {
    xelt_test::ScopedSupportFolder support;
    ASSERT_TRUE(support.Add("de_DE", "app", kSample));
    // An empty language puts the file directly in the lang folder, and the row for "flat" finds it
    // there with an empty language.
    ASSERT_TRUE(support.Add("", "flat", kSample));
    std::filesystem::create_directories(support.folder() + "/lang/de_DE/folder.mo");
    // The domain alone is already kMaxPath characters long, so no path containing it can fit.
    const std::u16string tooLong(kMaxPath, u'x');
    struct Row {
        std::u16string domain;
        const char16_t* language;
        bool found;
    } rows[] = {
        {u"app", u"de_DE", true}, {u"app.old", u"de_DE", true},  // the extension is replaced
        {u"app", u"de", false},   {u"App", u"de_DE", false},     // names are case-sensitive
        {u"", u"de_DE", false},   {u"folder", u"de_DE", false},  // a folder is no catalog
        {u"flat", u"", true},     {tooLong, u"de_DE", false},
    };
    for (const auto& row : rows) {
        // At most 12 characters go into the trace, which keeps the overlong domain out of failure
        // messages.
        SCOPED_TRACE(std::string(row.domain.begin(),
                                 row.domain.begin() + std::min<size_t>(row.domain.size(), 12)));
        std::unique_ptr<MsgCatalog> catalog(LoadCatalogFile(row.domain.c_str(), row.language));
        EXPECT_EQ(catalog != nullptr, row.found);
        if (catalog) {
            // The catalog keeps the domain as it was asked for: "app.old" loads app.mo but is
            // still named "app.old".
            EXPECT_EQ(catalog->m_domain, row.domain);
            EXPECT_EQ(catalog->GetMessages().at(u"Open"), u"\u00D6ffnen");
        }
    }
    EXPECT_EQ(LoadCatalogFile(nullptr, u"de_DE"), nullptr);
}

}  // namespace
