// What running processes cost over a stretch of time: CPU time, context
// switches (wakeups) and resident memory.
//
//   peer-usage SECONDS PID...
//
// Prints one line per process:  pid=N cpu_ns=C switches=S threads=T rss_kib=R
//
// The CPU time is the process's own CPU clock, which also counts threads that
// ended meanwhile. Context switches are kept per thread, so the threads are
// looked at every 50 ms: one that starts and ends between two looks is
// missed, one that starts later counts from zero, and one that ends keeps
// what it had at the last look.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fstream>
#include <map>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace {

struct Process {
    pid_t pid = 0;
    clockid_t clock {};
    long long cpu_start = -1;
    long long cpu_end = -1;
    std::map<long, long long> first; // per thread: switches at its first look
    std::map<long, long long> last; // and at its last
    long long rss_kib = -1;
};

long long cpu_ns(clockid_t clock)
{
    timespec t {};
    if (clock_gettime(clock, &t) != 0)
        return -1;
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// A field "Name:   value" of a status file, or -1.
long long status_field(std::string const& path, std::string const& name)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, name.size(), name) == 0 && line.size() > name.size() && line[name.size()] == ':')
            return std::atoll(line.c_str() + name.size() + 1);
    return -1;
}

void look(Process& process, bool at_start)
{
    std::string const tasks = "/proc/" + std::to_string(process.pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir)
        return;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        long const tid = std::atol(entry->d_name);
        std::string const status = tasks + "/" + entry->d_name + "/status";
        long long const voluntary = status_field(status, "voluntary_ctxt_switches");
        long long const involuntary = status_field(status, "nonvoluntary_ctxt_switches");
        if (voluntary < 0 || involuntary < 0)
            continue;
        long long const switches = voluntary + involuntary;
        if (!process.first.count(tid))
            process.first[tid] = at_start ? switches : 0;
        process.last[tid] = switches;
    }
    closedir(dir);
}

}

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: peer-usage SECONDS PID...\n");
        return 2;
    }
    double const seconds = std::atof(argv[1]);
    if (seconds <= 0) {
        std::fprintf(stderr, "peer-usage: bad length %s\n", argv[1]);
        return 2;
    }
    std::vector<Process> processes;
    for (int i = 2; i < argc; ++i) {
        Process process;
        process.pid = static_cast<pid_t>(std::atol(argv[i]));
        if (process.pid <= 0 || clock_getcpuclockid(process.pid, &process.clock) != 0) {
            std::fprintf(stderr, "peer-usage: no process %s\n", argv[i]);
            return 1;
        }
        processes.push_back(process);
    }

    for (auto& process : processes) {
        process.cpu_start = cpu_ns(process.clock);
        look(process, true);
    }
    auto const start = std::chrono::steady_clock::now();
    auto const end = start
        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds));
    for (auto next = start;;) {
        next += std::chrono::milliseconds(50);
        if (next >= end)
            break;
        std::this_thread::sleep_until(next);
        for (auto& process : processes)
            look(process, false);
    }
    std::this_thread::sleep_until(end);
    double const elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int status = 0;
    for (auto& process : processes) {
        look(process, false);
        process.cpu_end = cpu_ns(process.clock);
        process.rss_kib = status_field("/proc/" + std::to_string(process.pid) + "/status", "VmRSS");
        if (process.cpu_start < 0 || process.cpu_end < 0 || process.rss_kib < 0) {
            std::fprintf(stderr, "peer-usage: process %d ended during the run\n", int(process.pid));
            status = 1;
            continue;
        }
        long long switches = 0;
        for (auto const& [tid, count] : process.last)
            switches += count - process.first[tid];
        std::printf("pid=%d cpu_ns=%lld switches=%lld threads=%zu rss_kib=%lld seconds=%.3f\n",
            int(process.pid), process.cpu_end - process.cpu_start, switches, process.last.size(),
            process.rss_kib, elapsed);
    }
    return status;
}
