// The shell tree following the disk: changes made by others, its own renames and new folders, the
// key commands, the shell's context menu and the paced scrolling.

#include <gtest/gtest.h>

#include <QContextMenuEvent>
#include <QDrag>
#include <QImage>
#include <QPalette>
#include <QMimeData>
#include <QUrl>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include "shell/ns/data_object.h"
#include "shell/ns/folder_base.h"
#include "platform/launch/launcher.h"
#include "shell/ns/shell_clipboard.h"
#include "shell/ui/ole_bridge.h"
#include "tests/shell/ns/fs_helpers.h"
#include "tests/shell/ui/shell_tree_fixture.h"
#include "tests/support/launch_recorder.h"
#include "tests/support/screenshot.h"

namespace corvane::testing {
namespace {

using namespace shell;
namespace fs = std::filesystem;

// The live tests use the default options with auto fill cleared; several also drop
// ptstoDynamicRefresh, and as the watch-slot test shows, without it the tree keeps no watches.
constexpr TPTShellTreeOptions kLive = kDefaultShellTreeOptions & ~ptstoAutoFill;

// Counts calls to Refresh before passing them on, so a test can tell whether a change on disk
// caused one.
class CountingTree : public TPTShellTree {
public:
    using TPTShellTree::TPTShellTree;
    void Refresh() override {
        ++refreshes;
        TPTShellTree::Refresh();
    }
    int refreshes = 0;
};

class ShellTreeLive : public ShellTreeFixture {
protected:
    // Runs the event loop until done returns true or the time runs out, default three seconds, and
    // reports whether done became true.
    bool WaitFor(const std::function<bool()>& done, int ms = 3000) { return QTest::qWaitFor(done, ms); }
};

TEST_F(ShellTreeLive, AnotherProcessRemovingTheSelectionSelectsItsParent) {
    MakeDir("a/b");
    TPTCustomShellTree& tree = MakeTree(home_, kLive);
    tree.SetSelectedPath(home_ + "/a/b");
    std::vector<std::string> changes;
    // Records the selected path each time OnChange fires, so the test can check the change was
    // announced exactly once and with the new selection.
    tree.OnChange = [&](TPTCustomShellTree& t, TTreeNode*) { changes.push_back(t.GetSelectedPath()); };
    ASSERT_TRUE(Node({"a"})->HasChildren());
    fs::remove(home_ + "/a/b");
    // The removal is seen only through the tree's watch, so the test waits for the node to go.
    ASSERT_TRUE(WaitFor([&] { return Node({"a", "b"}) == nullptr; }));
    EXPECT_EQ(tree.GetSelectedPath(), home_ + "/a");
    EXPECT_EQ(changes, (std::vector<std::string>{home_ + "/a"}));
    // Its only subfolder gone, the parent shows no button.
    EXPECT_FALSE(Node({"a"})->HasChildren());
}

TEST_F(ShellTreeLive, RemovingAFolderAboveTheSelectionSelectsWhatIsLeft) {
    MakeDir("c/d/e/f");
    TPTCustomShellTree& tree = MakeTree(home_, kLive);
    tree.SetSelectedPath(home_ + "/c/d/e/f");
    // The whole branch under the selection goes, so the selection moves up to c, the nearest
    // folder still there.
    fs::remove_all(home_ + "/c/d");
    ASSERT_TRUE(WaitFor([&] { return Node({"c", "d"}) == nullptr; }));
    EXPECT_EQ(tree.GetSelectedPath(), home_ + "/c");
}

TEST_F(ShellTreeLive, NewFilesWaitForTheNextFillWhileGoneOnesAreRemoved) {
    MakeFile("x/old.txt");
    TPTCustomShellTree& tree = MakeTree(home_, kLive | ptstoIncludeNonFolders);
    Expand({"x"});
    ASSERT_NE(Node({"x", "old.txt"}), nullptr);
    MakeFile("x/new.txt");
    MakeDir("x/sub");
    fs::remove(home_ + "/x/old.txt");
    // A removed file and a new folder show up through the watch, but the new file does not until
    // the node is filled again.
    ASSERT_TRUE(WaitFor([&] { return Node({"x", "old.txt"}) == nullptr && Node({"x", "sub"}) != nullptr; }));
    EXPECT_EQ(Node({"x", "new.txt"}), nullptr);
    tree.Reload();
    Expand({"x"});
    // After the reload the folder comes before the file.
    EXPECT_EQ(ChildTexts(Node({"x"})), (std::vector<std::string>{"sub", "new.txt"}));
}

TEST_F(ShellTreeLive, OwnRenameCausesNoRefreshYetALaterChangeStillDoes) {
    MakeDir("r/inner");
    auto& tree = MakeTree<CountingTree>(home_, kLive);
    tree.show();
    Expand({"r"});
    tree.SetSelected(Node({"r"}));
    // F2 opens the selected node's name for editing; committing "s" renames the folder on disk.
    QTest::keyClick(&tree, Qt::Key_F2);
    ASSERT_TRUE(tree.Editing());
    Commit(tree.findChild<QLineEdit*>(), "s");
    ASSERT_TRUE(fs::is_directory(home_ + "/s/inner"));
    QTest::qWait(200);
    // Within 200 ms the tree's own rename has caused no refresh.
    EXPECT_EQ(tree.refreshes, 0);
    ASSERT_NE(Node({"s", "inner"}), nullptr);

    // Past its own window, a real change in the renamed folder (watched under its new name) is seen.
    QTest::qWait(static_cast<int>(timing_.OwnChangeWindow.count()));
    MakeDir("s/late");
    EXPECT_TRUE(WaitFor([&] { return Node({"s", "late"}) != nullptr; }));
    // Exactly one refresh, for the new folder, proves the watch moved to the renamed folder.
    EXPECT_EQ(tree.refreshes, 1);
}

TEST_F(ShellTreeLive, NewFolderOpensItsNameForEditingAndFailsWhenAllNamesAreTaken) {
    MakeDir("full");
    // Fifty folders take "New Folder" and "New Folder (2)" through "New Folder (50)".
    for (int n = 1; n <= 50; ++n) MakeDir(n == 1 ? "full/New Folder" : "full/New Folder (" + std::to_string(n) + ")");
    auto& tree = MakeTree<CountingTree>(home_, kLive);
    tree.show();
    // The new folder is made under home, the tree's root, and its name opens for editing straight
    // away.
    ASSERT_TRUE(tree.CreateNewFolder());
    EXPECT_TRUE(fs::is_directory(home_ + "/New Folder"));
    ASSERT_TRUE(tree.Editing());
    SaveScreenshot(tree, "_new_folder");
    Commit(tree.findChild<QLineEdit*>(), "Projects");
    EXPECT_TRUE(fs::is_directory(home_ + "/Projects"));
    ASSERT_NE(Node({"Projects"}), nullptr);
    QTest::qWait(200);
    // The single refresh is the one the tree runs itself; the watch adds none within 200 ms.
    EXPECT_EQ(tree.refreshes, 1);  // its own, not the watch's

    tree.SetSelected(Node({"full"}));
    // With every name in "full" taken, creation fails and shows exactly one warning; rfind at
    // position 0 checks only the start of its text.
    EXPECT_FALSE(tree.CreateNewFolder());
    ASSERT_EQ(ui_.warnings.size(), 1u);
    EXPECT_EQ(ui_.warnings[0].rfind("Unable to create the folder 'New Folder'", 0), 0u);
}

TEST_F(ShellTreeLive, KeysWithoutSelectionDoNothingAndF5FindsFoldersInUnexpandedOnes) {
    MakeDir("plain");
    TPTCustomShellTree& tree = MakeTree(home_, kLive);
    tree.show();
    tree.SetSelected(nullptr);
    QTest::keyClick(&tree, Qt::Key_Delete);
    QTest::keyClick(&tree, Qt::Key_C, Qt::ControlModifier);
    // With nothing selected Delete and Ctrl+C do nothing, not even warn.
    EXPECT_TRUE(ui_.warnings.empty());

    // A folder made inside a folder never expanded is not watched there: F5 finds it.
    MakeDir("plain/inside");
    QTest::qWait(150);
    // The folder was never expanded, so nothing watches it and its button stays off after 150 ms.
    EXPECT_FALSE(Node({"plain"})->HasChildren());
    QTest::keyClick(&tree, Qt::Key_F5);
    EXPECT_TRUE(Node({"plain"})->HasChildren());
}

TEST_F(ShellTreeLive, EndOfAnEditRunsTheRefreshAskedDuringIt) {
    MakeDir("a");
    // Dynamic refresh is off, so only the explicit Refresh call can show the new folder.
    auto& tree = MakeTree<CountingTree>(home_, kLive & ~ptstoDynamicRefresh);
    tree.show();
    tree.SetSelected(Node({"a"}));
    QTest::keyClick(&tree, Qt::Key_F2);
    ASSERT_TRUE(tree.Editing());
    MakeDir("b");
    tree.Refresh();
    // A refresh asked for while a name is being edited is held back, so the node for b is still
    // missing.
    EXPECT_TRUE(tree.RefreshPending());
    EXPECT_EQ(Node({"b"}), nullptr);
    // Cancelled: the refresh still runs.
    Commit(tree.findChild<QLineEdit*>(), {}, Qt::Key_Escape);
    EXPECT_FALSE(tree.RefreshPending());
    EXPECT_NE(Node({"b"}), nullptr);
    // Escape left the name unchanged, so "a" still exists.
    EXPECT_TRUE(fs::is_directory(home_ + "/a"));
}

TEST_F(ShellTreeLive, SelectionSyncAndRefreshDoNotCancelEachOther) {
    MakeDir("a");
    MakeDir("b");
    TPTCustomShellTree& tree = MakeTree(home_, kLive);
    RecordingShellList list;
    tree.SetShellList(&list);
    tree.show();
    tree.SetSelected(Node({"a"}));
    // A keyboard move is passed to the list only after a pause, while the new folder starts a
    // refresh; the wait needs both to land, so neither cancels the other.
    QTest::keyClick(&tree, Qt::Key_Down);  // a keyboard move: synced after the pause
    MakeDir("c");
    ASSERT_TRUE(WaitFor([&] { return Node({"c"}) != nullptr && !list.shown.empty() && list.shown.back() == home_ + "/b"; }));
    // Detached before the local list is destroyed, so the tree keeps no pointer to it.
    tree.SetShellList(nullptr);
}

TEST_F(ShellTreeLive, AWatchSlotHandedOutAgainStaysWithItsNewFolder) {
    MakeDir("gone/x");
    MakeDir("kept/y");
    // Refresh delays of an hour keep any automatic refresh from running, so only the explicit
    // calls below change the nodes.
    timing_.RefreshDelayFocused = timing_.RefreshDelayUnfocused = std::chrono::hours(1);
    TPTCustomShellTree& tree = MakeTree(home_, kLive);
    Expand({"gone"});
    const int goneSlot = TPTCustomShellTree::GetNodeData(Node({"gone"}))->WatchSlot;
    ASSERT_GE(goneSlot, 0);
    EXPECT_EQ(tree.WatchCount(), 2);
    // The watch thread frees the slot of the folder that went; the next watch gets it.
    fs::remove_all(home_ + "/gone");
    // The pause lets the watch thread see the removal and free the slot before "kept" is expanded
    // and takes it.
    QTest::qWait(150);
    Expand({"kept"});
    ASSERT_EQ(TPTCustomShellTree::GetNodeData(Node({"kept"}))->WatchSlot, goneSlot);
    // The refresh drops the stale "gone" node; the count staying at 2 shows the slot now used by
    // "kept" was not closed with it.
    tree.Refresh();
    ASSERT_EQ(Node({"gone"}), nullptr);
    EXPECT_EQ(tree.WatchCount(), 2);
    // The refresh dropped the old node without ending the watch now on "kept".
    MakeDir("kept/z");
    QTest::qWait(150);
    // Applies the waiting change at once instead of after the hour-long delay.
    tree.FlushPendingChange(false);
    EXPECT_NE(Node({"kept", "z"}), nullptr);

    tree.SetOptions(kLive & ~ptstoDynamicRefresh);
    // Turning dynamic refresh off ends every watch.
    EXPECT_EQ(tree.WatchCount(), 0);
}

TEST_F(ShellTreeLive, ScrollsNearTheEdgesAtMostTenLinesASecond) {
    for (int i = 0; i < 60; ++i) MakeDir("d" + std::to_string(i));
    TPTCustomShellTree& tree = MakeTree(home_, kLive & ~ptstoDynamicRefresh);
    tree.resize(200, 150);
    tree.show();
    // An injected clock makes the pacing independent of real time: the test moves it forward by
    // hand.
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    tree.SetClock([&] { return now; });
    QScrollBar* bar = tree.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 20);
    const QPoint middle = tree.viewport()->rect().center();
    // 19 pixels from the bottom edge counts as near it, while the middle of the view does not.
    const QPoint nearBottom(middle.x(), tree.viewport()->height() - 19);
    EXPECT_FALSE(tree.AutoScroll(middle));
    now += 200ms;
    EXPECT_TRUE(tree.AutoScroll(nearBottom));
    for (int step = 0; step < 100; ++step) {  // one second in steps of 10 ms
        now += 10ms;
        tree.AutoScroll(nearBottom);
    }
    // The first scroll plus at most one line per 100 ms over the second that follows gives 10 or
    // 11 lines.
    EXPECT_LE(bar->value(), 11);
    EXPECT_GE(bar->value(), 10);
    const int before = bar->value();
    now += 200ms;
    EXPECT_TRUE(tree.AutoScroll(QPoint(middle.x(), 19)));
    // 200 ms later, near the top edge, it scrolls back exactly one line.
    EXPECT_EQ(bar->value(), before - 1);
}

// A folder whose items have a context menu, recording the commands run.
struct MenuLog {
    // Shared by the folder and every menu it hands out, so commands are still recorded after a
    // menu is gone.
    std::vector<int> invoked;
};

class FakeMenu final : public ComObject<IContextMenu> {
public:
    explicit FakeMenu(MenuLog& log) : log_(log) {}
    // Inserts Copy and Delete at the given position with ids firstId and firstId + 1, so offset 0
    // is copy and 1 is delete; it returns 2, the number of items added.
    HRESULT QueryContextMenu(TMenuHandle& menu, std::uint32_t position, std::uint32_t firstId, std::uint32_t,
                             std::uint32_t) override {
        menu.Insert(position, firstId, "&Copy");
        menu.Insert(position + 1, firstId + 1, "&Delete");
        return 2;
    }
    HRESULT InvokeCommand(const CMINVOKECOMMANDINFO& info) override {
        log_.invoked.push_back(info.verbOffset);
        return S_OK;
    }
    HRESULT GetCommandString(std::uint32_t offset, std::uint32_t type, std::string& out) override {
        if (offset > 1) return E_INVALIDARG;
        if (type == GCS_VERBA) out = offset == 0 ? "copy" : "delete";
        else out = offset == 0 ? "Copies the item." : "Deletes the item.";
        return S_OK;
    }

private:
    MenuLog& log_;
};

// A fake folder with two child folders that cannot be opened and cannot be renamed; each request
// for a context menu gets a new FakeMenu writing to the shared log.
class FakeFolder final : public ShellFolderBase {
public:
    explicit FakeFolder(MenuLog& log) : log_(log) {}
    HRESULT EnumObjects(HWND, std::uint32_t, IEnumIDList** out) override {
        std::vector<UniquePidl> items;
        // Listed as "two" then "one"; CompareIDs orders by name, so the tree shows "one" first.
        items.emplace_back(MakeItem(ItemTag::Folder, "two"));
        items.emplace_back(MakeItem(ItemTag::Folder, "one"));
        *out = new IdListEnum(std::move(items));
        return S_OK;
    }
    HRESULT BindToObject(PCItemIDList, void*, Iid, void** out) override {
        *out = nullptr;
        return E_FAIL;
    }
    HRESULT CompareIDs(std::intptr_t, PCItemIDList a, PCItemIDList b) override {
        return CompareResult(ItemName(a).compare(ItemName(b)) < 0 ? -1 : ItemName(a) == ItemName(b) ? 0 : 1);
    }
    HRESULT GetAttributesOf(std::uint32_t, const PCItemIDList*, std::uint32_t* inOut) override {
        *inOut &= SFGAO_FOLDER | SFGAO_FILESYSTEM;
        return S_OK;
    }
    HRESULT GetUIObjectOf(HWND, std::uint32_t, const PCItemIDList*, Iid iid, std::uint32_t*, void** out) override {
        if (iid != Iid::ContextMenu) return ShellFolderBase::GetUIObjectOf(nullptr, 0, nullptr, iid, nullptr, out);
        return HandOut(new FakeMenu(log_), iid, out);
    }
    HRESULT GetDisplayNameOf(PCItemIDList item, std::uint32_t, STRRET* out) override {
        // The empty pidl, the folder itself, is named "Fake".
        return SetStrRetText(out, IsEmptyPidl(item) ? std::string_view("Fake") : ItemName(item));
    }
    HRESULT SetNameOf(HWND, PCItemIDList, const std::string&, std::uint32_t, PItemIDList*) override { return E_FAIL; }

private:
    MenuLog& log_;
};

TEST_F(ShellTreeLive, ContextMenuAndVerbKeysRunTheItemsCommands) {
    MenuLog log;
    auto* folder = new FakeFolder(log);
    TPTCustomShellTree& tree = MakeTree("", kLive & ~ptstoDynamicRefresh, false);
    tree.FillNode(folder, nullptr);
    // The test gives up its reference once the tree has been filled.
    folder->Release();
    ASSERT_EQ(ChildTexts(tree.TopItem(0)), (std::vector<std::string>{"one", "two"}));
    std::vector<std::string> hints;
    tree.OnPopupHint = [&](TPTCustomShellTree&, const std::string& hint) { hints.push_back(hint); };
    tree.show();

    QTimer::singleShot(0, [] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr);
        // The second action is Delete; Return on it runs offset 1 and its help text comes through
        // OnPopupHint.
        popup->setActiveAction(popup->actions().at(1));
        QTest::keyClick(popup, Qt::Key_Return);
    });
    const QPoint at = tree.visualItemRect(Node({"one"})).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, tree.viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree.viewport(), &click);
    EXPECT_EQ(log.invoked, (std::vector<int>{1}));
    EXPECT_EQ(hints, (std::vector<std::string>{"Deletes the item."}));

    tree.SetSelected(Node({"two"}));
    QTest::keyClick(&tree, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&tree, Qt::Key_Delete);
    // Ctrl+C runs offset 0 (copy) and Delete runs offset 1 (delete), after the earlier delete from
    // the menu.
    EXPECT_EQ(log.invoked, (std::vector<int>{1, 0, 1}));
    // The top node has no item menu: nothing runs.
    EXPECT_EQ(tree.InvokeVerb(tree.TopItem(0), "copy"), 1);
    EXPECT_EQ(log.invoked.size(), 3u);

    // An OnKeyDown that clears the key stops the command.
    tree.OnKeyDown = [](TPTCustomShellTree&, int& key, Qt::KeyboardModifiers) { key = 0; };
    QTest::keyClick(&tree, Qt::Key_Delete);
    EXPECT_EQ(log.invoked.size(), 3u);
}

