// The task's side of its queue: the queue file (load, save, the writes on the writer thread), the
// kept originals that wait for a write, the run's failures, and the queue operations in the task's
// terms, each handed to the task's TTaskQueue.

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "engine/model/settings.h"
#include "engine/model/task.h"
#include "engine/queue/queue_lines.h"
#include "engine/queue/queue_write_probe.h"
#include "engine/run/run_failures.h"
#include "engine/support/file_routines.h"
#include "platform/rtl/log.h"
#include "platform/rtl/main_loop.h"

namespace corvane {

std::unique_ptr<TCVQItem> TCVTask::ItemOf(const TTaskQueue::Pair& pair) {
    auto item = std::make_unique<TCVQItem>(this);
    item->URL = pair.URL;
    if (!item->DecodeRecord(pair.Record) && queue_.FirstBadRecord())
        LogWarning("The queue of task \"" + Name + "\" holds a damaged record (line " + std::to_string(pair.Index + 2) +
                   "); it is treated as an error");
    return item;
}

void TCVTask::AddQItem(const TCVQItem& item) { queue_.Add(QueueURL(item.URL), item.EncodeRecord(), item.IsPage()); }

std::string TCVTask::AddQItemIfNew(const TCVQItem& item, bool& added) {
    return queue_.AddIfNew(QueueURL(item.URL), item.EncodeRecord(), item.IsPage(), added);
}

std::unique_ptr<TCVQItem> TCVTask::GetQItem(int index) {
    TTaskQueue::Pair pair;
    return queue_.Get(index, pair) ? ItemOf(pair) : nullptr;
}

std::unique_ptr<TCVQItem> TCVTask::NextPageToDownload() {
    TTaskQueue::Pair pair;
    return queue_.Select(PendingKind::PageToDownload, pair) ? ItemOf(pair) : nullptr;
}

std::unique_ptr<TCVQItem> TCVTask::NextResourceToDownload() {
    TTaskQueue::Pair pair;
    return queue_.Select(PendingKind::ResourceToDownload, pair) ? ItemOf(pair) : nullptr;
}

std::unique_ptr<TCVQItem> TCVTask::NextPageToParse() {
    TTaskQueue::Pair pair;
    return queue_.Select(PendingKind::PageToParse, pair) ? ItemOf(pair) : nullptr;
}

bool TCVTask::IsComplete() const { return queue_.IsComplete(); }

TCVPendingCounts TCVTask::PendingCounts() const { return queue_.PendingCounts(); }

std::string TCVTask::GetQueueFileName() const {
    // Named after the task file, so two task files never share a queue.
    std::string path = FileName;
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
    return path + kQueueFileExt;
}

bool TCVTask::LoadQueue(const TTaskQueue::LoadTick& tick) {
    const std::string path = GetQueueFileName();
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return true;
    std::string text;
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream buffer;
        buffer << in.rdbuf();
        if (!in) {
            std::lock_guard guard(lock_);
            last_queue_error_ = "Cannot read the queue file \"" + path + "\"";
            LogWarning(last_queue_error_);
            return false;
        }
        text = std::move(buffer).str();
    }
    std::vector<std::string> lines = SplitQueueLines(text);
    text = std::string();
    queue_.Assign(TTaskQueue::Load(std::move(lines), path, tick));
    return true;
}

bool TCVTask::QueueFileHoldsItems() const {
    // A pair is a URL line and a line after it: the file holds a line break with a byte after it.
    std::ifstream in(GetQueueFileName(), std::ios::binary);
    bool line_ended = false;
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            if (line_ended) return true;
            line_ended = buffer[i] == '\n';
        }
    }
    return false;
}

TCVTask::QueueSnapshot TCVTask::TakeQueueSnapshot() {
    QueueSnapshot snapshot;
    snapshot.Path = GetQueueFileName();
    snapshot.TaskName = Name;  // the writer thread never reads the task's own fields
    snapshot.Lines = queue_.TakeSnapshot();
    return snapshot;
}

