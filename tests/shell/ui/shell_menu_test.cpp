// The shell's context menu as the user sees it: chosen by keys, default and grayed items, hints,
// and the Send To submenu filled from the Send To folder.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "shell/ns/shell_utils.h"
#include "shell/ns/special_folders.h"
#include "shell/ui/shell_commands.h"
#include "shell/ui/shell_menu.h"
#include "tests/shell/ns/scratch_home.h"
#include "tests/support/gui_app.h"
#include "tests/support/scoped_env.h"
#include "tests/support/screenshot.h"

namespace corvane::testing {
namespace {

using namespace shell;

// A context menu with: Open (default), Edit, a separator, Send To (the placeholder), Grayed,
// Delete; verbs and help texts per command.
class FakeContextMenu : public IContextMenu2 {
public:
    // Answers Unknown and ContextMenu always, and ContextMenu2 only while offers2 is set, so a
    // test can hide the second interface by clearing that flag. Any other iid nulls the out
    // pointer and returns E_NOINTERFACE; each success takes a reference first.
    HRESULT QueryInterface(Iid iid, void** out) override {
        if (iid != Iid::Unknown && iid != Iid::ContextMenu && (iid != Iid::ContextMenu2 || !offers2)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *out = static_cast<IContextMenu2*>(this);
        return S_OK;
    }
    std::uint32_t AddRef() override { return ++refs; }
    // The count starts at 1 and Release never deletes, because the object lives as a fixture
    // member rather than on the heap.
    std::uint32_t Release() override { return --refs; }

    // Builds the model as Open, Edit, a separator, Send To, Grayed and Delete, so the Send To
    // submenu is item 3, the index the tests read back. Ids are first plus the offset that
    // GetCommandString answers for; offset 2 gets no item.
    HRESULT QueryContextMenu(TMenuHandle& menu, std::uint32_t, std::uint32_t first, std::uint32_t,
                             std::uint32_t) override {
        menu.Append(first + 0, "&Open");
        menu.SetDefault(first + 0);
        menu.Append(first + 1, "&Edit");
        menu.AppendSeparator();
        // Inserting at menu.Count() puts the submenu at the end, after the separator; its id is 0,
        // so it is not a shell command.
        TMenuHandle& sendTo = menu.InsertSubmenu(menu.Count(), 0, "Se&nd To");
        sendTo.Append(kSendToPlaceholderId, kSendToPlaceholderText);
        // The grayed placeholder is what UpdateSendToMenu must remove; the empty-folder test
        // checks that none is left.
        sendTo.SetGrayed(kSendToPlaceholderId, true);
        menu.Append(first + 3, "&Grayed");
        menu.SetGrayed(first + 3, true);
        menu.Append(first + 4, "&Delete");
        return S_OK;
    }
    // Keeps the offset and show value of every call, so a test can check which command ran and how
    // many times.
    HRESULT InvokeCommand(const CMINVOKECOMMANDINFO& info) override {
        invoked.push_back(info.verbOffset);
        lastShow = info.nShow;
        return S_OK;
    }
    HRESULT GetCommandString(std::uint32_t offset, std::uint32_t type, std::string& out) override {
        // Indexed by offset: 4 gives "delete" as the verb and "Help for delete" for any other
        // type; offset 2 has an empty verb and offsets above 4 fail.
        static const char* verbs[] = {"open", "edit", "", "grayed", "delete"};
        if (offset > 4) return E_INVALIDARG;
        out = type == GCS_VERBA ? verbs[offset] : std::string("Help for ") + verbs[offset];
        return S_OK;
    }
    // With fillsSendTo set, this stands for the shell adding its own entry (id 500) to the
    // submenu; the capped test expects UpdateSendToMenu to have removed it.
    HRESULT HandleMenuMsg(TMenuHandle& submenu) override {
        if (fillsSendTo) submenu.Append(500, "shell's own entry");
        return S_OK;
    }

    bool offers2 = true;
    bool fillsSendTo = false;
    std::uint32_t refs = 1;
    std::vector<int> invoked;
    int lastShow = 0;
};

class ShellMenu : public ScratchHome {
protected:
    // GuiApp comes first so a Qt application exists before any widget work. CORVANE_HOME is
    // pointed at the scratch root so the Send To folder resolves inside it, and the model is
    // filled once per test with ids starting at kFirstShellCommand.
    void SetUp() override {
        GuiApp();
        ScratchHome::SetUp();
        ::setenv("CORVANE_HOME", root_.c_str(), 1);
        sendTo_ = GetSpecialFolderPath(nullptr, CSIDL_SENDTO);
        ASSERT_FALSE(sendTo_.empty());
        ASSERT_EQ(menu_.QueryContextMenu(model_, 0, kFirstShellCommand, kLastShellCommand, 0), S_OK);
    }
    void LinkTo(const std::string& target, const std::string& name) {
        // The link is made inside the Send To folder; on failure its name is printed.
        ASSERT_EQ(::symlink(target.c_str(), (sendTo_ + "/" + name).c_str()), 0) << name;
    }
    // Runs the keys on the menu once it is up; the popup open at that moment goes to `seen`.
    unsigned Track(const std::function<void(QMenu&)>& keys) {
        // A zero timer fires only once the event loop runs, which happens inside TrackPopupMenu,
        // so the keys reach a menu that is already up.
        QTimer::singleShot(0, [keys] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (popup == nullptr) {
                ADD_FAILURE() << "no menu is up";
                return;
            }
            keys(*popup);
            // Whatever is still open is closed, so a wrong key never hangs the test.
            while (QWidget* open = QApplication::activePopupWidget()) open->close();
        });
        TTrackPopupParams params;
        params.At = QPoint(20, 20);
        params.Menu = &menu_;
        params.SendTo = &sendToList_;
        // Every hint is kept in the order it came, so a test can check what the user saw while
        // moving through the menu.
        params.OnHint = [this](const std::string& hint) { hints_.push_back(hint); };
        // Returns the chosen id, or 0 when the menu closes without a choice.
        return TrackPopupMenu(model_, params);
    }

