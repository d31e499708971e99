// Fault injection for the OS calls whose failure paths the library defines.
#pragma once

namespace os::testing {

enum class Fault {
    kMapSharedBlock,  // mapping the tracer block
    kCount
};

#ifdef XELT_TESTING
bool FaultActive(Fault fault);
void SetFault(Fault fault, bool active);
// Runs the hook set by SetSharedOpenPause (test_seams.h), if any: an opener of
// shared memory calls it between opening the name and taking its hold.
void SharedOpenPause();
#else
constexpr bool FaultActive(Fault) { return false; }
inline void SharedOpenPause() {}
#endif

}  // namespace os::testing
