// Raw-data resources: the reader over a module's build-time resource table.
#include "xelt/resource.h"

#include <cstddef>
#include <cstdint>

#include "os/module.h"
#include "xelt/char_class.h"

// The OS layer reads the table under its own name for the same layout.
static_assert(sizeof(os::RcDataEntry) == sizeof(xelt_rcdata_entry));
static_assert(offsetof(os::RcDataEntry, name) == offsetof(xelt_rcdata_entry, name));
static_assert(offsetof(os::RcDataEntry, id) == offsetof(xelt_rcdata_entry, id));
static_assert(offsetof(os::RcDataEntry, data) == offsetof(xelt_rcdata_entry, data));
static_assert(offsetof(os::RcDataEntry, size) == offsetof(xelt_rcdata_entry, size));
static_assert(sizeof(torvid::pal::CResourceDataLoader) == 16);

namespace torvid::pal {

namespace {

// A name is an id when its pointer value fits 16 bits, or when it reads "#123".
bool AsId(const xelt_wchar* name, unsigned int& id) {
    const auto value = reinterpret_cast<std::uintptr_t>(name);
    if (value <= 0xFFFF) {
        id = static_cast<unsigned int>(value);
        return true;
    }
    if (name[0] != u'#' || name[1] == 0) return false;
    unsigned int n = 0;
    for (const xelt_wchar* p = name + 1; *p; ++p) {
        if (*p < u'0' || *p > u'9' || n > 0xFFFF) return false;
        n = n * 10 + static_cast<unsigned int>(*p - u'0');
    }
    if (n > 0xFFFF) return false;
    id = n;
    return true;
}

// Resource names are compared as the system stores them: upper-cased.
bool SameName(const char16_t* a, const xelt_wchar* b) {
    for (;; ++a, ++b) {
        if (WToUpper(*a) != WToUpper(*b)) return false;
        if (*a == 0) return true;
    }
}

}  // namespace

CResourceDataLoader::CResourceDataLoader(unsigned char* data, size_t size)
    : m_data(data), m_size(size) {}

CResourceDataLoader::CResourceDataLoader(const xelt_wchar* module, const xelt_wchar* name)
    : m_data(nullptr), m_size(0) {
    try {
        // A module that is not loaded falls back to the host executable, as a null one does.
        os::HMODULE handle = module ? os::FindLoadedModule(module) : nullptr;
        const os::RcDataEntry* entry = os::RcDataDirectory(handle);
        if (!entry) return;
        unsigned int id = 0;
        const bool byId = AsId(name, id);
        for (; entry->name || entry->data; ++entry) {
            if (byId ? (!entry->name && entry->id == id)
                     : (entry->name && SameName(entry->name, name))) {
                if (!entry->data) return;
                // Resource bytes are read-only; the interface hands them out unqualified.
                m_data = const_cast<unsigned char*>(entry->data);
                m_size = entry->size;
                return;
            }
        }
    } catch (...) {
        m_data = nullptr;
        m_size = 0;
    }
}

CResourceDataLoader& CResourceDataLoader::operator=(const CResourceDataLoader& other) {
    m_data = other.m_data;
    m_size = other.m_size;
    return *this;
}

CResourceDataLoader::~CResourceDataLoader() {}

unsigned char* CResourceDataLoader::GetData() const { return m_data; }
size_t CResourceDataLoader::GetSize() const { return m_size; }

}  // namespace torvid::pal
