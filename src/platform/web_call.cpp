// The web call: one GET or POST through libcurl's easy interface, its verbose output to the tracer.
#include <curl/curl.h>

#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>

#include "os/test_faults.h"
#include "platform/tracer.h"
#include "xelt/web.h"

namespace {

constexpr int kTraceLevel = 4;
constexpr char kCaFile[] = "/etc/ssl/certs/ca-certificates.crt";
constexpr char kProtocols[] = "http,https";

struct SWebCallContext {
    WebCallDataCallback callback;
    void* user;
};

size_t WebCallWriteCallback(char* ptr, size_t size, size_t nmemb, void* context) {
    const size_t bytes = size * nmemb;
    const auto* call = static_cast<const SWebCallContext*>(context);
    // Without a callback the body is dropped rather than the call crashing.
    if (!call->callback) return bytes;
    return call->callback(ptr, bytes, call->user) ? bytes : 0;
}

void TraceInfo(curl_infotype type, const char* data, size_t size) {
    const char16_t* label = nullptr;
    switch (type) {
        case CURLINFO_TEXT: {
            std::u16string line = u"== Info: ";
            // The text is meant to be ASCII; other bytes widen as signed chars.
            for (size_t i = 0; data && i < size && data[i] != '\0'; ++i)
                line += static_cast<char16_t>(static_cast<signed char>(data[i]));
            g_tracer.Trace(kTraceLevel, line.c_str());
            return;
        }
        case CURLINFO_HEADER_IN:
            label = u"<= Recv header";
            break;
        case CURLINFO_HEADER_OUT:
            label = u"=> Send header";
            break;
        case CURLINFO_DATA_IN:
            label = u"<= Recv data";
            break;
        case CURLINFO_DATA_OUT:
            label = u"=> Send data";
            break;
        case CURLINFO_SSL_DATA_IN:
            label = u"<= Recv SSL data";
            break;
        case CURLINFO_SSL_DATA_OUT:
            label = u"=> Send SSL data";
            break;
        default:
            return;
    }
    // Only the label: headers and data may hold credentials.
    g_tracer.Trace(kTraceLevel, label);
}

int WebCallDebugCallback(CURL*, curl_infotype type, char* data, size_t size, void*) {
    if (!g_tracer.IsEnabled(kTraceLevel)) return 0;
    // Nothing may unwind through libcurl: a line that cannot be traced is lost.
    try {
        TraceInfo(type, data, size);
    } catch (...) {
    }
    return 0;
}

template <typename T>
void SetOption(CURL* handle, CURLoption option, T value) {
    if constexpr (std::is_same_v<T, const char*>)
        os::testing::NoteHttpOption(static_cast<long>(option), value);
    else
        os::testing::NoteHttpOption(static_cast<long>(option), nullptr);
    curl_easy_setopt(handle, option, value);
}

// One attempt: its own global initialisation, handle and clean-up.
int Attempt(const char* url, const char* data, bool post, const char* userAgent,
            SWebCallContext* context, bool withCaFile) {
    curl_global_init(CURL_GLOBAL_ALL);
    CURL* handle = curl_easy_init();
    if (!handle) {
        curl_global_cleanup();
        return -1;
    }
    SetOption(handle, CURLOPT_DEBUGFUNCTION, &WebCallDebugCallback);
    SetOption(handle, CURLOPT_VERBOSE, 1L);
    if (!post && data && data[0] != '\0' && url) {
        // libcurl keeps its own copy of the address.
        const std::string address = std::string(url) + "?" + data;
        SetOption(handle, CURLOPT_URL, address.c_str());
    } else {
        SetOption(handle, CURLOPT_URL, url);
        if (post) {
            SetOption(handle, CURLOPT_POST, 1L);
            // Without data libcurl would read the body from the standard input.
            SetOption(handle, CURLOPT_POSTFIELDS, data ? data : "");
        }
    }
    if (userAgent && userAgent[0] != '\0') SetOption(handle, CURLOPT_USERAGENT, userAgent);
    SetOption(handle, CURLOPT_WRITEFUNCTION, &WebCallWriteCallback);
    SetOption(handle, CURLOPT_WRITEDATA, static_cast<void*>(context));
    if (withCaFile) SetOption(handle, CURLOPT_CAINFO, kCaFile);
    // The address may come from a document: no file://, smb:// or other
    // scheme that would read local files or reach other services.
    SetOption(handle, CURLOPT_PROTOCOLS_STR, kProtocols);
    int rc = 0;
    if (!os::testing::TakeHttpTransferFault(rc)) rc = curl_easy_perform(handle);
    curl_easy_cleanup(handle);
    curl_global_cleanup();
    return rc;
}

// Per-attempt global set-up and tear-down are safe from several threads only
// when libcurl says so; older ones get their calls made one at a time.
bool CurlIsThreadSafe() {
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return info && (info->features & CURL_VERSION_THREADSAFE) != 0;
}

std::mutex g_unsafeCurlMutex;

}  // namespace

extern "C" {

XELT_API int xelt_WebCall(const char* url, const char* data, bool post, const char* userAgent,
                          WebCallDataCallback callback, void* user) {
    // A line break would end the User-Agent header and start others of the
    // caller's text: such a request is not sent.
    if (userAgent && std::strpbrk(userAgent, "\r\n")) return CURLE_BAD_FUNCTION_ARGUMENT;
    SWebCallContext context{callback, user};
    std::unique_lock<std::mutex> lock(g_unsafeCurlMutex, std::defer_lock);
    if (!CurlIsThreadSafe()) lock.lock();
    try {
        int rc = Attempt(url, data, post, userAgent, &context, false);
        if (rc == CURLE_SSL_CACERT_BADFILE)
            rc = Attempt(url, data, post, userAgent, &context, true);
        return rc;
    } catch (...) {
        // Only the address string can fail to be made.
        return CURLE_OUT_OF_MEMORY;
    }
}

}  // extern "C"
