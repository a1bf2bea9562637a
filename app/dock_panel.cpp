/*
 * Wraps views in frames that can be docked into four splitter-held panels around the main area, or
 * floated as tool windows and dragged back. Presses and moves on a frame's grabber go to
 * TDockSite::DragMove and DragDrop. PanelAt picks the target panel, and DockZoneAt picks where the
 * frame goes inside it. Dock then puts the frame into that panel's inner splitter through
 * DockDrop, which opens a shut panel by taking room from a filler widget in the outer splitter.
 * UnDock shuts the panel once its last frame leaves. Float makes a frame a Qt::Tool window, and
 * Release hands the view back and deletes the frame later.
 */
#include "app/dock_panel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QRubberBand>
#include <QSplitterHandle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <numeric>

namespace corvane {
namespace {

const QColor kSplitterColor(0xFF, 0xC0, 0x00);  // $00C0FF
// Pixel width of every splitter handle, outer and inner.
constexpr int kSplitterWidth = 3;
// Pixel height of the caption strip; the close button is sized 2 px less so it fits inside it.
constexpr int kGrabberHeight = 18;
// What an empty panel previews beyond its edge.
constexpr int kStatusPreview = 140;
constexpr int kBottomPreview = 160;
// How far into the window a shut panel takes a drop.
constexpr int kShutDropStrip = 12;

}  // namespace

// The rectangle is cut into fifths, and the checks run left, top, right, bottom, so corners go to
// whichever side is tested first: top-right is Top, bottom-left is Left, bottom-right is Right.
// For example, panel (0,0,100,50) with the mouse at (50,5): x is not under 20, y is under 10, so
// the zone is Top with rect (0,0,100,10). A mouse outside the panel returns a default-made
// TDockZone.
TDockZone DockZoneAt(const QRect& panel, const QPoint& mouse) {
    const int l = panel.left(), t = panel.top(), w = panel.width(), h = panel.height();
    TDockZone zone;
    if (!panel.contains(mouse)) return zone;
    const int x = mouse.x(), y = mouse.y();
    if (x < l + w / 5) {
        zone = {TDockAlign::Left, QRect(l, t, w / 5, h)};
    } else if (y < t + h / 5) {
        zone = {TDockAlign::Top, QRect(l, t, w, h / 5)};
    } else if (x >= l + w / 5 * 4) {
        // With integer division the right strip takes the remainder: w = 103 gives w/5*4 = 80 and
        // a strip 23 wide.
        zone = {TDockAlign::Right, QRect(l + w / 5 * 4, t, w - w / 5 * 4, h)};
    } else if (y >= t + h / 5 * 4) {
        zone = {TDockAlign::Bottom, QRect(l, t + h / 5 * 4, w, h - h / 5 * 4)};
    } else {
        // The centre covers three fifths each way, between the four edge strips.
        zone = {TDockAlign::Client, QRect(l + w / 5, t + h / 5, w / 5 * 3, h / 5 * 3)};
    }
    return zone;
}

// TDockSplitter --------------------------------------------------------------------------------

TDockSplitter::TDockSplitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent) {
    setHandleWidth(kSplitterWidth);
    // The user cannot drag any child down to nothing; a panel only shuts through ShowDockPanel.
    setChildrenCollapsible(false);
}

QSplitterHandle* TDockSplitter::createHandle() {
    // Each handle paints its palette's Window colour only because auto-fill is turned on; without
    // it the colour set here would not show.
    auto* handle = QSplitter::createHandle();
    QPalette palette = handle->palette();
    palette.setColor(QPalette::Window, kSplitterColor);
    handle->setPalette(palette);
    handle->setAutoFillBackground(true);
    return handle;
}

void TDockSplitter::NameHandle(int index, const QString& name) {
    // handle() returns null for an index out of range, so a wrong index names nothing instead of
    // crashing.
    if (QSplitterHandle* h = handle(index)) h->setObjectName(name);
}

// TDockFrame -----------------------------------------------------------------------------------

