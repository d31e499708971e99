// Named shared memory of a fixed size, shared by the modules of one process.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace os {

enum class SharedOpen {
    kFailed,    // neither opened nor created: fd stays -1
    kExisting,  // a live holder made it: use it unchanged
    kNew,       // nobody holds it (new, or left by a process that died): fill it, then publish
    kRefused,   // the name is taken by an object this user must not trust: fd stays -1
};

// The folder where the system keeps named shared memory.
constexpr char kSharedFolder[] = "/dev/shm";

// Opens the block named name (a leading "/" is added), creating it when it is
// missing. The block is readable and writable by the user only. An existing
// object is used only when it belongs to the effective user, no one else may
// write it, it is a plain object (not a symbolic link, folder or socket) and,
// when a live opener holds it, it has the block's size; otherwise it is left
// as it is (neither mapped, resized nor removed), the result is kRefused and
// *refusal says what was found. view is null when the mapping failed; fd is then still open until
// CloseShared. Each opener keeps a shared hold on the block while it has it.
SharedOpen OpenShared(std::u16string_view name, std::size_t size, int& fd, void*& view,
                      std::string* refusal = nullptr);
// After a kNew open: the block is filled; let waiting openers use it.
void PublishShared(int fd);
// Closes; the last holder of the block removes the name. The view is not
// unmapped but replaced by a page of zeros that stays, so a thread that read
// the address before the close never touches a freed page.
void CloseShared(std::u16string_view name, int fd, void* view, std::size_t size);

// Removes, in one pass over folder, the objects named prefix<pid> (pid in
// decimal) that belong to the effective user, whose process no longer runs
// and that no one holds. u"TorvidTracerSharedMemory" => the blocks left by
// crashed processes of this user. Returns how many were removed.
int RemoveDeadShared(std::string_view prefix, const char* folder = kSharedFolder);

}  // namespace os
