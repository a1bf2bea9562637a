// The personal intranet view over a real intranet folder: a chosen file opens in the browser view
// once, and the view's own reload moves no browser.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QWindow>
#include <QMimeData>
#include <QTest>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "app/form_personal_intranet.h"
#include "engine/model/settings.h"
#include "platform/launch/launcher.h"
#include "shell/ns/drop_helpers.h"
#include "shell/ns/shell_utils.h"
#include "shell/ui/ole_bridge.h"
#include "shell/ui/qt_shell_clipboard.h"
#include "shell/ui/shell_tree.h"
#include "tests/engine/task_fixture.h"
#include "tests/shell/ns/recording_shell_ui.h"
#include "tests/support/gui_app.h"
#include "tests/support/launch_recorder.h"
#include "tests/support/real_display.h"
#include "tests/support/recording_app_host.h"
#include "tests/support/scoped_env.h"
#include "tests/support/screenshot.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;
using Calls = std::vector<std::string>;

// Fixture for the intranet view: each test gets a fresh home whose "sites/" folder is set as the
// intranet folder and holds three files. Each file's contents are its own relative name.
class IntranetView : public FreshHome {
protected:
    // The base SetUp runs first so home_ is set. intranet_ keeps its trailing slash, so every path
    // below is made by plain concatenation.
    void SetUp() override {
        FreshHome::SetUp();
        intranet_ = home_ + "sites/";
        App->SetIntranetFolder(intranet_);
        for (const char* file : {"index.htm", "www.example.org/index.htm", "www.example.org/logo.gif"}) {
            fs::create_directories(fs::path(intranet_ + file).parent_path());
            std::ofstream(intranet_ + file) << file;
        }
    }
    // The view is destroyed before the base fixture's teardown runs, while the home it was built
    // over still stands.
    void TearDown() override {
        form_.reset();
        FreshHome::TearDown();
    }

    shell::TTreeNode* Node(const std::vector<QString>& names) {
        shell::TPTShellTree& tree = *form_->tvIntranet;
        shell::TTreeNode* node = tree.TopCount() > 0 ? tree.TopItem(0) : nullptr;
        for (const QString& name : names) {
            shell::TTreeNode* next = nullptr;
            // The loop does not stop at a match, so if two children have the same text the last
            // one wins. Only children the tree already holds are searched, which is why the tests
            // expand a folder before naming what is inside it.
            for (int i = 0; node != nullptr && i < node->Count(); ++i)
                if (node->Item(i)->Text() == name) next = node->Item(i);
            node = next;
        }
        return node;
    }
    // The ASSERT leaves only this helper, not the calling test. A missing node therefore records a
    // failure, and the test goes on.
    void Click(const std::vector<QString>& names) {
        shell::TTreeNode* node = Node(names);
        ASSERT_NE(node, nullptr);
        shell::TPTShellTree& tree = *form_->tvIntranet;
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(node).center());
    }

    // The comma operator calls GuiApp() and stores true. Members are built in declaration order,
    // so this runs before host_'s constructor.
    bool app_made_ = (GuiApp(), true);  // before the host's menu
    // Records each call the view makes on the host as a string, which the tests compare against.
    RecordingAppHost host_;
    std::string intranet_;
    std::unique_ptr<TFormPersonalIntranet> form_;
};

