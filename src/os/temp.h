// Temporary folders and files on a temporary folder that every user of the machine shares.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

namespace os {

// The system's folder for temporary files: $TMPDIR, $TMP, $TEMP or $TEMPDIR,
// else "/tmp". False when it cannot be read or is not a folder.
bool TempDirectory(std::u16string& path);

// Gives a folder the library has just made the mode of /tmp (01777), so that
// every user can make a folder of their own in it while no one can rename or
// remove another's. Only a folder of the caller's own is changed.
bool ShareFolder(std::u16string_view path);
// Whether entries may be made in a shared folder: a link is followed only
// when it is the caller's own or root's, and the folder must be the caller's
// or have the mode 01777. So no other user can move the caller's entries.
bool IsTrustedSharedFolder(std::u16string_view path);

// Makes one folder that only its owner can enter (0700); its parent must exist.
bool MakePrivateFolder(std::u16string_view path);
// Whether the path is a folder (not a link) of the caller's own; its mode is
// then made 0700 when it allows others anything.
bool SecurePrivateFolder(std::u16string_view path);
// Whether the path is a folder (not a link) of the caller's own into which
// no one else can write: only such a folder is renamed or deleted by the
// clean-up, so nothing it deletes can have been swapped for a link.
bool IsOwnClosedFolder(std::u16string_view path);
// Whether the path is a symbolic link of the caller's own: renaming or
// deleting it touches the link alone, never what it names.
bool IsOwnLink(std::u16string_view path);
// Renames a folder; never onto an existing name.
bool RenameFolder(std::u16string_view from, std::u16string_view to);

// The lock that serialises the draws of temporary names. The forking thread
// holds it across a fork, so that a fork while another thread draws leaves it
// free in the child.
std::mutex& TempNameLock();

// Makes a new empty file (0600) and closes it. Fails when anything exists
// under the name, a link included, so a name planted by someone else is never opened.
enum class NewFile { kMade, kNameTaken, kFailed };
NewFile CreateNewFile(std::u16string_view path);

}  // namespace os
