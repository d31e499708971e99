// Fuzzing of the path text functions over any texts and capacities, with the buffer rules that
// hold.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "xelt/xelt.h"

namespace {

using std::u16string;

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

constexpr xelt_wchar kGuard = 0xA5A5;
constexpr size_t kSlack = 8;

// What a call wrote: its result and the buffer's units, the guard units included.
struct Outcome {
    int result;
    std::vector<xelt_wchar> units;
};

using Fn = std::function<int(const xelt_wchar* path, size_t capacity, xelt_wchar* buffer)>;

// May a failing call still have written a text (a copy without a blank, a
// compacted text that does not fit, the path itself when its full form does not)?
enum class OnFailure { Untouched, MayWrite };

size_t Length(const xelt_wchar* p, size_t max) {
    size_t n = 0;
    while (n < max && p[n] != 0) ++n;
    return n;
}

Outcome Run(const Fn& fn, const u16string& path, size_t capacity, OnFailure onFailure) {
    Outcome out;
    out.units.assign(capacity + kSlack, kGuard);
    out.result = fn(path.c_str(), capacity, out.units.data());
    // Nothing past the capacity, ever.
    for (size_t i = capacity; i < out.units.size(); ++i) Check(out.units[i] == kGuard);
    const bool untouched =
        std::all_of(out.units.begin(), out.units.end(), [](xelt_wchar u) { return u == kGuard; });
    if (out.result == 1) {
        Check(Length(out.units.data(), capacity) < capacity);  // terminated and fits
    } else {
        Check(out.result == 0);
        if (onFailure == OnFailure::Untouched)
            Check(untouched);
        else
            Check(untouched || Length(out.units.data(), capacity) < capacity);
    }
    return out;
}

// The same call with the input's own storage as the buffer gives the same result and text.
void CheckInPlace(const Fn& fn, const u16string& path, size_t capacity, const Outcome& apart) {
    if (capacity <= path.size()) return;
    std::vector<xelt_wchar> same(capacity + kSlack, kGuard);
    std::copy(path.begin(), path.end(), same.begin());
    same[path.size()] = 0;
    const int result = fn(same.data(), capacity, same.data());
    for (size_t i = capacity; i < same.size(); ++i) Check(same[i] == kGuard);
    Check(result == apart.result);
    if (result == 1) {
        const size_t n = Length(apart.units.data(), capacity);
        Check(Length(same.data(), capacity) == n);
        Check(std::equal(same.begin(), same.begin() + static_cast<long>(n), apart.units.begin()));
    }
}

void Exercise(const Fn& fn, const u16string& path, size_t capacity,
              OnFailure onFailure = OnFailure::Untouched) {
    const Outcome apart = Run(fn, path, capacity, onFailure);
    CheckInPlace(fn, path, capacity, apart);
    Check(fn(path.c_str(), capacity, nullptr) == 0);
}

}  // namespace

// Layout: two bytes of capacity, two of compaction width, then UTF-16 units;
// the first 0 unit separates the first text from the second.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const size_t capacity = (data[0] | (data[1] << 8)) % 1200;
    const unsigned width = data[2] | (data[3] << 8);
    data += 4;
    size -= 4;
    u16string all(size / 2, u'\0');
    std::memcpy(all.data(), data, all.size() * 2);
    const size_t zero = all.find(u'\0');
    const u16string a = all.substr(0, zero);
    const u16string b = zero == u16string::npos ? u16string() : all.substr(zero + 1);
    const u16string bText = b.substr(0, b.find(u'\0'));

    Exercise(xelt_PathAddBackslash, a, capacity);
    Exercise(xelt_PathQuoteSpaces, a, capacity, OnFailure::MayWrite);
    Exercise(xelt_Path_GetDirectoryName, a, capacity);
    Exercise(xelt_Path_GetExtension, a, capacity);
    Exercise(xelt_Path_GetFileName, a, capacity);
    Exercise(xelt_Path_GetFileNameWithoutExtension, a, capacity);
    // A full path that does not fit leaves the path as given in the buffer.
    Exercise(xelt_Path_GetFullPath, a, capacity, OnFailure::MayWrite);
    Exercise([&](const xelt_wchar* p, size_t c,
                 xelt_wchar* buf) { return xelt_PathCompactPath(nullptr, p, width, c, buf); },
             a, capacity, OnFailure::MayWrite);
    Exercise([&](const xelt_wchar* p, size_t c,
                 xelt_wchar* buf) { return xelt_Path_ChangeExtension(p, bText.c_str(), c, buf); },
             a, capacity);
    Exercise([&](const xelt_wchar* p, size_t c,
                 xelt_wchar* buf) { return xelt_Path_ChangeExtension(p, nullptr, c, buf); },
             a, capacity);
    Exercise([&](const xelt_wchar* p, size_t c,
                 xelt_wchar* buf) { return xelt_Path_Combine(p, bText.c_str(), c, buf); },
             a, capacity);
    Exercise([&](const xelt_wchar* p, size_t c,
                 xelt_wchar* buf) { return xelt_Path_Combine(a.c_str(), p, c, buf); },
             bText, capacity);
    Exercise([&](const xelt_wchar* p, size_t c,
                 xelt_wchar* buf) { return xelt_Path_RelativeTo(p, bText.c_str(), buf, c); },
             a, capacity);

    // The queries fill the caller's buffer by the same rules; the executable's
    // path is cut to fit rather than refused.
    Exercise([](const xelt_wchar*, size_t c,
                xelt_wchar* buf) { return xelt_Directory_GetCurrentDirectory(buf, c); },
             a, capacity);
    Exercise([](const xelt_wchar*, size_t c,
                xelt_wchar* buf) { return xelt_Path_GetExecutableFileName(buf, c); },
             a, capacity);
    Exercise([](const xelt_wchar*, size_t c,
                xelt_wchar* buf) { return xelt_Path_GetExecutablePath(buf, c); },
             a, capacity);

    // Removing a backslash changes only the last unit.
    u16string text = a;
    xelt_wchar* end = xelt_PathRemoveBackslash(text.data());
    if (a.empty()) {
        Check(end == nullptr);
    } else {
        Check(end == text.data() + a.size() - 1);
        Check(text.compare(0, a.size() - 1, a, 0, a.size() - 1) == 0);
        Check(text.back() == (a.back() == u'\\' ? 0 : a.back()));
    }
    // The relative way's text and the grammar never fail on any text.
    (void)MakeRelativePath(a, bText);
    Check(xelt_Path_IsValid(a.c_str()) == (a.empty() ? 0 : 1));
    return 0;
}
