/*
 * A QTreeView over its own TListItems model that sorts by the clicked column, owner-draws rows and
 * header items through its event hooks, edits row captions in place and keeps column widths and
 * the sort in the current user's registry. Sorting goes through Resort, which only marks a sort as
 * pending while update_count_ is above zero; EndUpdate and Loaded run the pending sort. The count
 * starts at 1 and Loaded drops it to 0, so nothing sorts before the list is ready. Row painting
 * runs drawRow, OnDrawItem, DefaultDrawItem, DrawSubItem and DrawCellText; header painting runs
 * paintSection, DrawHeaderSection, DefaultDrawHeader, DrawHeaderFrame and DrawArrow.
 */
#include "widgets/enh_list_view.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <algorithm>
#include <charconv>

#include "platform/registry/current_user.h"
#include "widgets/sliced_resort.h"
#include "platform/registry/registry_store.h"

namespace corvane {
namespace {

// Row heights come from OnMeasureItem while rows are owner-drawn.
class MeasuringDelegate : public QStyledItemDelegate {
public:
    // The view is the delegate's QObject parent, so the delegate is deleted along with the view.
    explicit MeasuringDelegate(TCustomEnhListView& view) : QStyledItemDelegate(&view), view_(view) {}
    // Starts from the style's hint; only in owner-drawn fixed style may OnMeasureItem change the
    // height, and a result of zero or less keeps the default. With uniform row heights, that one
    // measured height serves every row.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (view_.Style() == TLVStyle::lvOwnerDrawFixed && view_.OnMeasureItem) {
            int height = size.height();
            view_.OnMeasureItem(&view_, height);
            if (height > 0) size.setHeight(height);
        }
        return size;
    }

private:
    TCustomEnhListView& view_;
};

// Accepts a DWORD, read as a signed 32-bit number so 0xFFFFFFFF gives -1, or a string that is
// wholly a decimal number. Any other type, no digits or trailing characters such as "12x" give
// nullopt, and the caller then uses its default.
std::optional<int> ReadInt(const RegistryStore& store, const std::string& key, const std::string& name) {
    const std::optional<RegValue> v = store.GetValue(key, name);
    if (!v) return std::nullopt;
    if (v->IsDWord()) return static_cast<std::int32_t>(v->AsDWord());
    if (!v->IsString()) return std::nullopt;
    int n = 0;
    const auto [end, ec] = std::from_chars(v->Data.data(), v->Data.data() + v->Data.size(), n);
    if (ec != std::errc() || end != v->Data.data() + v->Data.size()) return std::nullopt;
    return n;
}

}  // namespace

// ---- header ----

