// Wide-string utilities of the configuration loader and the assertion.
#include "platform/wide_string.h"

#include "os/fs.h"
#include "os/nls.h"
#include "platform/path_grammar.h"
#include "xelt/char_class.h"
#include "xelt/dates.h"
#include "xelt/text.h"

namespace wide_string {

namespace {

// Joins and takes apart paths, reads text files, and searches, cuts and trims strings. Path
// functions look at their input only up to its first 0, leave the grammar to path_grammar, and
// mostly return through Deliver, which enforces the length limit. ReadAllLines chains the rest:
// ReadAllText decodes the file, ReplaceAll evens out line breaks and Split cuts. No state is kept
// between calls.
constexpr std::size_t kMaxTextUnits = 1024000;

using path_grammar::IsSeparator;

// What the flat interface sees of a string: the units before its first 0.
std::u16string_view AsCString(const std::u16string& s) { return std::u16string_view(s.c_str()); }

// Start of the relative part: after the root name and the separators behind it.
std::size_t RelativeStart(std::u16string_view p) { return path_grammar::RootPath(p).size(); }

// Start of the file name: after the relative part's last separator.
std::size_t FileNameStart(std::u16string_view p) {
    // The name is the tail of the path, so the lengths give its start: C:\dir\file.txt has 15
    // units and its name 8, so it starts at 7.
    return p.size() - path_grammar::FileName(p).size();
}

// Accepts 519 units, leaving room for a terminator in a 520-unit buffer. The length is tested
// before out is touched, which keeps out unchanged on failure.
bool Deliver(std::u16string_view text, std::u16string& out) {
    if (text.size() >= kWorkCapacity) return false;
    out.assign(text);
    return true;
}

}  // namespace

bool CombinePath(const std::u16string& a, const std::u16string& b, std::u16string& out) {
    const std::u16string_view first = AsCString(a), second = AsCString(b);
    if (first.empty()) return !second.empty() && Deliver(second, out);
    if (second.empty()) return Deliver(first, out);
    if (path_grammar::IsRooted(second)) return Deliver(second, out);
    std::u16string text(first);
    // first is not empty here, so back() is valid. An existing slash counts as well, so C:\a/ and
    // b give C:\a/b.
    if (!IsSeparator(text.back())) text += u'\\';
    text += second;
    return Deliver(text, out);
}

bool FileExists(const std::u16string& path) {
    const std::u16string_view p = AsCString(path);
    return !p.empty() && os::ExistsAsFile(p);
}

bool GetDirectoryName(const std::u16string& path, std::u16string& out) {
    const std::u16string_view p = AsCString(path);
    if (p.empty()) return false;
    const std::size_t rel = RelativeStart(p);
    // A path that is all root, such as C:\, is its own directory.
    if (rel == p.size()) return Deliver(p, out);
    // Runs of separators before the name go too: for C:\dir\\file.txt end moves from 8 to 6,
    // giving C:\dir. For C:\file.txt it starts at rel, so the root's backslash stays.
    std::size_t end = FileNameStart(p);
    while (end > rel && IsSeparator(p[end - 1])) --end;
    // Never shorter than the root name and root directory together.
    return Deliver(p.substr(0, end), out);
}

bool GetExecutablePath(std::u16string& out) {
    std::u16string path = os::ExecutablePath();
    if (path.empty()) return false;
    // An overlong path is cut here, where Deliver would refuse it.
    if (path.size() > kWorkCapacity - 1) path.resize(kWorkCapacity - 1);
    out = std::move(path);
    return true;
}

bool GetFileName(const std::u16string& path, std::u16string& out) {
    const std::u16string_view p = AsCString(path);
    if (p.empty()) return false;
    return Deliver(p.substr(FileNameStart(p)), out);
}

bool ReadAllText(const std::u16string& path, std::u16string& out) {
    if (path.empty() || !FileExists(path)) return false;
    std::string bytes;
    if (!os::ReadWholeFile(AsCString(path), bytes)) return false;
    // Text mode: 0x1A ends the input, CR LF arrives as LF.
    if (std::size_t eof = bytes.find('\x1A'); eof != std::string::npos) bytes.resize(eof);
    std::string text;
    text.reserve(bytes.size());
    // Drops a CR only directly before an LF, so CR CR LF becomes CR LF and a lone CR stays.
    // Working on bytes is sound because no multi-byte UTF-8 character contains these values.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
    std::u16string wide = torvid::pal::ToUCS2(text, 65001);
    // Cut before the size test, so only the text that is kept counts towards the limit.
    if (std::size_t nul = wide.find(u'\0'); nul != std::u16string::npos) wide.resize(nul);
    if (wide.size() >= kMaxTextUnits) return false;
    out = std::move(wide);
    return true;
}

bool ReadAllLines(const std::u16string& path, std::vector<std::u16string>& lines) {
    std::u16string text;
    if (!ReadAllText(path, text)) return false;
    // Text mode has already removed one CR per line break; this catches the CR LF that a CR CR LF
    // in the file leaves behind.
    lines = Split(ReplaceAll(text, u"\r\n", u"\n"), u'\n', false);
    return true;
}

bool TryParseInteger(const std::u16string& s, int* value) {
    return xelt_Integer_TryParse(s.c_str(), value) != 0;
}

// A match at the very start returns 0, so callers must compare with -1.
int FindFirstOf(const std::u16string& s, const std::vector<char16_t>& set) {
    for (char16_t c : set) {
        const std::size_t at = s.find(c);
        if (at != std::u16string::npos) return static_cast<int>(at);
    }
    return -1;
}

std::u16string ReplaceAll(const std::u16string& s, const std::u16string& from,
                          const std::u16string& to) {
    // An empty from would match without moving start forward, and the loop would never end.
    if (from.empty()) return s;
    std::u16string out;
    out.reserve(s.size());
    std::size_t start = 0;
    for (std::size_t at; (at = s.find(from, start)) != std::u16string::npos;
         start = at + from.size()) {
        out.append(s, start, at - start);
        out += to;
    }
    // Adds what follows the last match, or the whole string when there was none: for (a--b, --, +)
    // the loop makes "a+" and this adds "b".
    out.append(s, start, std::u16string::npos);
    return out;
}

std::u16string ReplaceChar(const std::u16string& s, char16_t from, char16_t to) {
    std::u16string out(s);
    for (char16_t& c : out)
        if (c == from) c = to;
    return out;
}

std::vector<std::u16string> Split(const std::u16string& s, const std::vector<char16_t>& separators,
                                  bool skipEmpty) {
    std::vector<std::u16string> pieces;
    if (separators.empty()) return pieces;
    std::u16string text(s);
    // Turns the other separators into the first, so one search finds them all: a;b,c with {, ;}
    // becomes a,b,c. Pieces contain no separators, so their text is unaffected.
    for (std::size_t k = 1; k < separators.size(); ++k)
        text = ReplaceChar(text, separators[k], separators[0]);
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separators[0], start);
        // The last piece runs to the end of the text. In "a,,b," it starts at 5, the text's
        // length, and is empty; an empty s likewise gives one empty piece unless skipEmpty is set.
        const std::size_t end = at == std::u16string::npos ? text.size() : at;
        if (!skipEmpty || end > start) pieces.emplace_back(text, start, end - start);
        if (at == std::u16string::npos) break;
        start = at + 1;
    }
    return pieces;
}

std::vector<std::u16string> Split(const std::u16string& s, char16_t separator, bool skipEmpty) {
    return Split(s, std::vector<char16_t>{separator}, skipEmpty);
}

// The second scan stops at begin, so a string of nothing but white space gives an empty result.
std::u16string Trim(const std::u16string& s) {
    std::size_t begin = 0, end = s.size();
    while (begin < end && os::IsSpaceUnit(s[begin])) ++begin;
    while (end > begin && os::IsSpaceUnit(s[end - 1])) --end;
    return s.substr(begin, end - begin);
}

void TrimInPlace(std::u16string& s) { s = Trim(s); }

}  // namespace wide_string
