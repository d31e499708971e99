// The web call against an HTTP server of the test's own on 127.0.0.1: address, body, agent,
// option order, the callback's pieces and its stop, the CA-file retry, and the trace lines.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "os/test_faults.h"
#include "os/test_seams.h"
#include "platform/tracer.h"
#include "support/child.h"
#include "xelt/web.h"

namespace {

// headers starts with the request line and keeps the CR LF of the last header, so a whole header
// line can be searched for wherever it stands.
struct Request {
    std::string method, target, headers, body;
};

// Answers every request with one fixed body and records what it was sent.
class LoopbackServer {
  public:
    // Port 0 has the kernel pick a free port, which getsockname then reports. listen comes before
    // the thread, so a client may connect as soon as the constructor returns. If bind, listen or
    // getsockname fails, no thread starts and the port stays 0.
    explicit LoopbackServer(std::string answer) : m_answer(std::move(answer)) {
        m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        if (bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            listen(m_listen, 8) != 0 ||
            getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    // Serve sees the flag within about 20 ms when idle, as its poll times out. The join comes
    // before close so that the thread never polls a descriptor already closed.
    ~LoopbackServer() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        close(m_listen);
    }
    std::string Url(const std::string& path = "/q") const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    std::vector<Request> Requests() {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

  private:
    void Serve() {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            Handle(fd);
            close(fd);
        }
    }
    // Reads up to the blank line, then the rest of the body by Content-Length, records the request
    // and only then answers. A client that has its answer therefore finds its request in
    // Requests(). A connection closed before the blank line is not recorded.
    void Handle(int fd) {
        std::string in;
        char buf[4096];
        size_t end;
        while ((end = in.find("\r\n\r\n")) == std::string::npos) {
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) return;
            in.append(buf, static_cast<size_t>(n));
        }
        Request r;
        r.headers = in.substr(0, end + 2);
        // "GET /q HTTP/1.1" has spaces at 3 and 6, so the target is the 2 characters from 4, "/q".
        size_t sp1 = in.find(' '), sp2 = in.find(' ', sp1 + 1);
        r.method = in.substr(0, sp1);
        r.target = in.substr(sp1 + 1, sp2 - sp1 - 1);
        size_t length = 0;
        size_t cl = r.headers.find("Content-Length: ");
        // 16 is the length of "Content-Length: "; stoul stops at the CR after the digits. Without
        // the header the length stays 0.
        if (cl != std::string::npos) length = std::stoul(r.headers.substr(cl + 16));
        // recv may have brought part of the body along with the headers, so the loop below waits
        // only for what is left.
        r.body = in.substr(end + 4);
        while (r.body.size() < length) {
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            r.body.append(buf, static_cast<size_t>(n));
        }
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(r);
        }
        std::string out = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                          std::to_string(m_answer.size()) + "\r\nConnection: close\r\n\r\n" +
                          m_answer;
        for (size_t sent = 0; sent < out.size();) {
            // send may take only part of the answer. MSG_NOSIGNAL turns a client that has hung up,
            // as when the callback stops, into an error instead of a SIGPIPE that would end the
            // test program.
            ssize_t n = send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
    }

