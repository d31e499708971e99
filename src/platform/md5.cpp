// MD5 digests of narrow text, computed in-process as RFC 1321 defines them.
#include <cstdint>
#include <cstring>

#include "xelt/digest.h"

namespace {

// The context of one digest: made on the stack, fed once, wiped at the end.
struct Md5Context {
    // The running hash as four words. Md5Init sets them, Transform replaces them block by block,
    // and Md5Final writes them out as the digest.
    std::uint32_t state[4];
    std::uint32_t count[2];  // message length in bits, low word first
    // Holds only the tail of the text, 0 to 63 bytes, and then the padding. Md5Init leaves it
    // unset, because Md5Final fills each byte of it before Transform reads it.
    unsigned char buffer[64];
};

// Needs s from 1 to 31: with 0 the right shift would be by 32, which is undefined for a 32-bit
// value. The steps below pass 4 to 23.
inline std::uint32_t Rotl(std::uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

// Little-endian and byte by byte, so the input needs no alignment and the host byte order does not
// matter: 01 02 03 04 gives 0x04030201. The casts come before the shifts because a plain byte
// would promote to signed int, where << 24 can reach the sign bit.
inline std::uint32_t Load32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline void Store32(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

// The four rounds of RFC 1321 over whole 64-byte blocks.
void Transform(std::uint32_t state[4], const unsigned char* data, std::size_t blocks) {
    // The working words live across all blocks and go back to state only after the loop, so a call
    // with zero blocks reads no data and leaves state as it was.
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (; blocks > 0; --blocks, data += 64) {
        std::uint32_t x[16];
        for (int i = 0; i < 16; ++i) x[i] = Load32(data + 4 * i);
        // Kept to be added back after the 64 steps, which overwrite a, b, c and d.
        const std::uint32_t aa = a, bb = b, cc = c, dd = d;
        // G is written as (b & d) + (c & ~d): the two terms never share a bit.
#define XELT_MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define XELT_MD5_G(x, y, z) (((x) & (z)) + ((y) & ~(z)))
#define XELT_MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define XELT_MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Sums wrap modulo 2^32, which the algorithm relies on. The macro is two statements, so it cannot
// be the body of an unbraced if or loop.
#define XELT_MD5_STEP(f, a, b, c, d, k, s, t) \
    a += f(b, c, d) + x[k] + (t);             \
    a = Rotl(a, s) + b
        // Round 1 takes the words in order. The roles rotate from a, b, c, d to d, a, b, c and so
        // on, so each step reads the word the step before has just written; the steps cannot be
        // reordered.
        XELT_MD5_STEP(XELT_MD5_F, a, b, c, d, 0, 7, 0xd76aa478);
        XELT_MD5_STEP(XELT_MD5_F, d, a, b, c, 1, 12, 0xe8c7b756);
        XELT_MD5_STEP(XELT_MD5_F, c, d, a, b, 2, 17, 0x242070db);
        XELT_MD5_STEP(XELT_MD5_F, b, c, d, a, 3, 22, 0xc1bdceee);
        XELT_MD5_STEP(XELT_MD5_F, a, b, c, d, 4, 7, 0xf57c0faf);
        XELT_MD5_STEP(XELT_MD5_F, d, a, b, c, 5, 12, 0x4787c62a);
        XELT_MD5_STEP(XELT_MD5_F, c, d, a, b, 6, 17, 0xa8304613);
        XELT_MD5_STEP(XELT_MD5_F, b, c, d, a, 7, 22, 0xfd469501);
        XELT_MD5_STEP(XELT_MD5_F, a, b, c, d, 8, 7, 0x698098d8);
        XELT_MD5_STEP(XELT_MD5_F, d, a, b, c, 9, 12, 0x8b44f7af);
        XELT_MD5_STEP(XELT_MD5_F, c, d, a, b, 10, 17, 0xffff5bb1);
        XELT_MD5_STEP(XELT_MD5_F, b, c, d, a, 11, 22, 0x895cd7be);
        XELT_MD5_STEP(XELT_MD5_F, a, b, c, d, 12, 7, 0x6b901122);
        XELT_MD5_STEP(XELT_MD5_F, d, a, b, c, 13, 12, 0xfd987193);
        XELT_MD5_STEP(XELT_MD5_F, c, d, a, b, 14, 17, 0xa679438e);
        XELT_MD5_STEP(XELT_MD5_F, b, c, d, a, 15, 22, 0x49b40821);

        // Round 2 moves through the words by 5 modulo 16, starting at 1: 1, 6, 11, 0, 5.
        XELT_MD5_STEP(XELT_MD5_G, a, b, c, d, 1, 5, 0xf61e2562);
        XELT_MD5_STEP(XELT_MD5_G, d, a, b, c, 6, 9, 0xc040b340);
        XELT_MD5_STEP(XELT_MD5_G, c, d, a, b, 11, 14, 0x265e5a51);
        XELT_MD5_STEP(XELT_MD5_G, b, c, d, a, 0, 20, 0xe9b6c7aa);
        XELT_MD5_STEP(XELT_MD5_G, a, b, c, d, 5, 5, 0xd62f105d);
        XELT_MD5_STEP(XELT_MD5_G, d, a, b, c, 10, 9, 0x02441453);
        XELT_MD5_STEP(XELT_MD5_G, c, d, a, b, 15, 14, 0xd8a1e681);
        XELT_MD5_STEP(XELT_MD5_G, b, c, d, a, 4, 20, 0xe7d3fbc8);
        XELT_MD5_STEP(XELT_MD5_G, a, b, c, d, 9, 5, 0x21e1cde6);
        XELT_MD5_STEP(XELT_MD5_G, d, a, b, c, 14, 9, 0xc33707d6);
        XELT_MD5_STEP(XELT_MD5_G, c, d, a, b, 3, 14, 0xf4d50d87);
        XELT_MD5_STEP(XELT_MD5_G, b, c, d, a, 8, 20, 0x455a14ed);
        XELT_MD5_STEP(XELT_MD5_G, a, b, c, d, 13, 5, 0xa9e3e905);
        XELT_MD5_STEP(XELT_MD5_G, d, a, b, c, 2, 9, 0xfcefa3f8);
        XELT_MD5_STEP(XELT_MD5_G, c, d, a, b, 7, 14, 0x676f02d9);
        XELT_MD5_STEP(XELT_MD5_G, b, c, d, a, 12, 20, 0x8d2a4c8a);

        // Round 3 moves by 3 modulo 16, starting at 5: 5, 8, 11, 14, 1.
        XELT_MD5_STEP(XELT_MD5_H, a, b, c, d, 5, 4, 0xfffa3942);
        XELT_MD5_STEP(XELT_MD5_H, d, a, b, c, 8, 11, 0x8771f681);
        XELT_MD5_STEP(XELT_MD5_H, c, d, a, b, 11, 16, 0x6d9d6122);
        XELT_MD5_STEP(XELT_MD5_H, b, c, d, a, 14, 23, 0xfde5380c);
        XELT_MD5_STEP(XELT_MD5_H, a, b, c, d, 1, 4, 0xa4beea44);
        XELT_MD5_STEP(XELT_MD5_H, d, a, b, c, 4, 11, 0x4bdecfa9);
        XELT_MD5_STEP(XELT_MD5_H, c, d, a, b, 7, 16, 0xf6bb4b60);
        XELT_MD5_STEP(XELT_MD5_H, b, c, d, a, 10, 23, 0xbebfbc70);
        XELT_MD5_STEP(XELT_MD5_H, a, b, c, d, 13, 4, 0x289b7ec6);
        XELT_MD5_STEP(XELT_MD5_H, d, a, b, c, 0, 11, 0xeaa127fa);
        XELT_MD5_STEP(XELT_MD5_H, c, d, a, b, 3, 16, 0xd4ef3085);
        XELT_MD5_STEP(XELT_MD5_H, b, c, d, a, 6, 23, 0x04881d05);
        XELT_MD5_STEP(XELT_MD5_H, a, b, c, d, 9, 4, 0xd9d4d039);
        XELT_MD5_STEP(XELT_MD5_H, d, a, b, c, 12, 11, 0xe6db99e5);
        XELT_MD5_STEP(XELT_MD5_H, c, d, a, b, 15, 16, 0x1fa27cf8);
        XELT_MD5_STEP(XELT_MD5_H, b, c, d, a, 2, 23, 0xc4ac5665);

        // Round 4 moves by 7 modulo 16, starting at 0: 0, 7, 14, 5, 12.
        XELT_MD5_STEP(XELT_MD5_I, a, b, c, d, 0, 6, 0xf4292244);
        XELT_MD5_STEP(XELT_MD5_I, d, a, b, c, 7, 10, 0x432aff97);
        XELT_MD5_STEP(XELT_MD5_I, c, d, a, b, 14, 15, 0xab9423a7);
        XELT_MD5_STEP(XELT_MD5_I, b, c, d, a, 5, 21, 0xfc93a039);
        XELT_MD5_STEP(XELT_MD5_I, a, b, c, d, 12, 6, 0x655b59c3);
        XELT_MD5_STEP(XELT_MD5_I, d, a, b, c, 3, 10, 0x8f0ccc92);
        XELT_MD5_STEP(XELT_MD5_I, c, d, a, b, 10, 15, 0xffeff47d);
        XELT_MD5_STEP(XELT_MD5_I, b, c, d, a, 1, 21, 0x85845dd1);
        XELT_MD5_STEP(XELT_MD5_I, a, b, c, d, 8, 6, 0x6fa87e4f);
        XELT_MD5_STEP(XELT_MD5_I, d, a, b, c, 15, 10, 0xfe2ce6e0);
        XELT_MD5_STEP(XELT_MD5_I, c, d, a, b, 6, 15, 0xa3014314);
        XELT_MD5_STEP(XELT_MD5_I, b, c, d, a, 13, 21, 0x4e0811a1);
        XELT_MD5_STEP(XELT_MD5_I, a, b, c, d, 4, 6, 0xf7537e82);
        XELT_MD5_STEP(XELT_MD5_I, d, a, b, c, 11, 10, 0xbd3af235);
        XELT_MD5_STEP(XELT_MD5_I, c, d, a, b, 2, 15, 0x2ad7d2bb);
        XELT_MD5_STEP(XELT_MD5_I, b, c, d, a, 9, 21, 0xeb86d391);
#undef XELT_MD5_STEP
#undef XELT_MD5_I
#undef XELT_MD5_H
#undef XELT_MD5_G
#undef XELT_MD5_F
        // Adding the block's starting values makes the result depend on all earlier blocks; the
        // sums are also the starting values of the next block.
        a += aa;
        b += bb;
        c += cc;
        d += dd;
    }
    state[0] = a;
    state[1] = b;
    state[2] = c;
    state[3] = d;
}

void Md5Init(Md5Context& ctx) {
    ctx.state[0] = 0x67452301;
    ctx.state[1] = 0xefcdab89;
    ctx.state[2] = 0x98badcfe;
    ctx.state[3] = 0x10325476;
    ctx.count[0] = ctx.count[1] = 0;
}

// Fed once with the whole text: the whole blocks straight from the text, the
// rest into the buffer.
void Md5Update(Md5Context& ctx, const unsigned char* input, std::size_t length) {
    // Widened before the shift, so a 32-bit size_t does not lose its top three bits. A text of
    // 2^29 bytes has 2^32 bits, stored as count[0] = 0 and count[1] = 1.
    const std::uint64_t bits = static_cast<std::uint64_t>(length) << 3;
    ctx.count[0] = static_cast<std::uint32_t>(bits);
    ctx.count[1] = static_cast<std::uint32_t>(bits >> 32);
    // A text of 150 bytes gives 2 blocks hashed in place and a tail of 22 bytes copied to the
    // buffer.
    const std::size_t blocks = length / 64;
    Transform(ctx.state, input, blocks);
    std::memcpy(ctx.buffer, input + blocks * 64, length % 64);
}

// A byte 0x80, zeros up to 56 modulo 64, then the 64-bit little-endian bit count.
void Md5Final(Md5Context& ctx, unsigned char digest[16]) {
    // Recovers the tail length from the bit count: 1200 bits >> 3 is 150, and 150 & 63 is 22. The
    // low word is enough, since only the lowest nine bits matter.
    std::size_t used = (ctx.count[0] >> 3) & 63;
    ctx.buffer[used++] = 0x80;
    // The bit count needs bytes 56 to 63. A tail of 55 bytes makes used 56 and still fits; a tail
    // of 56 makes it 57, so this block is zero-filled and hashed, and the count goes into a second
    // one.
    if (used > 56) {
        std::memset(ctx.buffer + used, 0, 64 - used);
        Transform(ctx.state, ctx.buffer, 1);
        used = 0;
    }
    std::memset(ctx.buffer + used, 0, 56 - used);
    Store32(ctx.buffer + 56, ctx.count[0]);
    Store32(ctx.buffer + 60, ctx.count[1]);
    Transform(ctx.state, ctx.buffer, 1);
    for (int i = 0; i < 4; ++i) Store32(digest + 4 * i, ctx.state[i]);
}

// Text must be non-null and zero-terminated; hashing stops at the first zero byte. Both exported
// functions check for null before they call this.
void Md5(const char* text, unsigned char digest[16]) {
    Md5Context ctx;
    Md5Init(ctx);
    Md5Update(ctx, reinterpret_cast<const unsigned char*>(text), std::strlen(text));
    Md5Final(ctx, digest);
    // The context held the tail of the text.
    explicit_bzero(&ctx, sizeof ctx);
}

}  // namespace

extern "C" {

XELT_API void xelt_DoMD5(const char* text, unsigned char digest[16]) {
    if (!text || !digest) return;
    Md5(text, digest);
}

// Out needs room for 33 characters: 32 lower-case digits and the terminator. A null argument
// leaves it untouched.
XELT_API void xelt_DoMD5ToHexString(const char* text, char out[33]) {
    if (!text || !out) return;
    static constexpr char kHex[] = "0123456789abcdef";
    unsigned char digest[16];
    Md5(text, digest);
    for (int i = 0; i < 16; ++i) {
        // The high half of each byte comes first, so 0x4f becomes "4f".
        out[2 * i] = kHex[digest[i] >> 4];
        out[2 * i + 1] = kHex[digest[i] & 15];
    }
    out[32] = 0;
}

}  // extern "C"