TEnhHeaderView::TEnhHeaderView(TCustomEnhListView& owner) : QHeaderView(Qt::Horizontal, &owner), owner_(owner) {
    // Clickable sections make sectionClicked reach HeaderClicked.
    setSectionsClickable(true);
    setHighlightSections(false);
    setStretchLastSection(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TEnhHeaderView::mousePressEvent(QMouseEvent* event) {
    // Remembers the section under a left press so owner drawing can show it sunken; logicalIndexAt
    // gives -1 outside every section.
    if (event->button() == Qt::LeftButton) pressed_ = logicalIndexAt(event->position().toPoint());
    QHeaderView::mousePressEvent(event);
    // Repaints at once so the sunken look shows without waiting for another paint.
    viewport()->update();
}

void TEnhHeaderView::mouseReleaseEvent(QMouseEvent* event) {
    // Cleared on any button's release, so no section stays drawn as pressed.
    pressed_ = -1;
    QHeaderView::mouseReleaseEvent(event);
    viewport()->update();
}

void TEnhHeaderView::paintSection(QPainter* painter, const QRect& rect, int logical) const {
    // Without sort arrows or OnDrawHeader, the style draws the section.
    if (!owner_.HeaderOwnerDrawn()) {
        QHeaderView::paintSection(painter, rect, logical);
        return;
    }
    // The pen and font set by the list's drawing must not leak into the header's next section.
    painter->save();
    owner_.DrawHeaderSection(*painter, rect, logical);
    painter->restore();
}

// ---- list ----

TCustomEnhListView::TCustomEnhListView(QWidget* parent) : QTreeView(parent) {
    header_ = new TEnhHeaderView(*this);
    setHeader(header_);
    // The model is a member, so it lives exactly as long as the view.
    setModel(&items_);
    setItemDelegate(new MeasuringDelegate(*this));
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setSortingEnabled(false);  // the list sorts itself; this also turns header clicks off
    // Needed after the call above, or sectionClicked would never fire.
    header_->setSectionsClickable(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Sets the edit triggers and caption editability from the start.
    SetReadOnly(false);
    connect(header_, &QHeaderView::sectionClicked, this, [this](int logical) { HeaderClicked(logical); });
    // Each insertion may resort; inside an update bracket this only marks the sort as pending.
    connect(&items_, &QAbstractItemModel::rowsInserted, this, [this] { RowsInserted(); });
}

// Inside this destructor the virtual SaveSettingsOptions and WriteSettings resolve to this class's
// versions, so a derived list that overrides them calls AutoSaveOnce in its own destructor; saved_
// then keeps this call from saving a second time.
TCustomEnhListView::~TCustomEnhListView() { AutoSaveOnce(); }

int TCustomEnhListView::AddColumn(const QString& caption, int width, Qt::Alignment alignment) {
    const int column = items_.AddColumn(caption, alignment);
    setColumnWidth(column, width);
    return column;
}

void TCustomEnhListView::SetSmallImages(const std::vector<QPixmap>& images) {
    small_images_ = images;
    viewport()->update();
    header_->viewport()->update();
}

// The first image's width stands for all of them; with no images, rows get no image space.
int TCustomEnhListView::ImageWidth() const {
    return small_images_.empty() ? 0 : small_images_.front().width();
}

void TCustomEnhListView::SetStyle(TLVStyle style) {
    if (style == style_) return;
    style_ = style;
    // Makes the view ask the delegate for sizes again, so a switch to owner drawing picks up
    // OnMeasureItem heights.
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void TCustomEnhListView::SetAutoColumnSort(TAutoColumnSort value) {
    auto_column_sort_ = value;
    // Any mode that sorts resorts at once, or marks a sort as pending inside a bracket.
    if (value != TAutoColumnSort::acsNoSort) Resort();
    header_->viewport()->update();
}

void TCustomEnhListView::SetAutoSortStyle(TAutoSortStyle value) {
    auto_sort_style_ = value;
    Resort();
}

void TCustomEnhListView::SetAutoSortAscending(bool value) {
    auto_sort_ascending_ = value;
    // Also sets the current direction; in toggle mode this is the direction a click on a new
    // column starts with.
    SetCurrentSortAscending(value);
}

void TCustomEnhListView::SetCurrentSortAscending(bool value) {
    // The setters below only record the value and repaint the header's arrows; they never sort.
    if (value == ascending_) return;
    ascending_ = value;
    header_->viewport()->update();
}

void TCustomEnhListView::SetCurrentSortColumn(int column) {
    if (column == sort_column_) return;
    sort_column_ = column;
    header_->viewport()->update();
}

void TCustomEnhListView::SetShowSortArrows(bool value) {
    show_sort_arrows_ = value;
    // Rebuilds the arrow pixmaps, or clears them when arrows are off.
    MakeArrows();
    header_->viewport()->update();
}

void TCustomEnhListView::SetReverseSortArrows(bool value) {
    reverse_sort_arrows_ = value;
    header_->viewport()->update();
}

void TCustomEnhListView::SetHideSelection(bool value) {
    hide_selection_ = value;
    viewport()->update();
}

void TCustomEnhListView::SetReadOnly(bool value) {
    read_only_ = value;
    items_.SetCaptionsEditable(!value);
    // Editable lists open an editor on F2 or on a click on an already selected item.
    setEditTriggers(value ? NoEditTriggers : EditKeyPressed | SelectedClicked);
}

bool TCustomEnhListView::EditCaption(int row) {
    // An out-of-range row or a read-only list opens nothing. AllEditTriggers sends the request
    // through the edit override below, so OnEditing is asked here too.
    if (read_only_ || row < 0 || row >= items_.Count()) return false;
    const QModelIndex caption = items_.index(row, 0);
    setCurrentIndex(caption);
    return edit(caption, AllEditTriggers, nullptr);
}

bool TCustomEnhListView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // F2 edits the caption whichever cell of the row is current.
    const QModelIndex caption =
        (trigger == EditKeyPressed || trigger == AllEditTriggers) && index.isValid() ? index.siblingAtColumn(0) : index;
    // Asked for every key press and click too: the events only when an editor would open now (a click
    // on the selected row opens one after the double-click time, through AllEditTriggers).
    const bool opens = !read_only_ && caption.isValid() && caption.column() == 0 && items_.CaptionsEditable() &&
                       state() != EditingState && trigger != SelectedClicked &&
                       (trigger == AllEditTriggers || (editTriggers() & trigger) != 0);
    // OnEditing is asked only when an editor would really open; setting allow to false returns
    // without opening one.
    if (opens && OnEditing) {
        bool allow = true;
        OnEditing(this, caption.row(), allow);
        if (!allow) return false;
    }
    // The base view may still decline; the edit is tracked only if the view is in editing state
    // afterwards.
    const bool opened = QTreeView::edit(caption, trigger, event);
    if (opens && opened && state() == EditingState) {
        // A persistent index follows the row if a sort moves it while the editor is open.
        editing_ = caption;
        edit_committed_ = false;
    }
    return opened;
}

void TCustomEnhListView::commitData(QWidget* editor) {
    auto* line = qobject_cast<QLineEdit*>(editor);
    // Editors other than a caption's line edit take the base path.
    if (line == nullptr || !editing_.isValid()) {
        QTreeView::commitData(editor);
        return;
    }
    // Once per edit: Return commits, and the focus leaving the closing editor would again.
    if (edit_committed_) return;
    edit_committed_ = true;
    QString text = line->text();
    // OnEdited may rewrite the text before column 0 takes it.
    if (OnEdited) OnEdited(this, editing_.row(), text);
    // Checked again because OnEdited may have removed the row, which invalidates the persistent
    // index.
    if (editing_.isValid()) items_.SetText(editing_.row(), 0, text);
}

void TCustomEnhListView::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    // The edit's row and commit flag are copied and reset before the base call, so the edit
    // already counts as over when the resort or OnEditCanceled runs.
    const bool ours = editing_.isValid();
    const int row = editing_.row();
    const bool committed = edit_committed_;
    editing_ = QPersistentModelIndex();
    edit_committed_ = false;
    QTreeView::closeEditor(editor, hint);
    if (!ours) return;
    // A committed edit resorts when AutoResort is on; one closed without a commit, such as by
    // Escape, reports OnEditCanceled.
    if (committed) {
        if (auto_resort_) Resort();
    } else if (OnEditCanceled) {
        OnEditCanceled(this, row);
    }
}

bool TCustomEnhListView::SortsAtAll() const {
    return auto_column_sort_ != TAutoColumnSort::acsNoSort || static_cast<bool>(OnSortItems);
}

void TCustomEnhListView::SortColumn(int column, bool ascending) {
    // This sort satisfies any pending one, so the flag is cleared first.
    resort_pending_ = false;
    SetCurrentSortColumn(column);
    SetCurrentSortAscending(ascending);
    if (OnSortBegin) OnSortBegin(this, column, ascending);
    // OnSortItems gets the model column minus one, so the caption column 0 arrives as -1 and
    // column 2 as 1. An empty comparison leaves the order to items_.Sort and the auto sort style.
    TListItems::RowCompare custom;
    if (OnSortItems)
        custom = [this](int a, int b, int c) {
            int result = 0;
            OnSortItems(this, a, b, c - 1, result);
            return result;
        };
    items_.Sort(column, ascending, auto_sort_style_, custom);
    if (OnSortFinished) OnSortFinished(this, column, ascending);
}

void TCustomEnhListView::Resort() {
    // Marked first, so a sort that cannot run yet is remembered.
    resort_pending_ = true;
    // With nothing to sort by, or a column out of range such as the initial -1, it returns and
    // leaves the flag set for a later EndUpdate or Loaded.
    if (!SortsAtAll() || sort_column_ < 0 || sort_column_ >= ColumnCount()) return;
    if (update_count_ == 0) SortColumn(sort_column_, ascending_);
}

void TCustomEnhListView::BeginUpdate() {
    ++update_count_;
    // Also opens the items' bracket, which holds back row notifications.
    items_.BeginUpdate();
}

void TCustomEnhListView::EndUpdate() {
    // The count never goes below zero. The items' bracket is closed only if one is open, since the
    // initial count of 1 has none.
    if (update_count_ > 0) --update_count_;
    // Rows held back by the bracket arrive here (and may resort on their own).
    if (items_.UpdateCount() > 0) items_.EndUpdate();
    // Nested brackets sort once: after Begin, Begin, Resort, End, the count is 1 and nothing
    // sorts; the last End brings it to 0 and sorts.
    if (update_count_ == 0 && resort_pending_) Resort();
}

void TCustomEnhListView::RowsInserted() {
    if (auto_resort_) Resort();
}

void TCustomEnhListView::SizeColumns(bool to_headers) {
    BeginUpdate();
    for (int c = 0; c < ColumnCount(); ++c) {
        // Content width, or the larger of content and header width; a column never shrinks below 1
        // pixel.
        int width = sizeHintForColumn(c);
        if (to_headers) width = std::max(width, header_->sectionSizeHint(c));
        setColumnWidth(c, std::max(width, 1));
    }
    EndUpdate();
}

void TCustomEnhListView::HeaderClicked(int logical) {
    // In toggle mode, a click on the current column flips the direction and one on another column
    // starts with AutoSortAscending. The direction is set before OnColumnClick and the column
    // after it, so the handler still sees the old column.
    if (auto_column_sort_ == TAutoColumnSort::acsSortToggle)
        SetCurrentSortAscending(logical == sort_column_ ? !ascending_ : auto_sort_ascending_);
    if (OnColumnClick) OnColumnClick(this, logical);
    SetCurrentSortColumn(logical);
    if (auto_column_sort_ == TAutoColumnSort::acsNoSort) return;
    // A click on a long list sorts it a slice per turn of the event loop, so the window keeps
    // answering; a short one (or one sorted by the owner's own comparison) sorts at once.
    if (update_count_ > 0) {
        // Inside a bracket, including before Loaded, a click sorts directly.
        SortColumn(logical, ascending_);
        return;
    }
    ResortInSlices(*this, nullptr);
}

void TCustomEnhListView::Loaded() {
    // Runs once. It forces the count to 0, ending the initial hold, and loads settings when
    // AutoSave is set.
    if (loaded_) return;
    loaded_ = true;
    update_count_ = 0;
    if (SaveSettingsOptions().AutoSave) LoadSettings();
    // When no saved sort was restored, the first column becomes the sort column; otherwise any
    // sort held back until now runs.
    if (!sort_loaded_ && ColumnCount() > 0) {
        SetCurrentSortColumn(0);
        Resort();
    } else if (resort_pending_) {
        Resort();
    }
}

void TCustomEnhListView::showEvent(QShowEvent* event) {
    // A list that nobody marked as ready becomes ready when it is first shown.
    Loaded();
    QTreeView::showEvent(event);
}

void TCustomEnhListView::changeEvent(QEvent* event) {
    // Arrow size follows the font, so the arrows are rebuilt when the font changes.
    if (event->type() == QEvent::FontChange) MakeArrows();
    QTreeView::changeEvent(event);
}

// Selected rows change colour with the focus.
void TCustomEnhListView::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    // Repaints so the selection colours follow the focus.
    viewport()->update();
}

void TCustomEnhListView::focusOutEvent(QFocusEvent* event) {
    QTreeView::focusOutEvent(event);
    viewport()->update();
}

// ---- settings ----

void TCustomEnhListView::SaveSettings() {
    // Without a registry key nothing is saved; the Hold object lives for the whole write.
    if (SaveSettingsOptions().RegistryKey.empty()) return;
    std::shared_ptr<RegistryStore> store = CurrentUserRegistry();
    RegistryStore::Hold hold(*store);
    WriteSettings(*store, SaveSettingsOptions().RegistryKey);
}

void TCustomEnhListView::LoadSettings() {
    if (SaveSettingsOptions().RegistryKey.empty()) return;
    ReadSettings(*CurrentUserRegistry(), SaveSettingsOptions().RegistryKey);
}

void TCustomEnhListView::AutoSaveOnce() {
    // Saves only after Loaded, so a list that never loaded cannot write its defaults over stored
    // settings.
    if (saved_ || !loaded_ || !SaveSettingsOptions().AutoSave) return;
    saved_ = true;
    SaveSettings();
}

void TCustomEnhListView::WriteSettings(RegistryStore& store, const std::string& key) {
    if (SaveSettingsOptions().SaveColumnSizes && ColumnCount() > 0) {
        std::string sizes;
        // Widths go in logical column order as one string, such as "120,80,200", under the key's
        // Columns subkey.
        for (int c = 0; c < ColumnCount(); ++c) sizes += (c ? "," : "") + std::to_string(columnWidth(c));
        store.SetString(key + "\\Columns", "Sizes", sizes);
    }
    if (SaveSettingsOptions().SaveCurrentSort) {
        store.SetDWord(key + "\\Sort", "Ascending", ascending_ ? 1 : 0);
        // Ascending is stored as 1 or 0; an unset sort column of -1 is stored as 0.
        store.SetDWord(key + "\\Sort", "SortCol", static_cast<std::uint32_t>(std::max(sort_column_, 0)));
    }
}

void TCustomEnhListView::ReadSettings(RegistryStore& store, const std::string& key) {
    if (SaveSettingsOptions().SaveColumnSizes) {
        const std::optional<RegValue> sizes = store.GetValue(key + "\\Columns", "Sizes");
        if (sizes && sizes->IsString() && !sizes->Data.empty()) {
            const std::string& text = sizes->Data;
            int column = 0;
            // Walks the pieces separated by commas; extra pieces are ignored and missing ones
            // leave their columns unchanged. With four columns, "120,,x,90" sets column 0 to 120
            // and column 3 to 90.
            for (std::size_t start = 0; column < ColumnCount(); ++column) {
                const std::size_t comma = text.find(',', start);
                const std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                int width = 0;
                const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), width);
                // A piece that is no width leaves its column alone.
                if (!piece.empty() && ec == std::errc() && end == piece.data() + piece.size() && width >= 0)
                    setColumnWidth(column, width);
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        }
    }
    if (SaveSettingsOptions().SaveCurrentSort && ColumnCount() > 0) {
        // Missing or unreadable values mean ascending and column 0; the column is clamped, so 7
        // with three columns gives 2.
        const bool ascending = ReadInt(store, key + "\\Sort", "Ascending").value_or(1) != 0;
        const int column = std::clamp(ReadInt(store, key + "\\Sort", "SortCol").value_or(0), 0, ColumnCount() - 1);
        // The bracket makes the restored sort run once, when EndUpdate closes it.
        BeginUpdate();
        SetCurrentSortAscending(ascending);
        SetCurrentSortColumn(column);
        Resort();
        EndUpdate();
        // Tells Loaded not to replace the restored sort with column 0.
        sort_loaded_ = true;
    }
}

