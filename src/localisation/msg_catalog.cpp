// Message catalogs: finding, reading and checking GNU gettext MO files.
#include "localisation/msg_catalog.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "os/test_faults.h"
#include "platform/filebuf.h"
#include "platform/paths.h"
#include "xelt/text.h"
#include "xelt/xelt.h"

namespace {

// Turns a gettext MO file into a MsgCatalog that finds translations by message id. LoadCatalogFile
// builds the path from the support directory, "lang", the language and the domain's file name, and
// hands it to CreateCatalog. There a CMoCatalogReader reads the whole file, takes byte order,
// table offsets and charset from the header, and decodes the entries into a map, which SetMessages
// moves into the catalog and indexes. ReadHeader has to succeed before FillMessages can work. A
// failed step gives null; on success the caller owns the catalog.
constexpr uint32_t kMagic = 0x950412de;
constexpr uint32_t kMagicSwapped = 0xde120495;
constexpr size_t kHeaderSize = 28;
// The path of a catalog is built in a buffer of 1040 units, its file name in one of kMaxPath.
constexpr size_t kCatalogPathCapacity = 1040;
constexpr std::string_view kCharsetField = "Content-Type: text/plain; charset=";

// Puts the number together byte by byte, so neither alignment nor the host's byte order matters:
// DE 12 04 95 gives 0x950412de.
uint32_t LoadLittleEndian(const char* at) {
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

}  // namespace

MsgCatalog::~MsgCatalog() {
    // Iteratively, so that a long chain does not recurse once per catalog.
    MsgCatalog* next = m_next;
    while (next) {
        MsgCatalog* after = next->m_next;
        // Detached before the delete, so that catalog's destructor finds no chain and does not
        // delete the rest a second time.
        next->m_next = nullptr;
        delete next;
        next = after;
    }
}

void MsgCatalog::SetMessages(Messages messages) {
    m_messages = std::move(messages);
    // The index holds pointers to the entries of m_messages, so it has to be rebuilt whenever the
    // map is replaced.
    BuildIndex();
}

void MsgCatalog::BuildIndex() {
    // A power of two lets the mask stand in for a modulo, and at least twice as many slots as
    // messages leaves empty ones, at which probing ends. 10 messages need 20, so 16 doubles to 32.
    size_t slots = 16;
    while (slots < 2 * m_messages.size()) slots *= 2;
    m_index.assign(slots, Slot{0, nullptr});
    const size_t mask = slots - 1;
    for (const auto& entry : m_messages) {
        const size_t hash = std::hash<std::u16string_view>()(entry.first);
        size_t i = hash & mask;
        while (m_index[i].entry) i = (i + 1) & mask;
        m_index[i] = Slot{hash, &entry};
    }
}

// The number is not used: a plural form is found only when messageId already ends in the unit that
// FillMessages appends for that form.
const std::u16string* MsgCatalog::Lookup(const char16_t* messageId, unsigned int) const {
    if (!messageId) return nullptr;
    const std::u16string_view id(messageId);
    // The index answers as the map would; a catalog never given messages has none.
    if (m_index.empty()) return nullptr;
    const size_t hash = std::hash<std::u16string_view>()(id);
    const size_t mask = m_index.size() - 1;
    for (size_t i = hash & mask; m_index[i].entry; i = (i + 1) & mask)
        if (m_index[i].hash == hash && m_index[i].entry->first == id)
            return &m_index[i].entry->second;
    return nullptr;
}

uint32_t CMoCatalogReader::ReadNumber(const char* at) const {
    const uint32_t n = LoadLittleEndian(at);
    return m_swapped ? __builtin_bswap32(n) : n;
}

// An entry is 8 bytes, length then offset: table 28 and index 2 read bytes 44 to 51. The sums are
// 64 bits wide because a table at 0xFFFFFFF8 plus 8 would wrap to 0 in 32 and pass the check.
bool CMoCatalogReader::ReadEntry(uint32_t table, unsigned int index, uint32_t& length,
                                 uint32_t& offset) const {
    const uint64_t size = m_data->size();
    const uint64_t entry = uint64_t(table) + 8 * uint64_t(index);
    if (entry + 8 > size) return false;
    length = ReadNumber(m_data->data() + entry);
    offset = ReadNumber(m_data->data() + entry + 4);
    return offset < size && uint64_t(offset) + length <= size;
}

const char* CMoCatalogReader::GetEntry(uint32_t table, unsigned int index) const {
    uint32_t length, offset;
    if (!m_data || !ReadEntry(table, index, length, offset)) return nullptr;
    return m_data->data() + offset;
}

bool CMoCatalogReader::ReadHeader(std::shared_ptr<std::vector<char>> data) {
    // The buffer is one byte longer than the file, so a file of just the 28 header bytes arrives
    // as 29.
    if (!data || data->size() < kHeaderSize + 1) return false;
    const uint32_t magic = LoadLittleEndian(data->data());
    if (magic != kMagic && magic != kMagicSwapped) return false;
    m_swapped = magic == kMagicSwapped;
    m_data = std::move(data);
    m_count = ReadNumber(m_data->data() + 8);
    m_idTable = ReadNumber(m_data->data() + 12);
    m_translationTable = ReadNumber(m_data->data() + 16);
    m_charset.clear();

    // The header is the translation of the empty message id in entry 0.
    const char* id = GetEntry(m_idTable, 0);
    if (!id || *id != 0) return true;
    const char* header = GetEntry(m_translationTable, 0);
    if (!header) return true;
    // The buffer ends in a 0 byte, so the header's text ends within it.
    const std::string_view text(header);
    const size_t at = text.find(kCharsetField);
    if (at == std::string_view::npos) return true;
    const size_t start = at + kCharsetField.size();
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) return true;
    for (size_t i = start; i < end; ++i) m_charset += char16_t(static_cast<unsigned char>(text[i]));
    // CHARSET is the placeholder xgettext leaves in a template, so it counts as no charset given.
    if (m_charset == u"CHARSET") m_charset.clear();
    return true;
}