TDockFrame::TDockFrame(QWidget* view, TDockSite& site) : view_(view), site_(site) {
    // The grabber strip sits above the view and doubles as the drag handle; the frame filters the
    // grabber's mouse events (and the caption's, which covers most of it).
    grabber_ = new QWidget(this);
    grabber_->setFixedHeight(kGrabberHeight);
    grabber_->setCursor(Qt::SizeAllCursor);
    QPalette palette = grabber_->palette();
    palette.setColor(QPalette::Window, QColor(0x00, 0x33, 0x66));
    palette.setColor(QPalette::WindowText, Qt::white);
    grabber_->setPalette(palette);
    grabber_->setAutoFillBackground(true);
    caption_ = new QLabel(grabber_);
    caption_->setPalette(palette);
    QFont font = caption_->font();
    font.setPixelSize(11);
    font.setBold(true);
    caption_->setFont(font);
    close_ = new QToolButton(grabber_);
    close_->setText(QStringLiteral("\u00D7"));
    close_->setAutoRaise(true);
    close_->setFixedSize(kGrabberHeight - 2, kGrabberHeight - 2);
    close_->setCursor(Qt::ArrowCursor);
    auto* row = new QHBoxLayout(grabber_);
    row->setContentsMargins(4, 0, 1, 0);
    row->addWidget(caption_, 1);
    row->addWidget(close_);
    // A click on the close button does not close anything here; it only raises OnClose, which the
    // site forwards as OnCloseView.
    connect(close_, &QToolButton::clicked, this, [this] {
        if (OnClose) OnClose(*this);
    });
    grabber_->installEventFilter(this);
    caption_->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(grabber_);
    // The view is re-parented and turned into a plain child, so a view that was a top-level window
    // now sits under the grabber.
    view->setParent(this);
    view->setWindowFlags(Qt::Widget);
    layout->addWidget(view, 1);
    // The frame watches the view only for title changes, to keep the caption and its own window
    // title in step.
    view->installEventFilter(this);
    UpdateCaption();
}

TDockFrame::~TDockFrame() {
    // A view still inside goes with the frame only when nobody took it out first.
    if (view_) view_->removeEventFilter(this);
}

void TDockFrame::UpdateCaption() {
    if (!view_) return;
    caption_->setText(view_->windowTitle());
    setWindowTitle(view_->windowTitle());
}