// ---- drawing ----

QRect TCustomEnhListView::SelectionRect(int row, const QRect& row_rect, bool full_row) const {
    QRect r = row_rect;
    // The highlight starts after the image and 2 pixels before the text margin; with a 16-pixel
    // image it begins 18 pixels into the row.
    r.setLeft(row_rect.left() + kTextMargin - 2 + ImageWidth());
    if (full_row) return r;
    const int caption_column = ColumnAt(0);
    // Otherwise it covers the caption text plus a margin on each side, clipped to the caption
    // column's width.
    r.setWidth(fontMetrics().horizontalAdvance(items_.Text(row, caption_column)) + 2 * kTextMargin);
    if (ColumnCount() > 0) r.setRight(std::min(r.right(), row_rect.left() + columnWidth(caption_column) - 1));
    return r;
}

void TCustomEnhListView::SetItemColours(QPainter& p, TOwnerDrawState state, bool selected_colours) const {
    const QPalette& pal = palette();
    // Selected with focus uses the highlighted text colour, selected without focus the button
    // text, and everything else the normal text. With selected_colours false the normal text is
    // always used.
    if (selected_colours && state.Selected && hasFocus()) p.setPen(pal.color(QPalette::Active, QPalette::HighlightedText));
    else if (selected_colours && state.Selected && !hide_selection_) p.setPen(pal.color(QPalette::ButtonText));
    else p.setPen(pal.color(QPalette::Text));
}

