// The archive window's changes of archives (add, delete, extract, rename), its result boxes, the
// component's progress events and browsing.

#include <QApplication>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <system_error>
#include <thread>

#include "archive/capture_archive.h"
#include "archive/form_zip.h"
#include "archive/zip_browse.h"
#include "archive/zip_display_name.h"
#include "archive/zip_paths.h"
#include "archive/zip_tree_model.h"
#include "engine/model/settings.h"
#include "engine/support/file_routines.h"
#include "widgets/app_host.h"
#include "widgets/ext_list_view.h"
#include "widgets/message_box.h"

namespace corvane {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// An empty path, or a file-system error, counts as missing.
bool Exists(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::exists(path, error);
}

// A name the rename refuses before asking the file system.
bool InvalidFileName(const std::string& name) {
    // Rejects empty names, "." and "..", control bytes, DEL and the nine reserved characters.
    // Bytes of 0x80 and above pass.
    if (name.empty() || name == "." || name == "..") return true;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos)
            return true;
    }
    return false;
}

// The component's settings an operation changes for itself, put back when it ends.
class TZipSettingsKept {
public:
    explicit TZipSettingsKept(TXceedZip& zip) : zip_(zip), usePaths_(zip.UsePaths), recurse_(zip.Recurse) {}
    ~TZipSettingsKept() {
        zip_.UsePaths = usePaths_;
        zip_.Recurse = recurse_;
        zip_.BaseFolder.clear();
        zip_.ExactNames = false;
    }
    TZipSettingsKept(const TZipSettingsKept&) = delete;
    TZipSettingsKept& operator=(const TZipSettingsKept&) = delete;

private:
    TXceedZip& zip_;
    bool usePaths_, recurse_;
};

}  // namespace

void TFormZip::BindEvents() {
    auto progress = [this](const char* verb) {
        // Each name the library adds or updates is kept, and AddAndPlace turns these names into
        // tree entries.
        return [this, verb](TXceedZip&, const TXcdFileStats& stats) {
            addedNames_.push_back(stats.FileName);
            Status(verb + DisplayName(stats.FileName));
        };
    };
    Zip.OnAdding = progress("Adding: ");
    Zip.OnUpdating = progress("Updating: ");
    Zip.OnExtracting = [this](TXceedZip&, const TXcdFileStats& stats) {
        Status("Extracting \"" + DisplayName(stats.FileName) + "\".");
    };
    Zip.OnDeleting = [this](TXceedZip&, const std::string& name) { Status("Deleting: " + DisplayName(name)); };
    Zip.OnStatus = [this](TXceedZip&, const TXcdFileStats& stats) {
        // Once every byte of a file is processed, the status drops its progress bar.
        if (stats.BytesProcessed == stats.Size)
            Status("Ready");
        else
            Status("Ready", stats.Percent, 100);
    };
    Zip.OnFileComment = [this](TXceedZip&, TXcdFileComment& comment) { comment.Comment = AddingFile.Comment; };
    Zip.OnReplace = [this](TXceedZip&, TXcdReplace& replace) {
        MessageBoxRequest request;
        request.kind = MsgKind::Question;
        // The library names only the entry; the file on disk and the entry share that name.
        const std::string& incoming = replace.NewName.empty() ? replace.Name : replace.NewName;
        request.text = Q("Replace File : " + DisplayName(replace.Name) + "\n" + "With File: " + DisplayName(incoming));
        request.buttons = MsgButton::Yes | MsgButton::No | MsgButton::Cancel | MsgButton::All;
        ++boxes_;
        const MsgButton answer = ShowMessageBox(this, request);
        --boxes_;
        // Yes gives 1, All gives 2 and No gives 0. Cancel, or a closed box, gives 4.
        replace.Answer = answer == MsgButton::Yes ? 1 : answer == MsgButton::All ? 2 : answer == MsgButton::No ? 0 : 4;
    };
}

// Shows the result box when the outcome has a message, and always sets the window back to idle.
// Callers treat an outcome of 2 as failed or cancelled.
int TFormZip::ReportZipResult(int code, const std::string& verb) {
    TFormZipScope scope(*this);
    last_ = ZipResultOf(code, verb);
    if (!last_.Message.empty()) {
        // Busy while the box is open: the zip timer would otherwise stack another operation's box.
        ++boxes_;
        MessageBoxRequest request;
        request.kind = last_.Information ? MsgKind::Information : MsgKind::Error;
        request.text = Q(last_.Message);
        ShowMessageBox(this, request);
        --boxes_;
    }
    Operation = kOpIdle;
    return last_.Outcome;
}