// Home and volumes offer Open only, a file has no Paste and Computer no menu at all: the verb keys run
// nothing there (a verb missing from the menu once ran its first command, Open).
TEST_F(ShellTreeLive, ShellVerbsTwoVerbKeysRunNothingTheItemsMenuLacks) {
    const std::string notes = MakeFile("notes.txt", "n");
    SetCaptureFolder("tree", home_);  // files here may be opened, so a wrong Open would launch one
    struct Forget {
        // Clears the capture folders on leaving the test, even when an assertion ends it early.
        ~Forget() { ClearCaptureFolders(); }
    } forget;
    LaunchRecorder launcher;
    HeldClipboard clipboard;
    TPTCustomShellTree& tree = MakeTree("", kLive | ptstoIncludeNonFolders);
    tree.show();
    const auto byPath = [&](TTreeNode* parent, const std::string& path) -> TTreeNode* {
        // Expands the parent so its children exist, then looks for the child whose path matches;
        // Computer has the empty path.
        if (parent != nullptr) parent->setExpanded(true);
        for (int i = 0; parent != nullptr && i < parent->Count(); ++i)
            if (TPTShTreeData* data = TPTCustomShellTree::GetNodeData(parent->Item(i)); data && data->GetPath() == path)
                return parent->Item(i);
        return nullptr;
    };
    TTreeNode* home = byPath(tree.TopItem(0), home_);
    TTreeNode* computer = byPath(tree.TopItem(0), "");
    TTreeNode* volume = byPath(computer, "/");
    TTreeNode* file = byPath(home, notes);
    ASSERT_TRUE(home && computer && volume && file);

    using Keys = std::vector<QKeyCombination>;
    const auto press = [&](TTreeNode* node, const Keys& keys) {
        tree.SetSelected(node);
        // Each key is pressed with the node selected, so it acts on that node only.
        for (QKeyCombination key : keys) QTest::keyClick(&tree, key.key(), key.keyboardModifiers());
    };
    const auto ctrl = [](Qt::Key key) { return QKeyCombination(Qt::ControlModifier, key); };
    const Keys verbKeys = {QKeyCombination(Qt::Key_Delete), ctrl(Qt::Key_X), ctrl(Qt::Key_C), ctrl(Qt::Key_V)};
    press(home, verbKeys);
    press(volume, verbKeys);
    press(file, {ctrl(Qt::Key_V)});
    press(computer, {QKeyCombination(Qt::Key_Delete)});
    // A streamed message is built only on failure, so front() is never read from an empty list.
    EXPECT_TRUE(launcher.Opened().empty()) << launcher.Opened().front().location;
    EXPECT_TRUE(clipboard.held.empty());
    EXPECT_TRUE(ui_.questions.empty());
    EXPECT_TRUE(ui_.warnings.empty()) << ui_.warnings.front();
    EXPECT_TRUE(Exists(notes));

    // What the menu does offer still runs.
    press(file, {ctrl(Qt::Key_C)});
    // Copy is on the file's menu, so Ctrl+C puts its path on the clipboard.
    EXPECT_EQ(ClipboardFiles().paths, std::vector<std::string>{notes});
}

