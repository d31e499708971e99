// The language-tag tables: language id to flat-interface tag ("de-at") and back, made at load.
#pragma once

#include <cstddef>
#include <map>
#include <string>

struct LanguageTagRow {
    int language;
    const char16_t* tag;
};

struct TagLanguageRow {
    const char16_t* tag;
    int language;
};

// Each id from 2 to 233 but 39 and 122 with its tag, in ascending id order.
extern const LanguageTagRow kTagsById[];
extern const std::size_t kTagsByIdCount;
// The tags that several ids share or another language has taken over, with the id they give.
extern const TagLanguageRow kSharedTags[];
extern const std::size_t kSharedTagsCount;
// The tags, beyond those of kTagsById, that lead to a language.
extern const TagLanguageRow kFurtherTags[];
extern const std::size_t kFurtherTagsCount;

class CLanguageTagTables {
  public:
    CLanguageTagTables();

    // The tag of a language id, or empty when it has none: 89 => u"de"; 39 => u"".
    std::u16string GetTag(int language) const;

    // Members are destroyed in reverse: m_idByTag first, then m_tagById.
    std::map<int, std::u16string> m_tagById;
    // Keys compare unit by unit as unsigned 16-bit values.
    std::map<std::u16string, int> m_idByTag;

  private:
    void FillTagById();
    void FillIdByTag();
};

// The one instance, made at load before any export can be called and never changed after.
extern const CLanguageTagTables g_languageTagTables;
