// The archive window's listings: a whole archive from a worker's listing, one folder or the pages
// from the tree, each in slices inside one update bracket of the list.

#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <system_error>

#include "archive/form_zip.h"
#include "archive/zip_display_name.h"
#include "archive/zip_browse.h"
#include "archive/zip_list_job.h"
#include "archive/zip_texts.h"
#include "archive/zip_tree_model.h"
#include "engine/parse/file_types.h"
#include "localisation/app_language.h"
#include "localisation/message_ids.h"
#include "widgets/app_host.h"
#include "widgets/ext_list_view.h"
#include "widgets/sliced_resort.h"

namespace corvane {

namespace {

// Columns 1 and 2 show sizes as text with commas, so AddListRow also gives them the raw numbers as
// sort keys, and sorting compares 9 with 10 as numbers rather than as text.
constexpr int kSizeColumn = 1, kPackedColumn = 2;
// RunSlice reads the clock only when the row counter is a multiple of 32, so a slice can run up to
// 31 rows past its deadline.
constexpr std::size_t kRowsPerCheck = 32;

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Puts a comma before each digit that has a multiple of three digits left after it, counting
// itself. For example, 1234567 has 7 digits: a comma goes before the 2 (6 left) and before the 5
// (3 left), giving "1,234,567". A value of 0 gives "0".
std::string Thousands(std::uint64_t value) {
    std::string digits = std::to_string(value), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// Whether no entry (folders aside) of the archive but id has that name: the first listing of a name.
// A set of the names seen held a copy of every name, and freeing it after a long listing stalled the
// window.
bool FirstEntryNamed(const TZipTree& tree, const TZipObj& obj, const std::string& rawName, TZipNodeId id) {
    // Entries can hold several nodes under one raw name. Nodes of other kinds under that name, and
    // id itself, don't count, so a name shared only with folders still counts as first.
    auto [it, end] = obj.Entries.equal_range(rawName);
    for (; it != end; ++it) {
        if (it->second == id) continue;
        const TZipNode* other = tree.Node(it->second);
        if (other != nullptr && other->Kind == TZipNodeKind::Entry) return false;
    }
    return true;
}

// Walks depth first and adds a node before its children, so entries come out in tree order. An
// unknown id adds nothing.
void EntriesBelow(const TZipTree& tree, TZipNodeId id, std::vector<TZipNodeId>& out) {
    const TZipNode* node = tree.Node(id);
    if (node == nullptr) return;
    if (node->Kind == TZipNodeKind::Entry) out.push_back(id);
    for (TZipNodeId child : node->Children) EntriesBelow(tree, child, out);
}

// What the Pages tab lists: entries that browse as pages.
bool IsPage(const TZipNode* node) {
    // Entries marked Unsafe never list as pages, whatever their type.
    return node != nullptr && node->Kind == TZipNodeKind::Entry && !node->Unsafe &&
           GetFileTypeByName(node->Name) == kPageFileType;
}

// The first page in the order of EntriesBelow, or 0.
TZipNodeId FirstPageBelow(const TZipTree& tree, TZipNodeId id) {
    // Searches in the same order as EntriesBelow and stops at the first page it finds. 0 is the
    // "none" value throughout these files.
    const TZipNode* node = tree.Node(id);
    if (node == nullptr) return 0;
    if (IsPage(node)) return id;
    for (TZipNodeId child : node->Children)
        if (const TZipNodeId page = FirstPageBelow(tree, child)) return page;
    return 0;
}

}  // namespace


// Runs start at once only when no listing holds the mode or the slot. Otherwise it waits in FIFO
// order until FinishListing's last turn, or CloseZip, takes it from the queue.
void TFormZip::QueueListing(std::function<void()> start) {
    if (ListingMode == kListNone && !listing_) {
        start();
        return;
    }
    queued_.push_back(std::move(start));
}

// The mode is set before the slot is filled, and both make QueueListing defer. A pages listing
// fills only the pages model, so the list and its totals are kept for it. Folder and whole
// listings refill the list from zero. The slice timer then carries the work through RunSlice.
void TFormZip::StartListing(std::unique_ptr<Listing> listing) {
    ListingMode = listing->Mode;
    listing_ = std::move(listing);
    if (listing_->Mode != kListPages) {
        lvZip->Items().Clear();
        ListedCount = SizeSum = PackedSum = 0;
    }
    sliceTimer_->start();
}

// If the file is already open, its node is shown and returned. Otherwise a node is added and
// selected at once, and a whole listing is queued. Its Done browses and then queues the pages
// listing, but only if the user has left that archive selected.
TZipNodeId TFormZip::OpenZip(const std::string& fileName) {
    if (const TZipNodeId found = OpenArchiveNode(fileName)) {
        ShowArchive(found);
        return found;
    }
    ListingStatus(AppLanguage().GetLangStr(msg::StatusOpeningArchive) + fileName);
    const TZipNodeId node = AddArchiveNode(fileName);
    AppHostInstance().AddRecentArchive(fileName);
    QueueListing([this, node, fileName] {
        if (tree_.Node(node) == nullptr) return;  // closed meanwhile
        Operation = kOpOpening;
        ListTotal = 0;
        auto listing = std::make_unique<Listing>();
        listing->Mode = kListWhole;
        listing->Archive = node;
        listing->Whole = true;
        // The worker reports entries that RunSlice drains turn by turn.
        listing->Job = TZipListJob::Start(fileName, alive_);
        listing->Done = [this, node] {
            if (Selected() != node) return;
            BrowseSelected();
            QueueListing([this] { ListPages(); });
        };
        StartListing(std::move(listing));
    });
    return node;
}

TZipNodeId TFormZip::NewZip(const std::string& fileName) {
    // A new archive is written with its first entry: until then only its node says it is open.
    if (const TZipNodeId found = OpenArchiveNode(fileName)) {
        ShowArchive(found);
        return found;
    }
    const TZipNodeId node = AddArchiveNode(fileName);
    // No listing follows: the list and the Pages tab show the new archive at once.
    ShowArchive(node);
    return node;
}

// Returns the node already open under that name, or 0 when there is none or when the stale node
// was closed here. Either way, 0 leads callers to add a fresh node. A node with no children is
// returned as is.
TZipNodeId TFormZip::OpenArchiveNode(const std::string& fileName) {
    const TZipNodeId found = tree_.FindArchive(fileName);
    const TZipObj* obj = tree_.Obj(found);
    if (obj == nullptr || tree_.Children(found).empty()) return found;
    // Its entries are those of a file that is gone (replaced by a new archive of that name, which
    // holds none of them yet): the node goes, and the archive is shown as it is now. Not while an
    // operation or the running capture works on it.
    std::error_code error;
    // If the existence check itself fails, the node is kept rather than closed.
    if (std::filesystem::exists(obj->ZipFileName, error) || error) return found;
    if (Operation != kOpIdle || CaptureAdd || RunningCaptureArchive(obj->ZipFileName)) return found;
    CloseArchiveHeld(found);
    return 0;
}

// Switches to the archive tab and creates the parent folders so that a new archive can be written
// there; a failure to create them is ignored. The check slash > 0 skips a path like "/x.zip",
// whose parent would be an empty string. The component's file name is taken only when idle, so a
// running operation keeps its target.
TZipNodeId TFormZip::AddArchiveNode(const std::string& fileName) {
    pcZips->setCurrentWidget(tsZips);
    const std::size_t slash = fileName.rfind('/');
    if (slash != std::string::npos && slash > 0) {
        std::error_code error;
        std::filesystem::create_directories(fileName.substr(0, slash), error);
    }
    const TZipNodeId node = tree_.AddArchive(fileName);
    if (Operation == kOpIdle) Zip.ZipFileName = fileName;
    // Its listing fills the list and the pages.
    SelectNode(node, true);
    return node;
}

void TFormZip::CloseUnwrittenZip(TZipNodeId archive) {
    CloseArchiveHeld(archive);
    // The list follows the node selected now, without browsing it.
    ShowSelected(Selected());
}

// CloseZip acts on the selected archive, so the archive is selected first. The flag is raised for
// the close and then restored, which keeps a caller's own held state.
void TFormZip::CloseArchiveHeld(TZipNodeId archive) {
    SelectNode(archive, true);
    const bool wasHeld = selectionHeld_;
    selectionHeld_ = true;
    CloseZip();
    selectionHeld_ = wasHeld;
}

// Does nothing during an operation. Otherwise it cancels this archive's listing and browse
// extraction, and drops its pages, node, gathered names and component file name.
void TFormZip::CloseZip() {
    const TZipNodeId archive = SelectedArchive();
    if (archive == 0 || Operation != kOpIdle) return;
    if (listing_ && listing_->Archive == archive) {
        if (listing_->Job) listing_->Job->Cancel();
        listing_.reset();
        ListingMode = kListNone;
    }
    if (browseJob_ && browseArchive_ == archive) {
        browseJob_->Cancel();
        browseJob_.reset();
        browseTimer_->stop();
    }
    const TZipObj* obj = tree_.Obj(archive);
    const std::string name = obj != nullptr ? obj->ZipFileName : std::string();
    if (pagesArchive_ == archive) {
        pagesModel_->Clear();
        pagesArchive_ = 0;
    }
    tree_.RemoveArchive(archive);
    browseNames_.erase(archive);
    if (Zip.ZipFileName == name) Zip.ZipFileName.clear();
    // With nothing selected any more, nothing else will refill the list or the pages, so they are
    // emptied here.
    if (Selected() == 0) {
        lvZip->Items().Clear();
        ListedCount = SizeSum = PackedSum = 0;
        pagesModel_->Clear();
        pagesArchive_ = 0;
    }
    // A cancelled listing never reaches FinishListing, which is what starts queued work. So the
    // queue is drained here until one start opens a new listing.
    while (!queued_.empty() && !listing_) {
        auto start = std::move(queued_.front());
        queued_.pop_front();
        start();
    }
}

// An archive or an unknown id gives the wildcard "*.*". A folder gives its path followed by "*.*",
// and an entry its raw name. ExtractFile shows this in its status line.
std::string TFormZip::GetNodePath(TZipNodeId node) const {
    const TZipNode* n = tree_.Node(node);
    if (n == nullptr || n->Kind == TZipNodeKind::Archive) return "*.*";
    if (n->Kind == TZipNodeKind::Folder) return n->Path + "*.*";
    return n->RawName;
}

// Lists the entries under the selected node, or does nothing while any listing mode holds.
void TFormZip::ListFolder() {
    if (ListingMode != kListNone) return;
    const TZipNodeId node = Selected();
    auto listing = std::make_unique<Listing>();
    listing->Mode = kListFolder;
    listing->Archive = SelectedArchive();
    EntriesBelow(tree_, node, listing->Rows);
    // Entries added since the listing have no sizes yet: one exact listing brings them.
    std::vector<std::string> missing;
    for (TZipNodeId id : listing->Rows)
        if (unlisted_.count(id) != 0) missing.push_back(tree_.Node(id)->RawName);
    // Only the names added since the last listing go to the worker. Without any, the rows list
    // straight from the tree.
    if (!missing.empty()) {
        if (const TZipObj* obj = tree_.Obj(node)) listing->Job = TZipListJob::Start(obj->ZipFileName, alive_, missing);
    }
    StartListing(std::move(listing));
}

// Lists the entries of the selected archive, and RunSlice keeps only those that pass IsPage. The
// model is tied to its archive at once, so CloseZip can clear it.
void TFormZip::ListPages() {
    if (ListingMode != kListNone) return;
    auto listing = std::make_unique<Listing>();
    listing->Mode = kListPages;
    listing->Archive = SelectedArchive();
    pagesModel_->Clear();
    pagesArchive_ = listing->Archive;
    EntriesBelow(tree_, listing->Archive, listing->Rows);
    listing->Done = [this] {
        if (pagesModel_->Count() == 0) return;
        // The listing's own choice, not the user's: it neither takes the focus nor browses.
        ListingMode = kListPages;
        tvPages->setCurrentIndex(pagesModel_->index(0, 0));
        ListingMode = kListNone;
    };
    StartListing(std::move(listing));
}

// Only for a node of the selected archive. The pages and then the folder are listed, one after the
// other, through the queue.
void TFormZip::ListAgain(TZipNodeId archive) {
    const TZipNode* node = tree_.Node(archive);
    if (node == nullptr || SelectedArchive() != node->Archive) return;
    QueueListing([this] { ListPages(); });
    QueueListing([this] { ListFolder(); });
}

// Any node of an archive finds that archive's first page, because the search starts from its
// archive node.
TZipNodeId TFormZip::FirstPage(TZipNodeId archive) const {
    const TZipNode* node = tree_.Node(archive);
    return node == nullptr ? 0 : FirstPageBelow(tree_, node->Archive);
}

// The folder column is the raw name up to and including its last slash, for example "a/b/c.png"
// gives "a/b/". It is empty for top-level or Unsafe names. The row's data is the node id, which
// Selection and ShowSelectionLine read back.
void TFormZip::AddListRow(TZipNodeId id) {
    const TZipNode* node = tree_.Node(id);
    if (node == nullptr) return;
    const TZipEntryRecord& r = node->Record;
    const std::size_t slash = node->RawName.rfind('/');
    const std::string folder = node->Unsafe || slash == std::string::npos ? std::string() : node->RawName.substr(0, slash + 1);
    TListItems& items = lvZip->Items();
    const int row = items.AddRow({Q(DisplayName(node->Name)), Q(Thousands(r.Size)), Q(Thousands(r.Packed)),
                                  QString::number(r.Ratio) + "%", Q(DateTimeToStr(r.DateTime)),
                                  Q(DisplayName(folder))},
                                 QVariant::fromValue<qulonglong>(id));
    items.SetSortKey(row, kSizeColumn, static_cast<double>(r.Size));
    items.SetSortKey(row, kPackedColumn, static_cast<double>(r.Packed));
    items.SetImageIndex(row, 0, GetIconIndex(node->Name));
    SizeSum += r.Size;
    PackedSum += r.Packed;
    ++ListedCount;
    // Progress is shown only while an archive opens, against the total the worker reported.
    if (Operation == kOpOpening)
        ListingStatus(AppLanguage().GetLangStr(msg::StatusListingArchive), static_cast<int>(ListedCount),
                      static_cast<int>(ListTotal), false);
}

// One timer turn of the listing. The list and both models stay in one update bracket, so each
// slice repaints once. The worker's results are drained first, and the tree's rows list only after
// the job has ended.
void TFormZip::RunSlice() {
    if (!listing_) return;
    TFormZipScope scope(*this);
    Listing& l = *listing_;
    const auto deadline = std::chrono::steady_clock::now() + kZipListSlice;
    lvZip->BeginUpdate();
    treeModel_->BeginBatch();
    pagesModel_->BeginBatch();
    if (l.Job) {
        // The worker's file count is read once, as soon as it is known, so the tree can reserve
        // room for the whole archive.
        if (l.Whole && ListTotal == 0 && l.Job->FileCount() > 0) {
            ListTotal = static_cast<std::uint64_t>(l.Job->FileCount());
            tree_.Reserve(l.Archive, ListTotal);
        }
        TZipObj* obj = tree_.Obj(l.Archive);
        const bool ended = l.Job->Drain([&](const TXcdFileStats& stats) {
            if (obj == nullptr) return;
            if (l.Whole) {
                // A listed name can produce a folder node, and such nodes get no row.
                const TZipNodeId id = tree_.AddListedEntry(l.Archive, stats);
                const TZipNode* node = tree_.Node(id);
                if (node->Kind != TZipNodeKind::Entry) return;
                AddListRow(id);
                // Each distinct safe name is gathered once, with its size added in, so
                // ExtractForBrowse can skip walking the tree.
                BrowseNames& names = browseNames_[l.Archive];
                if (!node->Unsafe && FirstEntryNamed(tree_, *obj, node->RawName, id)) {
                    names.Names.push_back(node->RawName);
                    names.Size += node->Record.Size;
                }
                return;
            }
            // An exact listing for a folder: each entry of that name that is still unlisted takes
            // the record, and the rest are left as they are.
            auto [it, end] = obj->Entries.equal_range(stats.FileName);
            for (; it != end; ++it)
                if (unlisted_.erase(it->second) != 0) tree_.SetRecord(it->second, RecordOf(stats));
        });
        if (ended) l.Job.reset();
    }
    if (!l.Job) {
        // l.Next survives across turns, so the next slice goes on from the row where this one
        // stopped.
        while (l.Next < l.Rows.size()) {
            const TZipNodeId id = l.Rows[l.Next++];
            if (l.Mode == kListFolder) {
                AddListRow(id);
            } else if (const TZipNode* node = tree_.Node(id); IsPage(node)) {
                pagesModel_->Add({Q(tree_.Text(id)), TCVFileInfo{node->RawName}, GetIconIndex(node->Name)});
            }
            if (l.Next % kRowsPerCheck == 0 && std::chrono::steady_clock::now() >= deadline) break;
        }
    }
    const bool done = !l.Job && l.Next >= l.Rows.size();
    pagesModel_->EndBatch();
    treeModel_->EndBatch();
    lvZip->EndUpdate();
    if (done)
        FinishListing();
    else
        sliceTimer_->start();
}

// Owns the listing from here on. The mode stays set while listing_ is empty, so QueueListing keeps
// deferring. Non-pages listings get their images, a sorting pass in slices and the totals in a
// first posted turn. A later turn clears the mode, runs Done and drains the queue until one start
// opens a listing.
void TFormZip::FinishListing() {
    std::unique_ptr<Listing> l = std::move(listing_);
    if (Operation == kOpOpening) Operation = kOpIdle;
    // Sorting a long list and what follows a listing each take turns of their own; the listing's
    // mode holds until they are done.
    ListingMode = l->Mode;
    const bool listed = l->Mode != kListPages;
    auto after = [this, done = std::move(l->Done)] {
        QTimer::singleShot(0, this, [this, done] {
            TFormZipScope inner(*this);
            ListingMode = kListNone;
            if (done) done();
            while (!queued_.empty() && !listing_) {
                auto start = std::move(queued_.front());
                queued_.pop_front();
                start();
            }
        });
    };
    QTimer::singleShot(0, this, [this, listed, after = std::move(after)] {
        TFormZipScope scope(*this);
        if (!listed) {
            after();
            return;
        }
        UpdateListImages();
        // The sort runs a slice per turn; the totals follow it.
        ResortInSlices(*lvZip, [this, after] {
            TFormZipScope sorted(*this);
            ShowTotals();
            after();
        });
    });
}

void TFormZip::ShowTotals() {
    const TZipObj* obj = tree_.Obj(SelectedArchive());
    // Counts every entry of the archive, alongside the rows listed from the current node.
    const std::uint64_t count = obj != nullptr ? obj->Entries.size() : 0;
    ListingStatus(TotalsLine(ListedCount, SizeSum, PackedSum, count));
}

void TFormZip::ShowSelectionLine() {
    std::uint64_t count = 0, size = 0, packed = 0;
    const TListItems& items = lvZip->Items();
    // Rows whose node is gone still count, but they add no size.
    for (const QModelIndex& index : lvZip->selectionModel()->selectedRows()) {
        ++count;
        const TZipNode* node = tree_.Node(items.Data(index.row()).toULongLong());
        if (node == nullptr) continue;
        size += node->Record.Size;
        packed += node->Record.Packed;
    }
    ListingStatus(SelectionLine(count, size, packed));
}

// The new entries are marked unlisted, so the next ListFolder gets their sizes through an exact
// listing.
void TFormZip::RefreshAfterAdd(TZipNodeId archive, const std::vector<std::string>& names) {
    TZipObj* obj = tree_.Obj(archive);
    if (obj == nullptr) return;
    for (const std::string& name : names) {
        const TZipNodeId id = tree_.AddEntry(archive, name);
        const TZipNode* node = tree_.Node(id);
        if (node != nullptr && node->Kind == TZipNodeKind::Entry) unlisted_.insert(id);
    }
}

}  // namespace corvane
