/*
 * Sets up the archive window and its small helpers. It builds the entry list, the archive tree and
 * the Pages tab, and puts a selection model that can refuse changes under the tree. A change of
 * the tree's current node queues listings of the archive's pages and folder. Status lines are
 * throttled to one per 100 ms unless forced. Icon indexes are cached by extension. TFormZipScope
 * counts operations under way, so that Release can put off deleting the window until the last one
 * ends.
 */
#include "archive/form_zip.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>

#include "archive/zip_browse.h"
#include "archive/zip_list_job.h"
#include "archive/zip_tree_model.h"
#include "engine/run/engine_host.h"
#include "engine/model/registry_routines.h"
#include "engine/model/settings.h"
#include "engine/model/task.h"
#include "localisation/form_capture.h"
#include "localisation/kmlang.h"
#include "shell/ns/pidl.h"
#include "shell/ns/sys_icons.h"
#include "widgets/app_host.h"
#include "widgets/ext_list_view.h"
#include "widgets/tree_rename_trigger.h"

namespace corvane {

namespace {

// Minimum gap between two unforced status lines.
constexpr std::chrono::milliseconds kStatusInterval{100};

// Refuses changes of the current node that the window does not allow at the moment.
class TZipSelectionModel : public QItemSelectionModel {
public:
    // allow_ is asked about each change of the current node; the window passes AllowSelection.
    TZipSelectionModel(QAbstractItemModel* model, std::function<bool(const QModelIndex&)> allow)
        : QItemSelectionModel(model), allow_(std::move(allow)) {}

    void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override {
        if (Refused(index)) return;
        QItemSelectionModel::setCurrentIndex(index, command);
    }
    void select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override {
        if (Refused(index)) return;
        QItemSelectionModel::select(index, command);
    }
    // Only the selection's first index is checked.
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override {
        if (!selection.isEmpty() && Refused(selection.indexes().value(0))) return;
        QItemSelectionModel::select(selection, command);
    }
    // Our own code selects past the rules (it keeps its own state consistent).
    bool forced = false;

private:
    // An invalid index, or one that is already current, always passes. So does any change made
    // while forced is set.
    bool Refused(const QModelIndex& index) const {
        return !forced && index.isValid() && index != currentIndex() && !allow_(index);
    }
    std::function<bool(const QModelIndex&)> allow_;
};

// ASCII lower case, byte by byte; used to compare file names and as the icon cache's key.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Builds an item for the name alone, asks the shell for its small icon's system index, and frees
// the item.
int ShellIconIndex(shell::ItemTag tag, const std::string& name) {
    shell::PItemIDList item = shell::MakeItem(tag, name);
    const int index = shell::GetPidlIconIndex(item, shell::SHGFI_SMALLICON | shell::SHGFI_SYSICONINDEX);
    shell::FreePidl(item);
    return index;
}

}  // namespace

// Each scope raises depth_; while it is above 0, Release only marks the window.
TFormZipScope::TFormZipScope(TFormZip& form) : form_(form) { ++form_.depth_; }

// The last scope to end deletes a window marked meanwhile; deleteLater does so once control is
// back in the event loop.
TFormZipScope::~TFormZipScope() {
    if (--form_.depth_ == 0 && form_.releasePending_) {
        form_.releasePending_ = false;
        form_.deleteLater();
    }
}

// Zip refers to *zip_; zip_ is declared before Zip, so it is built first.
TFormZip::TFormZip(QWidget* parent) : QWidget(parent), zip_(TXceedZip::Create()), Zip(*zip_) {
    setObjectName("FormZip");
    setWindowTitle("Zip Properties");

    lvZip = new TExtListView(this);
    lvZip->setObjectName("lvZip");
    lvZip->AddColumn("Name", 150);
    lvZip->AddColumn("Size", 70, Qt::AlignRight);
    lvZip->AddColumn("Packed", 70, Qt::AlignRight);
    lvZip->AddColumn("Ratio", 50, Qt::AlignRight);
    lvZip->AddColumn("Modified", 120);
    lvZip->AddColumn("Path", 300);
    lvZip->SetExtendedStyles(lvxHeaderDragDrop | lvxFullRowSelect | lvxFlatScrollBar);
    lvZip->SetShowSortArrows(true);
    lvZip->SetAutoColumnSort(TAutoColumnSort::acsSortToggle);
    lvZip->SetAutoResort(false);
    lvZip->SetStyle(TLVStyle::lvOwnerDrawFixed);
    lvZip->SetHideSelection(false);
    lvZip->SetReadOnly(true);
    // Rows are selected whole, and several at once.
    lvZip->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvZip->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvZip->setFrameShape(QFrame::NoFrame);

    pcZips = new QTabWidget(this);
    pcZips->setObjectName("pcZips");
    pcZips->setTabPosition(QTabWidget::South);
    tsZips = new QWidget;
    tsZips->setObjectName("tsZips");
    tsPages = new QWidget;
    tsPages->setObjectName("tsPages");
    pcZips->addTab(tsZips, "Zips");
    pcZips->addTab(tsPages, "Pages");

    // The tree model shows tree_ itself, so nodes changed in tree_ are what it shows.
    treeModel_ = new TZipTreeModel(tree_, this);
    tvZip = new QTreeView(tsZips);
    tvZip->setObjectName("tvZip");
    tvZip->setHeaderHidden(true);
    tvZip->setModel(treeModel_);
    tvZip->setSelectionModel(
        new TZipSelectionModel(treeModel_, [this](const QModelIndex& next) { return AllowSelection(next); }));
    // A click selects; F2, Rename or a second click on the selected archive after a pause renames.
    new TTreeRenameTrigger(*tvZip);
    tvZip->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* zipsLayout = new QVBoxLayout(tsZips);
    zipsLayout->setContentsMargins(0, 0, 0, 0);
    zipsLayout->addWidget(tvZip);

    pagesModel_ = new TZipPagesModel(this);
    tvPages = new QTreeView(tsPages);
    tvPages->setObjectName("tvPages");
    tvPages->setHeaderHidden(true);
    tvPages->setRootIsDecorated(false);
    tvPages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvPages->setModel(pagesModel_);
    auto* pagesLayout = new QVBoxLayout(tsPages);
    pagesLayout->setContentsMargins(0, 0, 0, 0);
    pagesLayout->addWidget(tvPages);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lvZip, 3);
    layout->addWidget(pcZips, 2);