bool TCustomEnhListView::RowSelected(int row) const {
    // False when there is no selection model.
    return selectionModel() && selectionModel()->rowIntersectsSelection(row, {});
}

void TCustomEnhListView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Only owner-drawn fixed style takes this path.
    if (style_ != TLVStyle::lvOwnerDrawFixed) {
        QTreeView::drawRow(painter, option, index);
        return;
    }
    const int row = index.row();
    // The row spans the header's whole length from the first displayed column, so it follows
    // scrolling and reordered columns.
    const QRect rect(header_->sectionViewportPosition(ColumnAt(0)), option.rect.top(), header_->length(),
                     option.rect.height());
    TOwnerDrawState state;
    state.Selected = RowSelected(row);
    state.Focused = currentIndex().isValid() && currentIndex().row() == row;

    QPainter& p = *painter;
    p.save();
    p.setFont(RowFont(row));
    p.setBrush(palette().base());
    // Default drawing is on unless OnDrawItem exists; the handler may turn it on and choose
    // full-row selection.
    bool default_drawing = !OnDrawItem;
    bool full_row = FullRowForDrawing();
    if (OnDrawItem) OnDrawItem(const_cast<TCustomEnhListView*>(this), p, row, rect, state, default_drawing, full_row);
    if (default_drawing) {
        p.fillRect(rect, palette().base());
        const QRect selection = SelectionRect(row, rect, full_row);
        // The highlight is skipped when HideSelection is on and the list lacks focus; it is the
        // highlight colour with focus and the button colour without.
        if (state.Selected && !(hide_selection_ && !hasFocus()))
            p.fillRect(selection, hasFocus() ? palette().color(QPalette::Active, QPalette::Highlight)
                                             : palette().color(QPalette::Button));
        DefaultDrawItem(p, row, rect, full_row, state);
        // The focus frame surrounds the selection rectangle and shows only while the list has
        // focus.
        if (state.Focused && hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = selection;
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
        }
        if (OnAfterDefaultDrawItem) OnAfterDefaultDrawItem(const_cast<TCustomEnhListView*>(this), p, row, rect, state);
    }
    p.restore();
}

