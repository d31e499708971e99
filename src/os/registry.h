// The read-only stand-in for the current user's registry: a .reg file in the user's config folder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace os {

// Values of one key of ${XDG_CONFIG_HOME:-$HOME/.config}/TorvidDocuments/HKEY_CURRENT_USER.reg,
// read when the key is opened. Key and value names compare without regard to
// case (every letter, by the system's Unicode character data). Only string ("text") and
// dword:xxxxxxxx values exist; any other type reads as absent.
class RegistryKey {
  public:
    // u"Software\\TorvidDocuments\\" => its values; nullopt when the file is
    // missing, not readable and writable by the caller, or holds no such key.
    static std::optional<RegistryKey> OpenCurrentUser(std::u16string_view keyPath);

    // Copies a value's raw bytes into data under the sizes Windows uses: a
    // string is UTF-16LE with its terminator, a dword 4 little-endian bytes.
    // False when the value is absent or larger than capacity.
    bool QueryValue(std::u16string_view name, void* data, std::uint32_t capacity,
                    std::uint32_t* size = nullptr) const;

    // The settings file this user's keys are read from.
    static std::u16string FilePath();

  private:
    std::unordered_map<std::u16string, std::string> m_values;  // lower-case name => raw bytes
};

}  // namespace os