// The gathered browse names go stale once the archive changes. The added names are taken before
// the result box. They enter the tree with the given comment and are marked unlisted, but only
// when the add did not fail and the archive is still open.
int TFormZip::AddAndPlace(TZipNodeId archive, int mode, const std::string& comment) {
    addedNames_.clear();
    browseNames_.erase(archive);
    NewProgress();
    const int code = Zip.Add(mode);
    std::vector<std::string> added = std::move(addedNames_);
    addedNames_.clear();
    const int outcome = ReportZipResult(code, kZipVerbAdding);
    // The names the library stored, not a guess from the files' paths.
    if (outcome < 2 && tree_.Obj(archive) != nullptr) {
        treeModel_->BeginBatch();
        TZipEntryRecord record;
        record.Comment = comment;
        for (const std::string& name : added) {
            const TZipNodeId id = tree_.AddEntry(archive, name, record);
            if (const TZipNode* node = tree_.Node(id); node != nullptr && node->Kind == TZipNodeKind::Entry)
                unlisted_.insert(id);
        }
        treeModel_->EndBatch();
    }
    return outcome;
}

// Adds one file to the selected archive. When captured, the file is read relative to the capture
// folder, or else the app's temp folder, without recursion.
void TFormZip::AddQueuedFile(const std::string& fileName) {
    TFormZipScope scope(*this);
    const TZipNodeId archive = SelectedArchive();
    const TZipObj* obj = tree_.Obj(archive);
    if (obj == nullptr) return;
    TZipSettingsKept kept(Zip);
    Zip.ZipFileName = obj->ZipFileName;
    std::string name = fileName;
    if (!UserAddMode) {
        // Read against the capture folder; the working folder is never changed.
        const std::string folder = !CaptureFolder.empty() ? CaptureFolder : App ? App->GetTempFolder() : std::string();
        Zip.BaseFolder = ExpandFileName(folder);
        Zip.UsePaths = true;
        Zip.Recurse = false;
        name = CapturedEntryName(fileName, folder);
    }
    Operation = kOpAdding;
    Zip.FilesToProcess.Clear();
    Zip.FilesToProcess.Add(name);
    AddAndPlace(archive, 0, AddingFile.Comment);
}

// Returns 2 when there is no archive or nothing to add.
int TFormZip::AddFiles(const std::vector<std::string>& files, int mode) {
    TFormZipScope scope(*this);
    const TZipNodeId archive = SelectedArchive();
    const TZipObj* obj = tree_.Obj(archive);
    if (obj == nullptr || files.empty()) return 2;
    const std::string zipFile = obj->ZipFileName;
    int outcome = 0;
    bool recurse = false;
    {
        TZipSettingsKept kept(Zip);
        // Read before the capture settings change it, so it holds the user's own recursion choice.
        recurse = Zip.Recurse;
        Zip.ZipFileName = zipFile;
        Zip.FilesToProcess.Clear();
        std::string folder;
        if (!UserAddMode) {
            folder = !CaptureFolder.empty() ? CaptureFolder : App ? App->GetTempFolder() : std::string();
            Zip.BaseFolder = ExpandFileName(folder);
            Zip.UsePaths = true;
            Zip.Recurse = false;
        }
        for (const std::string& file : files) Zip.FilesToProcess.Add(UserAddMode ? file : CapturedEntryName(file, folder));
        Operation = kOpAdding;
        outcome = AddAndPlace(archive, mode, {});
    }
    // The inner block has ended, so the component's settings are already restored before any
    // reopening.
    if (outcome == 2 || tree_.Node(archive) == nullptr) return outcome;
    if (recurse && UserAddMode) {
        // Whole folders went in: the tree is built again from a full listing.
        SelectNode(archive, true);
        CloseZip();
        OpenZip(zipFile);
        return outcome;
    }
    QueueListing([this] { ListFolder(); });
    return outcome;
}

// Refused while the archive is busy. Names match exactly, and the tree drops the entries only
// after a delete that did not fail.
void TFormZip::DeleteFiles(const std::vector<std::string>& names) {
    TFormZipScope scope(*this);
    const TZipNodeId archive = SelectedArchive();
    const TZipObj* obj = tree_.Obj(archive);
    if (obj == nullptr || names.empty() || ArchiveBusy()) return;
    TZipSettingsKept kept(Zip);
    Zip.ZipFileName = obj->ZipFileName;
    Zip.ExactNames = true;
    Zip.FilesToProcess.Clear();
    for (const std::string& name : names) Zip.FilesToProcess.Add(name);
    // Busy while the archive is rewritten: the zip timer must not add meanwhile.
    Operation = kOpUpdating;
    browseNames_.erase(archive);
    NewProgress();
    const int outcome = ReportZipResult(Zip.Delete(), kZipVerbDeleting);
    if (outcome == 2 || tree_.Obj(archive) == nullptr) return;
    tree_.RemoveEntries(archive, names);
    QueueListing([this] { ListFolder(); });
}