using WindowFaultsShellTree = ShellTreeLive;

// The node under a drag that would take the drop is drawn highlighted, and only while the drag is over it.
TEST_F(WindowFaultsShellTree, TheDropTargetNodeIsDrawnHighlighted) {
    MakeFile("src/one.txt", "1");
    MakeDir("dest");
    TPTCustomShellTree& tree = MakeTree(home_, kLive & ~ptstoDynamicRefresh);
    tree.resize(300, 300);
    tree.show();
    TTreeNode* dest = Node({"dest"});
    ASSERT_NE(dest, nullptr);
    ASSERT_NE(tree.Selected(), dest);
    // Counts the pixels on the centre line of dest's row that match the highlight colour of either
    // colour group; dest is not selected, so nothing is highlighted before the drag.
    const auto highlighted = [&] {
        const QImage image = tree.viewport()->grab().toImage();
        const QRect row = tree.visualItemRect(dest).intersected(image.rect());
        int count = 0;
        for (int x = row.left(); x <= row.right(); ++x)
            for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
                if (image.pixelColor(x, row.center().y()) == tree.palette().color(group, QPalette::Highlight)) ++count;
        return count;
    };
    EXPECT_EQ(highlighted(), 0);
    const QPoint global = tree.viewport()->mapToGlobal(tree.visualItemRect(dest).center());
    ComPtr<IDataObject> one = FilesData(home_ + "/src", {"one.txt"});
    std::uint32_t effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    tree.OleDragEnter(one.Get(), MK_LBUTTON, POINTL{global.x(), global.y()}, &effect);
    // The effect is set again before each call because every call narrows it in place.
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    tree.OleDragOver(MK_LBUTTON, POINTL{global.x(), global.y()}, &effect);
    ASSERT_EQ(tree.DropHighlighted(), dest);
    // More than ten pixels in the highlight colour count as the row being drawn highlighted.
    EXPECT_GT(highlighted(), 10);
    tree.OleDragLeave();
    // Leaving the tree clears the highlight straight away.
    EXPECT_EQ(highlighted(), 0);
}

