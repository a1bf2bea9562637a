// The items' context menu as the shell hands it out: what it offers, and what each verb does to real
// files through the clipboard, the launcher, the trash and the Send To folder.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "platform/launch/launcher.h"
#include "shell/ns/clip_formats.h"
#include "shell/ns/drop_helpers.h"
#include "shell/ns/file_uris.h"
#include "shell/ns/shell_clipboard.h"
#include "shell/ns/shell_utils.h"
#include "shell/ns/special_folders.h"
#include "shell/ui/shell_commands.h"
#include "tests/shell/ns/fs_helpers.h"
#include "tests/shell/ns/recording_shell_ui.h"
#include "tests/shell/ns/scratch_home.h"
#include "tests/support/launch_recorder.h"

namespace corvane::testing {
namespace {

using namespace shell;

// Stands in for the shell clipboard for one fixture's lifetime; SetFormats replaces every held
// format rather than merging, so a cut after a copy leaves only the cut's formats in held.
class FakeClipboard final : public TShellClipboard {
public:
    // Keeps whatever SetShellClipboard returns so the destructor can put that clipboard back when
    // the fixture ends.
    FakeClipboard() : previous_(SetShellClipboard(this)) {}
    ~FakeClipboard() override { SetShellClipboard(previous_); }
    void SetFormats(const Formats& formats) override {
        held.clear();
        for (const auto& [type, bytes] : formats) held[type] = bytes;
    }
    // An absent MIME type reads as an empty string, which the tests cannot tell apart from a
    // format stored with no bytes.
    std::string Format(const std::string& mime) const override {
        const auto it = held.find(mime);
        return it != held.end() ? it->second : std::string();
    }
    void Clear() override { held.clear(); }
    // Public so tests can check the exact bytes written under each MIME type.
    std::map<std::string, std::string> held;

private:
    TShellClipboard* previous_;
};

// Each test gets a scratch home, CORVANE_HOME pointed at a folder under root_, and the capture
// folder "verbs" registered at home_; the clipboard, launcher and ui members are built before
// SetUp runs.
class ShellVerbs : public ScratchHome {
protected:
    void SetUp() override {
        ScratchHome::SetUp();
        ::setenv("CORVANE_HOME", (root_ + "/corvane").c_str(), 1);
        SetCaptureFolder("verbs", home_);
    }
    void TearDown() override {
        // Capture folders are dropped before the scratch home is torn down, the reverse of SetUp's
        // order.
        ClearCaptureFolders();
        ScratchHome::TearDown();
    }

    // The context menu of the item at path, as the item's folder hands it out.
    ComPtr<IContextMenu> MenuOf(const std::string& path, TMenuHandle& menu) {
        // The UniquePidl takes the list, so it is released on return while the context menu lives
        // on in its own ComPtr.
        PItemIDList list = nullptr;
        // A helper that returns a value cannot use ASSERT, so a failed lookup is recorded and the
        // call goes on.
        EXPECT_TRUE(Succeeded(PathToPidl(path, &list)));
        UniquePidl owner(list);
        ComPtr<IContextMenu> context;
        const HRESULT hr = GetPidlUIObject(list, Iid::ContextMenu, context.ReleaseAndGetVoidAddress());
        if (Succeeded(hr)) {
            // Command ids start at 50, so a verb at offset n gets id 50 + n: the default item 50
            // is offset 0, and 50 + 4 is offset 4.
            EXPECT_TRUE(Succeeded(context->QueryContextMenu(menu, 0, 50, 0x7FFF, 0)));
        }
        return context;
    }
    // A fresh menu is built for every call, so a verb's state follows the clipboard at that
    // moment; an item with no context menu, such as the trash, yields E_NOINTERFACE.
    HRESULT Invoke(const std::string& path, const std::string& verb) {
        TMenuHandle menu;
        ComPtr<IContextMenu> context = MenuOf(path, menu);
        return context ? InvokeShellCommand(context.Get(), nullptr, verb) : E_NOINTERFACE;
    }
    // Separators are skipped, so comparisons list only the command texts in menu order.
    static std::vector<std::string> Texts(const TMenuHandle& menu) {
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < menu.Count(); ++i)
            if (!menu.At(i).separator) texts.push_back(menu.At(i).text);
        return texts;
    }

