// Internal pieces of the text conversions, shared with their tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace torvid::pal {

// The UTF-8 sequence of one code point in the six-byte form (RFC 2279), most
// significant bits first. Returns the number of bytes written; 0 (nothing
// written) above 0x7FFFFFFF; -1 (nothing written) when capacity is not
// greater than the sequence's length. Surrogate values are encoded as they are.
//   0x7F, capacity 2 => 1 (7F); 0x7F, capacity 1 => -1
//   0x10FFFF, capacity 5 => 4 (F4 8F BF BF); 0x80000000 => 0
int UTF32ToUTF8Sequence(std::uint32_t c, unsigned char* out, int capacity);

// The UTF-8 encoder of ToMBCS: the n units at text, ending early at a 0 unit;
// text[n] must be readable. With vectors false it keeps to its portable
// word-at-a-time code, so that tests cover that code on every machine.
std::string Utf8FromUtf16(const char16_t* text, std::size_t n, bool vectors);

}  // namespace torvid::pal
