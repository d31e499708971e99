// The code-page service's pages that glibc iconv converts: DBCS, ISO-8859, KOI8, Mac, UTF-7.
#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "os/posix/codepage_engines.h"

namespace os::detail {

namespace {

using std::size_t;
using std::uint32_t;
using std::uint8_t;

// What a conversion writes into: counts only when out is null, else fails once full.
template <typename Unit>
class Output {
  public:
    Output(Unit* out, size_t cap) : m_out(out), m_cap(cap) {}
    bool Put(Unit u) { return Append(&u, 1); }
    bool Append(const Unit* units, size_t n) {
        if (m_out) {
            if (m_cap - m_size < n) return false;
            std::memcpy(m_out + m_size, units, n * sizeof(Unit));
        }
        m_size += n;
        return true;
    }
    size_t Size() const { return m_size; }

  private:
    Unit* m_out;
    size_t m_cap;
    size_t m_size = 0;
};

enum class Shape : uint8_t {
    kSingle,    // one byte per character
    kShiftJis,  // 932
    kGbk,       // 936
    kUhc,       // 949
    kBig5,      // 950
    kJohab,     // 1361
    kEucJp,     // 20932, 51932
    kEucKr,     // 51949
    kGb18030,   // 54936
    kUtf7,      // 65000, the one with a shift state
};

struct IconvPage {
    uint32_t codePage;
    const char* charset;  // glibc's name
    Shape shape;
};

constexpr IconvPage kIconvPages[] = {
    {857, "IBM857", Shape::kSingle},
    {932, "WINDOWS-31J", Shape::kShiftJis},
    {936, "CP936", Shape::kGbk},
    {949, "CP949", Shape::kUhc},
    {950, "CP950", Shape::kBig5},
    {1361, "JOHAB", Shape::kJohab},
    {10000, "MACINTOSH", Shape::kSingle},
    {20866, "KOI8-R", Shape::kSingle},
    {20932, "EUC-JP", Shape::kEucJp},
    {21866, "KOI8-U", Shape::kSingle},
    {28591, "ISO-8859-1", Shape::kSingle},
    {28592, "ISO-8859-2", Shape::kSingle},
    {28593, "ISO-8859-3", Shape::kSingle},
    {28594, "ISO-8859-4", Shape::kSingle},
    {28595, "ISO-8859-5", Shape::kSingle},
    {28596, "ISO-8859-6", Shape::kSingle},
    {28597, "ISO-8859-7", Shape::kSingle},
    {28598, "ISO-8859-8", Shape::kSingle},
    {28599, "ISO-8859-9", Shape::kSingle},
    {28603, "ISO-8859-13", Shape::kSingle},
    {28605, "ISO-8859-15", Shape::kSingle},
    {51932, "EUC-JP", Shape::kEucJp},
    {51949, "EUC-KR", Shape::kEucKr},
    {54936, "GB18030", Shape::kGb18030},
    {65000, "UTF-7", Shape::kUtf7},
};

const IconvPage* FindIconvPage(uint32_t codePage) {
    for (const IconvPage& page : kIconvPages)
        if (page.codePage == codePage) return &page;
    return nullptr;
}

// Single bytes Windows maps in 932 and glibc's WINDOWS-31J refuses.
struct ExtraByte {
    uint8_t byte;
    char16_t unit;
};
constexpr ExtraByte k932Extras[] = {
    {0x80, 0x0080}, {0xA0, 0xF8F0}, {0xFD, 0xF8F1}, {0xFE, 0xF8F2}, {0xFF, 0xF8F3}};

int ExtraByteOf(const IconvPage& page, char16_t u) {
    if (page.shape == Shape::kShiftJis)
        for (const ExtraByte& e : k932Extras)
            if (e.unit == u) return e.byte;
    return -1;
}

int ExtraUnitOf(const IconvPage& page, uint8_t b) {
    if (page.shape == Shape::kShiftJis)
        for (const ExtraByte& e : k932Extras)
            if (e.byte == b) return e.unit;
    return -1;
}

bool InRange(uint8_t b, uint8_t lo, uint8_t hi) { return b >= lo && b <= hi; }

// How many bytes an invalid sequence at p takes: a lead byte with a byte
// that may follow it is one unmapped character; anything else is one byte.
size_t InvalidLength(Shape shape, const uint8_t* p, size_t left) {
    uint8_t b = p[0];
    uint8_t t = left > 1 ? p[1] : 0;
    bool two = false;
    switch (shape) {
        case Shape::kShiftJis:
            two = (InRange(b, 0x81, 0x9F) || InRange(b, 0xE0, 0xFC)) &&
                  (InRange(t, 0x40, 0x7E) || InRange(t, 0x80, 0xFC));
            break;
        case Shape::kGbk:
        case Shape::kGb18030:
            two = InRange(b, 0x81, 0xFE) && (InRange(t, 0x40, 0x7E) || InRange(t, 0x80, 0xFE));
            break;
        case Shape::kUhc:
            two = InRange(b, 0x81, 0xFE) &&
                  (InRange(t, 0x41, 0x5A) || InRange(t, 0x61, 0x7A) || InRange(t, 0x81, 0xFE));
            break;
        case Shape::kBig5:
            two = InRange(b, 0x81, 0xFE) && (InRange(t, 0x40, 0x7E) || InRange(t, 0xA1, 0xFE));
            break;
        case Shape::kJohab:
            two = (InRange(b, 0x84, 0xD3) || InRange(b, 0xD8, 0xDE) || InRange(b, 0xE0, 0xF9)) &&
                  (InRange(t, 0x31, 0x7E) || InRange(t, 0x81, 0xFE));
            break;
        case Shape::kEucJp:
            if (b == 0x8F && left > 2 && InRange(t, 0xA1, 0xFE) && InRange(p[2], 0xA1, 0xFE))
                return 3;
            two = (b == 0x8E && InRange(t, 0xA1, 0xDF)) ||
                  (InRange(b, 0xA1, 0xFE) && InRange(t, 0xA1, 0xFE));
            break;
        case Shape::kEucKr:
            two = InRange(b, 0xA1, 0xFE) && InRange(t, 0xA1, 0xFE);
            break;
        case Shape::kSingle:
        case Shape::kUtf7:
            break;
    }
    return two && left > 1 ? 2 : 1;
}

constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// An iconv descriptor for one conversion. iconv_t is not thread-safe, and a
// thread_local cache would need a destructor, which keeps the library mapped
// after dlclose; so each call opens its own (glibc caches the modules).
class Iconv {
  public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