    // The slice timer fires once, as soon as the event loop is free. The browse timer repeats
    // every 20 ms to look for a browse extraction's end.
    sliceTimer_ = new QTimer(this);
    sliceTimer_->setSingleShot(true);
    sliceTimer_->setInterval(0);
    browseTimer_ = new QTimer(this);
    browseTimer_->setInterval(20);

    // A node not found gets index 0. Folders ask with an empty name, which gives the folder icon;
    // entries ask by their name.
    treeModel_->IconIndex = [this](TZipNodeId id) {
        const TZipNode* node = tree_.Node(id);
        if (node == nullptr) return 0;
        return node->Kind == TZipNodeKind::Folder ? GetIconIndex("") : GetIconIndex(node->Name);
    };
    treeModel_->Icon = [this](int index) { return ilSmallIcons.Icon(index); };
    // Both models take their icons from the same system image list.
    pagesModel_->Icon = treeModel_->Icon;
    // Editing in the tree is allowed only where CanRename agrees, and goes through RenameZip.
    treeModel_->CanEdit = [this](TZipNodeId id) { return CanRename(id); };
    treeModel_->Rename = [this](TZipNodeId id, const std::string& name) { return RenameZip(id, name); };

    // Settings under which the component works (the wizard stores them).
    Zip.Compression = RegRead<std::int32_t>(kSettingsKey, "Compression", Zip.Compression);
    Zip.UsePaths = RegRead<bool>(kSettingsKey, "Use Paths", Zip.UsePaths);
    // Adds write the archive directly, without a temporary file.
    Zip.UseTempFile = false;
    BindEvents();

    connect(sliceTimer_, &QTimer::timeout, this, &TFormZip::RunSlice);
    connect(browseTimer_, &QTimer::timeout, this, &TFormZip::BrowseJobEnded);
    connect(tvZip->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { SelectionChanged(treeModel_->NodeOf(current)); });
    connect(tvPages->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { PageSelected(current.row()); });
    // Changing to the Pages tab lists the pages, queued behind any listing under way.
    connect(pcZips, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == pcZips->indexOf(tsPages)) QueueListing([this] { ListPages(); });
    });
    connect(tvZip, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (QMenu* menu = AppHostInstance().ZipPopupMenu()) menu->popup(tvZip->viewport()->mapToGlobal(at));
    });
    // The list's mouse events reach its viewport, not the list, so both are watched.
    tvZip->installEventFilter(this);
    tvPages->installEventFilter(this);
    lvZip->installEventFilter(this);
    lvZip->viewport()->installEventFilter(this);

    resize(520, 460);
    translator_ = new TKMLang(this);
    translator_->Loaded();
}

