// New UUIDs for the host, through the OS layer's UUID service.
#include "xelt/uuid.h"

#include <bit>
#include <cstring>

#include "os/uuid.h"

// The structure's fields are copied as they lie in memory: little-endian.
static_assert(std::endian::native == std::endian::little);

namespace torvid::platform {

int CreateUID(unsigned char* uid) {
    if (!uid) return 0;
    try {
        os::Uuid made;
        // Only "no address" means nothing was made; a locally unique UUID is still one.
        if (os::CreateUuid(made) == os::kRpcUuidNoAddress) return 0;
        std::memcpy(uid, &made, sizeof made);
        return 1;
    } catch (...) {
        return 0;
    }
}

std::string CreateUniqueStringA() {
    std::string result;
    try {
        os::Uuid made;
        if (os::CreateUuid(made) != os::kRpcOk) return result;
        result = os::UuidToString(made);
    } catch (...) {
        result.clear();
    }
    return result;
}

std::u16string CreateUniqueStringW() {
    std::u16string result;
    try {
        os::Uuid made;
        if (os::CreateUuid(made) != os::kRpcOk) return result;
        result = os::UuidToWideString(made);
    } catch (...) {
        result.clear();
    }
    return result;
}

}  // namespace torvid::platform
