// Test helpers for temporary folders: dead process ids, other users, folder trees and trace lines.
#include "support/temp_support.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "support/child.h"

namespace xelt_test {

// The wait matters: until it is reaped, an ended child still holds its process id.
pid_t DeadPid() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    int status = 0;
    waitpid(pid, &status, 0);
    return pid;
}

unsigned long NeverUsedPid() {
    // Stays in force as the fallback when the file cannot be opened.
    unsigned long max = 4194304;
    std::ifstream in("/proc/sys/kernel/pid_max");
    in >> max;
    return max + 1;
}

bool IsRoot() { return geteuid() == 0; }

int RunAsOtherUser(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    // The group goes first, because after setuid the child no longer has the right to change it.
    if (pid == 0) {
        // _exit: no exit-time clean-up runs under the other user.
        if (setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0) _exit(99);
        _exit(body());
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void MakeFolder(const std::string& path, mode_t mode) {
    std::string partial;
    // Starts at 1 so that a leading slash is not taken for an empty name. For "/a/b" it makes "/a"
    // with 0755, then "/a/b" with the given mode; folders that already exist are passed over.
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at == path.size() || path[at] == '/') {
            partial = path.substr(0, at);
            mkdir(partial.c_str(), at == path.size() ? mode : 0755);
        }
    }
    // mkdir masks the mode with the umask and leaves an existing folder's mode alone, so it is set
    // again here. Under umask 022, 0777 would otherwise end as 0755.
    chmod(path.c_str(), mode);
}

bool Exists(const std::string& path) {
    struct stat st {};
    // lstat looks at the link itself, so a dangling link exists too.
    return lstat(path.c_str(), &st) == 0;
}

bool IsLink(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    // The mask keeps the set-id and sticky bits. A missing path gives 0, the same as a mode of 0.
    return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

uid_t OwnerOf(const std::string& path) {
    struct stat st {};
    // Zero is root's id, so a missing path is reported as -1.
    return lstat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        closedir(dir);
    }
    // readdir promises no order; sorting lets callers compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

int CountOf(const std::string& text, const std::string& needle) {
    int count = 0;
    // Matches do not overlap: "aa" occurs twice in "aaaa". The needle must not be empty, or the
    // search would never advance.
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

std::u16string U16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::string U8(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out += static_cast<char>(c);
    return out;
}

std::string Native(const std::u16string& path) {
    std::string out = U8(path);
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

}  // namespace xelt_test