    SavedEnv savedCorvaneHome_{"CORVANE_HOME"};
    std::string sendTo_;
    FakeContextMenu menu_;
    TMenuHandle model_;
    TSendToList sendToList_;
    std::vector<std::string> hints_;
};

TEST_F(ShellMenu, ChosenByKeysWithDefaultGrayedAndHints) {
    const unsigned chosen = Track([](QMenu& menu) {
        ASSERT_NE(menu.defaultAction(), nullptr);
        EXPECT_EQ(menu.defaultAction()->text(), "&Open");
        // The first Down lands on Open and the second on Edit, which is why the hints are exactly
        // "Help for open" then "Help for edit".
        QTest::keyClick(&menu, Qt::Key_Down);
        QTest::keyClick(&menu, Qt::Key_Down);
        QTest::keyClick(&menu, Qt::Key_Return);
    });
    EXPECT_EQ(chosen, kFirstShellCommand + 1);
    ASSERT_GE(hints_.size(), 2u);
    EXPECT_EQ(hints_[0], "Help for open");
    EXPECT_EQ(hints_[1], "Help for edit");

    // Escape closes the menu with nothing chosen, so 0 comes back.
    EXPECT_EQ(Track([](QMenu& menu) { QTest::keyClick(&menu, Qt::Key_Escape); }), 0u);
    // The grayed item cannot be chosen, by its letter nor by Return.
    EXPECT_EQ(Track([](QMenu& menu) {
                  // G is the mnemonic of the grayed item; the menu must stay open instead of
                  // choosing it.
                  QTest::keyClick(&menu, Qt::Key_G);
                  EXPECT_TRUE(menu.isVisible());
                  QTest::keyClick(&menu, Qt::Key_Return);
              }),
              0u);
    // D belongs to Delete alone, so the key chooses it at once, id kFirstShellCommand + 4.
    EXPECT_EQ(Track([](QMenu& menu) { QTest::keyClick(&menu, Qt::Key_D); }), kFirstShellCommand + 4);
}

TEST_F(ShellMenu, VerbsDefaultsAndHints) {
    // The upper-case "DELETE" still matches, so the lookup ignores case.
    EXPECT_EQ(FindVerbOffset(&menu_, "DELETE"), 4);
    EXPECT_EQ(FindVerbOffset(&menu_, "edit"), 1);
    EXPECT_EQ(FindVerbOffset(&menu_, "nothing"), kVerbNotFound);
    EXPECT_EQ(InvokeShellCommand(&menu_, nullptr, "nothing"), E_INVALIDARG);  // never the first command
    EXPECT_EQ(InvokeShellCommand(&menu_, nullptr, "delete"), S_OK);
    EXPECT_EQ(InvokeShellCommand(&menu_, nullptr, 1), S_OK);
    EXPECT_EQ(menu_.invoked, (std::vector<int>{4, 1}));
    // InvokeShellCommand asked for a show value of 1 on its last call, which the fake records.
    EXPECT_EQ(menu_.lastShow, 1);
    EXPECT_EQ(GetMenuDefaultItem(model_), static_cast<int>(kFirstShellCommand));
    TMenuHandle empty;
    // A menu without a default item answers -1.
    EXPECT_EQ(GetMenuDefaultItem(empty), -1);

    // A folder that offers no menu: its answer, and no menu.
    ComPtr<IShellFolder> desktop;
    ASSERT_EQ(GetShellFolder(nullptr, desktop.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IContextMenu> none;
    // No items and no pidls give a failure; the out pointer stays empty and nothing is added to
    // the menu.
    EXPECT_TRUE(Failed(GetItemsContextMenu(nullptr, desktop.Get(), 0, nullptr, CMF_NORMAL, empty, none)));
    EXPECT_FALSE(none);
    EXPECT_EQ(empty.Count(), 0u);

    std::vector<std::string> got;
    const auto record = [&](const std::string& hint) { got.push_back(hint); };
    // The expected results imply the shell's ids start at 50, so 54 is offset 4 and yields "Help
    // for delete", while 49 lies below that range and is a Send To entry with no hint.
    GetMenuHint(&menu_, 54, 0, record);
    GetMenuHint(&menu_, 49, 0, record);  // a Send To entry
    // Id 50 is Open, but flagged MF_POPUP it names a submenu and gets no hint.
    GetMenuHint(&menu_, 50, MF_POPUP, record);
    GetMenuHint(&menu_, 99, 0, record);  // unknown to the shell
    EXPECT_EQ(got, (std::vector<std::string>{"Help for delete", "", "", ""}));
}

TEST_F(ShellMenu, SendToListsOnlyLinksToFolders) {
    // Only links whose target is a folder are listed: Backup and R&D qualify, while the hidden
    // name, the link to a file, the dangling link, the plain folder, the desktop file and the
    // script are all left out.
    const std::string backup = MakeDir("Backup");
    const std::string file = MakeFile("notes.txt");
    LinkTo(backup, "Backup");
    LinkTo(backup, "R&D");
    LinkTo(backup, ".hidden");
    LinkTo(file, "file link");
    LinkTo(home_ + "/gone", "dangling");
    std::filesystem::create_directory(sendTo_ + "/plain folder");
    std::ofstream(sendTo_ + "/app.desktop") << "[Desktop Entry]\nExec=/bin/false\n";
    std::ofstream(sendTo_ + "/script.sh") << "#!/bin/sh\n";

    TMenuHandle& submenu = *model_.At(3).submenu;
    UpdateSendToMenu(submenu, &menu_, sendToList_);
    ASSERT_EQ(submenu.Count(), 2u);
    // Entries are numbered from 1 in name order and each text gets a leading "&"; an "&" already
    // in the name is doubled, so "R&D" becomes "&R&&D".
    EXPECT_EQ(submenu.At(0).id, 1u);
    EXPECT_EQ(submenu.At(0).text, "&Backup");
    EXPECT_EQ(submenu.At(1).id, 2u);
    EXPECT_EQ(submenu.At(1).text, "&R&&D");
    ASSERT_EQ(sendToList_.size(), 2u);
    // The list keeps the path of the link in the Send To folder, not of its target.
    EXPECT_EQ(sendToList_[1].Path, sendTo_ + "/R&D");

    // Opened again: the shell keeps its hands off, the filled submenu stays.
    UpdateSendToMenu(submenu, &menu_, sendToList_);
    EXPECT_EQ(submenu.Count(), 2u);
}

// Sixty links run past the cap. "link 100" sorts first, and entry 48 has id 49, below the shell's
// first id. The shell's own entry, added by HandleMenuMsg, is gone after the update.
TEST_F(ShellMenu, SendToResetAfterTheShellFillsItAndCapped) {
    const std::string target = MakeDir("t");
    for (int i = 0; i < 60; ++i) LinkTo(target, "link " + std::to_string(100 + i));
    menu_.fillsSendTo = true;
    TMenuHandle& submenu = *model_.At(3).submenu;
    UpdateSendToMenu(submenu, &menu_, sendToList_);
    ASSERT_EQ(submenu.Count(), kMaxSendToEntries);
    EXPECT_EQ(submenu.At(0).text, "&link 100");
    EXPECT_EQ(submenu.At(48).id, 49u);  // below the shell's first id
    EXPECT_EQ(submenu.FindById(500), nullptr);
}

TEST_F(ShellMenu, EmptySendToLeavesTheSubmenuEmpty) {
    TMenuHandle& submenu = *model_.At(3).submenu;
    // Without ContextMenu2 the shell gets no chance to fill the submenu, and the empty folder
    // leaves nothing at all, not even the placeholder.
    menu_.offers2 = false;
    UpdateSendToMenu(submenu, &menu_, sendToList_);
    EXPECT_EQ(submenu.Count(), 0u) << "no placeholder left behind";
    EXPECT_TRUE(sendToList_.empty());
}

TEST_F(ShellMenu, SendToByKeysWithUniqueAndSharedLetters) {
    const std::string target = MakeDir("t");
    LinkTo(target, "Alpha");
    LinkTo(target, "Beta");
    LinkTo(target, "Bravo");
    // Send To, then "b" twice (two entries share it) and Return: the second "b" entry.
    const unsigned chosen = Track([](QMenu& menu) {
        // N is the mnemonic of "Se&nd To", so the key opens the submenu, which becomes the active
        // popup.
        QTest::keyClick(&menu, Qt::Key_N);
        auto* sub = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(sub, nullptr);
        ASSERT_NE(sub, &menu);
        ASSERT_EQ(sub->actions().size(), 3);
        // Each entry carries an icon.
        EXPECT_FALSE(sub->actions()[0]->icon().isNull());
        SaveScreenshot(menu);
        sub->setObjectName("ShellContextMenu");
        SaveScreenshot(*sub, "SendTo");
        // Beta and Bravo share B, so each press moves between them without choosing and the
        // submenu stays up; after two presses Return picks Bravo, id 3.
        QTest::keyClick(sub, Qt::Key_B);
        EXPECT_TRUE(sub->isVisible());
        QTest::keyClick(sub, Qt::Key_B);
        EXPECT_TRUE(sub->isVisible());
        QTest::keyClick(sub, Qt::Key_Return);
    });
    EXPECT_EQ(chosen, 3u);
    ASSERT_EQ(sendToList_.size(), 3u);
    // Ids start at 1, so id minus one is the entry's index in the list.
    EXPECT_EQ(sendToList_[chosen - 1].Name, "Bravo");
    // A letter only one entry has chooses it at once.
    EXPECT_EQ(Track([](QMenu& menu) {
                  QTest::keyClick(&menu, Qt::Key_N);
                  // Only Alpha has A, so the press chooses it and the menu returns id 1.
                  QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_A);
              }),
              1u);
}

}  // namespace
}  // namespace corvane::testing