    std::string m_answer;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<Request> m_requests;
};

struct Received {
    std::string body;
    int pieces = 0;
    int stopAfter = -1;  // pieces to accept before returning false; -1 all
};

// The limit is tested before counting, so a refused piece is neither counted nor stored: stopAfter
// 0 refuses the first piece and leaves pieces at 0.
bool Collect(const char* data, size_t size, void* user) {
    auto* r = static_cast<Received*>(user);
    if (r->stopAfter >= 0 && r->pieces >= r->stopAfter) return false;
    ++r->pieces;
    r->body.append(data, size);
    return true;
}

// No proxy from the environment may carry a request off the machine.
class WebCall : public ::testing::Test {
  protected:
    xelt_test::ScopedEnv m_env[7] = {{"http_proxy", nullptr},  {"HTTP_PROXY", nullptr},
                                     {"https_proxy", nullptr}, {"HTTPS_PROXY", nullptr},
                                     {"all_proxy", nullptr},   {"ALL_PROXY", nullptr},
                                     {"no_proxy", "*"}};
    // Sink and fault outlive a test body, and the sinks refer to its local variables, so they are
    // removed here even after an ASSERT has left the body early.
    void TearDown() override {
        os::testing::SetHttpOptionSink({});
        os::testing::SetHttpTransferFault(0, 0);
    }
};

TEST_F(WebCall, AddressAndBodyByMethodAndData) {
    // For GET the data becomes the query, so "a=1&b=2" makes the target "/q?a=1&b=2", and null or
    // empty data adds no "?". For POST it is the body and the address stays as given.
    struct Row {
        const char* data;
        bool post;
        const char* method;
        const char* target;
        const char* body;
    } rows[] = {
        {nullptr, false, "GET", "/q", ""},
        {"", false, "GET", "/q", ""},
        {"a=1&b=2", false, "GET", "/q?a=1&b=2", ""},
        {"q=%41+b&c=/d", false, "GET", "/q?q=%41+b&c=/d", ""},  // not encoded
        {"a=1&b=2", true, "POST", "/q", "a=1&b=2"},
        {"", true, "POST", "/q", ""},
        {nullptr, true, "POST", "/q", ""},  // never the standard input
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.data ? row.data : "(null)") + (row.post ? " POST" : " GET"));
        LoopbackServer server("answer");
        Received got;
        EXPECT_EQ(xelt_WebCall(server.Url().c_str(), row.data, row.post, nullptr, Collect, &got),
                  0);
        EXPECT_EQ(got.body, "answer");
        auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, row.method);
        EXPECT_EQ(requests[0].target, row.target);
        EXPECT_EQ(requests[0].body, row.body);
        // A POST without data must still announce its length.
        if (row.post) {
            EXPECT_NE(requests[0].headers.find("Content-Length: "), std::string::npos);
        }
    }
}

TEST_F(WebCall, UserAgentOnlyWhenGiven) {
    struct Row {
        const char* agent;
        const char* header;  // null: no User-Agent at all
    } rows[] = {
        {"TorvidTest/1.0", "User-Agent: TorvidTest/1.0\r\n"}, {"", nullptr}, {nullptr, nullptr}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.agent ? row.agent : "(null)");
        LoopbackServer server("ok");
        Received got;
        ASSERT_EQ(xelt_WebCall(server.Url().c_str(), nullptr, false, row.agent, Collect, &got), 0);
        auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 1u);
        // The CR LF in the expected header makes it match the whole value, not just its start.
        if (row.header)
            EXPECT_NE(requests[0].headers.find(row.header), std::string::npos)
                << requests[0].headers;
        else
            EXPECT_EQ(requests[0].headers.find("User-Agent:"), std::string::npos)
                << requests[0].headers;
    }
}