  private:
    iconv_t m_cd;
};

// Runs cd over the whole input into out, through a stack buffer. Where iconv
// stops at a sequence it cannot convert (EILSEQ, or EINVAL at the end) it
// calls onInvalid(in, left), which puts a replacement and returns how many
// input bytes it covers, and goes on from there. That is what converting one
// character at a time gives, without a call per character, and a stateful
// encoding keeps its state across the text.
// Returns false when the output is full or iconv fails otherwise.
template <typename Unit, typename OnInvalid>
bool RunIconv(iconv_t cd, const char* in, size_t inLeft, Output<Unit>& out, bool stateful,
              OnInvalid onInvalid) {
    alignas(Unit) char buf[1024];
    auto drain = [&](char* end) {
        return out.Append(reinterpret_cast<const Unit*>(buf),
                          static_cast<size_t>(end - buf) / sizeof(Unit));
    };
    for (;;) {
        char* o = buf;
        size_t oLeft = sizeof buf;
        char* src = const_cast<char*>(in);
        size_t r = iconv(cd, &src, &inLeft, &o, &oLeft);
        int err = errno;
        in = src;
        if (!drain(o)) return false;
        if (r != static_cast<size_t>(-1)) break;
        if (err == E2BIG) continue;
        if (err != EILSEQ && err != EINVAL) return false;
        if (stateful) {
            // Close the open shift state before the replacement goes in.
            o = buf;
            oLeft = sizeof buf;
            if (iconv(cd, nullptr, nullptr, &o, &oLeft) == static_cast<size_t>(-1)) return false;
            if (!drain(o)) return false;
        }
        size_t n = onInvalid(in, inLeft);
        if (n == kFailed) return false;
        in += n;
        inLeft -= n;
    }
    // Back to the initial state: UTF-7 ends its open base64 run.
    for (;;) {
        char* o = buf;
        size_t oLeft = sizeof buf;
        size_t r = iconv(cd, nullptr, nullptr, &o, &oLeft);
        int err = errno;
        if (!drain(o)) return false;
        if (r != static_cast<size_t>(-1)) return true;
        if (err != E2BIG) return false;
    }
}

}  // namespace

size_t EncodeIconv(uint32_t codePage, const char16_t* text, size_t n, char* out, size_t cap,
                   char defaultChar, bool& usedDefault) {
    const IconvPage* page = FindIconvPage(codePage);
    if (!page) return kFailed;
    Iconv cd(page->charset, kUtf16);
    if (!cd.ok()) return kFailed;
    Output<char> sink(out, cap);
    const char16_t* end = text + n;
    const bool utf7 = page->shape == Shape::kUtf7;
    auto onInvalid = [&](const char* at, size_t) -> size_t {
        auto u = reinterpret_cast<const char16_t*>(at);
        int extra = ExtraByteOf(*page, *u);
        if (extra >= 0) return sink.Put(static_cast<char>(extra)) ? 2 : kFailed;
        // UTF-7 takes no default: what it cannot write is replaced silently.
        usedDefault = usedDefault || !utf7;
        if (!sink.Put(defaultChar)) return kFailed;
        return 2 * LackingUnits(u, end);
    };
    auto run = [&](const char16_t* from, const char16_t* to) {
        return RunIconv(cd.get(), reinterpret_cast<const char*>(from),
                        static_cast<size_t>(to - from) * 2, sink, utf7, onInvalid);
    };
    if (!utf7) return run(text, end) ? sink.Size() : kFailed;
    // UTF-7 writes U+0000 as a 0 byte after its base64 run (glibc would
    // encode it), so a 0-terminated text keeps its terminator.
    for (const char16_t* from = text;;) {
        const char16_t* nul = from;
        while (nul < end && *nul) ++nul;
        if (!run(from, nul)) return kFailed;
        if (nul == end) return sink.Size();
        if (!sink.Put(0)) return kFailed;
        from = nul + 1;
    }
}

size_t DecodeIconv(uint32_t codePage, const char* bytes, size_t n, char16_t* out, size_t cap) {
    const IconvPage* page = FindIconvPage(codePage);
    if (!page) return kFailed;
    Iconv cd(kUtf16, page->charset);
    if (!cd.ok()) return kFailed;
    Output<char16_t> sink(out, cap);
    bool ok = RunIconv(cd.get(), bytes, n, sink, page->shape == Shape::kUtf7,
                       [&](const char* at, size_t left) -> size_t {
                           auto p = reinterpret_cast<const uint8_t*>(at);
                           int extra = ExtraUnitOf(*page, *p);
                           char16_t u;
                           if (extra >= 0)
                               u = static_cast<char16_t>(extra);
                           else if (page->shape == Shape::kUtf7)
                               u = *p;  // a byte UTF-7 cannot hold passes as its own value
                           else
                               u = page->shape == Shape::kShiftJis ? u'\u30FB' : u'?';
                           if (!sink.Put(u)) return kFailed;
                           return extra >= 0 ? 1 : InvalidLength(page->shape, p, left);
                       });
    return ok ? sink.Size() : kFailed;
}

}  // namespace os::detail
