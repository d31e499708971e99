// The Windows path grammar: root names, elements, file names and the append rule.
#include "platform/path_grammar.h"

#include "xelt/char_class.h"

namespace path_grammar {

namespace {

// Narrower than the letter test in IsRooted: é:x counts as rooted there but has no root name here.
constexpr bool IsAsciiLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

std::size_t RootNameLength(View p) {
    const std::size_t n = p.size();
    if (n >= 2 && IsAsciiLetter(p[0]) && p[1] == u':') return 2;  // a drive
    // \\?\, \\.\ and \??\ (either separator anywhere)
    if (n >= 4 && IsSeparator(p[0]) && IsSeparator(p[3]) && (n == 4 || !IsSeparator(p[4])) &&
        ((IsSeparator(p[1]) && (p[2] == u'?' || p[2] == u'.')) || (p[1] == u'?' && p[2] == u'?')))
        return 3;
    // \\server up to the next separator
    if (n >= 3 && IsSeparator(p[0]) && IsSeparator(p[1]) && !IsSeparator(p[2])) {
        std::size_t i = 3;
        while (i < n && !IsSeparator(p[i])) ++i;
        return i;
    }
    return 0;
}

std::size_t RootPathLength(View p) {
    std::size_t i = RootNameLength(p);
    while (i < p.size() && IsSeparator(p[i])) ++i;
    return i;
}

// Where the file name starts: after the last separator, never inside the root path.
std::size_t FileNameStart(View p) {
    const std::size_t root = RootPathLength(p);
    std::size_t i = p.size();
    while (i > root && !IsSeparator(p[i - 1])) --i;
    return i;
}

// Equal unit for unit, any run of separators matching any other run.
bool RelativeEqual(View a, View b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsSeparator(a[i]) && IsSeparator(b[j])) {
            while (i < a.size() && IsSeparator(a[i])) ++i;
            while (j < b.size() && IsSeparator(b[j])) ++j;
            continue;
        }
        if (a[i] != b[j]) return false;
        ++i, ++j;
    }
    return i == a.size() && j == b.size();
}

}  // namespace

View RootName(View path) { return path.substr(0, RootNameLength(path)); }

View RootDirectory(View path) {
    const std::size_t name = RootNameLength(path);
    return path.substr(name, RootPathLength(path) - name);
}

View RootPath(View path) { return path.substr(0, RootPathLength(path)); }

View RelativePath(View path) { return path.substr(RootPathLength(path)); }

// The views point into path, so its text must outlive the result.
std::vector<View> Elements(View path) {
    std::vector<View> out;
    const std::size_t name = RootNameLength(path);
    const std::size_t root = RootPathLength(path);
    if (name > 0) out.push_back(path.substr(0, name));
    if (root > name) out.push_back(path.substr(name, root - name));
    std::size_t i = root;
    while (i < path.size()) {
        std::size_t start = i;
        while (i < path.size() && !IsSeparator(path[i])) ++i;
        if (i > start) out.push_back(path.substr(start, i - start));
        while (i < path.size() && IsSeparator(path[i])) ++i;
    }
    if (path.size() > root && IsSeparator(path.back())) out.push_back(path.substr(path.size(), 0));
    return out;
}

View FileName(View path) { return path.substr(FileNameStart(path)); }

View ParentPath(View path) {
    const std::size_t root = RootPathLength(path);
    // A path that is all root is its own parent, so a loop that climbs upwards must stop when the
    // path no longer changes.
    if (root == path.size()) return path;
    std::size_t end = FileNameStart(path);
    while (end > root && IsSeparator(path[end - 1])) --end;
    return path.substr(0, end);
}

View StreamBase(View fileName) { return fileName.substr(0, fileName.find(u':')); }

View Extension(View path) {
    const View base = StreamBase(FileName(path));
    if (base.size() <= 1 || base == u"..") return {};
    // A final dot is the whole extension, even after an earlier one: a.b. gives "." and not ".b.".
    if (base.back() == u'.') return base.substr(base.size() - 1);
    const std::size_t dot = base.rfind(u'.');
    if (dot == View::npos || dot == 0) return {};
    return base.substr(dot);
}

View Stem(View path) {
    const View base = StreamBase(FileName(path));
    return base.substr(0, base.size() - Extension(path).size());
}

bool IsAbsolute(View path) {
    const std::size_t name = RootNameLength(path);
    if (name == 0) return false;
    if (name == 2 && path[1] == u':') return path.size() >= 3 && IsSeparator(path[2]);
    return true;
}

bool IsRooted(View path) {
    if (path.empty()) return false;
    if (IsSeparator(path[0])) return true;
    return path.size() >= 2 && torvid::pal::IsWAlpha(path[0]) && path[1] == u':';
}

// Root names must match exactly, letter case and separators included, while for the root directory
// only its presence counts: C:/a equals C:\\a, but c:\a does not equal C:\a.
bool ElementsEqual(View a, View b) {
    return RootName(a) == RootName(b) && RootDirectory(a).empty() == RootDirectory(b).empty() &&
           RelativeEqual(RelativePath(a), RelativePath(b));
}

// q must not view p's own storage, since p can be cut or reallocated before q is read.
void Append(std::u16string& p, View q) {
    const View qName = RootName(q);
    // A q with p's own drive and no root directory passes this test and is joined without its
    // drive: C:\a + C:b gives C:\a\b.
    if (IsAbsolute(q) || (!qName.empty() && qName != RootName(p))) {
        p.assign(q);
        return;
    }
    if (!RootDirectory(q).empty()) {
        p.resize(RootNameLength(p));
    } else {
        const std::size_t pName = RootNameLength(p);
        // After a drive alone a backslash would turn the drive-relative C:b into C:\b. A server
        // name is at least 3 units long, so \\server + b does get one.
        const bool driveAlone = pName == p.size() && pName < 3;
        if (!p.empty() && !IsSeparator(p.back()) && !driveAlone) p += u'\\';
    }
    p.append(q.substr(qName.size()));
}

}  // namespace path_grammar