bool TCVTask::WriteQueueSnapshot(const QueueSnapshot& snapshot, bool log_failure, bool* first_failure) {
    std::lock_guard save_guard(save_lock_);
    if (snapshot.Lines.Sequence < snapshot_landed_) return true;  // a newer copy is on disk already
    try {
        const std::string text = snapshot.Lines.Text();  // here, never on the main thread of an auto-save
        ProbeQueueWrite(TQueueWriteStep::Writing, snapshot.Path, text);
        const auto folder = std::filesystem::path(snapshot.Path).parent_path();
        if (!folder.empty()) std::filesystem::create_directories(folder);
        SavePrivateTextFile(snapshot.Path, text);  // it may hold a login: the owner's only
        ProbeQueueWrite(TQueueWriteStep::Replaced, snapshot.Path, text);
    } catch (const std::exception& e) {
        const std::string error = "Cannot save the queue of task \"" + snapshot.TaskName + "\": " + e.what();
        {
            std::lock_guard guard(lock_);
            // A stop's save after a failed auto-save fails the same way: one failure.
            const bool repeated = queue_save_failed_ && error == last_queue_error_;
            last_queue_error_ = error;
            queue_save_failed_ = true;
            if (first_failure) *first_failure = !repeated;
        }
        if (log_failure) WarnOnce(error);
        return false;
    }
    snapshot_landed_ = snapshot.Lines.Sequence;
    DropSavedOriginals(snapshot.Lines.Changes, snapshot.Path);
    return true;
}

void TCVTask::KeepOriginalUntilSaved(const std::string& original) {
    const std::uint64_t changes = queue_.Changes();
    std::lock_guard guard(lock_);
    kept_originals_.emplace_back(changes, original);
}

int TCVTask::KeptOriginalCount() const {
    std::lock_guard guard(lock_);
    return static_cast<int>(kept_originals_.size());
}

void TCVTask::DropSavedOriginals(std::uint64_t changes, const std::string& queue_file) {
    std::vector<std::string> drop;
    {
        std::lock_guard guard(lock_);
        auto kept = kept_originals_.begin();
        while (kept != kept_originals_.end()) {
            if (kept->first <= changes) {
                drop.push_back(std::move(kept->second));
                kept = kept_originals_.erase(kept);
            } else {
                ++kept;
            }
        }
    }
    for (const auto& file : drop) {
        ::unlink(file.c_str());
        ProbeQueueWrite(TQueueWriteStep::OriginalRemoved, queue_file, file);
    }
}

void TCVTask::SetRunFailure(int message, const std::string& text) {
    {
        std::lock_guard guard(lock_);
        if (run_failure_message_ != 0) return;
        run_failure_message_ = message;
        run_failure_text_ = text;
    }
    WarnOnce(text, "A capture stops: ");
}

void TCVTask::WarnOnce(const std::string& failure, const std::string& prefix) {
    {
        std::lock_guard guard(lock_);
        if (!told_failures_.insert(failure).second) return;
    }
    LogWarning(prefix + failure);
}

bool TCVTask::RunFailed() const {
    std::lock_guard guard(lock_);
    return run_failure_message_ != 0;
}

bool TCVTask::TakeRunFailure(int& message, std::string& text) {
    std::lock_guard guard(lock_);
    if (run_failure_message_ == 0) return false;
    message = run_failure_message_;
    text = std::move(run_failure_text_);
    run_failure_message_ = 0;
    run_failure_text_.clear();
    return true;
}

void TCVTask::ClearRunFailures() {
    std::lock_guard guard(lock_);
    run_failure_message_ = 0;
    run_failure_text_.clear();
    queue_save_failed_ = false;
    told_failures_.clear();
}

void TCVTask::MarkQueueSaved(std::uint64_t changes) {
    queue_.MarkSaved(changes);
    std::lock_guard guard(lock_);
    queue_save_failed_ = false;
    last_queue_error_.clear();
}