// Mouse events on the grabber or caption are consumed. A left press records the point and its
// offset from the frame's top-left corner. A move shorter than the start-drag distance (Manhattan
// length) does nothing. A longer move starts the drag and passes each point to the site, and the
// release ends the drag with a drop. Other buttons and events fall through to the base filter.
bool TDockFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_) {
        if (event->type() == QEvent::WindowTitleChange) UpdateCaption();
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) break;
        pressed_ = true;
        dragging_ = false;
        press_ = mouse->globalPosition().toPoint();
        // The offset keeps the grab point under the cursor while DragMove moves the floated frame
        // to the cursor minus this offset.
        press_offset_ = press_ - mapToGlobal(QPoint(0, 0));
        return true;
    }
    case QEvent::MouseMove: {
        if (!pressed_) break;
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        if (!dragging_ && (global - press_).manhattanLength() < QApplication::startDragDistance()) return true;
        dragging_ = true;
        site_.DragMove(*this, global, press_offset_);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!pressed_) break;
        pressed_ = false;
        if (dragging_) {
            dragging_ = false;
            // DragMove grabs the mouse for the grabber when it floats a docked frame mid-drag;
            // that grab ends here, before the drop can re-parent the frame.
            if (QWidget::mouseGrabber() == grabber_) grabber_->releaseMouse();
            site_.DragDrop(*this, static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        }
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TDockFrame::closeEvent(QCloseEvent* event) {
    if (event->spontaneous()) {
        // The floating window's close box: the view closes as from its grabber.
        event->ignore();
        if (OnClose) OnClose(*this);
        return;
    }
    // Closed by the program (the tray hiding the application): only hidden, the view lives on.
    event->accept();
    // Only a frame that was showing is reported, so the site does not keep a frame that was
    // already hidden.
    if (isVisible()) site_.NoteHidden(*this);
}

// TDockPanel -----------------------------------------------------------------------------------

TDockPanel::TDockPanel(const QString& name, bool side_panel, int open_size, TDockSplitter& splitter, int index,
                       int filler, QWidget* parent)
    : QWidget(parent), side_(side_panel), open_size_(open_size), splitter_(splitter), index_(index), filler_(filler) {
    setObjectName(name);
    // The inner splitter runs along the panel's long side: vertical for the left and right panels,
    // horizontal for the others.
    clients_ = new QSplitter(side_panel ? Qt::Vertical : Qt::Horizontal, this);
    clients_->setHandleWidth(kSplitterWidth);
    clients_->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(clients_);
    setMinimumSize(0, 0);
    // Stretch 0 keeps the panel at its own size when the window resizes, so the filler widget gets
    // all the growth. The panel starts shut.
    splitter.insertWidget(index, this);
    splitter.setStretchFactor(index, 0);
    hide();
}

// A shut panel takes no room; an open one reports the splitter-direction extent, width for a side
// panel and height otherwise.
int TDockPanel::Extent() const {
    if (isHidden()) return 0;
    return side_ ? width() : height();
}

// QSplitter never shows handle 0, so a panel at index 0 uses handle 1, the one between it and the
// next widget. In splMain the left panel (index 0) and the right panel (index 2) thus use handles
// 1 and 2.
QSplitterHandle* TDockPanel::Handle() const { return splitter_.handle(index_ == 0 ? 1 : index_); }

// Only TDockFrame children count; anything else in the inner splitter is skipped.
std::vector<TDockFrame*> TDockPanel::Clients() const {
    std::vector<TDockFrame*> clients;
    for (int i = 0; i < clients_->count(); ++i)
        if (auto* frame = qobject_cast<TDockFrame*>(clients_->widget(i))) clients.push_back(frame);
    return clients;
}

// isHidden, not isVisible: frames inside a shut panel still count as visible clients.
int TDockPanel::CountVisibleDockClients() const {
    int count = 0;
    for (TDockFrame* frame : Clients())
        if (!frame->isHidden()) ++count;
    return count;
}

void TDockPanel::DockDrop(TDockFrame& frame, TDockAlign align) {
    // Taken before the insert, so it tells whether this drop brings the panel its first frame and
    // must open it.
    const bool first = Clients().empty();
    // Across the panel's long side only: a side panel stacks its clients top to bottom, the others
    // left to right.
    const bool front = align == TDockAlign::Top || align == TDockAlign::Left;
    // Right, Bottom and Client all append at the end.
    clients_->insertWidget(front ? 0 : clients_->count(), &frame);
    frame.show();
    if (first) ShowDockPanel(true);
    // Equal shares after every arrival, as the dock manager laid its zones out again.
    const int count = clients_->count();
    const int extent = side_ ? clients_->height() : clients_->width();
    // For example, a 300 px inner splitter with two frames gives [150,150]. Both max(1,...) guards
    // cover an inner splitter not yet laid out (extent 0), which still gets sizes of 1 each.
    clients_->setSizes(QList<int>(count, std::max(1, extent / std::max(1, count))));
}

void TDockPanel::UnDock(TDockFrame& frame) {
    (void)frame;
    // The frame has left the splitter already (re-parented or released).
    if (Clients().empty()) ShowDockPanel(false);
}

// A panel holding frames previews the zone under the mouse. An empty panel previews the room it
// would open into from its edge line: the left panel grows right by its open size, the right panel
// grows left, and the status and bottom panels grow upward by 140 and 160 px. The left, right and
// status cases are chosen by object name; any other name gets the 160 px upward preview.
QRect TDockPanel::DockOverPreview(const QPoint& global) const {
    const QRect area = Place();
    if (!Clients().empty()) return DockZoneAt(area, global).rect;
    const QPoint at = area.topLeft();
    if (objectName() == QLatin1String("pnlLeftDock")) return QRect(at, QSize(open_size_, area.height()));
    if (objectName() == QLatin1String("pnlRightDock"))
        return QRect(at - QPoint(open_size_, 0), QSize(open_size_, area.height()));
    const int above = objectName() == QLatin1String("pnlStatus") ? kStatusPreview : kBottomPreview;
    return QRect(at - QPoint(0, above), QSize(area.width(), above));
}

// When hidden, the result is a zero-thickness line at the splitter edge where the panel would
// open. A panel before its filler sits at the left or top edge, one after it at the right or
// bottom edge; for example, the right panel (index 2, filler 1) gets the column whole.right()+1.
QRect TDockPanel::Place() const {
    if (isVisible()) return QRect(mapToGlobal(QPoint(0, 0)), size());
    // A hidden widget keeps a stale geometry: the splitter says where the panel would open.
    const QRect whole(splitter_.mapToGlobal(QPoint(0, 0)), splitter_.size());
    const bool first = index_ < filler_;
    if (side_) return QRect(first ? whole.left() : whole.right() + 1, whole.top(), 0, whole.height());
    return QRect(whole.left(), first ? whole.top() : whole.bottom() + 1, whole.width(), 0);
}

// An open panel takes drops over its whole place. A shut one takes a 12 px strip just inside its
// edge, and stacked moves the strip in by further strips. Bottom-edge case: with stacked 0 the
// inward step is -12, so the strip covers the last 12 px above the line; with stacked 1 it is -24.
// An empty rect, matching nothing, comes back while the splitter itself is hidden.
QRect TDockPanel::DropArea(int stacked) const {
    if (isVisible()) return Place();
    if (!splitter_.isVisible()) return {};
    const QRect line = Place();
    const bool first = index_ < filler_;
    const int inward = (first ? stacked : -stacked - 1) * kShutDropStrip;
    if (side_) return QRect(line.left() + inward, line.top(), kShutDropStrip, line.height());
    return QRect(line.left(), line.top() + inward, line.width(), kShutDropStrip);
}

void TDockPanel::ShowDockPanel(bool open, QWidget* client) {
    // A close request is refused while more than one frame still shows; the given client is shown
    // anyway.
    if (!open && CountVisibleDockClients() > 1) {
        if (client) client->show();
        return;
    }
    if (QSplitterHandle* handle = Handle()) handle->setVisible(open);
    // open_ makes repeated open or close calls do nothing beyond the handle and client steps.
    if (open && !open_) {
        open_ = true;
        // Sizes are read before the panel shows, so the total is the splitter's current room. The
        // panel gets its open size and the filler gets the rest: splMain [0,640,0] with the left
        // panel opening at 200 becomes [200,640,0]; the others add up to 200, so the filler gets
        // 440, giving [200,440,0].
        QList<int> sizes = splitter_.sizes();
        setVisible(true);
        // Both the panel's and the filler's index must exist in the list before it is rewritten.
        if (sizes.size() > std::max(index_, filler_)) {
            const int total = std::accumulate(sizes.begin(), sizes.end(), 0);
            sizes[index_] = open_size_;
            int others = 0;
            for (int i = 0; i < sizes.size(); ++i)
                if (i != filler_) others += sizes[i];
            sizes[filler_] = std::max(0, total - others);
            splitter_.setSizes(sizes);
        }
        if (side_)
            resize(open_size_, height());
        else
            resize(width(), open_size_);
    } else if (!open && open_) {
        open_ = false;
        setVisible(false);
    }
    if (client) client->show();
}

// TDockSite ------------------------------------------------------------------------------------

TDockSite::TDockSite(QWidget* window) : QObject(window), window_(window) {}

TDockSite::~TDockSite() = default;

TDockFrame* TDockSite::FindFrame(const QWidget* view) const {
    for (const auto& frame : frames_)
        if (frame && frame->View() == view) return frame;
    return nullptr;
}

// Each view gets one frame, made on first request and reused after that; the frame's close is
// reported with its view.
TDockFrame& TDockSite::FrameOf(QWidget* view) {
    if (TDockFrame* frame = FindFrame(view)) return *frame;
    auto* frame = new TDockFrame(view, *this);
    frame->OnClose = [this](TDockFrame& f) {
        if (OnCloseView) OnCloseView(f.View());
    };
    frames_.emplace_back(frame);
    return *frame;
}

// Null for a frame that floats or was never docked.
TDockPanel* TDockSite::PanelOf(const TDockFrame& frame) const {
    for (TDockPanel* panel : panels_)
        for (TDockFrame* client : panel->Clients())
            if (client == &frame) return panel;
    return nullptr;
}

TDockPanel* TDockSite::PanelAt(const QPoint& global) const {
    // A shut panel takes only the strip at its edge, and that strip before any open panel: the open
    // bottom panel reaches down to the window's foot, where the shut status panel's strip lies, and
    // would otherwise take every drop meant to bring the status panel back.
    // Shut panels opening across the same way from one edge (the status panel and the bottom panel
    // both at the window's foot) would share a strip: each later one takes the strip inside the last.
    std::vector<std::pair<const TDockPanel*, QRect>> strips;
    for (TDockPanel* panel : panels_) {
        if (panel->isVisible()) continue;
        QRect strip = panel->DropArea();
        // Each try moves this panel's strip one strip further in until it overlaps no earlier
        // strip of the same kind (side or not). An empty strip, from a hidden splitter, ends the
        // loop at once and matches nothing.
        for (int stacked = 1; !strip.isEmpty(); ++stacked) {
            const bool shared = std::any_of(strips.begin(), strips.end(), [&](const auto& other) {
                return other.first->SidePanel() == panel->SidePanel() && other.second.intersects(strip);
            });
            if (!shared) break;
            strip = panel->DropArea(stacked);
        }
        if (strip.contains(global)) return panel;
        strips.emplace_back(panel, strip);
    }
    for (TDockPanel* panel : panels_)
        if (panel->isVisible() && panel->DropArea().contains(global)) return panel;
    return nullptr;
}

void TDockSite::Detach(TDockFrame& frame) {
    TDockPanel* panel = PanelOf(frame);
    // A frame in no panel, such as a floating one, is left alone.
    if (!panel) return;
    frame.hide();
    frame.setParent(nullptr);
    // UnDock runs after the frame has left the inner splitter, because it decides to shut the
    // panel from Clients(), which must no longer list the frame.
    panel->UnDock(frame);
}

void TDockSite::Dock(QWidget* view, TDockPanel& panel, TDockAlign align) {
    TDockFrame& frame = FrameOf(view);
    TDockPanel* from = PanelOf(frame);
    // A drop back onto the frame's own panel only shows it again; the frame keeps its place and
    // the requested alignment is ignored.
    if (from == &panel) {
        frame.show();
        view->show();
        return;
    }
    if (from) Detach(frame);
    if (frame.isWindow()) {
        // Straight from tool window to child: through a parentless step its window handle stayed
        // behind, at the floating place, and took the mouse meant for the docked view.
        frame.hide();
        frame.setParent(window_, Qt::Widget);
    }
    // A docked frame must not be shown again as a floating window by RestoreHidden.
    hidden_.erase(std::remove(hidden_.begin(), hidden_.end(), &frame), hidden_.end());
    panel.DockDrop(frame, align);
    view->show();
}

void TDockSite::Float(QWidget* view, const QRect& bounds) {
    TDockFrame& frame = FrameOf(view);
    // A frame already floating as a tool window of the main window is left where it is.
    if (frame.isWindow() && frame.parentWidget() == window_) return;
    // Without explicit bounds the frame keeps its on-screen place when visible, or starts 40 px
    // inside the window. It keeps its size unless that is invalid or empty, in which case the
    // view's size hint is used.
    const QRect was(frame.isVisible() ? frame.mapToGlobal(QPoint(0, 0)) : window_->mapToGlobal(QPoint(40, 40)),
                    frame.size().isValid() && !frame.size().isEmpty() ? frame.size() : view->sizeHint());
    Detach(frame);
    frame.setParent(window_, Qt::Tool);
    frame.setGeometry(bounds.isEmpty() ? was : bounds);
    frame.show();
    view->show();
}

// The view leaves with no parent and no filter from the frame, so deleting the frame later does
// not delete the view as its child. The frame also goes from both lists, so nothing reaches it
// after this.
void TDockSite::Release(QWidget* view) {
    TDockFrame* frame = FindFrame(view);
    if (!frame) return;
    Detach(*frame);
    frame->hide();
    view->hide();
    view->removeEventFilter(frame);
    view->setParent(nullptr);
    frames_.erase(std::remove(frames_.begin(), frames_.end(), frame), frames_.end());
    hidden_.erase(std::remove(hidden_.begin(), hidden_.end(), frame), hidden_.end());
    // The frame may be the sender of the click that closes its view.
    frame->deleteLater();
}

void TDockSite::DragMove(TDockFrame& frame, const QPoint& global, const QPoint& offset) {
    // The first real move of a docked frame floats it. The grabber then takes the mouse so the
    // remaining moves and the release still reach it after it has become a separate window.
    if (!frame.isWindow()) {
        Float(frame.View());
        frame.Grabber()->grabMouse();
    }
    frame.move(global - offset);
    TDockPanel* panel = PanelAt(global);
    if (!panel) {
        if (preview_) preview_->hide();
        return;
    }
    // The preview band is made on first need and reused until the drop deletes it.
    if (!preview_) preview_ = new QRubberBand(QRubberBand::Rectangle);
    preview_->setGeometry(panel->DockOverPreview(global));
    preview_->show();
}

void TDockSite::DragDrop(TDockFrame& frame, const QPoint& global) {
    if (preview_) {
        delete preview_;
        preview_ = nullptr;
    }
    TDockPanel* panel = PanelAt(global);
    if (!panel) return;
    // An empty panel always takes the frame as Client; otherwise the zone is worked out over the
    // panel's drop area. A drop over no panel leaves the frame floating where it was released.
    const TDockAlign align = panel->Clients().empty()
                                 ? TDockAlign::Client
                                 : DockZoneAt(panel->DropArea(), global).align;
    Dock(frame.View(), *panel, align);
}

void TDockSite::RestoreHidden() {
    // Only frames still floating are shown again; docked ones come back with the main window. Null
    // entries are skipped, and the list is emptied either way.
    for (const auto& frame : hidden_)
        if (frame && frame->isWindow()) frame->show();
    hidden_.clear();
}

}  // namespace corvane
