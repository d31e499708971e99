// Fault injection for the OS calls whose failure paths the library defines.
#pragma once

namespace os::testing {

enum class Fault {
    kMapSharedBlock,  // mapping the tracer block
    kOpenCatalog,     // opening a message catalog that exists
    kCount
};

#ifdef XELT_TESTING
bool FaultActive(Fault fault);
void SetFault(Fault fault, bool active);
#else
constexpr bool FaultActive(Fault) { return false; }
#endif

}  // namespace os::testing