bool TCVTask::SaveQueue(bool log_failure) {
    queue_writer_.Settle();
    const QueueSnapshot snapshot = TakeQueueSnapshot();
    {
        std::lock_guard guard(lock_);
        last_queue_save_ = PaceClock();
    }
    if (!WriteQueueSnapshot(snapshot, log_failure)) return false;
    try {
        Save();
    } catch (const std::exception& e) {
        const std::string error = "Cannot save the queue of task \"" + Name + "\": " + e.what();
        {
            std::lock_guard guard(lock_);
            last_queue_error_ = error;
        }
        if (log_failure) WarnOnce(error);
        return false;
    }
    MarkQueueSaved(snapshot.Lines.Changes);
    return true;
}

void TCVTask::QueueChanged(int share, std::chrono::milliseconds floor) {
    const std::size_t unsaved = queue_.UnsavedItems();
    const auto items = static_cast<std::size_t>(queue_.LineCount() / 2);
    const auto now = PaceClock();
    {
        std::lock_guard guard(lock_);
        // A run that is to stop saves at its stop.
        if (run_failure_message_ != 0) return;
        if (!save_paced_) {
            save_paced_ = true;
            last_queue_save_ = now;
        }
        // Each write costs the whole queue, so writes come as the queue's changes add up to a share
        // of it: what a capture writes grows with its size, not with its square. A kill costs at
        // most that share, fetched again, or the floor's worth of a slow run.
        const bool share_changed = share <= 0 || unsaved * static_cast<std::size_t>(share) >= items;
        if (!share_changed && now - last_queue_save_ < floor) return;
        last_queue_save_ = now;
    }
    auto snapshot = std::make_shared<const QueueSnapshot>(TakeQueueSnapshot());
    queue_writer_.Post([this, snapshot] {
        // A failure stops the run as any failed write of the run does, and is logged with the stop.
        bool first_failure = false;
        if (WriteQueueSnapshot(*snapshot, false, &first_failure))
            MarkQueueSaved(snapshot->Lines.Changes);
        else if (first_failure)
            SetRunFailure(kMsgQueueSaveFailed, LastQueueError());
    });
    if (FileFieldsKey() == saved_fields_) return;
    try {
        Save();
    } catch (const std::exception& e) {
        WarnOnce(std::string("Cannot save task \"") + Name + "\": " + e.what());
    }
}

void TCVTask::FlushQueueWrites() { queue_writer_.Flush(); }

void TCVTask::OpenQueue() {
    MainLoop* loop = CurrentMainLoop();
    if (loop && !loop->IsMainThread()) loop = nullptr;
    // Paced by time: the window repaints for each report, and a large queue loads in well under a
    // second. The loop is served as often, so the window stays alive meanwhile.
    bool reported = false;
    std::chrono::steady_clock::time_point last_report;
    const auto report = [&](std::size_t line, std::size_t lines, bool last) {
        const auto now = PaceClock();
        if (!last && reported && now - last_report < kOpenProgressInterval) return;
        reported = true;
        last_report = now;
        FireProgress("Opening task....", static_cast<int>(line), static_cast<int>(lines) - 1);
        if (loop) loop->ProcessPending();
    };
    if (queue_.Empty()) LoadQueue([&](std::size_t done, std::size_t pairs) { report(2 * done + 1, 2 * pairs, false); });
    queue_.Recount();
    if (const int lines = queue_.LineCount(); lines > 0)
        report(static_cast<std::size_t>(lines) - 1, static_cast<std::size_t>(lines), true);
}

bool TCVTask::InURLSet(const std::string& url) const { return queue_.InURLSet(url); }

std::string TCVTask::RenamedLocalName(const std::string& url) const { return queue_.RenamedLocalName(url); }

int TCVTask::URLSetCount() const { return queue_.URLSetCount(); }

int TCVTask::QueueLineCount() const { return queue_.LineCount(); }

std::vector<std::string> TCVTask::QueueLines() const { return queue_.Lines(); }

bool TCVTask::QueueDirty() const { return queue_.Dirty(); }

std::string TCVTask::LastQueueError() const {
    std::lock_guard guard(lock_);
    return last_queue_error_;
}

}  // namespace corvane
