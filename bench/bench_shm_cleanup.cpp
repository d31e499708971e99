// The load-time removal of dead processes' tracer blocks: one pass over a folder of 1,000
// entries, against a bare readdir of the same folder (goal: at most 1 ms).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "median_collector.h"
#include "os/shm.h"

namespace {

constexpr int kEntries = 1000;
constexpr char kPrefix[] = "TorvidTracerSharedMemory";
// Beyond the largest pid_max Linux allows: no such process runs.
constexpr int kDeadPid = 5000000;

std::string g_root;

struct Folder {
    std::string path;
    std::vector<int> held;
};
std::map<std::string, Folder> g_folders;

void Touch(const std::string& path, bool hold, Folder& folder) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (hold && flock(fd, LOCK_SH) == 0)
        folder.held.push_back(fd);
    else
        close(fd);
}

// Thread ids of threads that sleep for the whole run: kill(tid, 0) finds them
// alive, so names made from them stand for blocks of live processes.
std::vector<pid_t> LiveIds() {
    static std::vector<pid_t> ids;
    if (!ids.empty()) return ids;
    static int pipeFds[2];
    if (pipe(pipeFds) != 0) return ids;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 64 * 1024);
    static pid_t slots[kEntries];
    static int made = 0;
    for (int i = 0; i < kEntries; ++i) {
        pthread_t thread;
        if (pthread_create(
                &thread, &attr,
                [](void* slot) -> void* {
                    *static_cast<pid_t*>(slot) = static_cast<pid_t>(syscall(SYS_gettid));
                    __atomic_add_fetch(&made, 1, __ATOMIC_SEQ_CST);
                    char c;
                    while (read(pipeFds[0], &c, 1) < 0) {
                    }
                    return nullptr;
                },
                &slots[i]) != 0)
            break;
        pthread_detach(thread);
    }
    while (__atomic_load_n(&made, __ATOMIC_SEQ_CST) < kEntries) sched_yield();
    ids.assign(slots, slots + kEntries);
    return ids;
}

// kind: "unrelated" names, "live" blocks of running processes, "held" blocks of dead processes that
// someone still holds (the most work short of removal), "foreign" blocks of another user's dead
// processes.
Folder& Make(const std::string& kind) {
    Folder& folder = g_folders[kind];
    if (!folder.path.empty()) return folder;
    folder.path = g_root + "/" + kind;
    mkdir(folder.path.c_str(), 0700);
    const std::vector<pid_t> live = kind == "live" ? LiveIds() : std::vector<pid_t>();
    for (int i = 0; i < kEntries; ++i) {
        const std::string name = kind == "unrelated" ? "sem.other" + std::to_string(i)
                                 : kind == "live"    ? kPrefix + std::to_string(live[i])
                                                     : kPrefix + std::to_string(kDeadPid + i);
        const std::string path = folder.path + "/" + name;
        Touch(path, kind == "held", folder);
        if (kind == "foreign" && chown(path.c_str(), 65534, 65534) != 0) {
            // Without the right to give files away, these count as our own held ones.
            Touch(path, true, folder);
        }
    }
    return folder;
}

void BareReaddir(benchmark::State& state, const std::string& kind) {
    const Folder& folder = Make(kind);
    for (auto _ : state) {
        DIR* dir = opendir(folder.path.c_str());
        int n = 0;
        while (readdir(dir)) ++n;
        closedir(dir);
        benchmark::DoNotOptimize(n);
    }
}

void RemovalPass(benchmark::State& state, const std::string& kind) {
    const Folder& folder = Make(kind);
    for (auto _ : state)
        benchmark::DoNotOptimize(os::RemoveDeadShared(kPrefix, folder.path.c_str()));
}

// Every entry a dead, unheld block of our own: each pass removes all of them.
void RemovalPassRemovingAll(benchmark::State& state) {
    const std::string path = g_root + "/dead";
    mkdir(path.c_str(), 0700);
    Folder scratch;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kEntries; ++i)
            Touch(path + "/" + kPrefix + std::to_string(kDeadPid + i), false, scratch);
        state.ResumeTiming();
        benchmark::DoNotOptimize(os::RemoveDeadShared(kPrefix, path.c_str()));
    }
    rmdir(path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    char dir[] = "/tmp/xelt-bench-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    g_root = dir;
    // Measured on tmpfs, as /dev/shm is: as root, a tmpfs over the scratch
    // folder in a mount namespace of this process alone.
    if (geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
        mount("tmpfs", dir, "tmpfs", 0, "mode=0700");
    struct statfs fs {};
    const bool tmpfs = statfs(dir, &fs) == 0 && fs.f_type == 0x01021994;
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    for (const char* kind : {"unrelated", "live", "foreign", "held"}) {
        benchmark::RegisterBenchmark((std::string("BareReaddir/") + kind).c_str(), BareReaddir,
                                     std::string(kind));
        benchmark::RegisterBenchmark((std::string("RemovalPass/") + kind).c_str(), RemovalPass,
                                     std::string(kind));
    }
    benchmark::RegisterBenchmark("RemovalPass/removing_all", RemovalPassRemovingAll);
    std::vector<char*> args(argv, argv + argc);
    char reps[] = "--benchmark_repetitions=5";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    char unit[] = "--benchmark_time_unit=us";
    args.insert(args.begin() + 1, {reps, aggregates, unit});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    MedianCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    for (auto& [kind, folder] : g_folders) {
        for (int fd : folder.held) close(fd);
        std::string cmd = "rm -rf -- '" + folder.path + "'";
        if (std::system(cmd.c_str()) != 0)
            std::fprintf(stderr, "could not remove %s\n", folder.path.c_str());
    }
    umount(dir);
    rmdir(dir);
    std::printf("\nremoval pass over %d entries on %s (goal <= 1000 us):\n", kEntries,
                tmpfs ? "tmpfs" : "the scratch folder's file system (not tmpfs)");
    for (const char* kind : {"unrelated", "live", "foreign", "held"}) {
        const double pass = collector.ns[std::string("RemovalPass/") + kind];
        const double bare = collector.ns[std::string("BareReaddir/") + kind];
        if (bare > 0)
            std::printf("  %-10s %8.1f us, %.2fx a bare readdir (%.1f us)\n", kind, pass,
                        pass / bare, bare);
    }
    const double all = collector.ns["RemovalPass/removing_all"];
    const double bare = collector.ns["BareReaddir/held"];
    if (bare > 0)
        std::printf("  %-10s %8.1f us, %.2fx a bare readdir, removing every entry\n", "dead", all,
                    all / bare);
    return 0;
}