TEST_F(IntranetView, AChosenFileOpensInTheBrowserOnce) {
    form_ = std::make_unique<TFormPersonalIntranet>();
    form_->show();
    ASSERT_NE(Node({"index.htm"}), nullptr) << "files are shown too";
    EXPECT_EQ(host_.calls, Calls{}) << "showing the view leaves the browser where it is";

    // The first click on a file asks the host for exactly one browser view, with the file's full
    // path.
    Click({"index.htm"});
    EXPECT_EQ(host_.calls, Calls{"ShowBrowserView(" + intranet_ + "index.htm)"});
    // A second click on the node that is already selected adds no call.
    Click({"index.htm"});
    EXPECT_EQ(host_.calls.size(), 1u) << "the node already selected";
    // A refresh (F5) selects the same node again.
    QTest::keyClick(form_->tvIntranet, Qt::Key_F5);
    EXPECT_EQ(host_.calls.size(), 1u);

    // The folder is expanded first so that Node can find logo.gif inside it.
    Node({"www.example.org"})->setExpanded(true);
    Click({"www.example.org", "logo.gif"});
    EXPECT_EQ(host_.calls.back(), "ShowBrowserView(" + intranet_ + "www.example.org/logo.gif)");
    testing::SaveScreenshot(*form_);

    // Shown again: reloaded with what is there now, the browser left alone.
    std::ofstream(intranet_ + "new.htm") << "new";
    // Hiding and showing again reloads the tree, so the new file appears. The call count stays at
    // 2: index.htm and logo.gif.
    form_->hide();
    form_->show();
    EXPECT_NE(Node({"new.htm"}), nullptr);
    EXPECT_EQ(host_.calls.size(), 2u);
    Click({"new.htm"});
    EXPECT_EQ(host_.calls.back(), "ShowBrowserView(" + intranet_ + "new.htm)");
    // The top node is the intranet folder itself.
    form_->tvIntranet->setFocus();
    QTest::keyClick(form_->tvIntranet, Qt::Key_Home);
    // The top node's path has no trailing slash: a root of ".../sites/" is reported as
    // ".../sites".
    EXPECT_EQ(host_.calls.back(), "ShowBrowserView(" + intranet_.substr(0, intranet_.size() - 1) + ")");
}

