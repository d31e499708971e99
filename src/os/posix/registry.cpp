// The read-only registry stand-in: a parser for the user's .reg file.
#include "os/registry.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "os/fs.h"
#include "os/nls.h"

namespace os {

namespace {

// Finds the user's .reg file, reads it whole and walks it line by line, keeping only the values
// that belong to the one key asked for. The resulting RegistryKey is a snapshot: QueryValue copies
// out of its map and never goes back to the file. Value names are lowered unit by unit both when
// stored and when looked up, and key paths when compared, so matching ignores case. Data is held
// as the raw bytes a caller receives, with strings and dwords already encoded.
std::u16string Lower(std::u16string_view s) {
    std::u16string out(s);
    for (auto& c : out) c = LowerUnit(c);
    return out;
}

// "HKEY_CURRENT_USER\Software\X\" and "Software\X" name one key.
std::u16string NormaliseKey(std::u16string_view key) {
    // Lowered first, so that the hive prefixes below match in any case: "HKCU\Software\X\" becomes
    // "software\x".
    std::u16string k = Lower(key);
    for (std::u16string_view hive : {u"hkey_current_user\\", u"hkcu\\"}) {
        if (k.starts_with(hive)) {
            k.erase(0, hive.size());
            break;
        }
    }
    while (!k.empty() && k.back() == u'\\') k.pop_back();
    return k;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // The carriage return goes too, so files with CRLF line ends parse like those with LF.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Reads a quoted string with \\ and \" escapes at s[0]; advances s past it.
bool ParseQuoted(std::string_view& s, std::string& out) {
    if (s.empty() || s.front() != '"') return false;
    out.clear();
    for (std::size_t i = 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\\' && i + 1 < s.size()) {
            // The unit after a backslash is taken literally, so an escaped quote does not end the
            // string.
            out += s[++i];
        } else if (c == '"') {
            s.remove_prefix(i + 1);
            return true;
        } else {
            out += c;
        }
    }
    // No closing quote: s has not moved, though out may hold part of the text.
    return false;
}

bool ParseHex32(std::string_view s, std::uint32_t& value) {
    // Eight digits fill 32 bits, so the shift below never pushes a digit out.
    if (s.empty() || s.size() > 8) return false;
    value = 0;
    for (char c : s) {
        int d = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (d < 0) return false;
        value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    return true;
}

// UTF-16, low byte first, with a two-byte terminator: "A" gives 41 00 00 00. Even an empty string
// yields two bytes, which keeps it apart from the empty result that means absent.
std::string StringBytes(const std::string& utf8) {
    std::u16string text = FromNative(utf8);
    std::string bytes;
    bytes.reserve((text.size() + 1) * 2);
    for (char16_t u : text) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    bytes.append(2, '\0');
    return bytes;
}

}  // namespace

std::u16string RegistryKey::FilePath() {
    std::string base;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') {
        base = config;
    } else {
        const char* home = std::getenv("HOME");
        if (home && *home) {
            base = home;
        } else {
            passwd pw{}, *found = nullptr;
            char buf[4096];
            // pw_dir points into buf, so it is copied into base before buf goes out of scope.
            if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found) base = pw.pw_dir;
        }
        if (base.empty()) return {};
        base += "/.config";
    }
    return FromNative(base + "/TorvidDocuments/HKEY_CURRENT_USER.reg");
}

std::optional<RegistryKey> RegistryKey::OpenCurrentUser(std::u16string_view keyPath) {
    const std::u16string file = FilePath();
    // Keys are opened for full access, so a file the user cannot write opens
    // nothing; neither does anything but a regular file of at most 16 MiB.
    std::string text;
    if (file.empty() || !CanReadAndWrite(file) || !ReadWholeFile(file, text)) return std::nullopt;
    // A byte order mark left in place would hide the '[' of a header on the first line.
    if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);

    const std::u16string wanted = NormaliseKey(keyPath);
    RegistryKey key;
    bool found = false, inKey = false, continued = false;
    // The views below point into text, which must stay unchanged during the loop.
    std::string_view rest(text);
    while (!rest.empty()) {
        std::size_t eol = rest.find('\n');
        std::string_view line = Trim(rest.substr(0, eol));
        rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
        if (continued) {  // the tail of a hex value spread over several lines
            continued = !line.empty() && line.back() == '\\';
            continue;
        }
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            std::size_t close = line.rfind(']');
            // The last ']' closes the header, so a key name may contain one; without any, the name
            // comes out empty and the section is skipped.
            std::string_view name = line.substr(1, close == std::string_view::npos ? 0 : close - 1);
            inKey = false;
            if (name.empty() || name.front() == '-') continue;
            const std::u16string section = NormaliseKey(FromNative(name));
            // Sections that repeat the key add to the same map. The backslash test keeps
            // "software\xy" from counting as a subkey of "software\x".
            if (section == wanted) {
                found = inKey = true;
            } else if (section.starts_with(wanted) && section.size() > wanted.size() &&
                       section[wanted.size()] == u'\\') {
                found = true;  // a subkey makes its parent exist
            }
            continue;
        }
        // Set before the inKey test, so that the tail lines of values in other keys are skipped
        // too.
        continued = line.back() == '\\';
        if (!inKey) continue;
        std::string name;
        // The default value keeps an empty name and is stored under it.
        if (line.front() == '@') {
            line.remove_prefix(1);
        } else if (!ParseQuoted(line, name)) {
            continue;
        }
        line = Trim(line);
        if (line.empty() || line.front() != '=') continue;
        line = Trim(line.substr(1));
        std::string bytes;
        std::string str;
        std::uint32_t dword = 0;
        if (ParseQuoted(line, str)) {
            bytes = StringBytes(str);
        } else if (line.starts_with("dword:") && ParseHex32(line.substr(6), dword)) {
            // Low byte first: dword:00000102 is stored as 02 01 00 00.
            for (int i = 0; i < 4; ++i) bytes += static_cast<char>((dword >> (8 * i)) & 0xFF);
        } else {
            bytes.clear();  // other types and deletions read as absent
        }
        // The last definition of a name counts; a deletion or another type removes it.
        std::u16string lowered = Lower(FromNative(name));
        if (bytes.empty())
            key.m_values.erase(lowered);
        else
            key.m_values.insert_or_assign(std::move(lowered), std::move(bytes));
    }
    // A key that exists without values still opens, with an empty map.
    if (!found) return std::nullopt;
    return key;
}

bool RegistryKey::QueryValue(std::u16string_view name, void* data, std::uint32_t capacity,
                             std::uint32_t* size) const {
    const auto found = m_values.find(Lower(name));
    if (found == m_values.end()) return false;
    const std::string& bytes = found->second;
    // All or nothing: a value that does not fit leaves data and size untouched. The check applies
    // even when data is null, and it ensures the size fits 32 bits.
    if (bytes.size() > capacity) return false;
    if (data) std::memcpy(data, bytes.data(), bytes.size());
    if (size) *size = static_cast<std::uint32_t>(bytes.size());
    return true;
}

}  // namespace os
