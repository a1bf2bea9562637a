#include "app/form_explore.h"

#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>

#include "app/explore_draw.h"
#include "app/explore_model.h"
#include "archive/zip_browse.h"
#include "engine/model/settings.h"
#include "engine/model/task.h"
#include "localisation/form_capture.h"
#include "localisation/kmlang.h"
#include "localisation/message_ids.h"
#include "platform/launch/launcher.h"
#include "tasks/lang_text.h"
#include "widgets/app_host.h"
#include "widgets/ext_list_view.h"
#include "widgets/launch_or_tell.h"
#include "widgets/message_box.h"

namespace corvane {
namespace {

// The factory is registered during static initialisation; the constructor's (void)registered only
// refers to the flag.
const bool registered =
    RegisterCaptureForm("FormExplore", [] { return std::unique_ptr<QObject>(new TFormExplore); });

// The object name is taken as Latin-1 and the caption as UTF-8; addAction makes the menu own the
// new action.
QAction* AddItem(QMenu* menu, const char* name, const char* caption) {
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

// The submenu is parented to menu, so it is deleted along with it.
QMenu* AddSubmenu(QMenu* menu, const char* name, const char* caption) {
    auto* submenu = new QMenu(QString::fromUtf8(caption), menu);
    submenu->setObjectName(QString::fromLatin1(name));
    menu->addMenu(submenu);
    return submenu;
}

// Only a web address goes to the launcher from "Online": a queued URL is text from the web.
bool IsWebAddress(const std::string& url) {
    const QString u = QString::fromStdString(url);
    return u.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           u.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

}  // namespace

TFormExplore::TFormExplore(QWidget* parent) : QWidget(parent) {
    (void)registered;
    setObjectName(QStringLiteral("FormExplore"));
    setWindowTitle(QStringLiteral("Explore"));
    resize(760, 220);

    model_ = new TExploreModel(this);
    // ilCheck serves both as the list's small images and as the delegate's images, whose position
    // constants OnRowIcon reuses for hit testing.
    ilCheck = ExploreCheckImages();

    lvExplore = new TExtListView(this);
    lvExplore->setObjectName(QStringLiteral("lvExplore"));
    lvExplore->setFrameShape(QFrame::NoFrame);
    lvExplore->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvExplore->SetHideSelection(false);
    lvExplore->SetReadOnly(true);
    lvExplore->SetExtendedStyles(lvxFullRowSelect | lvxFlatScrollBar);
    lvExplore->SetSmallImages(ilCheck);
    // The list is fed only a count, through SetItemCount, and gets each cell's text from
    // OnVMGetItemInfo.
    lvExplore->SetVirtualMode(true);
    // Captions and widths are in column order: ten entries for an array of ecColumnCount.
    const struct {
        const char* caption;
        int width;
    } columns[ecColumnCount] = {{"Mark", 40},         {"Status", 70}, {"Title", 150},         {"URL", 150},
                                {"Type", 50},         {"Size", 70},   {"Last Modified", 80}, {"Download Result", 100},
                                {"Level", 50},        {"Referrer", 200}};
    for (const auto& column : columns) lvExplore->AddColumn(QString::fromUtf8(column.caption), column.width);
    lvExplore->setItemDelegate(new TExploreDelegate(*model_, ilCheck, lvExplore));
    // Only the text is filled in; the other out parameters stay as the list passed them, and
    // drawing is left to the delegate.
    lvExplore->OnVMGetItemInfo = [this](TExtListView*, int item, int sub_item, unsigned, int&, int&, QString& text) {
        lvExploreData(item, sub_item, text);
    };
    // Presses on the viewport are watched so that clicks on a mark icon and right clicks are seen
    // before the list handles them.
    lvExplore->viewport()->installEventFilter(this);
    // A double click passes no sender, so BrowseClick takes its offline path. Because the sender
    // is not miBrowseOffline, it always ends in ShowBrowserView, never the launcher.
    connect(lvExplore, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex&) { BrowseClick(nullptr); });
    lvExplore->Loaded();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lvExplore);