// The view watches nothing: what its own keys cut, pasted and deleted shows at once, with no F5, and
// Paste on a file (no folder to paste into) opens nothing.
TEST_F(IntranetView, ShellVerbsTwoItsOwnCutPasteAndDeleteShowAtOnce) {
    // Moving items to the Trash writes under XDG_DATA_HOME, so it is pointed into the test home
    // and restored when the test ends.
    SavedEnv data_home("XDG_DATA_HOME");  // the Trash
    ::setenv("XDG_DATA_HOME", (home_ + "xdg").c_str(), 1);
    fs::create_directories(intranet_ + "a");
    fs::create_directories(intranet_ + "b");
    std::ofstream(intranet_ + "a/page.htm") << "a";
    SetCaptureFolder("intranet", intranet_);
    // This guard clears the capture folders on every exit from the test, including an ASSERT that
    // returns early.
    struct Forget {
        ~Forget() { ClearCaptureFolders(); }
    } forget;
    LaunchRecorder launches;
    RecordingShellUi ui;
    shell::TQtShellClipboard clipboard;
    // SetShellClipboard returns the clipboard it replaces, and the guard puts that one back at
    // scope exit.
    struct Restore {
        shell::TShellClipboard* previous;
        ~Restore() { shell::SetShellClipboard(previous); }
    } restore{shell::SetShellClipboard(&clipboard)};
    form_ = std::make_unique<TFormPersonalIntranet>();
    form_->show();
    shell::TPTShellTree& tree = *form_->tvIntranet;
    tree.setFocus();
    Node({"b"})->setExpanded(true);

    // Cut a, then paste into b. The file must move on disk, and the tree must update without F5.
    Click({"a"});
    QTest::keyClick(&tree, Qt::Key_X, Qt::ControlModifier);
    Click({"b"});
    QTest::keyClick(&tree, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(fs::exists(intranet_ + "b/a/page.htm"));
    EXPECT_EQ(Node({"a"}), nullptr) << "the cut folder left its old place";
    ASSERT_NE(Node({"b", "a"}), nullptr) << "and shows in its new one";
    // A pasted file shows as well, the view showing files.
    Click({"index.htm"});
    // The first paste lands on index.htm, a file with no folder to paste into. The launch recorder
    // checks below that it opened nothing.
    QTest::keyClick(&tree, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&tree, Qt::Key_V, Qt::ControlModifier);
    Click({"b"});
    QTest::keyClick(&tree, Qt::Key_V, Qt::ControlModifier);
    EXPECT_NE(Node({"b", "index.htm"}), nullptr);
    EXPECT_TRUE(launches.Opened().empty()) << "Paste on a file opened it";

    Node({"b", "a"})->setExpanded(true);
    Click({"b", "a"});
    // Answers the one confirmation question that Delete asks. The question count is checked
    // afterwards.
    ui.answers = {shell::ShellAnswer::Yes};
    QTest::keyClick(&tree, Qt::Key_Delete);
    EXPECT_FALSE(fs::exists(intranet_ + "b/a"));
    EXPECT_EQ(Node({"b", "a"}), nullptr) << "the deleted folder left the tree";
    // Once the deleted folder is gone, the selection falls back to its parent.
    EXPECT_EQ(tree.GetSelectedPath(), intranet_ + "b");
    EXPECT_EQ(ui.questions.size(), 1u);

    // A file dropped onto b from elsewhere shows there.
    const std::string outside = home_ + "outside.htm";
    std::ofstream(outside) << "o";
    // UniquePidl takes ownership of the list built from the outside path. The data object made
    // from it stands in for a drag from another application.
    shell::PItemIDList list = nullptr;
    ASSERT_EQ(shell::PathToPidl(outside, &list), shell::S_OK);
    shell::UniquePidl owner(list);
    shell::ComPtr<shell::IDataObject> data;
    ASSERT_EQ(shell::GetPidlUIObject(list, shell::Iid::DataObject, data.ReleaseAndGetVoidAddress()), shell::S_OK);
    const QPoint onto = tree.viewport()->mapToGlobal(tree.visualItemRect(Node({"b"})).center());
    std::uint32_t effect = shell::DROPEFFECT_COPY;
    // Control with a copy effect asks for a copy, so outside.htm remains where it was.
    tree.OleDrop(data.Get(), shell::MK_CONTROL, {onto.x(), onto.y()}, &effect);
    EXPECT_NE(Node({"b", "outside.htm"}), nullptr);

    // A renamed folder moves to its place among the others.
    Click({"www.example.org"});
    QTest::keyClick(&tree, Qt::Key_F2);
    auto* editor = tree.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("archive"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Lets the tree finish the edit and re-sort before the order is checked.
    QCoreApplication::processEvents();
    ASSERT_TRUE(fs::is_directory(intranet_ + "archive"));
    shell::TTreeNode* top = tree.TopItem(0);
    // "archive" sorts before "b", so the renamed folder moves from its old place to the first
    // child.
    ASSERT_EQ(top->Item(0)->Text(), QStringLiteral("archive"));
    EXPECT_EQ(top->Item(1)->Text(), QStringLiteral("b"));
    testing::SaveScreenshot(*form_, QStringLiteral("-own-commands"));
}

using UserPathsIntranetDrag = IntranetView;

// Drags folder a onto folder b through a scripted drag loop. The folder must move, and no extra
// window may be left visible.
TEST_F(UserPathsIntranetDrag, AFolderDraggedOntoAnotherMovesIntoItAndLeavesNoWindow) {
    fs::create_directories(intranet_ + "a");
    fs::create_directories(intranet_ + "b");
    std::ofstream(intranet_ + "a/page.htm") << "a";
    RecordingShellUi ui;
    form_ = std::make_unique<TFormPersonalIntranet>();
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    shell::TPTShellTree& tree = *form_->tvIntranet;
    QWidget* viewport = tree.viewport();
    ASSERT_NE(Node({"a"}), nullptr);
    ASSERT_NE(Node({"b"}), nullptr);
    const QPoint from = tree.visualItemRect(Node({"a"})).center();
    const QPoint onto = tree.visualItemRect(Node({"b"})).center();
    const auto windows_before = QApplication::topLevelWidgets().size();

    // The drag loop as Qt runs it: the enter comes where the drag starts, over the dragged folder
    // itself; only a widget that took the enter gets the moves, to the other folder, and the drop.
    bool dragged = false;
    // Replaces the drag loop so that it runs synchronously. The previous one is restored right
    // after the mouse release.
    const shell::TDragExec previous = shell::SetDragExec([&](QDrag& drag, Qt::DropActions allowed) {
        dragged = true;
        QDragEnterEvent enter(from, allowed, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        // Each step stops the drag as soon as the viewport refuses an event, so a refused enter or
        // move ends the drag with no drop.
        if (!enter.isAccepted()) return Qt::IgnoreAction;
        QDragMoveEvent move(onto, allowed, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        if (!move.isAccepted()) return Qt::IgnoreAction;
        QDropEvent drop(QPointF(onto), allowed, drag.mimeData(), Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        return drop.dropAction();
    });
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    // The move must exceed startDragDistance before the tree starts a drag. The extra 4 pixels
    // keep it clear of the threshold.
    QTest::mouseMove(viewport, from + QPoint(QApplication::startDragDistance() + 4, 0));
    QTest::mouseMove(viewport, onto);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, onto);
    shell::SetDragExec(previous);

    ASSERT_TRUE(dragged);
    // The move may finish after the drop returns, so the test polls for up to 5000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(intranet_ + "b/a/page.htm"); }, 5000));
    EXPECT_FALSE(fs::exists(intranet_ + "a"));
    EXPECT_EQ(Node({"a"}), nullptr) << "the moved folder leaves the tree";
    Node({"b"})->setExpanded(true);
    EXPECT_NE(Node({"b", "a"}), nullptr);
    // Counts the visible top-level widgets; only the view itself should be visible.
    int shown = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) shown += window->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, 1) << "only the view itself is on screen";
    // At most one new top-level widget may exist, and it must be hidden, as the count above
    // checks.
    EXPECT_LE(QApplication::topLevelWidgets().size(), windows_before + 1);
    testing::SaveScreenshot(*form_, QStringLiteral("-drag"));
}

// The same drag through a real X server: the pointer is moved by xdotool, so Qt's own drag loop
// runs. ctest runs it on a virtual display (run_on_display.sh); offscreen it has nothing to drive.
TEST_F(UserPathsIntranetDrag, ARealDragUnderXMovesTheFolderAndLeavesNoWindowMapped) {
    // Both checks must hold for the test to run: the xcb platform, and xdotool found on PATH.
    REQUIRE_REAL_DISPLAY(QGuiApplication::platformName() == QStringLiteral("xcb"), "needs an X display");
    REQUIRE_REAL_DISPLAY(std::system("command -v xdotool >/dev/null 2>&1") == 0, "needs xdotool");
    fs::create_directories(intranet_ + "a");
    fs::create_directories(intranet_ + "b");
    std::ofstream(intranet_ + "a/page.htm") << "a";
    RecordingShellUi ui;
    form_ = std::make_unique<TFormPersonalIntranet>();
    // A fixed window position keeps the drag inside the window.
    form_->move(40, 40);
    form_->show();
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    shell::TPTShellTree& tree = *form_->tvIntranet;
    ASSERT_NE(Node({"a"}), nullptr);
    ASSERT_NE(Node({"b"}), nullptr);
    // xdotool moves the pointer in screen coordinates, so both points are mapped to global
    // coordinates.
    const QPoint from = tree.viewport()->mapToGlobal(tree.visualItemRect(Node({"a"})).center());
    const QPoint onto = tree.viewport()->mapToGlobal(tree.visualItemRect(Node({"b"})).center());
    const auto at = [](QPoint p) { return std::to_string(p.x()) + " " + std::to_string(p.y()); };
    // The script runs in a background subshell, so system() returns at once while Qt's event loop
    // handles the real drag in qWaitFor below. The small steps of (8,2) and (16,6) pass the drag
    // threshold, and the move to onto+(1,0) before onto gives a final move over b before the
    // release.
    const std::string script = "(xdotool mousemove " + at(from) + " sleep 0.3 mousedown 1 sleep 0.2 mousemove " +
                               at(from + QPoint(8, 2)) + " sleep 0.2 mousemove " + at(from + QPoint(16, 6)) +
                               " sleep 0.3 mousemove " + at(onto + QPoint(1, 0)) + " sleep 0.3 mousemove " + at(onto) +
                               " sleep 0.5 mouseup 1) >/dev/null 2>&1 &";
    ASSERT_EQ(std::system(script.c_str()), 0);
    // A real drag runs through the X server, so the wait is longer: up to 15000 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(intranet_ + "b/a/page.htm"); }, 15000));
    EXPECT_FALSE(fs::exists(intranet_ + "a"));
    // Allows time for any window the drag mapped to be unmapped before the windows are checked.
    QTest::qWait(500);
    // Every window except the view's own must be hidden. The failure message names the window's
    // class and size.
    for (QWindow* window : QGuiApplication::allWindows()) {
        if (window == form_->windowHandle()) continue;
        EXPECT_FALSE(window->isVisible()) << window->metaObject()->className() << " " << window->width() << "x"
                                          << window->height() << " is left on screen";
    }
    testing::SaveScreenshot(*form_, QStringLiteral("-real-drag"));
}

}  // namespace
}  // namespace corvane::testing