void TFormZip::ExtractFile(const std::string& folder, const std::vector<std::string>& names, TXcdOverwrite overwrite,
                           bool use_paths) {
    TFormZipScope scope(*this);
    const TZipObj* obj = tree_.Obj(SelectedArchive());
    if (obj == nullptr || names.empty()) return;
    TZipSettingsKept kept(Zip);
    Operation = kOpExtracting;
    Zip.ZipFileName = obj->ZipFileName;
    Zip.ExactNames = true;
    Zip.FilesToProcess.Clear();
    for (const std::string& name : names) Zip.FilesToProcess.Add(name);
    Zip.ExtractDirectory = folder;
    Zip.UsePaths = use_paths;
    Zip.Overwrite = overwrite;
    NewProgress();
    const int code = Zip.Extract(0);
    // The kept settings don't cover these, so they are reset by hand.
    Zip.ExtractDirectory.clear();
    Zip.Overwrite = xowAsk;
    // A failed or cancelled extraction is not reported as done.
    if (ReportZipResult(code, kZipVerbExtracting) == 2) return;
    // One name is shown as itself; several are shown as the selected node's path.
    const std::string spec = names.size() == 1 ? names.front() : GetNodePath(Selected());
    Status("Unzipped: " + DisplayName(spec) + ".", 0, 0, true);
}

// Any exception while finding the root gives an empty string, and callers then don't browse.
std::string TFormZip::BrowseRoot(TZipNodeId archive) const {
    const TZipObj* obj = tree_.Obj(archive);
    if (obj == nullptr) return {};
    try {
        return BrowseRootFor(*obj);
    } catch (const std::exception&) {
        return {};
    }
}

// Once the capture for this archive no longer runs, its capture browse root is dropped, so the
// next browse extracts again.
void TFormZip::LeaveEndedCaptureFolder(TZipNodeId node) {
    TZipObj* obj = tree_.Obj(node);
    if (obj == nullptr || obj->BrowseRoot.empty() || RunningCaptureArchive(obj->ZipFileName)) return;
    obj->BrowseRoot.clear();
    obj->Extracted = false;
}

void TFormZip::ExtractForBrowse() {
    const TZipNodeId archive = SelectedArchive();
    LeaveEndedCaptureFolder(archive);
    const TZipObj* obj = tree_.Obj(archive);
    // Skipped if the archive is already extracted, a capture add is running, a browse job exists,
    // or the file is gone.
    if (obj == nullptr || obj->Extracted || CaptureAdd || browseJob_ || !Exists(obj->ZipFileName)) return;
    const std::string root = BrowseRoot(archive);
    if (root.empty()) return;
    // On a worker and without a busy flag: the capture's adds go on meanwhile.
    const auto gathered = browseNames_.find(archive);
    // Names gathered by a whole listing are used up here. Without them, the tree is walked.
    if (gathered != browseNames_.end()) {
        browseJob_ = TZipExtractJob::Start(obj->ZipFileName, root, std::move(gathered->second.Names),
                                           gathered->second.Size, alive_);
        browseNames_.erase(gathered);
    } else {
        browseJob_ = TZipExtractJob::Start(obj->ZipFileName, root, tree_.ExtractableNamesBelow(archive),
                                           tree_.ExtractableSizeBelow(archive), alive_);
    }
    browseArchive_ = archive;
    browseSelection_ = Selected();
    browseTimer_->start();
}

// Polled by the browse timer. A result below 0 means the job is still running.
void TFormZip::BrowseJobEnded() {
    if (!browseJob_) {
        browseTimer_->stop();
        return;
    }
    const int code = browseJob_->Result();
    if (code < 0) return;
    TFormZipScope scope(*this);
    browseJob_.reset();
    browseTimer_->stop();
    TZipObj* obj = tree_.Obj(browseArchive_);
    if (obj == nullptr) return;
    obj->Extracted = BrowseExtractionDone(code);
    // ReportZipResult sets the window idle, so the earlier state is put back.
    const std::uint8_t operation = Operation;  // an add may be under way: its state stays
    const int outcome = ReportZipResult(code, kZipVerbExtracting);
    Operation = operation;
    if (outcome < 2) Status("All files extracted successfully.", 0, 0, true);
    // Browses only if the user hasn't selected another node meanwhile.
    if (Selected() == browseSelection_) BrowseSelected();
}

// With nothing selected, the downloads folder is shown. The archive tab browses a safe entry, and
// the pages tab its current page; nothing opens unless the path exists.
void TFormZip::BrowseSelected() {
    const TZipNodeId node = Selected();
    if (node == 0) {
        AppHostInstance().ShowBrowserView(App ? App->GetDownloadsFolder() : std::string());
        return;
    }
    ExtractForBrowse();
    const TZipObj* obj = tree_.Obj(node);
    if (obj == nullptr || !obj->Extracted) return;
    const std::string root = BrowseRoot(node);
    std::string path;
    if (pcZips->currentWidget() == tsZips) {
        const TZipNode* n = tree_.Node(node);
        if (n->Kind == TZipNodeKind::Entry && !n->Unsafe) path = SafeBrowsePath(root, n->RawName);
    } else if (const TCVFileInfo* info = pagesModel_->InfoAt(tvPages->currentIndex().row())) {
        path = SafeBrowsePath(root, info->FullPath);
    }
    if (Exists(path)) AppHostInstance().ShowBrowserView(path);
}