void TCustomEnhListView::DefaultDrawItem(QPainter& p, int row, const QRect& rect, bool full_row,
                                         TOwnerDrawState state) const {
    if (ColumnCount() == 0) return;
    SetItemColours(p, state, true);
    const int caption_column = ColumnAt(0);
    // The caption cell is its column's width less 2 pixels. An image index out of range draws no
    // image but still moves the text.
    QRect cell(rect.left(), rect.top(), columnWidth(caption_column) - 2, rect.height());
    const int image = items_.ImageIndex(row, caption_column);
    const bool left_aligned = !(items_.ColumnAlignment(caption_column) & (Qt::AlignRight | Qt::AlignHCenter));
    if (!small_images_.empty()) {
        if (image >= 0 && image < static_cast<int>(small_images_.size()))
            p.drawPixmap(cell.left() + kImageOffset, rect.top(), small_images_[static_cast<size_t>(image)]);
        // Only left-aligned captions move past the image.
        if (left_aligned) cell.setLeft(cell.left() + ImageWidth() + kTextMargin);
    } else {
        cell.setLeft(cell.left() + kTextMargin);
    }
    DrawSubItem(p, row, caption_column, cell, state);
    // Other columns go in display order, hidden ones skipped; without full-row selection they use
    // the normal colours.
    for (int position = 1; position < ColumnCount(); ++position) {
        const int column = ColumnAt(position);
        if (header_->isSectionHidden(column)) continue;
        if (!full_row) SetItemColours(p, state, false);
        QRect sub(header_->sectionViewportPosition(column), rect.top(), columnWidth(column), rect.height());
        // Right-aligned or centred text gets a margin on both sides, left-aligned only on the
        // left.
        if (items_.ColumnAlignment(column) & (Qt::AlignRight | Qt::AlignHCenter)) sub.adjust(kTextMargin, 0, -kTextMargin, 0);
        else sub.adjust(kTextMargin, 0, 0, 0);
        DrawSubItem(p, row, column, sub, state);
    }
}