TFormZip::~TFormZip() {
    // Workers see their owner gone and drop what they have; nobody waits for them here.
    alive_.reset();
    // Running jobs are asked to stop; their results are dropped once alive_ is gone.
    if (listing_ && listing_->Job) listing_->Job->Cancel();
    if (browseJob_) browseJob_->Cancel();
    // The views and models go before the tree they show (children would outlive the members).
    delete tvZip;
    delete tvPages;
    delete treeModel_;
    delete pagesModel_;
}

// The list's images are rebuilt only when their count differs from the system list's, copying
// every pixmap.
void TFormZip::UpdateListImages() {
    const int count = ilSmallIcons.Count();
    if (static_cast<int>(lvZip->SmallImages().size()) == count) return;
    std::vector<QPixmap> images;
    images.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) images.push_back(ilSmallIcons.Pixmap(i));
    lvZip->SetSmallImages(images);
}

// Inside an operation or slice (depth_ above 0) only marks the window; the last TFormZipScope to
// end deletes it.
void TFormZip::Release() {
    if (depth_ > 0) {
        releasePending_ = true;
        return;
    }
    deleteLater();
}

// lastStatus_ starts at the clock's epoch, so the first line always passes. With lines at 0, 40
// and 120 ms, the second is dropped and the third shows.
bool TFormZip::StatusDue(bool force) {
    const auto now = std::chrono::steady_clock::now();
    if (!force && now - lastStatus_ < kStatusInterval) return false;
    lastStatus_ = now;
    return true;
}

void TFormZip::Status(const std::string& text, int position, int maximum, bool force) {
    if (StatusDue(force)) Host().ShowStatus(text, position, maximum);
}

// Goes to the view's status area rather than the main status line.
void TFormZip::ListingStatus(const std::string& text, int position, int maximum, bool force) {
    if (StatusDue(force)) Host().ShowViewStatus(text, position, maximum);
}

// Busy while an operation runs, a listing runs, or a result box is open.
bool TFormZip::ArchiveBusy() const { return Operation != kOpIdle || ListingMode != kListNone || boxes_ > 0; }

// Archive nodes count as folders too: any node that is not an entry.
bool TFormZip::IsFolderNode(TZipNodeId node) const {
    const TZipNode* n = tree_.Node(node);
    return n != nullptr && n->Kind != TZipNodeKind::Entry;
}

bool TFormZip::TreeFocused() const { return window()->focusWidget() == tvZip; }

bool TFormZip::ListFocused() const { return window()->focusWidget() == lvZip; }

TZipNodeId TFormZip::Selected() const { return treeModel_->NodeOf(tvZip->selectionModel()->currentIndex()); }

// 0 when nothing is selected.
TZipNodeId TFormZip::SelectedArchive() const {
    const TZipNode* node = tree_.Node(Selected());
    return node == nullptr ? 0 : node->Archive;
}

// forced lets the change pass AllowSelection. With held, SelectionChanged returns early, so
// nothing is browsed or listed. The previous hold is put back, so a nested call does not end an
// outer one.
void TFormZip::SelectNode(TZipNodeId node, bool held) {
    auto* model = static_cast<TZipSelectionModel*>(tvZip->selectionModel());
    const bool wasHeld = selectionHeld_;
    selectionHeld_ = selectionHeld_ || held;
    model->forced = true;
    const QModelIndex index = treeModel_->IndexOf(node);
    model->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    model->forced = false;
    selectionHeld_ = wasHeld;
    if (index.isValid()) tvZip->scrollTo(index);
}

// Refused while an operation or listing runs. During a capture's add, only nodes of the selected
// archive may be chosen.
bool TFormZip::AllowSelection(const QModelIndex& next) const {
    if (Operation != kOpIdle || ListingMode != kListNone) return false;
    if (CaptureAdd) {
        const TZipNode* node = tree_.Node(treeModel_->NodeOf(next));
        return node != nullptr && node->Archive == SelectedArchive();
    }
    return true;
}

