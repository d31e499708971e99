// The translation manager: loading catalogs into its chain and answering lookups.
#include "xelt/translation.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>

#include "localisation/msg_catalog.h"
#include "platform/load_order.h"
#include "xelt/locale.h"

namespace {

// Marks a lookup made without a count. GetString then falls back to the message id, as it does for
// a count of 1.
constexpr unsigned int kNoCount = 0xFFFFFFFF;

// The process-wide manager (step 3b): empty at load, released at unload. The
// atomic mirror lets GetTranslation skip the lock once a manager exists; the
// lock makes the first one once.
struct TranslationHolder {
    // Owns the manager; current holds the same address and owns nothing. The functions below
    // change both together under lock, so the two agree whenever the lock is free.
    std::shared_ptr<CTorvidTranslation> instance;
    std::atomic<CTorvidTranslation*> current{nullptr};
    std::mutex lock;
    TranslationHolder() {
#ifdef XELT_TESTING
        os::testing::RecordLoadStep('b');
#endif
    }
    ~TranslationHolder() {
        // The mirror is cleared before the instance is released, so it never points at a manager
        // already destroyed.
        current.store(nullptr, std::memory_order_release);
        instance.reset();
#ifdef XELT_TESTING
        os::testing::RecordLoadStep('B');
#endif
    }
};
XELT_LOAD_STEP(kLoadStepTranslation) TranslationHolder g_translation;

// The interned copy of text: found under a shared lock, inserted under an
// exclusive one, since lookups on several threads reach here at once.
const std::u16string& Intern(std::u16string_view text) {
    // Entries are never erased, and a set's nodes stay put when others are inserted, so a returned
    // reference outlives the lock and later insertions.
    static std::set<std::u16string, std::less<>> interned;
    static std::shared_mutex lock;
    {
        std::shared_lock<std::shared_mutex> reading(lock);
        auto it = interned.find(text);
        if (it != interned.end()) return *it;
    }
    std::unique_lock<std::shared_mutex> writing(lock);
    // Another thread may have inserted the same text between the two locks; emplace then adds
    // nothing and gives back the existing entry.
    return *interned.emplace(text).first;
}

// A copy of a chain, catalog by catalog in the same order.
MsgCatalog* CopyChain(const MsgCatalog* from) {
    std::unique_ptr<MsgCatalog> front;  // owns what is made so far, should a copy throw
    // Points at the m_next of the last copy made, where the next one is hooked on. It stays null
    // until the first copy, which goes into front instead.
    MsgCatalog** tail = nullptr;
    for (; from; from = from->m_next) {
        auto copy = std::make_unique<MsgCatalog>(from->m_domain);
        copy->SetMessages(from->GetMessages());
        MsgCatalog* made = copy.release();
        if (front)
            *tail = made;
        else
            front.reset(made);
        tail = &made->m_next;
    }
    return front.release();
}

}  // namespace

CTorvidTranslation::CTorvidTranslation() = default;

// The chain is copied in depth, since each manager deletes its own catalogs on destruction.
CTorvidTranslation::CTorvidTranslation(const CTorvidTranslation& other)
    : m_catalogs(CopyChain(other.m_catalogs)), m_languageName(other.m_languageName) {}

CTorvidTranslation& CTorvidTranslation::operator=(const CTorvidTranslation& other) {
    if (this == &other) return *this;
    // Copying comes before the delete, so if CopyChain throws, this manager still has its old
    // chain.
    MsgCatalog* copy = CopyChain(other.m_catalogs);
    delete m_catalogs;
    m_catalogs = copy;
    m_languageName = other.m_languageName;
    return *this;
}

CTorvidTranslation::~CTorvidTranslation() { delete m_catalogs; }

// True also when nothing was loaded: if the chosen language is the one the message ids are written
// in, the ids themselves serve as texts and IsLoaded may stay false.
bool CTorvidTranslation::AddCatalog(const char16_t* domain, int messageIdLanguage) {
    const std::u16string textsLanguage = CTorvidLocale::GetLanguageCanonicalName(messageIdLanguage);
    const std::u16string choice = ChooseLanguageForDomain(domain, textsLanguage.c_str());
    if (choice.empty()) return false;
    if (choice == textsLanguage) return true;
    return LoadCatalog(domain, choice.c_str());
}

// Neither argument is used: a language set through SetLanguage wins for every domain, otherwise
// the system language is asked for on each call.
std::u16string CTorvidTranslation::ChooseLanguageForDomain(const char16_t*, const char16_t*) {
    if (!m_languageName.empty()) return m_languageName;
    return CTorvidLocale::GetLanguageCanonicalName(CTorvidLocale::GetSystemLanguage());
}

