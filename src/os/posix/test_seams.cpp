// The test seams' storage and the fault table (test build only).
#ifdef XELT_TESTING
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

#include "os/test_faults.h"
#include "os/test_seams.h"

namespace os::testing {

namespace {
// One flag per Fault, indexed by its enum value; static storage starts them all false, so no fault
// is active until SetFault.
std::atomic<bool> g_faults[static_cast<int>(Fault::kCount)];

// Constant-initialised, so steps recorded before any constructor are kept.
char g_steps[64];
// Counts every step, also those beyond the 64 that g_steps holds, so readers clamp it before using
// it as a length.
std::atomic<int> g_stepCount{0};
int g_stepFd = -1;

// Guards the armed fault's code and count as well as the option sink.
std::mutex g_httpMutex;
int g_httpFaultCode = 0;
int g_httpFaultCount = 0;
HttpOptionSink g_httpOptionSink;
}  // namespace

bool FaultActive(Fault fault) { return g_faults[static_cast<int>(fault)].load(); }
void SetFault(Fault fault, bool active) { g_faults[static_cast<int>(fault)].store(active); }

void SetHttpTransferFault(int code, int count) {
    std::lock_guard lock(g_httpMutex);
    g_httpFaultCode = code;
    g_httpFaultCount = count;
}

// Uses up one armed failure per call: after SetHttpTransferFault(7, 2), two calls return true with
// code 7, the third returns false and leaves code untouched.
bool TakeHttpTransferFault(int& code) {
    std::lock_guard lock(g_httpMutex);
    if (g_httpFaultCount <= 0) return false;
    --g_httpFaultCount;
    code = g_httpFaultCode;
    return true;
}

void SetHttpOptionSink(HttpOptionSink sink) {
    std::lock_guard lock(g_httpMutex);
    g_httpOptionSink = std::move(sink);
}

void NoteHttpOption(long option, const char* text) {
    // The sink is copied under the lock but called after its release, so a sink that calls back
    // into SetHttpOptionSink does not deadlock on the non-recursive mutex.
    HttpOptionSink sink;
    {
        std::lock_guard lock(g_httpMutex);
        sink = g_httpOptionSink;
    }
    if (sink) sink(option, text);
}

void RecordLoadStep(char step) {
    // fetch_add gives each concurrent caller a slot of its own; from the 65th step on, i is 64 or
    // more and the step is not stored.
    int i = g_stepCount.fetch_add(1);
    if (i < static_cast<int>(sizeof g_steps)) g_steps[i] = step;
    // The step is stored first, so the written record includes the 'h' itself.
    if (step == 'h' && g_stepFd >= 0) {
        int n = g_stepCount.load();
        if (n > static_cast<int>(sizeof g_steps)) n = sizeof g_steps;
        if (write(g_stepFd, g_steps, static_cast<size_t>(n)) < 0) {
            // The reader sees a short record and fails.
        }
    }
}

std::string LoadSteps() {
    int n = g_stepCount.load();
    if (n > static_cast<int>(sizeof g_steps)) n = sizeof g_steps;
    return std::string(g_steps, static_cast<size_t>(n));
}

void SetLoadStepFd(int fd) { g_stepFd = fd; }

namespace {
// Built on the first call, so the hook is usable even during another file's static initialisation.
std::function<void()>& SharedOpenHook() {
    static std::function<void()> hook;
    return hook;
}
}  // namespace

void SetSharedOpenPause(std::function<void()> hook) { SharedOpenHook() = std::move(hook); }

void SharedOpenPause() {
    if (SharedOpenHook()) SharedOpenHook()();
}

}  // namespace os::testing
#endif
