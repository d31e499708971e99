// UUIDs: new random identifiers in the Windows structure's layout, and their text.
#pragma once

#include <cstdint>
#include <string>

namespace os {

using RPC_STATUS = std::int32_t;
static_assert(sizeof(RPC_STATUS) == 4);

constexpr RPC_STATUS kRpcOk = 0;
constexpr RPC_STATUS kRpcUuidNoAddress = 1739;
constexpr RPC_STATUS kRpcUuidLocalOnly = 1824;

// The Windows UUID structure: Data1..Data3 in host order (little-endian on
// every target), Data4 as bytes.
struct Uuid {
    std::uint32_t data1;
    std::uint16_t data2;
    std::uint16_t data3;
    std::uint8_t data4[8];
};
static_assert(sizeof(Uuid) == 16);

// A version-4 (random) UUID: version 4 in the high nibble of data3, variant
// 10xx in data4[0]. kRpcOk, or kRpcUuidNoAddress when no randomness could be
// had (uuid then untouched). A locally unique UUID is never made.
RPC_STATUS CreateUuid(Uuid& uuid);

// The 36-character text in groups of 8-4-4-4-12 lower-case hexadecimal digits:
// {0x01234567, 0x89ab, 0x4def, {0x80, 0x11, ...}} => "01234567-89ab-4def-8011-...".
std::string UuidToString(const Uuid& uuid);
std::u16string UuidToWideString(const Uuid& uuid);

}  // namespace os