bool TCustomEnhListView::DrawSubItem(QPainter& p, int row, int column, const QRect& rect, TOwnerDrawState state) const {
    bool default_drawing = !OnDrawSubItem;
    // The handler gets the column minus one, so the caption is -1. The return value tells whether
    // the default text was drawn.
    if (OnDrawSubItem) OnDrawSubItem(const_cast<TCustomEnhListView*>(this), p, row, column - 1, rect, state, default_drawing);
    if (default_drawing) DrawCellText(p, items_.Text(row, column), rect, items_.ColumnAlignment(column));
    return default_drawing;
}

void TCustomEnhListView::DrawCellText(QPainter& p, const QString& text, const QRect& rect, Qt::Alignment alignment) const {
    // Nothing is drawn into a zero-width cell; longer text ends in an ellipsis and stays on one
    // line, vertically centred.
    if (rect.width() <= 0 || text.isEmpty()) return;
    const QString shown = p.fontMetrics().elidedText(text, Qt::ElideRight, rect.width());
    p.drawText(rect, static_cast<int>((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine), shown);
}

// ---- header drawing ----

bool TCustomEnhListView::HeaderOwnerDrawn() const { return show_sort_arrows_ || static_cast<bool>(OnDrawHeader); }

int TCustomEnhListView::ArrowSide() const {
    // The height of "Wy" less 6, rounded down to even; a height of 17 gives 10. Anything below 1
    // gives 0, which means no arrows.
    const int side = (QFontMetrics(font()).boundingRect(QStringLiteral("Wy")).height() - 6) & ~1;
    return side < 1 ? 0 : side;
}

void TCustomEnhListView::MakeArrows() {
    // Cleared first, so arrows that are off or too small leave null pixmaps, which the header
    // drawing checks for.
    arrow_up_ = arrow_down_ = QPixmap();
    const int side = ArrowSide();
    if (!show_sort_arrows_ || side == 0) return;
    const QPalette& pal = palette();
    auto make = [&](bool up) {
        QPixmap pixmap(side, side);
        pixmap.fill(pal.color(QPalette::Button));
        QPainter p(&pixmap);
        // Half-pixel points put each line on whole pixels; the dark and light edges give the
        // triangles a raised look on the button colour.
        const QPointF top(side / 2.0, 0.5), left(0.5, side - 0.5), right(side - 0.5, side - 0.5);
        const QPointF bottom(side / 2.0, side - 0.5), tl(0.5, 0.5), tr(side - 0.5, 0.5);
        if (up) {
            p.setPen(pal.color(QPalette::Dark));
            p.drawLine(top, left);
            p.setPen(pal.color(QPalette::Light));
            p.drawLine(top, right);
            p.drawLine(left, right);
        } else {
            p.setPen(pal.color(QPalette::Dark));
            p.drawLine(tl, tr);
            p.drawLine(tl, bottom);
            p.setPen(pal.color(QPalette::Light));
            p.drawLine(tr, bottom);
        }
        return pixmap;
    };
    arrow_up_ = make(true);
    arrow_down_ = make(false);
}

void TCustomEnhListView::DrawArrow(QPainter& p, int x, const QRect& item) const {
    // Up when ascending, unless the arrows are reversed.
    const bool up = ascending_ != reverse_sort_arrows_;
    const QPixmap& arrow = up ? arrow_up_ : arrow_down_;
    if (arrow.isNull()) return;
    const QRect where(x, item.top() + (item.height() - arrow.height()) / 2, arrow.width(), arrow.height());
    // An arrow that does not fit wholly inside the item is left out, so narrow columns show none.
    if (item.contains(where)) p.drawPixmap(where, arrow);
}

void TCustomEnhListView::DrawHeaderSection(QPainter& p, const QRect& rect, int logical) const {
    p.setFont(font());
    const bool pressed = header_->PressedSection() == logical;
    bool default_drawing = !OnDrawHeader;
    if (OnDrawHeader) OnDrawHeader(const_cast<TCustomEnhListView*>(this), p, logical, rect, pressed, default_drawing);
    if (default_drawing) DefaultDrawHeader(p, rect, logical, pressed);
}

QRect TCustomEnhListView::DrawHeaderFrame(QPainter& p, const QRect& rect, int logical, bool pressed) const {
    QStyleOptionHeader opt;
    opt.initFrom(header_);
    opt.rect = rect;
    opt.section = logical;
    opt.orientation = Qt::Horizontal;
    if (pressed) opt.state |= QStyle::State_Sunken;
    // A pressed item is drawn sunken.
    style()->drawControl(QStyle::CE_HeaderSection, &opt, &p, header_);
    // The item's text area, 2 pixels inside; a pressed item's contents move 1 pixel right and down.
    QRect item = rect.adjusted(2, 2, -2, -2);
    if (pressed) item.translate(1, 1);
    return item;
}

void TCustomEnhListView::DefaultDrawHeader(QPainter& p, const QRect& rect, int logical, bool pressed) const {
    const QRect item = DrawHeaderFrame(p, rect, logical, pressed);
    const Qt::Alignment alignment = items_.ColumnAlignment(logical);
    const bool right = alignment & Qt::AlignRight;
    QRect space = item;
    if (right) space.setRight(space.right() - kTextMargin);
    else space.setLeft(space.left() + kTextMargin);
    const bool arrow = logical == sort_column_ && show_sort_arrows_ && auto_column_sort_ != TAutoColumnSort::acsNoSort &&
                       !arrow_up_.isNull();
    // Room for the arrow plus 8 pixels is taken from the side opposite the text; with a 100-pixel
    // space and a 10-pixel arrow, the text gets 82 pixels.
    const int reserve = arrow ? arrow_up_.width() + 8 : 0;
    if (right) space.setLeft(space.left() + reserve);
    else space.setRight(space.right() - reserve);

    const QString caption = items_.headerData(logical, Qt::Horizontal).toString();
    const QString shown = p.fontMetrics().elidedText(caption, Qt::ElideRight, std::max(space.width(), 0));
    // The text rectangle is as wide as the elided caption, never wider than the space.
    const int width = std::min(p.fontMetrics().horizontalAdvance(shown), std::max(space.width(), 0));
    int left = space.left();
    if (right) left = space.right() + 1 - width;
    else if (alignment & Qt::AlignHCenter) left = space.left() + (space.width() - width) / 2;
    const QRect text(left, item.top(), width, item.height());
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    // The arrow sits 8 pixels beyond the text: to its left for right-aligned captions, otherwise
    // to its right. Its fit is checked against the whole section.
    if (arrow) DrawArrow(p, right ? text.left() - 8 - arrow_up_.width() : text.right() + 1 + 8, rect);
}

}  // namespace corvane
