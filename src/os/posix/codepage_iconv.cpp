// The code-page service's pages that glibc iconv converts: GB18030 and UTF-7.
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
    kGb18030,  // 54936
    kUtf7,     // 65000, the one with a shift state
};

struct IconvPage {
    uint32_t codePage;
    const char* charset;  // glibc's name
    Shape shape;
};

constexpr IconvPage kIconvPages[] = {
    {54936, "GB18030", Shape::kGb18030},
    {65000, "UTF-7", Shape::kUtf7},
};

const IconvPage* FindIconvPage(uint32_t codePage) {
    for (const IconvPage& page : kIconvPages)
        if (page.codePage == codePage) return &page;
    return nullptr;
}

bool InRange(uint8_t b, uint8_t lo, uint8_t hi) { return b >= lo && b <= hi; }

// How many bytes an invalid sequence at p takes: a lead byte with a byte
// that may follow it is one unmapped character; anything else is one byte.
size_t InvalidLength(Shape shape, const uint8_t* p, size_t left) {
    if (shape != Shape::kGb18030 || left < 2) return 1;
    uint8_t t = p[1];
    bool two = InRange(p[0], 0x81, 0xFE) && (InRange(t, 0x40, 0x7E) || InRange(t, 0x80, 0xFE));
    return two ? 2 : 1;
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
                           // A byte UTF-7 cannot hold passes as its own value.
                           char16_t u = page->shape == Shape::kUtf7 ? *p : u'?';
                           if (!sink.Put(u)) return kFailed;
                           return InvalidLength(page->shape, p, left);
                       });
    return ok ? sink.Size() : kFailed;
}

}  // namespace os::detail
