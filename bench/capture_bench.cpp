// Captures a generated site of 2,000 pages and 4,000 resources from the loopback server through the
// capture tool, with every pause shortened, once into a folder tree and once into a zip archive, and
// prints for each the time, items per second, the tool's CPU seconds per item, its peak memory, and
// the bytes the tool wrote (all its write calls, and what reached the storage) next to the bytes it
// kept (the capture) and its final queue file.
// Mode "update" captures the site into a folder tree and into a zip archive, then runs a SmartUpdate
// of the unchanged site (the server answers validators) in each, and prints the body bytes and time of
// each run.
// build/bench/capture_bench [pages] [resources per page] [intranet|zip|update]   (intranet and zip
// without the third)

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/loopback_server.h"
#include "tests/support/test_site.h"

extern char** environ;

namespace {

struct ToolRun {
    double Seconds = 0;
    double Cpu = 0;
    double PeakMB = 0;
    int Exit = -1;
    std::uint64_t WriteCalls = 0;  // "wchar": bytes handed to write calls
    std::uint64_t Stored = 0;      // "write_bytes": bytes sent to the storage
};

// A field of /proc/<pid>/io; 0 when it cannot be read.
std::uint64_t IoField(pid_t pid, const std::string& name) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/io");
    std::string key;
    std::uint64_t value = 0;
    while (in >> key >> value)
        if (key == name + ":") return value;
    return 0;
}

// Bytes of the regular files under a folder.
std::uint64_t FolderBytes(const std::string& folder) {
    std::uint64_t bytes = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec)) bytes += it->file_size(ec);
    return bytes;
}

std::uint64_t QueueFileBytes(const std::string& tasks) {
    std::uint64_t bytes = 0;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(tasks, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->path().extension() == ".dwn") bytes += it->file_size(ec);
    return bytes;
}

double MB(std::uint64_t bytes) { return static_cast<double>(bytes) / 1e6; }

ToolRun RunTool(std::vector<std::string> args) {
    std::vector<char*> argv_tool;
    for (auto& a : args) argv_tool.push_back(a.data());
    argv_tool.push_back(nullptr);
    ToolRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, argv_tool[0], nullptr, nullptr, argv_tool.data(), environ) != 0) return run;
    // Its counters are read while it is a zombie, before it is reaped.
    siginfo_t info{};
    ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    run.WriteCalls = IoField(pid, "wchar");
    run.Stored = IoField(pid, "write_bytes");
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.Cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    run.PeakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A first capture, then a SmartUpdate of the same unchanged site: body bytes and time of each.
bool UpdateRun(corvane::test::LoopbackServer& server, const std::string& start_url, const std::string& root,
               const std::string& mode) {
    const std::vector<std::string> first = {CORVANE_CAPTURE_TOOL, "--fast", "--quiet", "--connections", "16",
                                            "--home", root + "home/", start_url, root + "capture/", mode};
    const std::vector<std::string> update = {CORVANE_CAPTURE_TOOL, "--fast",   "--quiet",      "--connections", "16",
                                             "--home",             root + "home/", "--resume", "--method",   "update"};
    bool ok = true;
    for (const auto& [name, args] : {std::pair{"capture", first}, std::pair{"update", update}}) {
        const std::size_t requests = server.RequestCount();
        const std::size_t bytes = server.BodyBytesSent();
        const ToolRun run = RunTool(args);
        ok = ok && run.Exit == 0;
        std::printf("%-8s %-7s: %.2f s, exit %d; requests %zu, body bytes %zu\n", mode.c_str(), name, run.Seconds,
                    run.Exit, server.RequestCount() - requests, server.BodyBytesSent() - bytes);
        std::fflush(stdout);
    }
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace corvane;
    const int pages = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int per_page = argc > 2 ? std::atoi(argv[2]) : 2;

    test::LoopbackServer server;
    test::TestSiteOptions options;
    options.GeneratedPages = pages;
    options.ResourcesPerPage = per_page;
    const test::TestSite site = test::ServeTestSite(server, options);
    const bool update = argc > 3 && std::string(argv[3]) == "update";
    if (update) server.AnswerValidators();

    std::vector<std::string> modes = {"intranet", "zip"};
    if (argc > 3 && !update) modes = {argv[3]};
    std::printf("site: %d pages, %d resources\n", site.Pages, site.Resources);
    bool all_ok = true;
    for (const std::string& mode : modes) {
        char pattern[] = "/tmp/corvane-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) return 2;
        const std::string root = std::string(pattern) + "/";
        if (update) {
            all_ok = UpdateRun(server, site.StartURL, root, mode) && all_ok;
            std::filesystem::remove_all(root);
            continue;
        }
        std::vector<std::string> args = {CORVANE_CAPTURE_TOOL, "--fast", "--quiet", "--connections", "16",
                                         "--home", root + "home/", site.StartURL, root + "capture/", mode};
        const std::size_t before = server.RequestCount();
        const ToolRun run = RunTool(args);
        const double seconds = run.Seconds;
        const std::size_t items = server.RequestCount() - before;
        const double cpu = run.Cpu;
        const bool ok = run.Exit == 0;
        all_ok = all_ok && ok;
        std::printf("%-8s: %.2f s, exit %d; items fetched: %zu = %.1f items/s; tool CPU %.3f s = %.3f ms/item; "
                    "peak memory %.1f MB\n",
                    mode.c_str(), seconds, run.Exit, items,
                    static_cast<double>(items) / seconds, cpu, items ? cpu * 1000.0 / static_cast<double>(items) : 0.0,
                    run.PeakMB);
        const std::uint64_t kept = FolderBytes(root + "capture/");
        const std::uint64_t queue = QueueFileBytes(root + "home/Tasks/");
        std::printf("%-8s: wrote %.1f MB (%.1f MB reached the storage); kept %.1f MB, final queue file %.2f MB; "
                    "written / (6 x kept + 10 x queue) = %.2f\n",
                    mode.c_str(), MB(run.WriteCalls), MB(run.Stored), MB(kept), MB(queue),
                    static_cast<double>(run.WriteCalls) /
                        (6.0 * static_cast<double>(kept) + 10.0 * static_cast<double>(queue)));
        std::fflush(stdout);
        std::filesystem::remove_all(root);
    }
    return all_ok ? 0 : 1;
}
