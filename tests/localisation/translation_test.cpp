// The translation manager: choosing the language, the chain of catalogs, untranslated texts,
// the process-wide instance, copying, and the layout a host relies on.
#include "xelt/translation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "localisation/catalog_files.h"
#include "localisation/msg_catalog.h"
#include "os/test_faults.h"
#include "os/test_seams.h"
#include "support/child.h"
#include "xelt/locale.h"

namespace {

// The count the two-argument GetString hands to the four-argument one. It picks the singular, just
// as 1 does, whereas 0 and 2 pick the plural.
constexpr unsigned kNoCount = 0xFFFFFFFF;
constexpr int kGerman = 89;   // de_DE
constexpr int kEnglish = 60;  // en_US

// The trailing blank line ends the entry, so results can be joined with + into one catalog.
// Nothing is escaped: a quote or backslash in id or text must already be in PO form.
std::string Entry(const std::string& id, const std::string& text) {
    return "msgid \"" + id + "\"\nmsgstr \"" + text + "\"\n\n";
}

// A support folder of its own, and no system language unless a test sets one.
class Translation : public ::testing::Test {
  protected:
    // Zero stands for "no system language", so the settings of the machine running the tests
    // cannot decide a result. The nullopt in TearDown lifts the override again.
    void SetUp() override { os::testing::SetUserDefaultLcidOverride(0); }
    void TearDown() override { os::testing::SetUserDefaultLcidOverride(std::nullopt); }
    // gtest builds a new fixture object for each test, so catalogs added by one test are not there
    // for the next.
    xelt_test::ScopedSupportFolder support;
};

TEST_F(Translation, AddCatalogLoadsOnlyWhenTheChosenLanguageDiffersFromTheTexts) {
    ASSERT_TRUE(support.Add("de_DE", "app", xelt_test::Po(Entry("Open", "Auf"))));
    CTorvidTranslation manager;
    EXPECT_FALSE(manager.AddCatalog(u"app", kEnglish)) << "no language chosen, no system language";
    manager.SetLanguage(kGerman);
    // True means the texts can be shown in the chosen language, not that a catalog was loaded;
    // callers who need to know the latter must ask IsLoaded.
    EXPECT_TRUE(manager.AddCatalog(u"app", kGerman)) << "the texts are German already";
    EXPECT_FALSE(manager.IsLoaded(u"app"));
    EXPECT_TRUE(manager.AddCatalog(u"app", kEnglish));
    EXPECT_TRUE(manager.IsLoaded(u"app"));
    // Domains are compared with case, and a null domain counts as not loaded.
    EXPECT_FALSE(manager.IsLoaded(u"App"));
    EXPECT_FALSE(manager.IsLoaded(nullptr));
    EXPECT_EQ(manager.GetString(u"Open", u"app"), u"Auf");
    EXPECT_FALSE(manager.AddCatalog(u"other", kEnglish)) << "no such catalog";
    EXPECT_FALSE(manager.AddCatalog(nullptr, kEnglish));
    EXPECT_FALSE(manager.AddCatalog(u"", kEnglish));

    // The system language is the choice when none is set.
    CTorvidTranslation system;
    // German. The override is set after the manager was constructed, so this also shows that the
    // system language is read when a catalog is added, not in the constructor.
    os::testing::SetUserDefaultLcidOverride(0x0407);
    EXPECT_TRUE(system.AddCatalog(u"app", kEnglish));
    EXPECT_EQ(system.GetString(u"Open", nullptr), u"Auf");
}

// The folder of the full name first, then the part before "_".
TEST_F(Translation, LoadCatalogFallsBackToTheLanguageCode) {
    // For de_DE, "short" is missing in the full-name folder and is found in "de", giving "kurz";
    // "both" exists in the two folders and must stop at the first, giving "lang".
    ASSERT_TRUE(support.Add("de", "short", xelt_test::Po(Entry("Open", "kurz"))));
    ASSERT_TRUE(support.Add("de_DE", "both", xelt_test::Po(Entry("Open", "lang"))));
    ASSERT_TRUE(support.Add("de", "both", xelt_test::Po(Entry("Open", "kurz"))));
    ASSERT_TRUE(support.Add("", "bare", xelt_test::Po(Entry("Open", "bloss"))));
    CTorvidTranslation manager;
    manager.SetLanguage(u"de_DE");
    EXPECT_TRUE(manager.AddCatalog(u"short", kEnglish));
    EXPECT_EQ(manager.GetString(u"Open", u"short"), u"kurz");
    EXPECT_TRUE(manager.AddCatalog(u"both", kEnglish));
    EXPECT_EQ(manager.GetString(u"Open", u"both"), u"lang");
    // The language argument decides here, not the manager's own de_DE: neither "fr_FR" nor "fr"
    // has the file, and the copy of the domain that is already loaded does not make the call
    // succeed.
    EXPECT_FALSE(manager.LoadCatalog(u"short", u"fr_FR"));
    EXPECT_TRUE(manager.LoadCatalog(u"bare", u"_x")) << "the empty part: the lang folder itself";
    EXPECT_FALSE(manager.LoadCatalog(u"short", nullptr));
}

// A catalog that cannot be opened leaves the chain as it was.
TEST_F(Translation, ACatalogThatCannotBeOpenedLoadsNothing) {
    ASSERT_TRUE(support.Add("de_DE", "app", xelt_test::Po(Entry("Open", "Auf"))));
    CTorvidTranslation manager;
    manager.SetLanguage(kGerman);
    // The fault covers this one call; its result is kept in a local so that the fault is off again
    // before anything is checked.
    os::testing::SetFault(os::testing::Fault::kOpenCatalog, true);
    const bool loaded = manager.AddCatalog(u"app", kEnglish);
    os::testing::SetFault(os::testing::Fault::kOpenCatalog, false);
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(manager.IsLoaded(u"app"));
    EXPECT_EQ(manager.GetString(u"Open", nullptr), u"Open");
    // The same file loads once the fault is gone, so a failed attempt is not remembered against
    // the domain.
    EXPECT_TRUE(manager.AddCatalog(u"app", kEnglish));
}

TEST_F(Translation, TheNewestCatalogAnswersFirst) {
    // "Old" is left out of the second version of this catalog below, so a lookup that finds it
    // must have reached the older copy.
    const std::string older = xelt_test::Po(Entry("Open", "alt") + Entry("Old", "nur alt"));
    ASSERT_TRUE(support.Add("de_DE", "app", older));
    ASSERT_TRUE(support.Add("de_DE", "tool", xelt_test::Po(Entry("Save", "Sichern"))));
    CTorvidTranslation manager;
    manager.SetLanguage(kGerman);
    ASSERT_TRUE(manager.AddCatalog(u"app", kEnglish));
    ASSERT_TRUE(manager.AddCatalog(u"tool", kEnglish));
    // Loading a domain again puts the new copy in front of the old one.
    ASSERT_TRUE(support.Add("de_DE", "app", xelt_test::Po(Entry("Open", "neu"))));
    // The chain is now app (new), tool, app (old). Without a domain, "Old" passes the first two
    // and is answered by the third; with the domain "app" the search ends at the new copy and the
    // id itself comes back.
    ASSERT_TRUE(manager.AddCatalog(u"app", kEnglish));

    struct Row {
        const char16_t* id;
        const char16_t* domain;
        const char16_t* expected;
    } rows[] = {
        {u"Open", u"app", u"neu"},      {u"Open", nullptr, u"neu"},
        {u"Open", u"", u"neu"},         {u"Old", nullptr, u"nur alt"},  // only the older has it
        {u"Old", u"app", u"Old"},    // the domain's newest catalog alone answers
        {u"Save", u"app", u"Save"},  // another domain's catalog is not asked
        {u"Save", u"none", u"Save"},    {u"Save", nullptr, u"Sichern"},
        {u"Save", u"tool", u"Sichern"},
    };
    for (const auto& row : rows) {
        // Each UTF-16 unit is narrowed to one char, which is good enough for the trace because the
        // ids are ASCII.
        SCOPED_TRACE(std::string(row.id, row.id + std::char_traits<char16_t>::length(row.id)));
        EXPECT_EQ(manager.GetString(row.id, row.domain), row.expected);
        // A count of 1 makes the untranslated fallback the id, so one expected column serves both
        // forms; a count of 2 would give "plural" in the untranslated rows.
        EXPECT_EQ(manager.GetString(row.id, u"plural", 1, row.domain), row.expected);
    }
}

TEST_F(Translation, CountsChooseOnlyBetweenTheUntranslatedTexts) {
    ASSERT_TRUE(support.Add("de_DE", "app",
                            xelt_test::Po("msgid \"file\"\nmsgid_plural \"files\"\n"
                                          "msgstr[0] \"Datei\"\nmsgstr[1] \"Dateien\"\n")));
    CTorvidTranslation manager;
    manager.SetLanguage(kGerman);
    ASSERT_TRUE(manager.AddCatalog(u"app", kEnglish));
    // A translated text ignores the count: 0 and 2 still give the first form, "Datei". The count
    // matters only when no catalog has the id, where 0 and 2 give "dirs" and the other two "dir".
    for (unsigned count : {0u, 1u, 2u, kNoCount}) {
        SCOPED_TRACE(count);
        const bool singular = count == 1 || count == kNoCount;
        EXPECT_EQ(manager.GetString(u"file", u"files", count, u"app"), u"Datei");
        const std::u16string& untranslated = manager.GetString(u"dir", u"dirs", count, u"app");
        EXPECT_EQ(untranslated, singular ? u"dir" : u"dirs");
        // Interned: the same text comes back as the same object.
        EXPECT_EQ(&untranslated, &manager.GetString(u"dir", u"dirs", count, nullptr));
        // The static function reads the same store, so the identity of an untranslated text
        // depends on neither the domain nor the manager.
        EXPECT_EQ(&untranslated, &CTorvidTranslation::GetUntranslatedString(untranslated));
    }
    // The further forms under the id followed by the unit j.
    EXPECT_EQ(manager.GetString(u"file\x01", u"app"), u"Dateien");
    // With a count of 2 the plural is the text chosen, and a null plural gives the empty text
    // instead of falling back to the id.
    EXPECT_EQ(manager.GetString(u"dir", nullptr, 2, nullptr), u"");
}

TEST_F(Translation, EmptyAndNullMessageIdsGiveOneEmptyText) {
    CTorvidTranslation manager;
    const std::u16string& empty = manager.GetString(nullptr, nullptr);
    EXPECT_EQ(empty, u"");
    EXPECT_EQ(&empty, &manager.GetString(u"", u"app"));
    // An empty id is settled before the count is looked at: a count of 2 would otherwise give "x".
    EXPECT_EQ(&empty, &manager.GetString(nullptr, u"x", 2, nullptr));
    EXPECT_EQ(&empty, &CTorvidTranslation::GetUntranslatedString(u""));
}

// SetLanguage(0) and an id without a name clear the choice: the system language follows.
TEST_F(Translation, ClearingTheLanguageFallsBackToTheSystemLanguage) {
    ASSERT_TRUE(support.Add("fr_FR", "app", xelt_test::Po(Entry("Open", "Ouvrir"))));
    os::testing::SetUserDefaultLcidOverride(0x040C);  // fr_FR
    // German is set first so that a choice left standing would show: de_DE has no "app" here, and
    // AddCatalog would return false.
    for (int clear : {0, 122, 1, 234}) {
        SCOPED_TRACE(clear);
        CTorvidTranslation manager;
        manager.SetLanguage(kGerman);
        manager.SetLanguage(clear);
        EXPECT_TRUE(manager.AddCatalog(u"app", kEnglish));
        EXPECT_EQ(manager.GetString(u"Open", nullptr), u"Ouvrir");
    }
    CTorvidTranslation manager;
    manager.SetLanguage(kGerman);
    // A null name clears the choice as id 0 does. The cast selects the overload that takes a name.
    manager.SetLanguage(static_cast<const char16_t*>(nullptr));
    EXPECT_TRUE(manager.AddCatalog(u"app", kEnglish));
}

TEST_F(Translation, CopiesTranslateAloneAfterTheSourceIsGone) {
    ASSERT_TRUE(support.Add("de_DE", "app", xelt_test::Po(Entry("Open", "Auf"))));
    ASSERT_TRUE(support.Add("de_DE", "tool", xelt_test::Po(Entry("Save", "Sichern"))));
    // Held by pointer so that it can be destroyed before the copies are asked; a copy that shared
    // the source's catalogs would then read freed memory.
    auto source = std::make_unique<CTorvidTranslation>();
    source->SetLanguage(kGerman);
    ASSERT_TRUE(source->AddCatalog(u"app", kEnglish));
    ASSERT_TRUE(source->AddCatalog(u"tool", kEnglish));
    CTorvidTranslation copy(*source);
    CTorvidTranslation assigned;
    ASSERT_TRUE(support.Add("de_DE", "mine", xelt_test::Po(Entry("Mine", "Meins"))));
    // The target starts with a catalog of its own, so the assignment has something to drop.
    assigned.SetLanguage(kGerman);
    ASSERT_TRUE(assigned.AddCatalog(u"mine", kEnglish));
    assigned = *source;
    const CTorvidTranslation& itself = assigned;
    // An assignment that released its own catalogs before copying would lose them here. Going
    // through a reference keeps compilers from warning about plain self-assignment.
    assigned = itself;  // changes nothing
    source.reset();
    for (CTorvidTranslation* manager : {&copy, &assigned}) {
        EXPECT_EQ(manager->GetString(u"Open", u"app"), u"Auf");
        EXPECT_EQ(manager->GetString(u"Save", nullptr), u"Sichern");
        EXPECT_FALSE(manager->IsLoaded(u"mine")) << "the assignment dropped the old catalogs";
        // The language name came along: the texts' own language loads nothing.
        EXPECT_TRUE(manager->AddCatalog(u"nothing", kGerman));
    }
}

// A host's subclass: its own choice per domain, and one GetString serving both forms.
struct HostTranslation : CTorvidTranslation {
    // Mutable because GetString is const and still has to record the call.
    mutable std::vector<std::u16string> asked;
    const std::u16string& GetString(const char16_t* id, const char16_t* plural, unsigned count,
                                    const char16_t* domain) const override {
        // Only domain may be null here; building a string from a null id or plural is undefined.
        asked.push_back(std::u16string(id) + u"|" + plural + u"|" + (domain ? domain : u"-") +
                        u"|" + (count == kNoCount ? u"none" : u"n"));
        // The qualified name calls the base version directly; an unqualified call would come back
        // to this override without end.
        return CTorvidTranslation::GetString(id, plural, count, domain);
    }
    using CTorvidTranslation::GetString;

