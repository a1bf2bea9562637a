#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>

#include "tests/support/gui_app.h"
#include "tests/support/screenshot.h"
#include "widgets/track_bar95.h"

namespace corvane {
namespace {

QImage Picture(TTrackBar95& bar, int value) {
    bar.setValue(value);
    return bar.grab().toImage();
}

// The pixels two pictures of one bar differ in, inside and outside an area.
struct Changed {
    int inside = 0;
    int outside = 0;
};
Changed Compare(const QImage& before, const QImage& after, const QRect& area) {
    Changed changed;
    EXPECT_EQ(before.size(), after.size());
    for (int y = 0; y < std::min(before.height(), after.height()); ++y)
        for (int x = 0; x < std::min(before.width(), after.width()); ++x)
            if (before.pixel(x, y) != after.pixel(x, y)) ++(area.contains(x, y) ? changed.inside : changed.outside);
    return changed;
}

TEST(TrackBar95, WithoutThumbNoHandleIsDrawn) {
    testing::GuiApp();
    TTrackBar95 bar;
    bar.setObjectName("tbNoThumb");
    bar.setRange(0, 100);
    bar.resize(160, 30);
    // Hiding the thumb changes the picture inside the handle's rectangle, and nowhere else.
    const QImage with_thumb = Picture(bar, 50);
    const QRect handle = bar.HandleRect().adjusted(-1, -1, 1, 1);
    bar.SetThumb(false);
    EXPECT_FALSE(bar.Thumb());
    const Changed changed = Compare(with_thumb, Picture(bar, 50), handle);
    EXPECT_EQ(changed.outside, 0);
    EXPECT_GT(changed.inside, handle.width() * handle.height() / 4);
    testing::SaveScreenshot(bar);
}

TEST(TrackBar95, FixedLengthGivesTheThumbSize) {
    testing::GuiApp();
    TTrackBar95 bar;
    bar.setObjectName("tbPriority");
    bar.setRange(1, 16);
    bar.resize(160, 40);
    const int natural = bar.HandleRect().height();
    bar.SetThumbSize(20);
    EXPECT_EQ(bar.HandleRect().height(), natural) << "the size counts only with FixedLength";
    bar.SetFixedLength(true);
    EXPECT_EQ(bar.HandleRect().height(), 20);
    EXPECT_GE(bar.sizeHint().height(), 20);
    bar.SetThumbSize(12);
    EXPECT_EQ(bar.HandleRect().height(), 12);

    TTrackBar95 vertical(Qt::Vertical);
    vertical.resize(40, 160);
    vertical.SetFixedLength(true);
    vertical.SetThumbSize(20);
    EXPECT_EQ(vertical.HandleRect().width(), 20);

    bar.SetSelEnabled(true);  // with no range set, nothing more is drawn
    EXPECT_TRUE(bar.SelEnabled());
    EXPECT_TRUE(bar.SelectionRect().isEmpty());
    bar.SetThumbSize(20);
    testing::SaveScreenshot(bar);
}

// With SelEnabled the values from SelStart to SelEnd are marked in the groove: the picture changes
// there, from the handle's place for the one to its place for the other, and nowhere else.
TEST(TrackBar95, ShellVerbsTwoSelectedRangeIsDrawnBetweenItsEnds) {
    testing::GuiApp();
    TTrackBar95 bar;
    bar.setObjectName("tbSelection");
    bar.setRange(0, 100);
    bar.resize(200, 30);
    bar.SetSelStart(30);
    bar.SetSelEnd(70);
    const QImage off = Picture(bar, 0);
    bar.SetSelEnabled(true);
    const QImage on = Picture(bar, 0);
    const QRect range = bar.SelectionRect();
    ASSERT_FALSE(range.isEmpty());
    bar.setValue(30);
    EXPECT_NEAR(range.left(), bar.HandleRect().center().x(), 1);
    bar.setValue(70);
    EXPECT_NEAR(range.right(), bar.HandleRect().center().x(), 1);

    const Changed changed = Compare(off, on, range);
    EXPECT_EQ(changed.outside, 0);
    EXPECT_GT(changed.inside, range.width() * range.height() / 2) << "the range looks as before";
    const QRgb highlight = bar.palette().color(QPalette::Highlight).rgb();
    int unmarked = 0;
    for (int y = range.top(); y <= range.bottom(); ++y)
        for (int x = range.left(); x <= range.right(); ++x) unmarked += on.pixel(x, y) != highlight ? 1 : 0;
    EXPECT_EQ(unmarked, 0);
    bar.setValue(85);
    testing::SaveScreenshot(bar);

    // Ends the wrong way round mark nothing.
    bar.SetSelStart(80);
    EXPECT_TRUE(bar.SelectionRect().isEmpty());
    EXPECT_EQ(Picture(bar, 0), off);
}

}  // namespace
}  // namespace corvane