    BuildPopup();

    lang_ = new TKMLang(this);
    lang_->Loaded();
}

TFormExplore::~TFormExplore() {
    // The viewport is a child that is deleted only after this body runs, so the filter comes off
    // first and no events reach a form being destroyed.
    lvExplore->viewport()->removeEventFilter(this);
    lvExplore->SetItemCount(0);
}

void TFormExplore::BuildPopup() {
    popExplore = new QMenu(this);
    popExplore->setObjectName(QStringLiteral("popExplore"));
    miMarkDownload = AddSubmenu(popExplore, "miMarkDownload", "Mark for download");
    miDownloadSelected = AddItem(miMarkDownload, "miDownloadSelected", "Selected");
    miDownloadAll = AddItem(miMarkDownload, "miDownloadAll", "All");
    miDownloadErrors = AddItem(miMarkDownload, "miDownloadErrors", "All errors");
    miDownloadUnmarked = AddItem(miMarkDownload, "miDownloadUnmarked", "All unmarked");
    miMarkUpdate = AddSubmenu(popExplore, "miMarkUpdate", "Mark for update");
    miUpdateSelected = AddItem(miMarkUpdate, "miUpdateSelected", "Selected");
    miUpdateAll = AddItem(miMarkUpdate, "miUpdateAll", "All");
    miMarkMapping = AddSubmenu(popExplore, "miMarkMapping", "Mark for mapping");
    miMappingSelected = AddItem(miMarkMapping, "miMappingSelected", "Selected");
    miMappingAll = AddItem(miMarkMapping, "miMappingAll", "All");
    miUnmark = AddSubmenu(popExplore, "miUnmark", "Unmark");
    miUnmarkSelected = AddItem(miUnmark, "miUnmarkSelected", "Selected");
    miUnmarkAll = AddItem(miUnmark, "miUnmarkAll", "All");
    miBrowse = AddSubmenu(popExplore, "miBrowse", "&Browse");
    miBrowseOffline = AddItem(miBrowse, "miBrowseOffline", "&Offline");
    miBrowseOnline = AddItem(miBrowse, "miBrowseOnline", "Online");
    // Enabling is worked out again each time the menu opens, not kept in step with selection
    // changes.
    connect(popExplore, &QMenu::aboutToShow, this, [this] { popExplorePopup(); });

    // These filters decide which rows a command changes: any takes every readable record, saved
    // takes only states ordered after isSaved, and page takes only page-type items.
    const auto any = [](const TCVQItem&) { return true; };
    const auto saved = [](const TCVQItem& item) { return item.State > isSaved; };
    const auto page = [](const TCVQItem& item) { return item.Type == kPageType; };
    // Each command is moved into a lambda connected with this as context, so the connection ends
    // when the form does.
    const auto bind = [this](QAction* action, std::function<void()> run) {
        connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    };
    // The Selected variants pass true and visit only selected rows; the All variants walk the
    // whole queue. Each changed item is stored with state isNone.
    bind(miDownloadSelected, [=, this] { MarkRows(true, mkFetch, any); });
    bind(miDownloadAll, [=, this] { MarkRows(false, mkFetch, any); });
    bind(miDownloadErrors, [this] { MarkRows(false, mkFetch, [](const TCVQItem& i) { return i.State == isError; }); });
    // An empty mark field reads as "fetch": such an item is not unmarked.
    bind(miDownloadUnmarked, [this] { MarkRows(false, mkFetch, [](const TCVQItem& i) { return i.Mark == mkSkip; }); });
    bind(miUpdateSelected, [=, this] { MarkRows(true, mkUpdate, saved); });
    bind(miUpdateAll, [=, this] { MarkRows(false, mkUpdate, saved); });
    bind(miMappingSelected, [=, this] { MarkRows(true, mkMap, page); });
    bind(miMappingAll, [=, this] { MarkRows(false, mkMap, page); });
    bind(miUnmarkSelected, [=, this] { MarkRows(true, mkSkip, any); });
    // Unmark All passes over items whose state is not isNone, while Unmark Selected takes any
    // selected item.
    bind(miUnmarkAll, [this] { MarkRows(false, mkSkip, [](const TCVQItem& i) { return i.State == isNone; }); });
    bind(miBrowseOffline, [this] { BrowseClick(miBrowseOffline); });
    bind(miBrowseOnline, [this] { BrowseClick(miBrowseOnline); });
}

void TFormExplore::popExplorePopup() {
    // Marking needs a selection and MarkingAllowed; browsing needs only a selection.
    const bool selected = lvExplore->selectionModel()->hasSelection();
    const bool marking = selected && MarkingAllowed();
    for (QMenu* menu : {miMarkDownload, miMarkUpdate, miMarkMapping, miUnmark})
        menu->menuAction()->setEnabled(marking);
    miBrowse->menuAction()->setEnabled(selected);
}

bool TFormExplore::MarkingAllowed() const {
    const auto task = model_->Task();
    // Marks are left alone when there is no task, while RefreshList has the queue open, or while
    // the task runs.
    return task && !refreshing_ && !task->IsRunning();
}

// ---- the list ----

void TFormExplore::RefreshList() {
    // OpenQueue lets the main loop run; a refresh asked for meanwhile runs when this one is done.
    if (refreshing_) {
        refresh_again_ = true;
        return;
    }
    // OpenQueue can run the main loop, and the form may be deleted there; alive then turns null
    // and the refresh stops without touching members.
    const QPointer<TFormExplore> alive(this);
    do {
        refresh_again_ = false;
        // The current task is read again on each pass, so a refresh asked for during OpenQueue
        // shows whatever task is current by then.
        const std::shared_ptr<TCVTask> task = App ? App->GetCurrentTask() : nullptr;
        if (!task) return;
        refreshing_ = true;
        // The model and the count are emptied before the queue opens, so the list asks for no rows
        // of a queue still loading; lvExploreData also answers nothing while refreshing_ is set.
        model_->SetTask(nullptr);
        lvExplore->SetItemCount(0);
        // The queue is opened only when no lines are loaded, so a repeat pass for the same task
        // skips OpenQueue.
        if (task->QueueLineCount() == 0) task->OpenQueue();
        if (!alive) return;
        refreshing_ = false;
        model_->SetTask(task);
        lvExplore->SetItemCount(model_->rowCount());
    } while (refresh_again_);
}

void TFormExplore::UpdateRowCount() {
    // This runs only when SyncRowCount reports a change and no refresh is under way.
    if (refreshing_ || !model_->SyncRowCount()) return;
    // A new count resets the list's rows: the selection is put back where rows remain.
    const std::vector<int> selected = SelectedRows();
    const int current = lvExplore->currentIndex().row();
    const int rows = model_->rowCount();
    lvExplore->SetItemCount(rows);
    auto* model = lvExplore->model();
    QItemSelection selection;
    // Consecutive rows are merged into one range and clipped to the new count. With {2,3,4,9}
    // selected and 8 rows left, 2..4 is kept, while 9..9 becomes 9..7 and is dropped.
    for (std::size_t i = 0; i < selected.size();) {
        std::size_t j = i;
        while (j + 1 < selected.size() && selected[j + 1] == selected[j] + 1) ++j;
        const int last = std::min(selected[j], rows - 1);
        if (selected[i] <= last)
            selection.select(model->index(selected[i], 0), model->index(last, ecColumnCount - 1));
        i = j + 1;
    }
    // The current row is put back with NoUpdate, so the cursor moves without the selection
    // changing; ClearAndSelect then replaces the whole selection.
    if (current >= 0 && current < rows)
        lvExplore->selectionModel()->setCurrentIndex(model->index(current, 0), QItemSelectionModel::NoUpdate);
    lvExplore->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TFormExplore::UpdateRows() {
    UpdateRowCount();
    // The repaint happens even when the count is unchanged, which covers items that changed in
    // place.
    if (!refreshing_) lvExplore->viewport()->update();
}

void TFormExplore::lvExploreData(int item, int sub_item, QString& text) {
    // During a refresh the text is left as the list passed it.
    if (refreshing_) return;
    // The queue grew or shrank since the count was set: set it again, but not in the middle of a paint.
    if (!count_sync_queued_ && model_->QueueRows() != model_->rowCount()) {
        // count_sync_queued_ lets only one sync wait at a time. Many cells painted after a change
        // post a single call, which clears the flag when it runs.
        count_sync_queued_ = true;
        // The queued call runs after the current paint returns, since a new count resets the rows
        // being drawn.
        QMetaObject::invokeMethod(
            this,
            [this] {
                count_sync_queued_ = false;
                UpdateRowCount();
            },
            Qt::QueuedConnection);
    }
    // The model's column numbers are one above the list's sub-item numbers.
    text = model_->CellText(item, sub_item + 1);
}

std::vector<int> TFormExplore::SelectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : lvExplore->selectionModel()->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// ---- marks ----

void TFormExplore::ApplyMark(TCVQItem& item, TCVItemMark mark, TCVItemState state) {
    // The state is set through SetState, and the status text is cleared, before Put, so the item
    // goes out with mark, state and empty status text together.
    item.Mark = mark;
    item.SetState(state);
    item.StatusText.clear();
    item.Put();
}

void TFormExplore::SetItemMark(int line, TCVItemMark mark, TCVItemState state) {
    const auto task = model_->Task();
    if (!task) return;
    // line is a queue line number, twice the list row; an item that GetQItem does not give is
    // skipped.
    if (auto item = task->GetQItem(line)) ApplyMark(*item, mark, state);
}

void TFormExplore::MarkRows(bool selected_only, TCVItemMark mark, const std::function<bool(const TCVQItem&)>& take) {
    const std::shared_ptr<TCVTask> task = model_->Task();
    if (!task || !MarkingAllowed()) return;
    // The records are decoded as the queue decodes them; one that cannot be read is left alone
    // rather than rewritten from the Error it reads as, and the command goes on.
    const std::vector<std::string> lines = task->QueueLines();
    const int rows = static_cast<int>(lines.size() / 2);
    const auto visit = [&](int row) {
        // Selected rows past the end of the queue are skipped, which covers a list whose count
        // lags behind the queue.
        if (row < 0 || row >= rows) return;
        TCVQItem item(task.get());
        item.URL = lines[static_cast<std::size_t>(2 * row)];
        if (!item.DecodeRecord(lines[static_cast<std::size_t>(2 * row + 1)]) || !take(item)) return;
        // Each item taken is reset to state isNone along with its new mark.
        ApplyMark(item, mark, isNone);
    };
    if (selected_only) {
        for (int row : SelectedRows()) visit(row);
    } else {
        for (int row = 0; row < rows; ++row) visit(row);
    }
    // One repaint and one save cover all the rows the command changed.
    lvExplore->viewport()->update();
    SaveMarks(*task);
}

void TFormExplore::SaveMarks(TCVTask& task) {
    // On failure the localised message is shown with the queue's last error appended.
    if (!task.SaveQueue())
        ShowWarning(this, LangText(msg::ExploreSaveFailed) + QString::fromStdString(task.LastQueueError()));
}

// ---- mouse ----

bool TFormExplore::eventFilter(QObject* watched, QEvent* event) {
    // Only presses on the viewport are looked at, and their coordinates are viewport-relative, as
    // indexAt and OnRowIcon expect.
    if (watched == lvExplore->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        lvExploreMouseDown(mouse->button(), mouse->modifiers(), at.x(), at.y());
    }
    // The base result lets the press go on to the list, so the list's own selection handling still
    // runs.
    return QWidget::eventFilter(watched, event);
}

bool TFormExplore::OnRowIcon(int x) const {
    // sectionViewportPosition follows horizontal scrolling, so the icon box moves with the Mark
    // column; x hits when it lies in [left, left + kImageSize).
    const int left = lvExplore->header()->sectionViewportPosition(ecMark) + TExploreDelegate::kImageLeft;
    return x >= left && x < left + TExploreDelegate::kImageSize;
}

void TFormExplore::lvExploreMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    const QModelIndex hit = lvExplore->indexAt(QPoint(x, y));
    if (button == Qt::RightButton) {
        // The popup acts on the row under the mouse, as the list selects it on a right click.
        if (hit.isValid() && !lvExplore->selectionModel()->isRowSelected(hit.row(), {})) {
            // A right click on a row that is already selected keeps a multi-row selection for the
            // popup.
            lvExplore->selectionModel()->setCurrentIndex(
                hit, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
        popExplore->popup(lvExplore->viewport()->mapToGlobal(QPoint(x, y)));
    }
    // From here on, the press toggles a mark only on a row's mark icon, and only while marking is
    // allowed.
    if (!hit.isValid() || !OnRowIcon(x) || !MarkingAllowed()) return;
    const std::shared_ptr<TCVTask> task = model_->Task();
    const int line = 2 * hit.row();
    const auto item = task->GetQItem(line);
    // Only items still in state isNone whose mark is at most mkFetch toggle; marks ordered after
    // mkFetch stay as they are.
    if (!item || item->State != isNone || item->Mark > mkFetch) return;
    // mkSkip becomes mkFetch, and any other mark that passed the check becomes mkSkip.
    SetItemMark(line, item->Mark == mkSkip ? mkFetch : mkSkip, isNone);
    lvExplore->viewport()->update();
    SaveMarks(*task);
}

// ---- browsing ----

void TFormExplore::BrowseClick(QObject* sender) {
    const std::shared_ptr<TCVTask> task = model_->Task();
    const std::vector<int> rows = SelectedRows();
    // Only the first, lowest selected row is browsed.
    if (!task || rows.empty()) return;
    const auto item = task->GetQItem(2 * rows.front());
    if (!item) return;
    if (sender == miBrowseOnline) {
        // From Online, a URL that is not a web address does nothing.
        if (IsWebAddress(item->URL)) LaunchOrTell(this, item->URL);
        return;
    }
    std::string file = item->GetLocalFileName();
    // In intranet mode the local file name is used as it is; otherwise the file has to be reached
    // inside the archive at Destination.
    if (!task->IntranetMode) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(task->Destination, error)) {
            ShowInformation(this, LangText(msg::ExploreNoArchive));
            return;
        }
        // The archive holds the file under its path in the capture folder; it is shown from the
        // archive's own browse root, never from a guessed place.
        std::string folder = task->RunFolder();
        // The trailing slash stops the prefix match from taking a sibling folder. With folder
        // /cap/run, /cap/run2/a.html is refused, while /cap/run/site/a.html maps to site/a.html
        // under root.
        if (!folder.empty() && folder.back() != '/') folder += '/';
        const QPointer<TFormExplore> alive(this);
        const std::string root = AppHostInstance().OpenArchiveForBrowsing(task->Destination);
        if (!alive || root.empty()) return;  // the archive window served the main loop meanwhile
        // A file outside the run folder, or an empty name, gives no path, and nothing opens.
        file = !file.empty() && file.rfind(folder, 0) == 0 ? SafeBrowsePath(root, file.substr(folder.size()))
                                                           : std::string();
    }
    if (file.empty()) return;
    // The launcher opens captured pages only; anything else a site sent is shown, never run.
    if (sender == miBrowseOffline && item->IsPage())
        LaunchOrTell(this, file);
    else
        AppHostInstance().ShowBrowserView(file);
}

}  // namespace corvane
