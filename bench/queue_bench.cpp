// A task queue of 100,000 pairs: open it from its file, run 1,000 dispatch steps (selector, then
// the item marked in transfer), add 10,000 links with their membership tests, save it once.
// Reports the time and the peak memory per pair. Then the open of a task of 200,000 links as a
// task start opens it, on a main loop: its time, its progress calls and the longest gap between two.

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/parse/file_types.h"
#include "engine/model/registry_routines.h"
#include "engine/model/settings.h"
#include "engine/model/task.h"
#include "platform/registry/current_user.h"
#include "platform/rtl/headless_main_loop.h"
#include "bench/bench_data_root.h"

namespace corvane {
namespace {

// Each queue entry is a pair of lines, a URL line and a fields line, which is why the counters
// below divide QueueLineCount() by two.
constexpr int kPairs = 100'000;
constexpr int kOpenedLinks = 200'000;

// ru_maxrss is the process's high-water mark, in kilobytes on Linux; it never falls, so a figure
// for one step is the difference from a base read before it, and a step that stays under an
// earlier peak shows 0.
long PeakKilobytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Builds the whole file in memory, then writes it once: i % 4 == 0 makes a quarter of the items
// .htm pages typed "HTML" and the rest .gif "Images", and i % 97 spreads them over 97 folders;
// with 100,000 pairs, items 0 to 49,999 get state 10 and the rest 0.
std::string WriteQueueFile(const std::string& path, int pairs) {
    const std::string sep = "\xB6";
    std::string text;
    for (int i = 0; i < pairs; ++i) {
        const bool page = i % 4 == 0;
        const int state = i < pairs / 2 ? 10 : 0;  // the first half is done
        text += "http://bench.example/dir" + std::to_string(i % 97) + "/item" + std::to_string(i) +
                (page ? ".htm" : ".gif") + "\r\n";
        text += std::to_string(state) + sep + "200 OK" + sep + (page ? "HTML" : "Images") + sep + sep + "2" + sep +
                "http://bench.example/" + sep + sep + "1" + sep + "A title" + sep + "1234" + sep + sep + "\r\n";
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Binary mode keeps the CRLF line ends as written; the temporary stream is closed, and so
    // flushed, at the end of the statement.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// A data root with App and the file types; '' when it cannot be made.
std::string BeginDataRoot(benchmark::State& state) {
    const std::string home = MakeBenchDataRoot("bench").Folder;
    if (home.empty()) {
        state.SkipWithError("cannot make a data root");
        return home;
    }
    // Registers the two types the generated queue uses, with the extensions its URLs end in.
    RegWriteValue(kFileTypesKey, "HTML", std::string(".htm;.html;"));
    RegWriteValue(kFileTypesKey, "Images", std::string(".gif;.jpg;"));
    CreateApp();
    return home;
}

// Undoes BeginDataRoot: App is released before the registry is unset and the folder removed.
void EndDataRoot(const std::string& home) {
    ReleaseApp();
    SetCurrentUserRegistry(nullptr);
    std::filesystem::remove_all(home);
}

// A task whose queue file holds that many pairs, not loaded yet.
std::shared_ptr<TCVTask> TaskOnDisk(const std::string& home, int pairs) {
    auto task = std::make_shared<TCVTask>();
    task->Name = "Bench";
    task->FileName = home + "Tasks/General/Bench.cvt";
    // Only the queue file is written; nothing is read until OpenQueue.
    WriteQueueFile(task->GetQueueFileName(), pairs);
    return task;
}

void BM_QueueOf100000Pairs(benchmark::State& state) {
    const std::string home = BeginDataRoot(state);
    if (home.empty()) return;
    // With Iterations(1) the body runs once; the paused stretches keep file writing, counters and
    // the task's release out of the framework's time.
    for (auto _ : state) {
        state.PauseTiming();
        auto task = TaskOnDisk(home, kPairs);
        const long base_kb = PeakKilobytes();
        state.ResumeTiming();

        // This clock covers the open, the dispatch steps, the adds and the save, and feeds
        // us_per_pair.
        const auto started = std::chrono::steady_clock::now();
        task->OpenQueue();
        for (int i = 0; i < 1000; ++i) {
            // Odd steps take a resource and even steps a page; each is marked in transfer and
            // stored, as a dispatch does, and the loop ends early when no item is returned.
            auto item = i % 2 ? task->NextResourceToDownload() : task->NextPageToDownload();
            if (!item) break;
            item->SetState(isDownloading);
            item->Put();
        }
        // None of these /new/ URLs matches a written URL or another in this loop; each is added
        // only when InURLSet reports it absent.
        for (int i = 0; i < 10'000; ++i) {
            TCVQItem item(task.get());
            item.URL = "http://bench.example/new/" + std::to_string(i) + ".gif";
            item.Type = "Images";
            item.Level = 3;
            if (!task->InURLSet(item.URL)) task->AddQItem(item);
        }
        task->SaveQueue();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

        state.PauseTiming();
        // Counted after the save, so added links are included: 100,000 written plus 10,000 added
        // gives 110,000.
        const double pairs = task->QueueLineCount() / 2.0;
        state.counters["pairs"] = pairs;
        state.counters["us_per_pair"] = seconds * 1e6 / pairs;
        state.counters["peak_bytes_per_pair"] = (PeakKilobytes() - base_kb) * 1024.0 / pairs;
        task.reset();
        state.ResumeTiming();
    }
    EndDataRoot(home);
}
BENCHMARK(BM_QueueOf100000Pairs)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpenTaskOf200000Links(benchmark::State& state) {
    const std::string home = BeginDataRoot(state);
    if (home.empty()) return;
    {
        // The main loop lives across the iteration, so the open runs with one present, as at a
        // task start.
        HeadlessMainLoop loop;
        for (auto _ : state) {
            state.PauseTiming();
            auto task = TaskOnDisk(home, kOpenedLinks);
            using Clock = std::chrono::steady_clock;
            int calls = 0;
            Clock::time_point last = Clock::now();
            Clock::duration longest{};
            task->SetOnProgress([&](const std::string&, int, int) {
                ++calls;
                const auto now = Clock::now();
                longest = std::max(longest, now - last);
                last = now;
            });
            state.ResumeTiming();

            const auto started = Clock::now();
            // Reset here, since the callback was set up earlier while timing was paused.
            last = started;
            task->OpenQueue();
            const auto ended = Clock::now();

            state.PauseTiming();
            // The stretch from the last progress call to the end is a gap too; with no calls, the
            // longest gap is the whole open.
            longest = std::max(longest, ended - last);
            state.counters["links"] = task->QueueLineCount() / 2.0;
            state.counters["open_ms"] = std::chrono::duration<double, std::milli>(ended - started).count();
            state.counters["progress_calls"] = calls;
            state.counters["longest_gap_ms"] = std::chrono::duration<double, std::milli>(longest).count();
            task.reset();
            state.ResumeTiming();
        }
    }
    EndDataRoot(home);
}
BENCHMARK(BM_OpenTaskOf200000Links)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace corvane

// Supplies main, which runs both registered benchmarks.
BENCHMARK_MAIN();
