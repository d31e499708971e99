// Test helper: a child process in which allocations fail, to show that a function reports
// running out of memory through its result.
#pragma once

#include <cstddef>
#include <functional>

namespace xelt_test {

// False under AddressSanitizer or ThreadSanitizer, whose allocators do not fail
// softly; skip the test then.
bool CanExhaustMemory();

// In a child: caps the address space at what is mapped and headroom bytes
// more (the stack's room made first); false when the cap cannot be set.
bool CapAddressSpace(std::size_t headroom);

// Runs body in a child in which no further allocation succeeds: the address
// space is capped just above what is mapped, and what the heap still has free
// is taken up (every small size included, so no allocator cache serves one).
// Returns body's result once the memory is given back, or 99 when an
// exception left body.
int RunWithMemoryExhausted(const std::function<int()>& body);

}  // namespace xelt_test