  protected:
    // AddCatalog calls this with the name of the texts' language, "en_US" for id 60. An empty
    // answer means no language, and AddCatalog then returns false, as for "tool".
    std::u16string ChooseLanguageForDomain(const char16_t* domain,
                                           const char16_t* textsLanguage) override {
        chosenFor = std::u16string(domain) + u"/" + textsLanguage;
        return std::u16string(domain) == u"app" ? u"de_DE" : u"";
    }

  public:
    std::u16string chosenFor;
};

TEST_F(Translation, SubclassesChooseTheLanguageAndAnswerBothForms) {
    ASSERT_TRUE(support.Add("de_DE", "app", xelt_test::Po(Entry("Open", "Auf"))));
    HostTranslation manager;
    EXPECT_TRUE(manager.AddCatalog(u"app", kEnglish));
    EXPECT_EQ(manager.chosenFor, u"app/en_US");
    EXPECT_FALSE(manager.AddCatalog(u"tool", kEnglish));
    // Called through the base class, the two-argument form reaches the override by virtual
    // dispatch, with the id repeated as the plural and no count. That is why a host needs to
    // override only the four-argument form.
    const CTorvidTranslation& base = manager;
    EXPECT_EQ(base.GetString(u"Open", u"app"), u"Auf");
    ASSERT_EQ(manager.asked.size(), 1u);
    EXPECT_EQ(manager.asked[0], u"Open|Open|app|none");
}

TEST(TranslationInstance, SetTranslationOwnsAndReplacesTheProcessWideManager) {
    // The child process keeps the replaced manager away from other tests. Each check returns its
    // own number, so the exit code tells which one failed.
    int rc = xelt_test::RunInChild([] {
        // Static because a member function of a local class cannot use the enclosing function's
        // automatic variables.
        static int destroyed = 0;
        struct Counted : CTorvidTranslation {
            ~Counted() override { ++destroyed; }
        };
        CTorvidTranslation& first = CTorvidTranslation::GetTranslation();
        if (&first != &CTorvidTranslation::GetTranslation()) return 1;
        // There is no delete in this test: SetTranslation takes ownership, and the counter shows
        // when the object is destroyed.
        auto* mine = new Counted;
        CTorvidTranslation::SetTranslation(mine);
        if (&CTorvidTranslation::GetTranslation() != mine) return 2;
        // If the old manager were deleted without comparing the pointers first, the one just
        // installed would be gone.
        CTorvidTranslation::SetTranslation(mine);  // the same instance: nothing changes
        if (destroyed != 0 || &CTorvidTranslation::GetTranslation() != mine) return 3;
        // Null destroys the current manager, so references to it end here; the next GetTranslation
        // makes a new one with no catalogs.
        CTorvidTranslation::SetTranslation(nullptr);
        if (destroyed != 1) return 4;
        CTorvidTranslation& fresh = CTorvidTranslation::GetTranslation();
        if (fresh.IsLoaded(u"app") || fresh.GetString(u"x", nullptr) != u"x") return 5;
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

// Many threads at first use: one manager; interning from all of them at once.
TEST(TranslationInstance, ConcurrentFirstUseMakesOneManager) {
    // Run in a child so that no earlier test has already made the manager, and the first use
    // really happens in these threads.
    int rc = xelt_test::RunInChild([] {
        constexpr int kThreads = 16;
        std::vector<CTorvidTranslation*> seen(kThreads);
        // Each thread writes only its own element of seen and its own 50 of texts, so the vectors
        // need no lock; they are read after the joins.
        std::vector<const std::u16string*> texts(kThreads * 50);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                seen[t] = &CTorvidTranslation::GetTranslation();
                for (int i = 0; i < 50; ++i) {
                    // 25 different texts, "text A" to "text Y", so each thread asks for every text
                    // twice.
                    std::u16string id = u"text " + std::u16string(1, char16_t(u'A' + i % 25));
                    texts[t * 50 + i] = &seen[t]->GetString(id.c_str(), nullptr);
                }
            });
        for (auto& thread : threads) thread.join();
        for (int t = 1; t < kThreads; ++t)
            if (seen[t] != seen[0]) return 1;
        // Since 50 is a multiple of 25, the index alone gives the letter: 130 is thread 2 with i =
        // 30, and both 130 % 25 and 30 % 25 are 5, "text F".
        for (int i = 0; i < kThreads * 50; ++i)
            if (texts[i] != texts[i % 25]) return 2;  // each text interned once
        return 0;
    });
    EXPECT_EQ(rc, 0);
}

// What a host compiled against the class relies on: three pointers' worth of
// fields after the table pointer, and the virtual functions in their slots.
TEST(TranslationLayout, FieldsAndVirtualSlots) {
    // A host's subclass places its own fields after these, at offsets fixed when it was compiled,
    // so a change of size here would break it.
    EXPECT_EQ(sizeof(CTorvidTranslation), 8 + 8 + sizeof(std::u16string));
    // ChooseLanguageForDomain is protected; its address can be taken only inside a derived class
    // and through that class's name.
    struct Probe : CTorvidTranslation {
        static std::ptrdiff_t Slot(std::u16string (CTorvidTranslation::*f)(const char16_t*,
                                                                           const char16_t*)) {
            std::ptrdiff_t raw;
            std::memcpy(&raw, &f, sizeof raw);
            return (raw - 1) / 8;
        }
        static std::ptrdiff_t Choose() { return Slot(&Probe::ChooseLanguageForDomain); }
    };
    auto slot = [](auto f) {
        std::ptrdiff_t raw;
        // Copies only the first eight bytes of the member pointer; the rest is the adjustment to
        // this. For slot 2 the offset is 16, the stored value 17, and (17 - 1) / 8 gives 2.
        std::memcpy(&raw, &f, sizeof raw);
        return (raw - 1) / 8;  // a virtual member pointer holds 1 + the slot's offset
    };
    using Four = const std::u16string& (CTorvidTranslation::*)(const char16_t*, const char16_t*,
                                                               unsigned, const char16_t*) const;
    using Two =
        const std::u16string& (CTorvidTranslation::*)(const char16_t*, const char16_t*) const;
    // Slots 0 and 1 hold the destructor.
    EXPECT_EQ(slot(static_cast<Four>(&CTorvidTranslation::GetString)), 2);
    // The slots follow the order of declaration. A virtual function inserted or moved ahead of
    // these would make an already compiled host call the wrong one.
    EXPECT_EQ(slot(static_cast<Two>(&CTorvidTranslation::GetString)), 3);
    EXPECT_EQ(Probe::Choose(), 4);
}

}  // namespace
