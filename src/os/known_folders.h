// Known folders: the system's fonts folder and the local and all-users application-data folders.
#pragma once

#include <cstddef>
#include <string>

namespace os {

// The longest known-folder path handed out, in 16-bit units (the terminator
// of a 260-unit buffer excluded).
constexpr std::size_t kKnownFolderMaxLength = 259;

// The system's fonts folder, whether or not it exists. => /usr/share/fonts
std::u16string FontsFolder();

// The user's local application-data folder, without a final separator; empty
// when there is no home folder or the path is longer than kKnownFolderMaxLength.
//   XDG_DATA_HOME=/x/data => /x/data ; (unset or relative) HOME=/home/u => /home/u/.local/share
std::u16string LocalAppDataFolder();

// The all-users application-data folder, without a final separator; empty
// when it cannot be given. => /var/lib
std::u16string CommonAppDataFolder();

}  // namespace os