class DragTree : public TPTShellTree {
public:
    using TPTShellTree::startDrag;
    using TPTShellTree::TPTShellTree;
};

TEST_F(ShellTreeLive, DropCopiesWithCtrlAndMovesWithoutOntoTheNodeUnderTheMouse) {
    MakeFile("src/one.txt", "1");
    MakeFile("src/two.txt", "2");
    MakeDir("dest");
    TPTCustomShellTree& tree = MakeTree(home_, kLive & ~ptstoDynamicRefresh);
    tree.show();
    const auto at = [&](TTreeNode* node) {
        const QPoint global = tree.viewport()->mapToGlobal(tree.visualItemRect(node).center());
        return POINTL{global.x(), global.y()};
    };
    ComPtr<IDataObject> one = FilesData(home_ + "/src", {"one.txt"});
    std::uint32_t effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // Entering over the top node finds no target.
    EXPECT_EQ(tree.OleDragEnter(one.Get(), MK_LBUTTON, at(tree.TopItem(0)), &effect), S_OK);
    // Over the top node the call still succeeds, but the effect becomes none.
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    tree.OleDragEnter(one.Get(), MK_LBUTTON | MK_CONTROL, at(Node({"dest"})), &effect);
    // Holding Ctrl makes the drop a copy.
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    tree.OleDragOver(MK_LBUTTON | MK_CONTROL, at(Node({"dest"})), &effect);
    EXPECT_EQ(tree.DropHighlighted(), Node({"dest"}));
    EXPECT_EQ(effect & DROPEFFECT_COPY, DROPEFFECT_COPY);
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_TRUE(Succeeded(tree.OleDrop(one.Get(), MK_CONTROL, at(Node({"dest"})), &effect)));
    EXPECT_EQ(ReadText(home_ + "/dest/one.txt"), "1");
    // The copy leaves the source in place, and after the drop no node stays highlighted.
    EXPECT_TRUE(Exists(home_ + "/src/one.txt"));
    EXPECT_EQ(tree.DropHighlighted(), nullptr);

    ComPtr<IDataObject> two = FilesData(home_ + "/src", {"two.txt"});
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    tree.OleDragEnter(two.Get(), MK_LBUTTON, at(Node({"dest"})), &effect);
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_TRUE(Succeeded(tree.OleDrop(two.Get(), 0, at(Node({"dest"})), &effect)));
    EXPECT_EQ(ReadText(home_ + "/dest/two.txt"), "2");
    // With no key held the drop moves the file, so the source is gone.
    EXPECT_FALSE(Exists(home_ + "/src/two.txt"));
}