// On the Zips tab the tree takes the focus and the selection is browsed before it is shown.
void TFormZip::SelectionChanged(TZipNodeId node) {
    if (selectionHeld_) return;
    if (pcZips->currentWidget() == tsZips) {
        tvZip->setFocus();
        BrowseSelected();
    }
    ShowSelected(node);
}

void TFormZip::ShowSelected(TZipNodeId node) {
    // A listing under way goes first; the selection's own listings follow it, so that the list
    // never ends up showing another archive than the one selected.
    const TZipNode* n = tree_.Node(node);
    if (n != nullptr) {
        const TZipObj* obj = tree_.Obj(node);
        // File names are compared case-insensitively; the pages are listed again when Zip names
        // another file or the Pages tab shows another archive.
        if (obj != nullptr && (Lower(obj->ZipFileName) != Lower(Zip.ZipFileName) || pagesArchive_ != n->Archive)) {
            // An opening lists on a worker of its own; a change of an archive keeps Zip on it.
            if (Operation == kOpIdle || Operation == kOpOpening) Zip.ZipFileName = obj->ZipFileName;
            QueueListing([this] { ListPages(); });
        }
    }
    // The folder listing is queued each time, after the pages.
    QueueListing([this] { ListFolder(); });
}

// Selecting another top node runs SelectionChanged, which shows it; an archive already selected is
// shown directly unless the selection is held.
void TFormZip::ShowArchive(TZipNodeId archive) {
    const TZipNode* node = tree_.Node(archive);
    if (node == nullptr) return;
    if (Selected() != node->Archive)
        SelectNode(node->Archive);
    else if (!selectionHeld_)
        ShowSelected(node->Archive);
}

// Ignored while the pages are being listed, or when no row is current (row -1).
void TFormZip::PageSelected(int row) {
    if (ListingMode == kListPages || row < 0) return;
    tvPages->setFocus();
    if (AppHostInstance().BrowserViewExists()) BrowseSelected();
}

// An archive is being written while the current task runs, outside intranet mode, with exactly
// this file as its destination.
bool TFormZip::RunningCaptureArchive(const std::string& zipFile) const {
    if (!App) return false;
    const std::shared_ptr<TCVTask> task = App->GetCurrentTask();
    return task && task->IsRunning() && !task->IntranetMode && task->Destination == zipFile;
}

// Only archive nodes can be renamed, and not while a running capture writes that archive.
bool TFormZip::CanRename(TZipNodeId node) const {
    const TZipNode* n = tree_.Node(node);
    const TZipObj* obj = tree_.Obj(node);
    return n != nullptr && obj != nullptr && n->Kind == TZipNodeKind::Archive && !RunningCaptureArchive(obj->ZipFileName);
}

// "docs/Index.HTML" gives the key "html". An empty extension, as for folders and names without a
// dot, takes the folder icon. Each key asks the shell once.
int TFormZip::GetIconIndex(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    const std::string file = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::size_t dot = file.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : Lower(file.substr(dot + 1));
    const auto found = IconCache.find(ext);
    if (found != IconCache.end()) return found->second;
    // Asked of the extension alone: nothing on disk is read.
    const int index = ext.empty() ? ShellIconIndex(shell::ItemTag::Folder, "folder")
                                  : ShellIconIndex(shell::ItemTag::Other, "file." + ext);
    IconCache.emplace(ext, index);
    return index;
}

// A shortcut is about to go to one of the views, so the commands' states are refreshed first.
// Delete in the tree and a double-click on a list row are handled here and stop there. Any key or
// mouse release in the list refreshes the selection line.
bool TFormZip::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && (watched == tvZip || watched == lvZip || watched == tvPages))
        AppHostInstance().UpdateZipCommands();
    if (watched == tvZip && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        AppHostInstance().RunZipDelete();
        return true;
    }
    if (watched == lvZip->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        lvZip->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint()).isValid()) {
        AppHostInstance().RunZipBrowse(lvZip);
        return true;
    }
    if ((watched == lvZip || watched == lvZip->viewport()) &&
        (event->type() == QEvent::KeyRelease || event->type() == QEvent::MouseButtonRelease))
        ShowSelectionLine();
    return QWidget::eventFilter(watched, event);
}

namespace {
// Registered at static initialisation, so FormZip can be created by name.
[[maybe_unused]] const bool registered =
    RegisterCaptureForm("FormZip", [] { return std::unique_ptr<QObject>(new TFormZip); });
}  // namespace

}  // namespace corvane