    FakeClipboard clipboard;
    LaunchRecorder launcher;
    RecordingShellUi ui;
    SavedEnv savedCorvaneHome_{"CORVANE_HOME"};
};

// Only a plain page gets Open; executables, launcher files and links to programs start at Send To
// instead.
TEST_F(ShellVerbs, MenuOffersOpenOnlyForWhatTheLauncherTakes) {
    const std::string page = MakeFile("site/page.htm");
    TMenuHandle menu;
    ComPtr<IContextMenu> context = MenuOf(page, menu);
    ASSERT_TRUE(context);
    EXPECT_EQ(Texts(menu), (std::vector<std::string>{"&Open", "Send &To", "Cu&t", "&Copy", "Delete"}));
    // 50 is the first id given to QueryContextMenu, so Open is the default command.
    EXPECT_EQ(GetMenuDefaultItem(menu), 50);
    EXPECT_EQ(FindVerbOffset(context.Get(), "delete"), 5);
    std::string hint;
    // Help text is looked up by offset 5, the same offset FindVerbOffset returned for "delete".
    EXPECT_EQ(context->GetCommandString(5, GCS_HELPTEXTA, hint), S_OK);
    EXPECT_EQ(hint, "Deletes the selected items.");

    ASSERT_EQ(Invoke(page, "open"), S_OK);
    // The open verb becomes exactly one launcher request, of kind File, for the page's path.
    ASSERT_EQ(launcher.Opened().size(), 1u);
    EXPECT_EQ(launcher.Opened()[0].kind, LaunchTarget::Kind::File);
    EXPECT_EQ(launcher.Opened()[0].location, page);

    // A launcher file, a program, and a harmless-looking link to a program are never offered.
    const std::string desktop = MakeFile("site/run.desktop");
    const std::string program = MakeFile("site/setup.bin");
    // Mode 0755 makes the file executable; the symlink named index.htm points at it, so only its
    // target shows it is a program.
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    ASSERT_EQ(::symlink(program.c_str(), (home_ + "/site/index.htm").c_str()), 0);
    for (const std::string& path : {desktop, program, home_ + "/site/index.htm"}) {
        TMenuHandle other;
        MenuOf(path, other);
        // With Open left out, Send To is the first text, no item is the default (-1), and invoking
        // "open" is refused with E_INVALIDARG.
        EXPECT_EQ(Texts(other).front(), "Send &To") << path;
        EXPECT_EQ(GetMenuDefaultItem(other), -1) << path;
        EXPECT_EQ(Invoke(path, "open"), E_INVALIDARG) << path;
    }
    // The launcher count is still 1, so none of the three refusals reached it.
    EXPECT_EQ(launcher.Opened().size(), 1u);

    // Home opens only; the trash has no menu.
    UniquePidl home(MakeItem(ItemTag::Home, {}));
    ComPtr<IContextMenu> homeMenu;
    ASSERT_EQ(GetPidlUIObject(home.get(), Iid::ContextMenu, homeMenu.ReleaseAndGetVoidAddress()), S_OK);
    TMenuHandle homeItems;
    homeMenu->QueryContextMenu(homeItems, 0, 50, 0x7FFF, 0);
    EXPECT_EQ(Texts(homeItems), std::vector<std::string>{"&Open"});
    UniquePidl trash(MakeItem(ItemTag::Trash, {}));
    void* none = nullptr;
    // The trash hands out no context menu at all, not merely an empty one.
    EXPECT_EQ(GetPidlUIObject(trash.get(), Iid::ContextMenu, &none), E_NOINTERFACE);
}

TEST_F(ShellVerbs, CopyAndCutPasteThroughTheClipboard) {
    const std::string file = MakeFile("a/f 1.txt", "data");
    const std::string to = MakeDir("b");
    TMenuHandle folderMenu;
    MenuOf(to, folderMenu);
    // Item 50 + 4 on a folder's menu is the paste command this test checks.
    ASSERT_NE(folderMenu.FindById(50 + 4), nullptr);
    EXPECT_TRUE(folderMenu.FindById(50 + 4)->grayed);  // nothing to paste yet

    ASSERT_EQ(Invoke(file, "copy"), S_OK);
    // The space is escaped as %20 in the URI list, which ends with CRLF; the copied-files format
    // puts the operation word "copy" on its own line before the URI.
    EXPECT_EQ(clipboard.held[kMimeUriList], "file://" + home_ + "/a/f%201.txt\r\n");
    EXPECT_EQ(clipboard.held[kMimeCopiedFiles], "copy\nfile://" + home_ + "/a/f%201.txt");
    EXPECT_EQ(clipboard.held[kMimeText], file);
    const std::string cidaBytes = clipboard.held[kMimeShellIdList];
    TCida cida;
    ASSERT_TRUE(ParseCida(cidaBytes.data(), cidaBytes.size(), cida));
    // AbsoluteChild builds a new item list, owned here, that must map back to the copied file's
    // path.
    UniquePidl child(cida.AbsoluteChild(0));
    EXPECT_EQ(PidlToPath(child.get()), file);

    TMenuHandle again;
    MenuOf(to, again);
    // A fresh menu built after the copy shows the paste item enabled.
    EXPECT_FALSE(again.FindById(50 + 4)->grayed);
    ASSERT_EQ(Invoke(to, "paste"), S_OK);
    EXPECT_EQ(ReadText(to + "/f 1.txt"), "data");
    EXPECT_TRUE(Exists(file));
    EXPECT_FALSE(clipboard.held.empty());  // a copy can be pasted again

    ASSERT_EQ(Invoke(file, "cut"), S_OK);
    EXPECT_EQ(clipboard.held[kMimeCopiedFiles].substr(0, 4), "cut\n");
    ASSERT_EQ(Invoke(to, "paste"), S_OK);
    EXPECT_FALSE(Exists(file));
    // The earlier copy already holds "f 1.txt", so the moved file lands as "f 1 (2).txt", and no
    // question is asked about the clash.
    EXPECT_EQ(ReadText(to + "/f 1 (2).txt"), "data");  // never replaces the earlier copy
    // Once a cut has been pasted the clipboard is emptied, so the moved source cannot be pasted a
    // second time.
    EXPECT_TRUE(clipboard.held.empty());
    EXPECT_TRUE(ui.questions.empty());
}

// Answers are queued before each invoke: No gives E_FAIL and keeps the file; Yes moves it into
// root_/data/Trash/files under its own name.
TEST_F(ShellVerbs, DeleteTrashesOnlyAfterYes) {
    const std::string file = MakeFile("a/gone.txt");
    ui.answers = {ShellAnswer::No};
    ASSERT_EQ(Invoke(file, "delete"), E_FAIL);
    EXPECT_TRUE(Exists(file));
    ui.answers = {ShellAnswer::Yes};
    ASSERT_EQ(Invoke(file, "delete"), S_OK);
    EXPECT_FALSE(Exists(file));
    EXPECT_TRUE(Exists(root_ + "/data/Trash/files/gone.txt"));
    ASSERT_EQ(ui.questions.size(), 2u);
    // One question is asked per invoke, and the second names the file being trashed.
    EXPECT_NE(ui.questions[1].find("gone.txt"), std::string::npos);
}

// The menu's Paste and Delete act on the chosen item only, though its name reads as a pattern;
// the siblings a pattern would reach stay where they are.
using DeleteSafetyVerbs = ShellVerbs;

// The '?' is kept as a literal character, so report1.txt and reportX.txt are neither copied nor
// trashed.
TEST_F(DeleteSafetyVerbs, PasteAndDeleteTakeTheNameAsItIs) {
    const std::string odd = MakeFile("a/report?.txt", "odd");
    for (const char* sibling : {"a/report1.txt", "a/reportX.txt"}) MakeFile(sibling, "sibling");
    const std::string to = MakeDir("b");
    ASSERT_EQ(Invoke(odd, "copy"), S_OK);
    ASSERT_EQ(Invoke(to, "paste"), S_OK);
    EXPECT_EQ(ReadText(to + "/report?.txt"), "odd");
    EXPECT_EQ(CountEntries(to), 1u);

    ui.answers = {ShellAnswer::Yes};
    ASSERT_EQ(Invoke(odd, "delete"), S_OK);
    EXPECT_EQ(ui.questions, std::vector<std::string>{"Are you sure you want to move 'report?.txt' to the Trash?"});
    EXPECT_FALSE(Exists(odd));
    EXPECT_EQ(CountEntries(home_ + "/a"), 2u);
    EXPECT_EQ(CountEntries(root_ + "/data/Trash/files"), 1u);
}

// Send To follows the Backup symlink to the backup folder and copies the file there, leaving the
// source in place even though a move was allowed.
TEST_F(ShellVerbs, SendToCopiesIntoTheLinkedFolderAndRunsNothing) {
    const std::string file = MakeFile("a/f.txt", "sent");
    const std::string target = MakeDir("backup");
    // With a null window, the Send To folder path must still be known before the link and the
    // script are put in it.
    const std::string sendTo = GetSpecialFolderPath(nullptr, CSIDL_SENDTO);
    ASSERT_FALSE(sendTo.empty());
    ASSERT_EQ(::symlink(target.c_str(), (sendTo + "/Backup").c_str()), 0);
    WriteText(sendTo + "/script.sh", "#!/bin/sh\n");

    PItemIDList list = nullptr;
    ASSERT_EQ(PathToPidl(file, &list), S_OK);
    UniquePidl owner(list);
    ComPtr<IDataObject> data;
    ASSERT_EQ(GetPidlUIObject(list, Iid::DataObject, data.ReleaseAndGetVoidAddress()), S_OK);
    ASSERT_EQ(SendToItem("Backup", data.Get(), DROPEFFECT_COPY | DROPEFFECT_MOVE), S_OK);
    EXPECT_EQ(ReadText(target + "/f.txt"), "sent");
    EXPECT_TRUE(Exists(file));
    // A plain file there is no folder to send to, and names never climb out of the folder.
    EXPECT_TRUE(Failed(SendToItem("script.sh", data.Get())));
    EXPECT_TRUE(Failed(SendToItem("../x", data.Get())));
    // No launch request is made, so the script in the Send To folder is never run.
    EXPECT_TRUE(launcher.Opened().empty());
}

}  // namespace
}  // namespace corvane::testing