// Keeps handling events, so slice and browse timers go on firing. There is no timeout.
void TFormZip::WaitWhile(const std::function<bool()>& busy) {
    TFormZipScope scope(*this);
    while (busy()) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void TFormZip::WaitForListing() {
    // Queued starts count as well, so a pages listing queued by a Done is also waited for.
    WaitWhile([this] { return ListingMode != kListNone || !queued_.empty(); });
}

// If the archive isn't extracted yet, only this entry is extracted, on a local job that is waited
// on here. The browse timer never sees it, and Extracted stays false.
std::string TFormZip::BrowseFileFor(TZipNodeId entry) {
    const TZipNode* node = tree_.Node(entry);
    if (node == nullptr || node->Kind != TZipNodeKind::Entry || node->Unsafe) return {};
    LeaveEndedCaptureFolder(entry);
    const TZipObj* obj = tree_.Obj(entry);
    const std::string root = BrowseRoot(entry);
    if (root.empty()) return {};
    const std::string raw = node->RawName;
    if (!obj->Extracted) {
        auto job = TZipExtractJob::Start(obj->ZipFileName, root, {raw}, node->Record.Size, alive_);
        WaitWhile([&job] { return job->Result() < 0; });
    }
    const std::string path = SafeBrowsePath(root, raw);
    return Exists(path) ? path : std::string();
}

// Waits for the whole listing and for any pages listing it queues, then extracts the archive if it
// is still selected and waits for that too.
std::string TFormZip::OpenForBrowsing(const std::string& zipFile) {
    const TZipNodeId archive = OpenZip(zipFile);
    WaitForListing();
    LeaveEndedCaptureFolder(archive);
    const TZipObj* obj = tree_.Obj(archive);
    if (obj == nullptr) return {};
    if (!obj->Extracted && !browseJob_ && SelectedArchive() == archive) ExtractForBrowse();
    WaitWhile([this, archive] { return browseJob_ && browseArchive_ == archive; });
    // Fetched again because the archive may have been closed during the waits.
    obj = tree_.Obj(archive);
    return obj != nullptr && obj->Extracted ? BrowseRoot(archive) : std::string();
}

bool TFormZip::RenameZip(TZipNodeId node, const std::string& newName) {
    // An emptied name cancels the edit, as in the task tree: the archive keeps its name.
    if (!CanRename(node) || newName.empty()) return false;
    TZipObj* obj = tree_.Obj(node);
    const std::string old = obj->ZipFileName;
    // An invalid name, or an empty result from the file rename, shows the error box.
    const std::string target = InvalidFileName(newName) ? std::string() : RenameArchiveFile(old, newName);
    if (target.empty()) {
        ShowError(this, Q("Unable to rename file to: " + newName + "\n" +
                          "A file may not contain any of the following characters: " + "\n" + "\\/:*?\"<>|"));
        return false;
    }
    if (target == old) return true;  // its own name: nothing changes
    tree_.RenameArchive(node, target);
    // The browse root goes by the archive's name: browsing extracts again into the new one.
    if (obj->BrowseRoot.empty()) obj->Extracted = false;
    if (Zip.ZipFileName == old) Zip.ZipFileName = target;
    treeModel_->NodeChanged(node);
    AppHostInstance().RemoveRecentArchive(old);
    AppHostInstance().AddRecentArchive(target);
    return true;
}

// With the list focused, these are the ids of its selected rows; otherwise the tree's selected
// node. Nothing is returned when neither has a selection.
std::vector<TZipNodeId> TFormZip::Selection() const {
    std::vector<TZipNodeId> nodes;
    if (ListFocused()) {
        for (const QModelIndex& index : lvZip->selectionModel()->selectedRows())
            nodes.push_back(lvZip->Items().Data(index.row()).toULongLong());
    } else if (const TZipNodeId node = Selected()) {
        nodes.push_back(node);
    }
    return nodes;
}

std::vector<std::string> TFormZip::EntryNamesOf(const std::vector<TZipNodeId>& nodes) const {
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    // Order follows the nodes, and each name is kept only once. For example, a folder and an entry
    // inside it give that entry's name once.
    for (TZipNodeId node : nodes)
        for (std::string& name : tree_.EntryNamesBelow(node))
            if (seen.insert(name).second) names.push_back(std::move(name));
    return names;
}

}  // namespace corvane