TEST_F(ShellTreeLive, DragOutHandsTheNodesItemAndItsEffectsToTheDragLoop) {
    MakeDir("src/inner");
    auto& tree = MakeTree<DragTree>(home_, kLive & ~ptstoDynamicRefresh);
    std::vector<QList<QUrl>> dragged;
    std::vector<Qt::DropActions> allowed;
    bool draggingInLoop = false;
    // Replaces the drag loop with one that records the dragged URLs and allowed actions and
    // returns at once; the old loop is put back afterwards.
    const TDragExec previous = SetDragExec([&](QDrag& drag, Qt::DropActions actions) {
        dragged.push_back(drag.mimeData()->urls());
        allowed.push_back(actions);
        draggingInLoop = tree.Dragging();
        return Qt::IgnoreAction;
    });
    tree.SetSelected(tree.TopItem(0));
    tree.startDrag(Qt::CopyAction);
    // Starting a drag on the top node never reaches the loop.
    EXPECT_TRUE(dragged.empty());  // the top node is never dragged
    tree.SetSelected(Node({"src"}));
    tree.startDrag(Qt::CopyAction);
    SetDragExec(previous);
    ASSERT_EQ(dragged.size(), 1u);
    EXPECT_EQ(dragged[0], QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(home_ + "/src"))});
    // A folder can be copied, moved or linked, and the tree reports itself as dragging only while
    // the loop runs.
    EXPECT_EQ(allowed[0], Qt::CopyAction | Qt::MoveAction | Qt::LinkAction);
    EXPECT_TRUE(draggingInLoop);
    EXPECT_FALSE(tree.Dragging());
    EXPECT_EQ(tree.GetDragEffects(Node({"src", "inner"})), DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
}