bool CMoCatalogReader::FillMessages(MsgCatalog::Messages& messages) {
    if (!m_data) return false;
    const unsigned int codePage = m_charset == u"UTF-8" ? 65001 : 0;
    const char* start = m_data->data();
    for (uint32_t i = 0; i < m_count; ++i) {
        uint32_t idLength, idOffset, length, offset;
        if (!ReadEntry(m_idTable, i, idLength, idOffset)) return false;
        // The conversion gets no length and ends at the first 0 byte: of a plural id holding
        // "file", 0, "files", only "file" becomes the key.
        std::u16string key = torvid::pal::ToUCS2(start + idOffset, codePage);
        if (!ReadEntry(m_translationTable, i, length, offset)) return false;
        const char* forms = start + offset;
        const size_t keyLength = key.size();
        // Forms are separated by 0 bytes. "Datei", 0, "Dateien" has length 13: form 0 is stored
        // under "file", pos moves to 6, and form 1 goes under "file" plus the unit 1. An empty
        // form is not stored but still counts in j, so later forms keep their numbers.
        for (uint64_t pos = 0, j = 0; pos < length; ++j) {
            const size_t formLength = strnlen(forms + pos, length - pos);
            std::u16string form = torvid::pal::ToUCS2(forms + pos, codePage);
            pos += formLength + 1;
            if (!form.empty()) {
                key.resize(keyLength);
                if (j > 0) key += char16_t(j);
                // msgfmt writes the ids sorted, so the end is the usual place; the
                // last form may take the key itself.
                if (pos < length)
                    messages.insert_or_assign(messages.end(), key, std::move(form));
                else
                    messages.insert_or_assign(messages.end(), std::move(key), std::move(form));
            }
        }
    }
    return true;
}

bool CMoCatalogReader::ReadWholeFile(const char16_t* path) {
    CReadFilebuf file(path);
    if (!file.is_open() || os::testing::FaultActive(os::testing::Fault::kOpenCatalog)) return false;
    const auto end = file.pubseekoff(0, std::ios::end, std::ios::in);
    if (end == std::streampos(-1) || file.pubseekpos(0, std::ios::in) != std::streampos(0))
        return false;
    // The file's numbers are 32 bits wide: a larger size is no catalog (and a
    // folder, which opens too, reports one).
    if (std::streamoff(end) < 0 || std::streamoff(end) > std::streamoff(UINT32_MAX)) return false;
    const auto size = static_cast<std::streamsize>(end);
    // The extra 0 byte ends a text that runs to the file's last byte, which the header search and
    // the conversions rely on.
    auto data = std::make_shared<std::vector<char>>(static_cast<size_t>(size) + 1, 0);
    if (file.sgetn(data->data(), size) != size) return false;
    return ReadHeader(std::move(data));
}

MsgCatalog* CreateCatalog(const char16_t* path, const char16_t* domain) {
    auto catalog = std::make_unique<MsgCatalog>(domain ? domain : u"");
    MsgCatalog::Messages messages;
    {
        // The inner block destroys the reader, and with it the file's bytes, before the index is
        // built.
        CMoCatalogReader reader;
        if (!reader.ReadWholeFile(path) || !reader.FillMessages(messages)) return nullptr;
    }
    catalog->SetMessages(std::move(messages));
    return catalog.release();
}

MsgCatalog* LoadCatalogFile(const char16_t* domain, const char16_t* language) {
    char16_t path[kCatalogPathCapacity] = {};
    xelt_Directory_GetSupportDirectory(path, kCatalogPathCapacity);
    if (!xelt_Path_Combine(path, u"lang", kCatalogPathCapacity, path)) return nullptr;
    char16_t name[kMaxPath] = {};
    const size_t domainLength = domain ? xelt_StrLenW(domain) : 0;
    // A name of kMaxPath units would leave no place for the closing 0, which comes from the
    // zero-filled buffer.
    if (domainLength >= kMaxPath) return nullptr;
    std::copy_n(domain, domainLength, name);
    if (!xelt_Path_ChangeExtension(name, u"mo", kMaxPath, name)) return nullptr;
    if (!xelt_Path_Combine(path, language, kCatalogPathCapacity, path) ||
        !xelt_Path_Combine(path, name, kCatalogPathCapacity, path))
        return nullptr;
    if (!xelt_File_Exists(path)) return nullptr;
    return CreateCatalog(path, domain);
}
