/*
 * Keeps a task's queue as URL/record line pairs in a TSharedLines, along with a case-blind URL
 * index, local names, pending counts, per-selector scan hints, seven counters and a to-zip list,
 * all under one mutex. Each public method locks once and calls the Locked helpers, which expect
 * the lock to be held. Appending or replacing a record keeps the pending counts, hints, changes_
 * and per-item change epochs in step, so Select can skip lines it has already scanned and a
 * snapshot can tell what is unsaved. Load builds a whole queue without the lock and Assign swaps
 * it in. TakeSnapshot shares the lines, and MarkSaved clears dirty_ only when nothing changed
 * since.
 */
#include "engine/queue/task_queue.h"

#include <algorithm>

#include "engine/queue/queue_lines.h"
#include "engine/queue/queue_record.h"
#include "engine/support/text_routines.h"
#include "platform/rtl/log.h"
#include "platform/rtl/string_list.h"

namespace corvane {
namespace {

// Pairs loaded between two ticks of a load.
constexpr std::size_t kLoadTickPairs = 2048;

}  // namespace

void TTaskQueue::ClearLocked() {
    // Clearing an empty queue changes nothing a write would need to hold, so neither dirty_ nor
    // changes_ moves.
    if (!lines_.empty()) {
        dirty_ = true;
        ++changes_;
    }
    lines_.clear();
    url_index_.Clear();
    local_names_.Clear();
    changed_in_.clear();
    unsaved_items_ = 0;
    pending_ = {};
    for (auto& hint : hints_) hint = 1;
}

void TTaskQueue::ItemChangedLocked(std::size_t index) {
    // The epoch is one more than the snapshots taken. After 3 snapshots it is 4, and an item
    // written back twice before the 4th snapshot is counted in unsaved_items_ once.
    const auto epoch = static_cast<std::uint32_t>(snapshots_taken_ + 1);
    const std::size_t item = index / 2;
    // Items appended since the vector was sized start at 0, which no epoch equals.
    if (item >= changed_in_.size()) changed_in_.resize(item + 1, 0);
    if (changed_in_[item] == epoch) return;
    changed_in_[item] = epoch;
    ++unsaved_items_;
}

void TTaskQueue::AppendPairLocked(const std::string& url, std::string record) {
    // Always even: lines come in pairs, so the URL lands on an even line and its record on the
    // next.
    const std::size_t index = lines_.size();
    const RecordKey key = InspectRecord(record);
    pending_.Count(key, 1);
    lines_.push_back(url);
    lines_.push_back(std::move(record));
    url_index_.Insert(index, lines_);  // a URL queued twice keeps its first line
    local_names_.Add(url, key.Page);
    ItemChangedLocked(index);
    dirty_ = true;
    ++changes_;
}

void TTaskQueue::ReplaceRecordLocked(std::size_t index, std::string record) {
    // The old record leaves the pending counts before the new one is counted, so a state change
    // moves one unit between kinds.
    pending_.Count(lines_[index], -1);
    const RecordKey key = InspectRecord(record);
    pending_.Count(key, 1);
    // Only a selector that may now pick this record has to look back.
    for (int k = 0; k < kPendingKinds; ++k)
        if (index < hints_[k] && PendingQualifies(key, static_cast<PendingKind>(k))) hints_[k] = index;
    lines_.Mutable(index) = std::move(record);
    // index is the record line, so the item's URL line is the one before it.
    ItemChangedLocked(index - 1);
    dirty_ = true;
    ++changes_;
}

bool TTaskQueue::InURLSetLocked(const std::string& url) const {
    // The orphan of a loaded file is in the URL set though it has no line.
    return url_index_.Find(url, lines_) != TURLLineIndex::kNone || (!orphan_url_.empty() && SameText(url, orphan_url_));
}

void TTaskQueue::Add(const std::string& url, std::string record, bool page) {
    std::lock_guard guard(lock_);
    ++CounterRef(page ? TCVCounter::TotalPages : TCVCounter::TotalResources);
    AppendPairLocked(url, std::move(record));
}

std::string TTaskQueue::AddIfNew(const std::string& url, std::string record, bool page, bool& added) {
    std::lock_guard guard(lock_);
    const std::size_t known = url_index_.Find(url, lines_);
    if (known != TURLLineIndex::kNone) {
        added = false;
        // Returns the URL line as queued, whose letter case may differ from url.
        return lines_[known];
    }
    if (!orphan_url_.empty() && SameText(url, orphan_url_)) {
        added = false;
        return orphan_url_;
    }
    added = true;
    ++CounterRef(page ? TCVCounter::TotalPages : TCVCounter::TotalResources);
    AppendPairLocked(url, std::move(record));
    return url;
}

void TTaskQueue::Put(const std::string& url, std::string record) {
    std::lock_guard guard(lock_);
    const std::size_t found = url_index_.Find(url, lines_);
    if (found == TURLLineIndex::kNone) {
        AppendPairLocked(url, std::move(record));
        return;
    }
    // found is the URL line, so found + 1 is its record.
    ReplaceRecordLocked(found + 1, std::move(record));
}

bool TTaskQueue::GetLocked(int index, Pair& pair) const {
    // With 4 lines, index 2 passes (3 < 4) but index 4 fails (5 >= 4); odd indices are record
    // lines and are refused.
    if (index < 0 || index % 2 != 0 || static_cast<std::size_t>(index) + 1 >= lines_.size()) return false;
    pair.Index = index;
    pair.URL = lines_[static_cast<std::size_t>(index)];
    pair.Record = lines_[static_cast<std::size_t>(index) + 1];
    return true;
}

bool TTaskQueue::Get(int index, Pair& pair) const {
    std::lock_guard guard(lock_);
    return GetLocked(index, pair);
}

bool TTaskQueue::Select(PendingKind which, Pair& pair) {
    std::lock_guard guard(lock_);
    const int s = static_cast<int>(which);
    // With no record waiting for this kind, the scan is skipped and the hint goes to the end.
    if (pending_.Waiting[s] > 0) {
        // Steps over record lines only (odd indices) from the hint; the max keeps a hint of 0 from
        // reading a URL line.
        for (std::size_t i = std::max<std::size_t>(hints_[s], 1); i < lines_.size(); i += 2) {
            if (PendingQualifies(InspectRecord(lines_[i]), which)) {
                hints_[s] = i;  // nothing before i qualifies until a record there changes
                return GetLocked(static_cast<int>(i) - 1, pair);
            }
        }
    }
    // With 6 lines this gives 7, the record line of the next pair to be appended, so a later scan
    // starts there unless a replace moves the hint back.
    hints_[s] = lines_.size() | 1;
    return false;
}

void TTaskQueue::ResetRunningRecords() {
    std::lock_guard guard(lock_);
    for (std::size_t i = 1; i < lines_.size(); i += 2) {
        const RecordKey key = InspectRecord(lines_[i]);
        if (key.Valid && (key.State == isDownloading || key.State == isUpdating)) {
            // The record is copied and its first field set to "0", putting it back to None;
            // ReplaceRecordLocked then updates the counts and hints.
            std::string record = lines_[i];
            SetToken(record, "0", kFieldSeparator, 0);
            ReplaceRecordLocked(i, std::move(record));
        }
    }
}

// Static and lock-free, so a large file is prepared while the queue stays usable; its Index and
// Names are built over loaded.Lines, not lines_.
TTaskQueue::Loaded TTaskQueue::Load(std::vector<std::string> lines, const std::string& path, const LoadTick& tick) {
    Loaded loaded;
    if (lines.size() % 2 != 0) {
        // A URL without its record would pair every later line wrongly once more items are added.
        loaded.Orphan = std::move(lines.back());
        lines.pop_back();
        loaded.Repaired = true;
    }
    const std::size_t pairs = lines.size() / 2;
    std::size_t twice = 0;
    for (std::size_t k = 0; k < pairs; ++k) {
        // Ticks at pairs 0, 2048, 4096… of the file.
        if (tick && k % kLoadTickPairs == 0) tick(k, pairs);
        // Each URL line must match the URL its item writes back, or the pair would be selected again
        // and again for ever: a stray CR inside it never matches (the URL written back has none).
        std::string url = QueueURL(lines[2 * k]);
        if (url != lines[2 * k]) loaded.Repaired = true;
        // A URL listed twice (a damaged or hand-edited file) has every write-back land on its first
        // pair, so only that pair stays.
        if (loaded.Index.Find(url, loaded.Lines) != TURLLineIndex::kNone) {
            ++twice;
            continue;
        }
        std::string& record = lines[2 * k + 1];
        RecordKey key = InspectRecord(record);
        if (key.Valid && (key.State == isDownloading || key.State == isUpdating)) {
            // Transfers that were running when the queue was saved never finished.
            SetToken(record, "0", kFieldSeparator, 0);
            // Inspected again so the pending counts below use the state after the reset.
            key = InspectRecord(record);
            loaded.Repaired = true;
        }
        loaded.Pending.Count(key, 1);
        loaded.Names.Add(url, key.Page);
        const std::size_t line = loaded.Lines.size();
        loaded.Lines.push_back(std::move(url));
        loaded.Lines.push_back(std::move(record));
        // Inserted after the push_backs because the index reads the URL back from loaded.Lines at
        // that line.
        loaded.Index.Insert(line, loaded.Lines);
    }
    if (twice > 0) {
        LogWarning("The queue file \"" + path + "\" lists " + std::to_string(twice) +
                   " URL(s) twice; only the first of each is kept");
        loaded.Repaired = true;
    }
    return loaded;
}

void TTaskQueue::Assign(Loaded loaded) {
    std::lock_guard guard(lock_);
    // ClearLocked may set dirty_, but dirty_ is overwritten below: only a repaired load needs
    // writing.
    ClearLocked();
    lines_ = std::move(loaded.Lines);
    url_index_ = std::move(loaded.Index);
    local_names_ = std::move(loaded.Names);
    pending_ = loaded.Pending;
    // Every slot is 0 and epochs start at 1, so no loaded item counts as unsaved.
    changed_in_.assign(lines_.size() / 2, 0);
    orphan_url_ = std::move(loaded.Orphan);
    dirty_ = loaded.Repaired;
    // Bumped so a snapshot taken before the swap can no longer clear dirty_ through MarkSaved.
    ++changes_;
    bad_record_reported_ = false;
}

void TTaskQueue::Reset(std::vector<TCVZipEntry>& released) {
    std::lock_guard guard(lock_);
    // The swap hands the entries to the caller, so their destruction happens after the lock is
    // released.
    released.swap(zip_list_);
    orphan_url_.clear();
    ClearLocked();
    for (auto& counter : counters_) counter = 0;
}

bool TTaskQueue::FirstBadRecord() {
    std::lock_guard guard(lock_);
    if (bad_record_reported_) return false;
    bad_record_reported_ = true;
    return true;
}

bool TTaskQueue::IsComplete() const {
    std::lock_guard guard(lock_);
    return pending_.Empty();
}

TCVPendingCounts TTaskQueue::PendingCounts() const {
    std::lock_guard guard(lock_);
    return pending_;
}

bool TTaskQueue::Empty() const {
    std::lock_guard guard(lock_);
    return lines_.empty();
}

int TTaskQueue::LineCount() const {
    std::lock_guard guard(lock_);
    return static_cast<int>(lines_.size());
}

std::vector<std::string> TTaskQueue::Lines() const {
    std::lock_guard guard(lock_);
    return lines_.ToVector();
}

bool TTaskQueue::Dirty() const {
    std::lock_guard guard(lock_);
    return dirty_;
}

std::uint64_t TTaskQueue::Changes() const {
    std::lock_guard guard(lock_);
    return changes_;
}

std::size_t TTaskQueue::UnsavedItems() const {
    std::lock_guard guard(lock_);
    return unsaved_items_;
}

bool TTaskQueue::InURLSet(const std::string& url) const {
    std::lock_guard guard(lock_);
    return InURLSetLocked(url);
}

std::string TTaskQueue::RenamedLocalName(const std::string& url) const {
    std::lock_guard guard(lock_);
    return local_names_.RenamedTo(url);
}

int TTaskQueue::URLSetCount() const {
    std::lock_guard guard(lock_);
    // The orphan counts once, and not at all when the same URL also has a line.
    const bool orphan_apart = !orphan_url_.empty() && url_index_.Find(orphan_url_, lines_) == TURLLineIndex::kNone;
    return static_cast<int>(url_index_.Size() + (orphan_apart ? 1 : 0));
}

TTaskQueue::Snapshot TTaskQueue::TakeSnapshot() {
    Snapshot snapshot;
    std::lock_guard guard(lock_);
    // Share costs one reference per chunk; later changes to lines_ copy their chunk and leave the
    // snapshot's lines as they are.
    snapshot.Lines = lines_.Share();
    snapshot.Changes = changes_;
    // Raising the count starts a new epoch for ItemChangedLocked, so items changed after this
    // snapshot count as unsaved again.
    snapshot.Sequence = ++snapshots_taken_;
    unsaved_items_ = 0;
    return snapshot;
}

void TTaskQueue::MarkSaved(std::uint64_t changes) {
    std::lock_guard guard(lock_);
    // Taken at changes_ 10, the snapshot cannot clear dirty_ once an add has raised changes_ to
    // 11.
    if (changes_ == changes) dirty_ = false;
}

void TTaskQueue::Recount() {
    std::lock_guard guard(lock_);
    std::int64_t pages = 0, resources = 0, pages_saved = 0, resources_saved = 0, page_errors = 0,
                 resource_errors = 0, bytes = 0;
    for (std::size_t i = 1; i < lines_.size(); i += 2) {
        const RecordKey key = InspectRecord(lines_[i]);
        ++(key.Page ? pages : resources);
        // States from isSaved up count as saved, including later ones such as parsed or zipped.
        if (key.State >= isSaved) {
            ++(key.Page ? pages_saved : resources_saved);
            // The bytes of what was kept: transfers cut by a kill or a failure counted bytes no file holds.
            std::string_view fields[kRecordFields];
            SplitRecord(lines_[i], fields, kRecordFields);
            std::int64_t size = 0;
            // A size that fails to parse or is not positive adds nothing.
            if (ParseRecordNumber(fields[9], size) && size > 0) bytes += size;
        }
        // Errors are counted apart from the saved counts, so the same item never lands in both.
        if (key.State == isError) ++(key.Page ? page_errors : resource_errors);
    }
    CounterRef(TCVCounter::TotalBytes) = bytes;
    CounterRef(TCVCounter::TotalPages) = pages;
    CounterRef(TCVCounter::TotalResources) = resources;
    CounterRef(TCVCounter::PagesSaved) = pages_saved;
    CounterRef(TCVCounter::ResourcesSaved) = resources_saved;
    CounterRef(TCVCounter::PageErrors) = page_errors;
    CounterRef(TCVCounter::ResourceErrors) = resource_errors;
}

TCVTaskCounters TTaskQueue::Counters() const {
    std::lock_guard guard(lock_);
    TCVTaskCounters c;
    // counters_ is indexed in TCVCounter order, as CounterRef uses it.
    c.PagesSaved = static_cast<std::int32_t>(counters_[0]);
    c.ResourcesSaved = static_cast<std::int32_t>(counters_[1]);
    c.PageErrors = static_cast<std::int32_t>(counters_[2]);
    c.ResourceErrors = static_cast<std::int32_t>(counters_[3]);
    c.TotalPages = static_cast<std::int32_t>(counters_[4]);
    c.TotalResources = static_cast<std::int32_t>(counters_[5]);
    c.TotalBytes = counters_[6];
    return c;
}

void TTaskQueue::SetCounters(const TCVTaskCounters& c) {
    std::lock_guard guard(lock_);
    counters_[0] = c.PagesSaved;
    counters_[1] = c.ResourcesSaved;
    counters_[2] = c.PageErrors;
    counters_[3] = c.ResourceErrors;
    counters_[4] = c.TotalPages;
    counters_[5] = c.TotalResources;
    counters_[6] = c.TotalBytes;
}

void TTaskQueue::AddToCounter(TCVCounter counter, std::int64_t delta) {
    std::lock_guard guard(lock_);
    CounterRef(counter) += delta;
}

void TTaskQueue::ApplyStateChange(bool page, std::int64_t size, TCVItemState old_state, TCVItemState new_state) {
    std::lock_guard guard(lock_);
    const TCVCounter saved = page ? TCVCounter::PagesSaved : TCVCounter::ResourcesSaved;
    const TCVCounter errors = page ? TCVCounter::PageErrors : TCVCounter::ResourceErrors;
    // Only these three transitions move counters; any other pair of states leaves them as they
    // are.
    if (old_state == isError && new_state == isNone) {
        --CounterRef(errors);
    } else if (old_state >= isSaved && new_state == isNone) {
        --CounterRef(saved);
        // The bytes of a saved item leave the total when it is requeued.
        CounterRef(TCVCounter::TotalBytes) -= size;
    } else if (old_state >= isSaved && new_state == isError) {
        ++CounterRef(errors);
        --CounterRef(saved);
    }
}

void TTaskQueue::ZipAdd(TCVZipEntry entry) {
    std::lock_guard guard(lock_);
    zip_list_.push_back(std::move(entry));
}

bool TTaskQueue::ZipTakeFirst(TCVZipEntry& entry) {
    std::lock_guard guard(lock_);
    if (zip_list_.empty()) return false;
    // Entries come out in the order they were added.
    entry = std::move(zip_list_.front());
    zip_list_.erase(zip_list_.begin());
    return true;
}

void TTaskQueue::ZipPutBack(TCVZipEntry entry) {
    std::lock_guard guard(lock_);
    // Put back at the front, so the next take returns the same entry.
    zip_list_.insert(zip_list_.begin(), std::move(entry));
}

int TTaskQueue::ZipCount() const {
    std::lock_guard guard(lock_);
    return static_cast<int>(zip_list_.size());
}

std::vector<std::string> TTaskQueue::ZipFiles() const {
    std::lock_guard guard(lock_);
    std::vector<std::string> files;
    for (const auto& entry : zip_list_) files.push_back(entry.LocalFile);
    return files;
}

}  // namespace corvane
