/*
 * Drives TCustomEnhListView through real mouse, key and paint events, then checks the rows it
 * shows, the callbacks it fires and the settings it reads and writes. Each test gets a fresh view
 * from the fixture. That view has a fixed palette, a sort counter hooked to OnSortFinished and an
 * empty registry store installed as the current user's, which TearDown puts back. The tests rely
 * on the view sorting nothing until it is shown or until the outermost update bracket closes.
 * Results are read back through the model, in view order.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QTest>

#include "platform/registry/current_user.h"
#include "platform/registry/registry_store.h"
#include "tests/support/gui_app.h"
#include "tests/support/screenshot.h"
#include "widgets/enh_list_view.h"

namespace corvane {
namespace {

// Magenta highlight, so selected pixels can be told apart from the white base and dark text when
// scanning a grabbed image.
const QColor kHighlight(255, 0, 255);

// Declared as the fixture's first member, so the application exists before the view member is
// built; members are constructed in declaration order, and SetUp runs only after all of them.
struct AppFirst {
    AppFirst() { testing::GuiApp(); }
};

class EnhListView : public ::testing::Test {
protected:
    void SetUp() override {
        testing::GuiApp();
        // Every test starts on an empty store, so registry values written by one test never reach
        // another; the old store is kept for TearDown.
        previous_ = SetCurrentUserRegistry(std::make_shared<RegistryStore>());
        view.setObjectName("EnhListView");
        view.resize(420, 200);
        QPalette pal = view.palette();
        pal.setColor(QPalette::Highlight, kHighlight);
        pal.setColor(QPalette::Base, Qt::white);
        view.setPalette(pal);
        // Counts every sort the view reports; tests compare this count before and after an action
        // to prove that a sort happened or did not.
        view.OnSortFinished = [this](TCustomEnhListView*, int, bool) { ++sorts; };
    }
    void TearDown() override { SetCurrentUserRegistry(previous_); }

    // Reads one column through the model row by row, so the list comes back in the order the view
    // currently shows.
    QStringList Texts(int column = 0) const {
        QStringList texts;
        const QAbstractItemModel* m = view.model();
        for (int r = 0; r < m->rowCount(); ++r) texts << m->index(r, column).data().toString();
        return texts;
    }
    // Clicks 5 pixels inside the left edge of the section's visible position, at mid-height, so
    // the click lands on the logical column even after columns are resized.
    void ClickHeader(int logical) {
        QHeaderView* h = view.header();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(logical) + 5, h->height() / 2));
    }
    // Waits for the window to be exposed and active, since the first sort and the focus-dependent
    // painting both depend on the shown window.
    void Show() {
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    }

    // Must stay above view, or the widget would be built before any application object exists.
    AppFirst app_;
    TCustomEnhListView view;
    int sorts = 0;
    std::shared_ptr<RegistryStore> previous_;
};

TEST_F(EnhListView, HeaderClicksSortToggleAndSwitchColumns) {
    view.AddColumn("Name", 150);
    view.AddColumn("Size", 70, Qt::AlignRight);
    const QStringList names = {"b", "c", "a"}, sizes = {"10", "9", "100"};
    for (int i = 0; i < 3; ++i) view.Items().AddRow({names[i], sizes[i]});
    view.SetAutoColumnSort(TAutoColumnSort::acsSortToggle);
    // Rows and the sort mode are set, but no sort may run until Show.
    EXPECT_EQ(sorts, 0) << "nothing sorts before the list is ready";
    Show();
    EXPECT_EQ(view.CurrentSortColumn(), 0);
    EXPECT_EQ(Texts(), QStringList({"a", "b", "c"})) << "the first sort is on the first column";

    // acsSortToggle: a second click on the sorted column flips the direction, giving c, b, a.
    ClickHeader(0);
    EXPECT_EQ(Texts(), QStringList({"c", "b", "a"}));
    ClickHeader(0);
    EXPECT_EQ(Texts(), QStringList({"a", "b", "c"}));
    view.SetAutoSortAscending(false);
    // A newly clicked column starts in the direction set by SetAutoSortAscending, here descending.
    // The sizes compare as numbers: 100, 10, 9, where a text sort would give 9, 100, 10.
    ClickHeader(1);
    EXPECT_EQ(Texts(1), QStringList({"100", "10", "9"}));
    EXPECT_EQ(view.CurrentSortColumn(), 1);
    view.SetAutoSortAscending(true);
    ClickHeader(0);
    EXPECT_EQ(Texts(), QStringList({"a", "b", "c"}));

    // acsSort keeps the direction; acsNoSort only reports the click.
    view.SetAutoColumnSort(TAutoColumnSort::acsSort);
    // Column 0 is already sorted ascending, so clicking it again under acsSort leaves a, b, c
    // unchanged.
    ClickHeader(0);
    EXPECT_EQ(Texts(), QStringList({"a", "b", "c"}));
    view.SetAutoColumnSort(TAutoColumnSort::acsNoSort);
    int clicked = -1;
    view.OnColumnClick = [&](TCustomEnhListView*, int c) { clicked = c; };
    // Any sort caused by the next click would raise the count above this value.
    const int before = sorts;
    ClickHeader(1);
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(sorts, before);
}

TEST_F(EnhListView, BracketsSortOnceAndAutoResortOffKeepsRowsInPlace) {
    view.AddColumn("Size", 80);
    view.SetAutoColumnSort(TAutoColumnSort::acsSort);
    Show();
    sorts = 0;
    // The brackets nest: rows added inside them reach neither the model nor the sort until the
    // count drops back to zero.
    view.BeginUpdate();
    view.BeginUpdate();
    for (const char* s : {"30", "4", "200"}) view.Items().AddRow({s});
    view.EndUpdate();
    EXPECT_EQ(sorts, 0);
    EXPECT_EQ(view.model()->rowCount(), 0) << "held back until the last bracket closes";
    view.EndUpdate();
    // The extra EndUpdate must not push the count below zero, or a later BeginUpdate would fail to
    // hold rows back.
    view.EndUpdate();  // one too many: the count stays at 0
    EXPECT_EQ(view.UpdateCount(), 0);
    // Two brackets closed, but only one sort ran, on the close that brought the count to zero.
    EXPECT_EQ(sorts, 1);
    EXPECT_EQ(Texts(), QStringList({"4", "30", "200"}));

    view.Items().AddRow({"1"});  // AutoResort on: sorted in
    EXPECT_EQ(Texts(), QStringList({"1", "4", "30", "200"}));
    // With AutoResort off, a new row is appended at the end even though the list is sorted, so "2"
    // follows "200".
    view.SetAutoResort(false);
    view.Items().AddRow({"2"});
    EXPECT_EQ(Texts(), QStringList({"1", "4", "30", "200", "2"}));
}

// A list that is not read-only edits its captions in place: F2 opens the current row's caption,
// Return stores the name (as OnEdited leaves it) and resorts, Escape keeps the old one and tells
// OnEditCanceled. A read-only list, as every list starts, opens nothing.
TEST_F(EnhListView, ShellVerbsTwoLabelEditsResortAndEscapeCancels) {
    view.AddColumn("Name", 150);
    view.AddColumn("Size", 70, Qt::AlignRight);
    const QStringList names = {"b", "c", "a"}, sizes = {"2", "3", "1"};
    for (int i = 0; i < 3; ++i) view.Items().AddRow({names[i], sizes[i]});
    view.SetAutoColumnSort(TAutoColumnSort::acsSort);
    Show();
    ASSERT_EQ(Texts(), QStringList({"a", "b", "c"}));
    const auto editor = [&] {
        // F2 edits the caption, column 0, of the current row whatever column is current, so the
        // editor is looked up in column 0.
        return qobject_cast<QLineEdit*>(view.indexWidget(view.currentIndex().siblingAtColumn(0)));
    };
    // The current cell is in column 1, to show that the caption is still the part that gets
    // edited.
    view.setCurrentIndex(view.model()->index(0, 1));
    view.SetReadOnly(true);
    QTest::keyClick(&view, Qt::Key_F2);
    EXPECT_FALSE(view.IsEditing());
    EXPECT_FALSE(view.EditCaption(0));

    view.SetReadOnly(false);
    QStringList edited;
    std::vector<int> cancelled;
    // Receives the row's stored caption and the raw typed text, and may rewrite the text. Here " d
    // " is trimmed, so "d" is stored while the log keeps the untrimmed entry "a> d ".
    view.OnEdited = [&](TCustomEnhListView*, int row, QString& text) {
        edited << view.Items().Text(row, 0) + ">" + text;
        text = text.trimmed();
    };
    view.OnEditCanceled = [&](TCustomEnhListView*, int row) { cancelled.push_back(row); };
    QTest::keyClick(&view, Qt::Key_F2);
    ASSERT_TRUE(view.IsEditing());
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text(), "a");
    editor()->selectAll();
    QTest::keyClicks(editor(), " d ");
    testing::SaveScreenshot(view, "-label-edit");
    QTest::keyClick(editor(), Qt::Key_Return);
    QCoreApplication::processEvents();  // the editor commits through a queued call
    EXPECT_FALSE(view.IsEditing());
    EXPECT_EQ(edited, QStringList{"a> d "});
    // Row 0 held "a" with size "1"; renamed "d", it sorts last, and its size moves with it, giving
    // sizes 2, 3, 1.
    EXPECT_EQ(Texts(), QStringList({"b", "c", "d"})) << "the new name sorted in";
    EXPECT_EQ(Texts(1), QStringList({"2", "3", "1"})) << "with its row";
    EXPECT_TRUE(cancelled.empty());

    // After the resort, row 0 holds "b"; Escape must leave it as it is and report row 0 to
    // OnEditCanceled.
    ASSERT_TRUE(view.EditCaption(0));
    editor()->selectAll();
    QTest::keyClicks(editor(), "z");
    QTest::keyClick(editor(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.IsEditing());
    EXPECT_EQ(cancelled, std::vector<int>{0});
    EXPECT_EQ(Texts(), QStringList({"b", "c", "d"}));
    // A cancelled edit never reaches OnEdited, so the log still has its single entry.
    EXPECT_EQ(edited.size(), 1);

    // OnEditing can veto an edit by row; clearing allow stops EditCaption for row 1 before any
    // editor opens.
    view.OnEditing = [](TCustomEnhListView*, int row, bool& allow) { allow = row != 1; };
    EXPECT_FALSE(view.EditCaption(1));
    EXPECT_FALSE(view.IsEditing());
}

TEST_F(EnhListView, SettingsApplySizesByIndexAndClampTheSortColumn) {
    // Five columns at 40 pixels each, so a saved width list that is too short leaves the later
    // columns at 40.
    for (const char* c : {"A", "B", "C", "D", "E"}) view.AddColumn(c, 40);
    for (const char* s : {"x", "y"}) view.Items().AddRow({s, s, s, s, s});
    view.SaveSettingsOptions().RegistryKey = "Software\\Test\\List";
    view.SaveSettingsOptions().AutoSave = true;
    auto store = CurrentUserRegistry();
    // Three widths for five columns: columns 0 to 2 get them, and columns 3 and 4 keep 40.
    store->SetString("Software\\Test\\List\\Columns", "Sizes", "150,70,70");
    // Column 9 is out of range for five columns. The view clamps it to the last column, 4, and
    // Ascending 0 sorts that column descending, giving y, x.
    store->SetDWord("Software\\Test\\List\\Sort", "SortCol", 9);
    store->SetDWord("Software\\Test\\List\\Sort", "Ascending", 0);
    view.SetAutoColumnSort(TAutoColumnSort::acsSortToggle);
    Show();
    EXPECT_EQ(view.columnWidth(0), 150);
    EXPECT_EQ(view.columnWidth(2), 70);
    EXPECT_EQ(view.columnWidth(3), 40);
    EXPECT_EQ(view.CurrentSortColumn(), 4);
    EXPECT_FALSE(view.CurrentSortAscending());
    EXPECT_EQ(Texts(), QStringList({"y", "x"}));

    // Widths apply by position, so "wide" and "-" are skipped without shifting the later pieces:
    // 95 still lands on column 3, and columns 1 and 2 keep 70.
    store->SetString("Software\\Test\\List\\Columns", "Sizes", "90,wide,-,95");
    // This out-of-range value ends at column 0, not at the last column as 9 did.
    store->SetDWord("Software\\Test\\List\\Sort", "SortCol", 0xFFFFFFFF);
    view.LoadSettings();
    EXPECT_EQ(view.columnWidth(0), 90);
    EXPECT_EQ(view.columnWidth(1), 70) << "a piece that is no integer is skipped";
    EXPECT_EQ(view.columnWidth(3), 95);
    EXPECT_EQ(view.CurrentSortColumn(), 0);

    view.setColumnWidth(4, 33);
    view.SaveSettings();
    // Saving writes one width per column, in index order, including the 33 just set on column 4.
    EXPECT_EQ(store->GetValue("Software\\Test\\List\\Columns", "Sizes")->Data, "90,70,70,95,33");
    EXPECT_EQ(store->GetValue("Software\\Test\\List\\Sort", "SortCol")->AsDWord(), 0u);
}

TEST_F(EnhListView, OwnerDrawingEventsAndTheSelectionRectangle) {
    view.AddColumn("Name", 150);
    view.AddColumn("Size", 70, Qt::AlignRight);
    view.Items().AddRow({"Selected row", "12"});
    view.Items().AddRow({"Other", "3"});
    view.SetStyle(TLVStyle::lvOwnerDrawFixed);
    view.SetHideSelection(false);
    int after = 0, cells = 0;
    // Counts calls made after default item drawing; used to check whether default drawing ran at
    // all.
    view.OnAfterDefaultDrawItem = [&](TCustomEnhListView*, QPainter&, int, QRect, TOwnerDrawState) { ++after; };
    // Each sub-item handler gets the default-draw flag cleared and sets it, asking for the default
    // cell drawing.
    view.OnDrawSubItem = [&](TCustomEnhListView*, QPainter&, int, int, QRect, TOwnerDrawState, bool& d) {
        ++cells;
        EXPECT_FALSE(d) << "a handler starts without default drawing";
        d = true;
    };
    // Clearing the item-level flag skips default drawing for the whole item, so neither the
    // after-draw nor the sub-item callbacks may fire.
    view.OnDrawItem = [&](TCustomEnhListView*, QPainter&, int, QRect, TOwnerDrawState, bool& d, bool&) { d = false; };
    Show();
    // grab forces a full paint, so the counters reflect an actual drawing pass.
    view.grab();
    EXPECT_EQ(after, 0);
    EXPECT_EQ(cells, 0);

    view.OnDrawItem = nullptr;
    view.activateWindow();
    view.setFocus();
    // A click on row 0 selects it, which gives a highlight to measure in the grabbed image.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(view.model()->index(0, 0)).center());
    ASSERT_TRUE(view.selectionModel()->rowIntersectsSelection(0, {}));
    const QImage shot = view.viewport()->grab().toImage();
    EXPECT_GT(after, 0);
    EXPECT_GT(cells, 0);

    // The highlight of row 0: 2 pixels in, as wide as the caption plus 8.
    const int y = view.visualRect(view.model()->index(0, 0)).center().y();
    // Scan one pixel row through row 0 for the first and last highlight pixel.
    int first = -1, last = -1;
    for (int x = 0; x < shot.width(); ++x)
        if (shot.pixelColor(x, y) == kHighlight) {
            if (first < 0) first = x;
            last = x;
        }
    ASSERT_TRUE(view.hasFocus());
    {
        EXPECT_EQ(first, 2);
        // The highlight is only as wide as the caption text plus 8, not the whole row.
        EXPECT_EQ(last - first + 1, view.fontMetrics().horizontalAdvance("Selected row") + 8);
        testing::SaveScreenshot(view);
    }
    const QRect row = view.visualRect(view.model()->index(0, 0));
    // The rectangle passed covers the row across 220 pixels; without full-row selection the result
    // starts 2 pixels in.
    const QRect narrow = view.SelectionRect(0, QRect(0, row.top(), 220, row.height()), false);
    view.setColumnWidth(0, 40);
    // With column 0 narrowed to 40 pixels, the caption highlight is clipped at that column's right
    // edge, x = 39.
    const QRect clipped = view.SelectionRect(0, QRect(0, row.top(), 110, row.height()), false);
    // With full-row selection the highlight spans the whole passed rectangle: 110 wide, so right =
    // 109.
    const QRect full = view.SelectionRect(0, QRect(0, row.top(), 110, row.height()), true);
    EXPECT_EQ(narrow.left(), 2);
    EXPECT_EQ(clipped.right(), 39) << "never past the caption column";
    EXPECT_EQ(full.right(), 109);

    // HideSelection without the focus: no highlight at all.
    view.SetHideSelection(true);
    // HideSelection only takes effect without focus, so focus is removed before the check.
    view.clearFocus();
    const QImage hidden = view.viewport()->grab().toImage();
    for (int x = 0; x < hidden.width(); ++x) ASSERT_NE(hidden.pixelColor(x, y), kHighlight) << x;
}

}  // namespace
}  // namespace corvane
