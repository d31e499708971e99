/* Raw-data resources of loaded modules: the table a module's build gives it, and its reader. */
#ifndef XELT_RESOURCE_H
#define XELT_RESOURCE_H

#include <stddef.h>
#include <stdint.h>

#include "xelt/api.h"
#include "xelt/xchar.h"

/*
 * A module's raw-data resources are a table that the build writes into it
 * (the CMake function xelt_add_rcdata): the exported array
 * xelt_rcdata_directory, ending with an entry whose name and data are null.
 * An entry has a name or, with a null name, a numeric id.
 */
typedef struct xelt_rcdata_entry {
    const xelt_wchar* name;
    unsigned int id;
    const unsigned char* data;
    size_t size;
} xelt_rcdata_entry;

/* A numeric resource id passed where a name is expected (ids up to 0xFFFF). */
#define XELT_MAKEINTRESOURCE(id) ((const xelt_wchar*)(uintptr_t)(unsigned short)(id))

#ifdef __cplusplus
namespace torvid::pal {

// A read-only view of a raw-data resource of a loaded module, or of bytes the
// caller supplies. It owns nothing: resource bytes belong to the module and
// stay valid while it stays loaded, and must not be written.
class XELT_API CResourceDataLoader {
  public:
    // Keeps both as they are: nothing is copied or tested.
    CResourceDataLoader(unsigned char* data, size_t size);
    // The resource name (compared without regard to case), or id in a module:
    //   (u"reader", u"Greeting") => the bytes of reader.so's "GREETING"
    //   (nullptr, XELT_MAKEINTRESOURCE(101)) or (nullptr, u"#101") => the host
    //   executable's resource 101
    // A null module, or one that is not loaded, means the host executable.
    // Nothing found: GetData() null and GetSize() 0.
    CResourceDataLoader(const xelt_wchar* module, const xelt_wchar* name);
    CResourceDataLoader(const CResourceDataLoader& other) = default;
    CResourceDataLoader& operator=(const CResourceDataLoader& other);
    ~CResourceDataLoader();

    unsigned char* GetData() const;
    size_t GetSize() const;

  private:
    unsigned char* m_data;
    size_t m_size;
};

}  // namespace torvid::pal
#endif

#endif
