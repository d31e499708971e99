// Test helpers: child processes, scoped temporary folders and environment variables.
#include "support/child.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace xelt_test {

// Returns -1 when the pipe, the fork or the wait fails. An exit status keeps only the low 8 bits
// of the body's result, so a body returning 256 reads as 0.
int RunInChild(const std::function<int()>& body, std::string* out) {
    int fds[2] = {-1, -1};
    if (out && pipe(fds) != 0) return -1;
    // Text still buffered at the fork would be copied into the child and printed twice.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (out) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
        }
        int rc = body();
        fflush(nullptr);
        std::exit(rc);  // run exit-time destructors, as a process end does
    }
    if (out) {
        // While the parent holds a write end, read never reports end of file and the loop below
        // would hang. Draining comes before waitpid because a child that fills the pipe blocks
        // until someone reads.
        close(fds[1]);
        out->clear();
        char buf[4096];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) out->append(buf, static_cast<size_t>(n));
        close(fds[0]);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

ScopedTempDir::ScopedTempDir() {
    const char* base = std::getenv("TMPDIR");
    // mkdtemp fills in the X's in place, hence a writable string. An empty TMPDIR counts as unset.
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/xelt-test-XXXXXX";
    if (char* made = mkdtemp(tmpl.data())) m_path = made;
}

ScopedTempDir::~ScopedTempDir() {
    if (m_path.empty()) return;
    // The error_code overload reports failure without throwing from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : m_name(name) {
    const char* old = std::getenv(name);
    // Tells an unset variable from an empty one, which m_old alone could not.
    m_had = old != nullptr;
    if (old) m_old = old;
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
    if (m_had)
        setenv(m_name.c_str(), m_old.c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace xelt_test