// An agent with a line break would add headers of its own: nothing is sent.
TEST_F(WebCall, UserAgentWithALineBreakSendsNothing) {
    LoopbackServer server("ok");
    for (const char* agent : {"UA\r\nX-Injected: 1", "UA\nX-Injected: 1", "UA\r"}) {
        SCOPED_TRACE(agent);
        Received got;
        EXPECT_EQ(xelt_WebCall(server.Url().c_str(), nullptr, false, agent, Collect, &got),
                  CURLE_BAD_FUNCTION_ARGUMENT);
        EXPECT_EQ(got.pieces, 0);
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(WebCall, LargeBodyArrivesWholeInPieces) {
    std::string answer(300000, '\0');
    // Bytes that repeat every 256 would hide a lost block of that size. The i / 251 part shifts
    // them: index 0 gives 0, index 256 gives 1792 + 1 = 1793, which is 1 modulo 256.
    for (size_t i = 0; i < answer.size(); ++i) answer[i] = static_cast<char>(i * 7 + i / 251);
    LoopbackServer server(answer);
    Received got;
    ASSERT_EQ(xelt_WebCall(server.Url().c_str(), "k=v", true, "agent", Collect, &got), 0);
    EXPECT_EQ(got.body, answer);
    // libcurl by default passes at most 16,384 bytes per call, so 300,000 bytes need at least 19.
    EXPECT_GT(got.pieces, 1);
}

TEST_F(WebCall, CallbackThatStopsGivesWriteError) {
    LoopbackServer server("answer");
    Received got;
    got.stopAfter = 0;
    EXPECT_EQ(xelt_WebCall(server.Url().c_str(), nullptr, false, nullptr, Collect, &got),
              CURLE_WRITE_ERROR);
    EXPECT_EQ(got.pieces, 0);
    // Without a callback the body is dropped and the call succeeds.
    EXPECT_EQ(xelt_WebCall(server.Url().c_str(), nullptr, false, nullptr, nullptr, nullptr), 0);
}

TEST_F(WebCall, FailuresAreReturnedAtOnce) {
    // A port nobody listens on: the server is gone once its scope ends.
    std::string url;
    {
        LoopbackServer server("");
        url = server.Url();
    }
    int attempts = 0;
    // CURLOPT_DEBUGFUNCTION is set once per attempt, so counting it counts attempts. Four calls
    // follow and four attempts are expected: none is retried, and even a null address gets that
    // far.
    os::testing::SetHttpOptionSink([&](long option, const char*) {
        if (option == CURLOPT_DEBUGFUNCTION) ++attempts;
    });
    Received got;
    EXPECT_EQ(xelt_WebCall(url.c_str(), nullptr, false, nullptr, Collect, &got),
              CURLE_COULDNT_CONNECT);
    EXPECT_EQ(xelt_WebCall(nullptr, nullptr, false, nullptr, Collect, &got), CURLE_URL_MALFORMAT);
    EXPECT_EQ(xelt_WebCall("nosuchscheme://x", nullptr, false, nullptr, Collect, &got),
              CURLE_UNSUPPORTED_PROTOCOL);
    // Only HTTP and HTTPS: an address never reads a local file.
    xelt_test::ScopedTempDir tmp;
    // The file exists, so the error cannot come from a missing file, only from the refused scheme.
    xelt_test::WriteFile(tmp.path() + "/local.txt", "local secret");
    EXPECT_EQ(xelt_WebCall(("file://" + tmp.path() + "/local.txt").c_str(), nullptr, false, nullptr,
                           Collect, &got),
              CURLE_UNSUPPORTED_PROTOCOL);
    EXPECT_EQ(got.body, "");
    EXPECT_EQ(attempts, 4);
}

struct Option {
    long option;
    // Empty for options the sink reports with a null text, such as those that take a function or a
    // number.
    std::string text;
    bool operator==(const Option&) const = default;
};

TEST_F(WebCall, OptionsInOrderAndOneRetryWithTheCaFileOn77) {
    LoopbackServer server("body");
    std::vector<Option> seen;
    os::testing::SetHttpOptionSink([&](long option, const char* text) {
        seen.push_back({option, text ? text : ""});
    });
    os::testing::SetHttpTransferFault(CURLE_SSL_CACERT_BADFILE, 1);
    Received got;
    const std::string url = server.Url();
    ASSERT_EQ(xelt_WebCall(url.c_str(), "a=1", true, "UA", Collect, &got), 0);
    EXPECT_EQ(got.body, "body");
    EXPECT_EQ(server.Requests().size(), 1u);  // the faulted attempt never went out
    const std::vector<Option> attempt = {{CURLOPT_DEBUGFUNCTION, ""}, {CURLOPT_VERBOSE, ""},
                                         {CURLOPT_URL, url},          {CURLOPT_POST, ""},
                                         {CURLOPT_POSTFIELDS, "a=1"}, {CURLOPT_USERAGENT, "UA"},
                                         {CURLOPT_WRITEFUNCTION, ""}, {CURLOPT_WRITEDATA, ""}};
    // Kept apart from attempt because CURLOPT_CAINFO goes in before it on the retry. The first
    // attempt sets 8 + 1 = 9 options and the second 8 + 2 = 10, so seen holds 19.
    const Option protocols = {CURLOPT_PROTOCOLS_STR, "http,https"};
    std::vector<Option> expected = attempt;
    expected.push_back(protocols);
    expected.insert(expected.end(), attempt.begin(), attempt.end());
    expected.push_back({CURLOPT_CAINFO, "/etc/ssl/certs/ca-certificates.crt"});
    expected.push_back(protocols);
    EXPECT_EQ(seen, expected);

    // A second 77 is returned; other codes are never retried.
    struct Row {
        // Two faults are enough to fail the retry as well. Only code 77 gets a second attempt, and
        // that one alone sets the CA file, hence caFiles is attempts - 1: 1 for code 77, 0 for the
        // others.
        int code, faults, result, attempts;
    } rows[] = {{CURLE_SSL_CACERT_BADFILE, 2, CURLE_SSL_CACERT_BADFILE, 2},
                {CURLE_PEER_FAILED_VERIFICATION, 2, CURLE_PEER_FAILED_VERIFICATION, 1},
                {CURLE_COULDNT_RESOLVE_HOST, 2, CURLE_COULDNT_RESOLVE_HOST, 1}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        int attempts = 0, caFiles = 0;
        os::testing::SetHttpOptionSink([&](long option, const char*) {
            attempts += option == CURLOPT_DEBUGFUNCTION;
            caFiles += option == CURLOPT_CAINFO;
        });
        os::testing::SetHttpTransferFault(row.code, row.faults);
        EXPECT_EQ(xelt_WebCall(url.c_str(), nullptr, false, nullptr, Collect, &got), row.result);
        EXPECT_EQ(attempts, row.attempts);
        EXPECT_EQ(caFiles, row.attempts - 1);
    }
}

// The verbose lines reach the tracer at level 4: labels only, never the headers.
TEST_F(WebCall, VerboseOutputGoesToTheTracerAsLabels) {
    LoopbackServer server("secret-body");
    std::vector<std::string> lines;
    os::testing::SetDebugSink([&](const std::string& s) { lines.push_back(s); });
    STracerMemBlock block{};
    block.m_level = 4;
    block.m_outputMode = TracerOutputDebugger;
    // xelt_WebCall traces through the global tracer, so its block is swapped for a local one. It
    // must be put back before block goes out of scope; an ASSERT in between could return first and
    // leave g_tracer pointing at a dead object.
    STracerMemBlock* saved = g_tracer.m_block;
    g_tracer.m_block = &block;
    Received got;
    int rc = xelt_WebCall(server.Url().c_str(), "p=1", true, "SecretAgent", Collect, &got);
    const size_t firstCall = lines.size();
    block.m_level = 3;
    // Weighted by 100 so that a failed rc tells the calls apart: 7 is the first call's code, 700
    // the second's.
    rc += xelt_WebCall(server.Url().c_str(), nullptr, false, nullptr, Collect, &got) * 100;
    g_tracer.m_block = saved;
    os::testing::SetDebugSink({});
    EXPECT_EQ(rc, 0);
    std::string all;
    for (const auto& l : lines) all += l;
    // The labels show that headers and data were traced as events, while the checks below show
    // that their contents were not.
    for (const char* label : {"\t== Info: ", "\t=> Send header", "\t<= Recv header",
                              "\t=> Send data", "\t<= Recv data"})
        EXPECT_NE(all.find(label), std::string::npos) << label;
    EXPECT_EQ(all.find("SecretAgent"), std::string::npos);
    EXPECT_EQ(all.find("secret-body"), std::string::npos);
    EXPECT_EQ(all.find("p=1"), std::string::npos);
    // Level 3 lets none of the second call's lines through.
    EXPECT_EQ(lines.size(), firstCall);
}

// Tracing that fails (out of memory, say) loses the line, never the transfer.
TEST_F(WebCall, ATraceLineThatThrowsIsLost) {
    LoopbackServer server("body");
    // libcurl is C code and calls the trace callback, so this exception has to be caught before it
    // gets back there. The transfer must then end as if nothing had happened.
    os::testing::SetDebugSink([](const std::string&) { throw std::bad_alloc(); });
    STracerMemBlock block{};
    block.m_level = 4;
    block.m_outputMode = TracerOutputDebugger;
    STracerMemBlock* saved = g_tracer.m_block;
    g_tracer.m_block = &block;
    Received got;
    const int rc = xelt_WebCall(server.Url().c_str(), nullptr, false, nullptr, Collect, &got);
    g_tracer.m_block = saved;
    os::testing::SetDebugSink({});
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(got.body, "body");
}

}  // namespace