bool CTorvidTranslation::LoadCatalog(const char16_t* domain, const char16_t* language) {
    if (!domain || !*domain || !language) return false;
    MsgCatalog* catalog = LoadCatalogFile(domain, language);
    if (!catalog) {
        // A second try with the part before the underscore: when "de_DE" has no catalog, "de" is
        // looked for. A name without an underscore gets one try only.
        const std::u16string name(language);
        const size_t underscore = name.find(u'_');
        if (underscore != std::u16string::npos)
            catalog = LoadCatalogFile(domain, name.substr(0, underscore).c_str());
    }
    if (!catalog) return false;
    // New catalogs go to the front, so the last one loaded is searched first. For a named domain
    // it hides an earlier catalog of that domain; a lookup without a domain still goes on to the
    // earlier one.
    catalog->m_next = m_catalogs;
    m_catalogs = catalog;
    return true;
}

MsgCatalog* CTorvidTranslation::FindCatalog(const char16_t* domain) const {
    if (!domain) return nullptr;
    const std::u16string_view wanted(domain);
    for (MsgCatalog* catalog = m_catalogs; catalog; catalog = catalog->m_next)
        if (catalog->m_domain.size() == wanted.size() && catalog->m_domain == wanted)
            return catalog;
    return nullptr;
}

bool CTorvidTranslation::IsLoaded(const char16_t* domain) const { return FindCatalog(domain); }

// The reference points either into a catalog's map, and so lives no longer than that catalog's
// entries, or to an interned text. A named domain limits the search to the first catalog of that
// name, with no fallback to the others.
const std::u16string& CTorvidTranslation::GetString(const char16_t* messageId,
                                                    const char16_t* pluralId, unsigned int count,
                                                    const char16_t* domain) const {
    if (!messageId || !*messageId) return Intern(u"");
    if (domain && *domain) {
        if (const MsgCatalog* catalog = FindCatalog(domain))
            if (const std::u16string* found = catalog->Lookup(messageId, count)) return *found;
    } else {
        for (const MsgCatalog* catalog = m_catalogs; catalog; catalog = catalog->m_next)
            if (const std::u16string* found = catalog->Lookup(messageId, count)) return *found;
    }
    // With no translation found, count picks the source text: 1 gives messageId, while 0 or 5
    // gives pluralId.
    if (count == kNoCount || count == 1) return Intern(messageId);
    // A null plural id with a plural count: the empty text, as for a null message id.
    return Intern(pluralId ? pluralId : u"");
}

const std::u16string& CTorvidTranslation::GetString(const char16_t* messageId,
                                                    const char16_t* domain) const {
    return GetString(messageId, messageId, kNoCount, domain);
}

// Affects later choices of language only; catalogs already in the chain stay there. With the name
// cleared, the system language applies again.
void CTorvidTranslation::SetLanguage(int language) {
    if (language == 0)
        m_languageName.clear();
    else
        m_languageName = CTorvidLocale::GetLanguageCanonicalName(language);
}

// A null name clears the language, as SetLanguage(0) does.
void CTorvidTranslation::SetLanguage(const char16_t* name) { m_languageName = name ? name : u""; }

CTorvidTranslation& CTorvidTranslation::GetTranslation() {
    // The acquire pairs with the release stores, so a thread that sees the pointer also sees the
    // finished manager behind it.
    if (CTorvidTranslation* current = g_translation.current.load(std::memory_order_acquire))
        return *current;
    std::lock_guard<std::mutex> hold(g_translation.lock);
    // Checked again under the lock, since another thread may have made the manager after the
    // mirror was read as null.
    if (!g_translation.instance) {
        g_translation.instance = std::make_shared<CTorvidTranslation>();
        g_translation.current.store(g_translation.instance.get(), std::memory_order_release);
    }
    return *g_translation.instance;
}

// Takes ownership of translation, which must therefore come from new. The old manager is deleted,
// ending the life of references obtained from GetTranslation. Null is allowed: the next
// GetTranslation makes an empty manager.
void CTorvidTranslation::SetTranslation(CTorvidTranslation* translation) {
    std::shared_ptr<CTorvidTranslation> previous;
    {
        std::lock_guard<std::mutex> hold(g_translation.lock);
        // Setting the current manager again must stop here, or a second shared_ptr would own the
        // same object and delete it twice.
        if (g_translation.instance.get() == translation) return;
        previous = std::move(g_translation.instance);
        g_translation.instance.reset(translation);
        g_translation.current.store(translation, std::memory_order_release);
    }
    // previous (and its catalogs) goes here, outside the lock.
}

const std::u16string& CTorvidTranslation::GetUntranslatedString(const std::u16string& text) {
    return Intern(text);
}
