// Test helpers: child processes, scoped temporary folders and environment variables.
#pragma once

#include <functional>
#include <string>

namespace xelt_test {

// Runs body in a forked child and returns its exit status (the body's result),
// or 128 + signal when it died. Output the child writes to fd 1 is captured in
// *out when out is given.
int RunInChild(const std::function<int()>& body, std::string* out = nullptr);

// A folder under $TMPDIR (or /tmp) removed with its contents at scope end.
class ScopedTempDir {
  public:
    ScopedTempDir();
    ~ScopedTempDir();
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;
    const std::string& path() const { return m_path; }

  private:
    std::string m_path;
};

// Sets (or, with null, unsets) an environment variable and restores it at scope end.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string m_name;
    std::string m_old;
    bool m_had;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace xelt_test
