// Fault injection for the OS calls whose failure paths the library defines.
#pragma once

namespace os::testing {

enum class Fault {
    kMapSharedBlock,     // mapping the tracer block
    kOpenConfiguration,  // opening the configuration file
    kOpenCatalog,        // opening a message catalog that exists
    kCount
};

#ifdef XELT_TESTING
bool FaultActive(Fault fault);
void SetFault(Fault fault, bool active);
// The HTTP transfer: an armed fault makes the next count transfers fail with
// code, without reaching the network. Every option the web call sets is
// reported, with its text for text options (else null), to the option sink.
void SetHttpTransferFault(int code, int count);
bool TakeHttpTransferFault(int& code);
void NoteHttpOption(long option, const char* text);

// Runs the hook set by SetSharedOpenPause (test_seams.h), if any: an opener of
// shared memory calls it between opening the name and taking its hold.
void SharedOpenPause();
#else
constexpr bool FaultActive(Fault) { return false; }
constexpr bool TakeHttpTransferFault(int&) { return false; }
inline void NoteHttpOption(long, const char*) {}
inline void SharedOpenPause() {}
#endif

}  // namespace os::testing
