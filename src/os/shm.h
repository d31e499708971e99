// Named shared memory of a fixed size, shared by the modules of one process.
#pragma once

#include <cstddef>
#include <string_view>

namespace os {

enum class SharedOpen {
    kFailed,    // neither opened nor created: fd stays -1
    kExisting,  // a live holder made it: use it unchanged
    kNew,       // nobody holds it (new, or left by a process that died): fill it, then publish
};

// Opens the block named name (a leading "/" is added), creating it when it is
// missing. The block is readable and writable by the user only. view is null
// when the mapping failed; fd is then still open until CloseShared. Each
// opener keeps a shared hold on the block while it has it.
SharedOpen OpenShared(std::u16string_view name, std::size_t size, int& fd, void*& view);
// After a kNew open: the block is filled; let waiting openers use it.
void PublishShared(int fd);
// Unmaps and closes; the last holder of the block removes the name.
void CloseShared(std::u16string_view name, int fd, void* view, std::size_t size);

}  // namespace os