TEST_F(ShellTreeLive, DelAsksAndMovesTheFolderToTheTrash) {
    MakeDir("junk/inside");
    TPTCustomShellTree& tree = MakeTree(home_, kLive);
    tree.show();
    tree.SetSelected(Node({"junk"}));
    // The queued Yes answers the confirmation that Delete asks.
    ui_.answers.push_back(ShellAnswer::Yes);
    QTest::keyClick(&tree, Qt::Key_Delete);
    EXPECT_FALSE(Exists(home_ + "/junk"));
    // The folder moves, with its contents, into the trash under the scratch root instead of being
    // erased.
    EXPECT_TRUE(fs::is_directory(root_ + "/data/Trash/files/junk/inside"));
    EXPECT_EQ(ui_.questions.size(), 1u);
    // The node goes only when the watch sees the removal.
    EXPECT_TRUE(WaitFor([&] { return Node({"junk"}) == nullptr; }));
}

TEST_F(ShellTreeLive, RightClickCopyPutsTheFolderOnTheClipboard) {
    MakeDir("docs");
    HeldClipboard clipboard;
    TPTCustomShellTree& tree = MakeTree(home_, kLive & ~ptstoDynamicRefresh);
    tree.show();
    QTimer::singleShot(0, [&] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(popup, nullptr);
        SaveScreenshot(*popup, "_tree");
        // Picks Copy by its text, so the test does not depend on where it sits in the shell's
        // menu.
        for (QAction* action : popup->actions())
            if (action->text() == "&Copy") popup->setActiveAction(action);
        QTest::keyClick(popup, Qt::Key_Return);
    });
    const QPoint at = tree.visualItemRect(Node({"docs"})).center();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, tree.viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree.viewport(), &click);
    const TClipboardFiles files = ClipboardFiles();
    EXPECT_EQ(files.paths, (std::vector<std::string>{home_ + "/docs"}));
    // Copied, not cut, so the clipboard does not mark the folder for moving.
    EXPECT_FALSE(files.cut);
}

}  // namespace
}  // namespace corvane::testing
