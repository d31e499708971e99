// Message catalogs: GNU gettext MO files read whole into a map from message id to translation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One loaded catalog of a text domain in one language. A catalog owns the rest
// of its chain: destroying it destroys m_next first.
class MsgCatalog {
  public:
    using Messages = std::map<std::u16string, std::u16string, std::less<>>;

    explicit MsgCatalog(std::u16string domain) : m_domain(std::move(domain)) {}
    MsgCatalog(const MsgCatalog&) = delete;
    MsgCatalog& operator=(const MsgCatalog&) = delete;
    ~MsgCatalog();

    // The stored translation of messageId, or null; count plays no part.
    // Form j >= 1 of a plural entry is stored under the id followed by the unit j.
    const std::u16string* Lookup(const char16_t* messageId, unsigned int count) const;

    // Key to translation. Changed only through SetMessages, which rebuilds the
    // index: an index over entries changed behind its back would point at freed ones.
    const Messages& GetMessages() const { return m_messages; }
    void SetMessages(Messages messages);

    MsgCatalog* m_next = nullptr;

  private:
    // Ordered by the standard comparison; std::less<> lets Lookup search without a copy.
    Messages m_messages;

  public:
    std::u16string m_domain;

  private:
    struct Slot {
        std::size_t hash;
        const Messages::value_type* entry;  // null: an empty slot
    };
    // Builds the index over m_messages, which Lookup then searches in place of the map.
    void BuildIndex();

    // Open addressing over the map's entries, a power of two of slots at most half full.
    std::vector<Slot> m_index;
};

// Reads one MO file; alive only during one load.
class CMoCatalogReader {
  public:
    // Reads the whole file and its header: false when it cannot be opened,
    // sized or read whole, or is not a catalog.
    bool ReadWholeFile(const char16_t* path);
    // Takes a buffer holding the file followed by one 0 byte: checks the magic
    // number, takes the tables and the header's character set.
    bool ReadHeader(std::shared_ptr<std::vector<char>> data);
    // Converts every entry into messages; false when an entry lies outside the buffer.
    bool FillMessages(MsgCatalog::Messages& messages);
    // The text of entry index of a table, or null when the entry or its string
    // does not lie within the buffer.
    // A table is given by its offset in the file (kept as an offset, so that a
    // table outside the buffer is never a pointer).
    const char* GetEntry(uint32_t table, unsigned int index) const;

    const std::u16string& Charset() const { return m_charset; }

  private:
    // Length and offset of entry index of table, when the entry, its offset and
    // the end of its string all lie within the buffer.
    bool ReadEntry(uint32_t table, unsigned int index, uint32_t& length, uint32_t& offset) const;
    uint32_t ReadNumber(const char* at) const;

    std::shared_ptr<std::vector<char>> m_data;
    uint32_t m_count = 0;
    uint32_t m_idTable = 0;
    uint32_t m_translationTable = 0;
    std::u16string m_charset;
    bool m_swapped = false;
};

// A new catalog of domain read from the MO file at path, or null: a catalog is
// either complete or absent.
MsgCatalog* CreateCatalog(const char16_t* path, const char16_t* domain);

// Finds the catalog of domain in language under the support folder:
//   "app", "de_DE" => <support>\lang\de_DE\app.mo; "app.old" => ...\app.mo
// A new catalog the caller owns, or null.
MsgCatalog* LoadCatalogFile(const char16_t* domain, const char16_t* language);
