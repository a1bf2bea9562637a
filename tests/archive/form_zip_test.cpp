// The archive window driven like a user, against our real zip libraries.

#include "archive/form_zip.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "archive/form_zip_hooks.h"
#include "archive/wiz_file_zip.h"
#include "archive/zip_jobs.h"
#include "archive/zip_library.h"
#include "archive/zip_tree_model.h"
#include "engine/run/engine_host.h"
#include "engine/model/task.h"
#include "platform/qt/qt_main_loop.h"
#include "platform/rtl/paths.h"
#include "shell/ns/sys_icons.h"
#include "tests/archive/hostile_archive.h"
#include "tests/engine/task_fixture.h"
#include "tests/support/gui_app.h"
#include "tests/support/recording_app_host.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/screenshot.h"
#include "widgets/ext_list_view.h"
#include "widgets/lang_adapters/widget_lang_adapters.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::EntryContents;
using testing::MakeZip;
using testing::ReadBytes;
using testing::WriteBytes;

// The status line; a test may act when a text shows.
class StatusLine : public EngineHost {
public:
    // Each text is kept in order and passed at once to on_status. A test can therefore act in the
    // middle of an operation, for example while "Adding: " shows. The two numbers are ignored.
    void ShowStatus(const std::string& text, int, int) override {
        lines.push_back(text);
        if (on_status) on_status(text);
    }
    // Matches a part of any line, not a whole line.
    bool Shown(const std::string& part) const {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    std::vector<std::string> lines;
    std::function<void(const std::string&)> on_status;
};

// Adds RemoveRecentArchive to the recorded calls, in the same "Name(argument)" form the tests
// count.
class Host : public testing::RecordingAppHost {
public:
    void RemoveRecentArchive(const std::string& zip_file) override { calls.push_back("RemoveRecentArchive(" + zip_file + ")"); }
    // Counts exact matches only, so the argument must be part of the string.
    int Count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
};

// Every comment of the archive, read with libzip: name -> comment.
std::map<std::string, std::string> Comments(const std::string& path) {
    // If libzip cannot open the file, the map comes back empty.
    std::map<std::string, std::string> out;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_uint32_t length = 0;
        // Names and comments are read raw, without conversion. An entry without a comment maps to
        // an empty string.
        const char* comment = zip_file_get_comment(archive, static_cast<zip_uint64_t>(i), &length, ZIP_FL_ENC_RAW);
        out[zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW)] = comment ? std::string(comment, length) : "";
    }
    // The archive was opened read-only, so it is discarded and nothing is written back.
    zip_discard(archive);
    return out;
}

std::vector<std::string> Names(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& [name, content] : testing::ReadZip(path)) names.push_back(name);
    return names;
}

class FormZipTest : public testing::FreshHome {
protected:
    // Setup order: language adapters, the fresh home, a main loop, the file types imported from
    // the resources, the zip library folder, then the status line as engine host. Only after all
    // of that is the window made, sized and shown, so it starts against this test's home and
    // hooks.
    void SetUp() override {
        RegisterWidgetLangAdapters();
        FreshHome::SetUp();
        // The loop is static and made only when no main loop exists yet. One loop is then shared
        // by every test in the process, and none is made twice.
        static QtMainLoop* loop = CurrentMainLoop() == nullptr ? new QtMainLoop : nullptr;
        (void)loop;
        // An ASSERT in SetUp ends the test here, before any window is made.
        ASSERT_TRUE(store_->ImportFile(ResourcesDir() + "/FTypes.reg").Ok);
        SetZipLibraryFolder(CORVANE_ZIPDLL_DIR);
        SetEngineHost(&status_);
        form_ = new TFormZip;
        form_->resize(640, 520);
        form_->show();
        files_ = home_ + "files/";
    }
    // Teardown runs in reverse of setup. The window goes first, then the zip jobs are joined, and
    // only then are the engine host and library folder cleared, so no job reports into a host that
    // is gone.
    void TearDown() override {
        // If the window already released itself, the QPointer is null and deleting it does
        // nothing.
        delete form_.data();
        JoinZipJobs();
        SetEngineHost(nullptr);
        SetZipLibraryFolder("");
        FreshHome::TearDown();
    }
    // Waits while the window is busy or zip jobs remain, polling every 5 ms for at most 2000
    // rounds, about 10 seconds. It then waits 30 ms more so the browse poll can run once.
    void Idle() {
        for (int i = 0; i < 2000 && ((form_ && form_->ArchiveBusy()) || ZipJobCount() > 0); ++i) {
            QTest::qWait(5);
            JoinZipJobsIfEnded();
        }
        QTest::qWait(30);  // the browse poll
    }
    static void JoinZipJobsIfEnded() {}
    // Walks the tree depth first, in the order Children returns, and gives the first node whose
    // text matches exactly. Zero means no node was found, which the walk also uses to decide
    // whether to go on.
    TZipNodeId Find(const std::string& text) {
        TZipTree& tree = form_->Tree();
        std::function<TZipNodeId(TZipNodeId)> walk = [&](TZipNodeId id) -> TZipNodeId {
            for (TZipNodeId child : tree.Children(id)) {
                if (tree.Text(child) == text) return child;
                if (TZipNodeId found = walk(child)) return found;
            }
            return 0;
        };
        return walk(kZipRoot);
    }
    // The row is scrolled into view first, so visualRect is a real on-screen rectangle and the
    // click lands on its centre.
    void Click(TZipNodeId node) {
        QTreeView* tv = form_->tvZip;
        const QModelIndex index = form_->TreeModel().IndexOf(node);
        tv->scrollTo(index);
        QTest::mouseClick(tv->viewport(), Qt::LeftButton, {}, tv->visualRect(index).center());
    }
    // Builds the archive on disk, opens it and waits until it is listed. It returns the path so a
    // test can keep it in one line.
    std::string Open(const std::string& path, const EntryContents& entries) {
        MakeZip(path, entries);
        form_->OpenZip(path);
        Idle();
        return path;
    }

    // This member is declared first and so initialized first: the GUI application exists before
    // the message boxes, host, status line and window below are built.
    bool app_made_ = (testing::GuiApp(), true);
    testing::ScriptedMessageBoxes boxes_;
    Host host_;
    StatusLine status_;
    // QPointer turns null when the window deletes itself, which lets the Release test and TearDown
    // see that it is gone.
    QPointer<TFormZip> form_;
    std::string files_;
};

TEST_F(FormZipTest, OpeningListsOnceAndAgainOnlySelects) {
    const std::string a = home_ + "a.zip";
    Open(a, {{"a/b/c.htm", "<html>c</html>"}, {"a/d.gif", "GIF89a"}, {"top.txt", "top"}});
    const TZipNodeId archive = form_->Tree().FindArchive(a);
    ASSERT_NE(archive, 0u);
    EXPECT_EQ(form_->Selected(), archive);
    // a/b/c.htm and a/d.gif share one folder node "a", so the archive has two children.
    EXPECT_EQ(form_->Tree().Children(archive).size(), 2u);  // folder a once, top.txt
    EXPECT_NE(Find("b"), 0u);
    EXPECT_EQ(form_->lvZip->Items().Count(), 3);
    // The total is 14 + 6 + 3 = 23 bytes: "<html>c</html>" has 14, "GIF89a" has 6 and "top" has 3.
    EXPECT_TRUE(status_.Shown("Total: 3 files  " + std::to_string(14 + 6 + 3) + " / "));
    EXPECT_EQ(form_->PagesModel().Count(), 1);  // c.htm

    // Icons: the shell's small icon of each extension, asked once per extension.
    const int htm = form_->GetIconIndex("a/b/c.htm");
    EXPECT_EQ(shell::SysIconKey(htm), "text-html");
    // The extension is matched without regard to case, so X.HTM gets the icon already made for
    // c.htm.
    EXPECT_EQ(form_->GetIconIndex("X.HTM"), htm);
    EXPECT_EQ(shell::SysIconKey(form_->GetIconIndex("")), "folder");
    EXPECT_EQ(form_->ilSmallIcons.Size(), 16);
    const QModelIndex c = form_->TreeModel().IndexOf(Find("c.htm"));
    EXPECT_EQ(c.data(TZipTreeModel::ImageIndexRole).toInt(), htm);
    EXPECT_FALSE(qvariant_cast<QIcon>(c.data(Qt::DecorationRole)).isNull());

    // Counts whole status lines for this archive. A second count would mean it was listed again.
    const auto opened = [&] { return std::count(status_.lines.begin(), status_.lines.end(), "Opening archive " + a); };
    EXPECT_EQ(opened(), 1);
    Click(Find("a"));
    Idle();
    // Opening an archive already in the tree gives back its node and selects it. It is not read
    // again and not added to the recent list again.
    EXPECT_EQ(form_->OpenZip(a), archive);
    Idle();
    EXPECT_EQ(form_->Selected(), archive);
    EXPECT_EQ(opened(), 1);
    EXPECT_EQ(host_.Count("AddRecentArchive(" + a + ")"), 1);

    // The picture: a folder selected, its entries listed.
    Click(Find("a"));
    form_->tvZip->expandAll();
    Idle();
    // Only the entries directly under folder a are listed.
    EXPECT_EQ(form_->lvZip->Items().Count(), 2);
    // The entries' names are the archive's: F2 opens no editor on them.
    form_->lvZip->setCurrentIndex(form_->lvZip->model()->index(0, 0));
    QTest::keyClick(form_->lvZip, Qt::Key_F2);
    EXPECT_FALSE(form_->lvZip->IsEditing());
    testing::SaveScreenshot(*form_);
}

using WindowEdgesArchive = FormZipTest;

// Zip > Add, New over the open archive: its file is made anew, and the window shows only what the new
// file holds.
TEST_F(WindowEdgesArchive, NewOverAnOpenArchiveListsTheNewFile) {
    const std::string x = Open(home_ + "X.zip", {{"a.txt", "a"}, {"b.txt", "b"}});
    WriteBytes(files_ + "c.txt", "c");
    testing::ScriptedFileDialogs dialogs;
    // The scripted dialogs answer in this order: Save with the existing archive, then OpenMany
    // with c.txt.
    dialogs.Expect(FileDialogKind::Save, {x});
    dialogs.Expect(FileDialogKind::OpenMany, {files_ + "c.txt"});
    QTimer poll;
    // RunZipWizard blocks in a modal loop, so a timer finds the wizard as the active modal widget.
    // The poll stops before clicking, so the clicks run only once: New, Next, Add Files, Next,
    // Next.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* wizard = qobject_cast<TwizFileZip*>(QApplication::activeModalWidget());
        if (wizard == nullptr || !wizard->isVisible()) return;
        poll.stop();
        for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
                 wizard->btnNewZip, wizard->btnNext, wizard->btnAddFiles, wizard->btnNext, wizard->btnNext})
            QTest::mouseClick(button, Qt::LeftButton);
    });
    poll.start(5);
    form_->RunZipWizard();
    Idle();
    // a.txt and b.txt are gone; the file was written anew with c.txt only.
    ASSERT_EQ(Names(x).size(), 1u);
    const TZipNodeId archive = form_->Tree().FindArchive(x);
    ASSERT_EQ(form_->Selected(), archive);
    EXPECT_EQ(form_->Tree().Obj(archive)->Entries.size(), 1u);
    ASSERT_EQ(form_->lvZip->Items().Count(), 1);
    EXPECT_EQ(form_->lvZip->Items().Text(0, 0), "c.txt");
    EXPECT_TRUE(status_.Shown("Total: 1 files  "));
    testing::SaveScreenshot(*form_, "-new-over-open");

    // A file removed for a new archive (the task dialog's New) is opened for the run as it is now.
    fs::remove(x);
    // The archive file no longer exists. Opening it still gives a node, with no entries.
    form_->OpenZip(x);
    Idle();
    EXPECT_EQ(form_->Tree().Obj(form_->Tree().FindArchive(x))->Entries.size(), 0u);
    EXPECT_EQ(form_->lvZip->Items().Count(), 0);
}

TEST_F(FormZipTest, CaptureAddStoresTheRelativeNameWithTheTitle) {
    TCVTask task;
    task.IntranetMode = false;
    task.Destination = home_ + "Downloads/site.zip";
    // The hooks reach the window through this lambda; its flag is ignored here.
    TFormZipArchiveHooks hooks([this](bool) { return form_.data(); });
    // The test calls through the base hooks type, the way the run uses them.
    TRunControlHooks& run = hooks;
    ASSERT_NE(run.OpenArchive(task), nullptr);
    Idle();
    const std::string local = task.GetFolder() + "site/index.htm";
    WriteBytes(local, "<html>captured</html>");
    bool busy_while_adding = false;
    // ArchiveBusy is read at the moment "Adding: " shows, that is, during the add itself.
    status_.on_status = [&](const std::string& text) {
        if (text.rfind("Adding: ", 0) == 0) busy_while_adding = run.ArchiveBusy();
    };
    EXPECT_TRUE(run.AddToArchive(task, local, "Index Title"));
    EXPECT_TRUE(busy_while_adding);
    EXPECT_FALSE(run.ArchiveBusy());
    // The entry is stored under its path relative to the task folder, and the page title becomes
    // its comment.
    EXPECT_EQ(Comments(task.Destination), (std::map<std::string, std::string>{{"site/index.htm", "Index Title"}}));
    // A titled entry shows its name, three spaces, then the title in parentheses.
    EXPECT_NE(Find("index.htm   (Index Title)"), 0u);

    // Closed by the user, the archive is opened again for the next file.
    form_->SelectNode(form_->Tree().FindArchive(task.Destination));
    // The archive is closed with the capture still going; the next add must open it again.
    form_->CloseZip();
    WriteBytes(task.GetFolder() + "site/two.htm", "two");
    EXPECT_TRUE(run.AddToArchive(task, task.GetFolder() + "site/two.htm", "Two"));
    Idle();
    EXPECT_NE(Find("index.htm   (Index Title)"), 0u);
    EXPECT_NE(Find("two.htm   (Two)"), 0u);

    // Browsing another archive never touches the capture's files.
    const std::string b = home_ + "b.zip";
    Open(b, {{"site/index.htm", "<html>other</html>"}});
    Click(Find("index.htm"));
    Idle();
    // Browsing b.zip's entry of the same name leaves the captured file as it was.
    EXPECT_EQ(ReadBytes(local), "<html>captured</html>");
    ASSERT_FALSE(host_.calls.empty());
    const std::string shown = host_.calls.back();
    // The page shown comes from the browse folder under temp, not from the capture folder.
    EXPECT_EQ(shown.rfind("ShowBrowserView(" + home_ + "temp/Corvane/Browse/", 0), 0u) << shown;
}

// While its capture runs, the archive is browsed in the capture folder; once it has ended, the zipped
// files leave that folder and the archive is browsed from a root of its own.
TEST_F(FormZipTest, AnEndedCapturesArchiveIsBrowsedFromItsOwnRoot) {
    auto task = std::make_shared<TCVTask>();
    task->IntranetMode = false;
    task->Destination = home_ + "Downloads/site.zip";
    // A downloading status makes this the current capture, whose archive is browsed in place.
    task->Status = tsDownloading;
    App->SetCurrentTask(task);
    TFormZipArchiveHooks hooks([this](bool) { return form_.data(); });
    TRunControlHooks& run = hooks;
    ASSERT_NE(run.OpenArchive(*task), nullptr);
    Idle();
    const std::string local = task->GetFolder() + "site/index.htm";
    WriteBytes(local, "<html>captured</html>");
    ASSERT_TRUE(run.AddToArchive(*task, local, "Index"));
    Idle();
    const TZipNodeId entry = Find("index.htm   (Index)");
    ASSERT_NE(entry, 0u);
    // While the capture runs, browsing an entry gives the captured file itself.
    EXPECT_EQ(form_->BrowseFileFor(entry), local);

    // The status now says the capture ended, and the local copy is gone, so browsing must extract
    // from the archive.
    task->Status = tsZipped;
    fs::remove(local);
    const std::string shown = form_->BrowseFileFor(entry);
    EXPECT_EQ(shown.rfind(home_ + "temp/Corvane/Browse/", 0), 0u) << shown;
    EXPECT_EQ(ReadBytes(shown), "<html>captured</html>");
    // The archive's own browse root is the shown path minus the entry's name. For example,
    // ".../Browse/X/site/index.htm" gives ".../Browse/X/".
    EXPECT_EQ(form_->OpenForBrowsing(task->Destination), shown.substr(0, shown.size() - std::string("site/index.htm").size()));
    App->SetCurrentTask(nullptr);
}

TEST_F(FormZipTest, AddFilesPlacesTheNamesTheLibraryStored) {
    for (const char* name : {"one.txt", "two.txt", "three.txt"}) WriteBytes(files_ + name, name);
    const std::string zip = home_ + "user.zip";
    // NewZip makes and selects the archive. UserAddMode marks the following adds as the user's.
    form_->NewZip(zip);
    form_->UserAddMode = true;
    EXPECT_EQ(form_->AddFiles({files_ + "two.txt"}), 0);
    Idle();
    // two.txt is added a second time alongside the others. The archive ends with three entries,
    // not four.
    EXPECT_EQ(form_->AddFiles({files_ + "one.txt", files_ + "two.txt", files_ + "three.txt"}), 0);
    Idle();
    // Stored names are the absolute paths without their first "/". For example, "/h/files/one.txt"
    // is stored as "h/files/one.txt".
    const std::string stored = files_.substr(1);  // the library drops the leading "/"
    EXPECT_EQ(form_->Tree().Obj(form_->Selected())->Entries.size(), 3u);
    for (const char* name : {"one.txt", "two.txt", "three.txt"})
        EXPECT_EQ(form_->Tree().Obj(form_->Selected())->Entries.count(stored + name), 1u) << name;
    // The list shows the archive's entries with their listed sizes.
    ASSERT_EQ(form_->lvZip->Items().Count(), 3);
    // The size column holds each file's listed size, never the "0" of an empty row.
    for (int row = 0; row < 3; ++row) EXPECT_NE(form_->lvZip->Items().Text(row, 1), "0");
}

TEST_F(FormZipTest, ResultCodesBecomeOutcomesAndBoxes) {
    // These three codes map to 0, then 2 without a box, then 1 with an information box, as the
    // asserts expect.
    EXPECT_EQ(form_->ReportZipResult(0, "adding"), 0);
    EXPECT_EQ(form_->ReportZipResult(190, "adding"), 2);
    EXPECT_TRUE(boxes_.shown.empty());
    boxes_.Expect(MsgButton::OK, "Some files were skipped while adding.");
    EXPECT_EQ(form_->ReportZipResult(40, "adding"), 1);
    EXPECT_EQ(boxes_.shown.back().kind, MsgKind::Information);
    // Busy while a box is open.
    struct Probe : MessageBoxBackend {
        TFormZip* form;
        bool busy = false;
        MsgButton Show(QWidget*, const MessageBoxRequest&) override {
            busy = form->ArchiveBusy();
            return MsgButton::OK;
        }
    } probe;
    probe.form = form_;
    // The former backend comes back afterwards, so later boxes again go to the scripted boxes_.
    MessageBoxBackend* previous = SetMessageBoxBackend(&probe);
    EXPECT_EQ(form_->ReportZipResult(110, "deleting"), 2);
    SetMessageBoxBackend(previous);
    EXPECT_TRUE(probe.busy);
    EXPECT_FALSE(form_->ArchiveBusy());
}

TEST_F(FormZipTest, DeletePrunesEmptyFoldersAndAFailedDeleteKeepsTheTree) {
    const std::string zip = Open(home_ + "d.zip", {{"x/y/z.htm", "z"}, {"top.htm", "top"}});
    // The keys and mouse reach the main window's commands.
    Click(Find("z.htm"));
    Idle();
    // Delete on the tree goes to the main window's RunZipDelete command, not to the window's own
    // delete.
    QTest::keyClick(form_->tvZip, Qt::Key_Delete);
    EXPECT_EQ(host_.Count("RunZipDelete()"), 1);
    ASSERT_EQ(form_->lvZip->Items().Count(), 1);
    TExtListView* lv = form_->lvZip;
    const QPoint row = lv->visualRect(lv->model()->index(0, 0)).center();
    QTest::mouseClick(lv->viewport(), Qt::LeftButton, {}, row);
    // The selected row is z.htm, one byte long, so the status reads "1 / ".
    EXPECT_TRUE(status_.Shown("Selected 1 files  1 / "));
    QTest::mouseDClick(lv->viewport(), Qt::LeftButton, {}, row);
    // A double click asks the main window to browse from the list.
    EXPECT_EQ(host_.Count("RunZipBrowse(lvZip)"), 1);

    // Deleting z.htm empties y and then x, and both folders leave the tree.
    form_->DeleteFiles(form_->EntryNamesOf(form_->Selection()));
    Idle();
    EXPECT_EQ(Names(zip), std::vector<std::string>{"top.htm"});
    const TZipNodeId archive = form_->Tree().FindArchive(zip);
    EXPECT_EQ(Find("x"), 0u);
    EXPECT_EQ(Find("y"), 0u);
    ASSERT_EQ(form_->Tree().Children(archive).size(), 1u);

    // 300 bytes of 'j' are not a zip file. The next delete fails with outcome 2, and the tree
    // keeps top.htm.
    WriteBytes(zip, std::string(300, 'j'));
    form_->SelectNode(Find("top.htm"));
    Idle();
    boxes_.Expect(MsgButton::OK, "The archive file is corrupted. Try using the Fix option on it.");
    form_->DeleteFiles({"top.htm"});
    EXPECT_EQ(form_->LastResult().Outcome, 2);
    EXPECT_NE(Find("top.htm"), 0u);
}

TEST_F(FormZipTest, RenameTakesAFreeNameAndRefusesPaths) {
    const std::string zip = Open(home_ + "r.zip", {{"a.htm", "a"}});
    WriteBytes(home_ + "taken.zip", "x");
    const TZipNodeId archive = form_->Tree().FindArchive(zip);
    // Renames the archive through its tree editor: F2, select all, type the text, Enter.
    auto rename = [&](const QString& text) {
        form_->tvZip->setFocus();
        QTest::keyClick(form_->tvZip, Qt::Key_F2);
        auto* editor = form_->tvZip->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::qWait(10);  // the edit is committed from the event queue
    };
    rename("taken.zip");
    // taken.zip already exists, so the rename takes the free name taken(0).zip.
    EXPECT_EQ(form_->Tree().Obj(archive)->ZipFileName, home_ + "taken(0).zip");
    EXPECT_EQ(form_->Tree().Text(archive), "taken(0).zip");
    EXPECT_TRUE(fs::exists(home_ + "taken(0).zip"));
    // The recent list drops the old name and then adds the new one.
    EXPECT_EQ(host_.Count("RemoveRecentArchive(" + zip + ")"), 1);
    EXPECT_EQ(host_.calls.back(), "AddRecentArchive(" + home_ + "taken(0).zip)");

    // A name with a path separator is refused with this box. Name and file stay as they were.
    boxes_.Expect(MsgButton::OK, "Unable to rename file to: a/b\nA file may not contain any of the following characters: \n\\/:*?\"<>|");
    rename("a/b");
    EXPECT_EQ(form_->Tree().Text(archive), "taken(0).zip");
    EXPECT_TRUE(fs::exists(home_ + "taken(0).zip"));

    // A running zip-mode task's archive keeps its name: the task's Destination names it.
    auto task = std::make_shared<TCVTask>();
    task->IntranetMode = false;
    task->Destination = home_ + "taken(0).zip";
    task->Status = tsDownloading;
    App->SetCurrentTask(task);
    // The running task's Destination names this archive. The tree offers no editor for it, and
    // RenameZip refuses too.
    EXPECT_FALSE(form_->TreeModel().flags(form_->TreeModel().IndexOf(archive)) & Qt::ItemIsEditable);
    EXPECT_FALSE(form_->RenameZip(archive, "other.zip"));
    App->SetCurrentTask(nullptr);
}

// Enter on the unchanged name, twice, must rename nothing.
TEST_F(FormZipTest, ArchiveIdentityEnterWithoutAChangeKeepsTheName) {
    const std::string zip = Open(home_ + "127_0.zip", {{"a.htm", "a"}});
    const TZipNodeId archive = form_->Tree().FindArchive(zip);
    const std::size_t calls = host_.calls.size();
    for (int round = 0; round < 2; ++round) {
        form_->tvZip->setFocus();
        QTest::keyClick(form_->tvZip, Qt::Key_F2);
        auto* editor = form_->tvZip->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), "127_0.zip");
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::qWait(10);  // the edit is committed from the event queue
    }
    testing::SaveScreenshot(*form_, "-RenameUnchanged");
    EXPECT_EQ(form_->Tree().Obj(archive)->ZipFileName, zip);
    EXPECT_EQ(form_->Tree().Text(archive), "127_0.zip");
    EXPECT_TRUE(fs::exists(zip));
    EXPECT_FALSE(fs::exists(home_ + "127_0(0).zip"));
    // No recent-list call means no rename happened.
    EXPECT_EQ(host_.calls.size(), calls);  // the recent list is as it was
}

TEST_F(FormZipTest, ReplaceAnswersReachTheLibrary) {
    Open(home_ + "p.zip", {{"r1.txt", "new1"}, {"r2.txt", "new2"}, {"r3.txt", "new3"}, {"r4.txt", "new4"}});
    const std::string target = home_ + "out/";
    for (const char* name : {"r1.txt", "r2.txt", "r3.txt", "r4.txt"}) WriteBytes(target + name, "old");
    // Yes replaces r1 and No keeps r2. All replaces r3 and also r4, which is not asked about.
    boxes_.Expect(MsgButton::Yes, "Replace File : r1.txt\nWith File: r1.txt");
    boxes_.Expect(MsgButton::No, "r2.txt");
    boxes_.Expect(MsgButton::All, "r3.txt");
    form_->ExtractFile(target, {"r1.txt", "r2.txt", "r3.txt", "r4.txt"}, xowAsk);
    EXPECT_EQ(ReadBytes(target + "r1.txt"), "new1");
    EXPECT_EQ(ReadBytes(target + "r2.txt"), "old");
    EXPECT_EQ(ReadBytes(target + "r3.txt"), "new3");
    EXPECT_EQ(ReadBytes(target + "r4.txt"), "new4");
    EXPECT_TRUE(status_.Shown("Unzipped: "));
    WriteBytes(target + "r1.txt", "old");
    // Cancel keeps the file and ends the extraction with outcome 2.
    boxes_.Expect(MsgButton::Cancel, "r1.txt");
    form_->ExtractFile(target, {"r1.txt"}, xowAsk);
    EXPECT_EQ(ReadBytes(target + "r1.txt"), "old");
    EXPECT_EQ(form_->LastResult().Outcome, 2);
}

// A cancelled unzip said "Unzipped: x."; an archive name emptied in the tree's editor ended
// with a box about characters a file may not hold.
TEST_F(FormZipTest, UserFaultsTwoACancelledUnzipAndAnEmptiedNameClaimNothing) {
    const std::string zip = Open(home_ + "keep.zip", {{"r1.txt", "new1"}});
    const std::string target = home_ + "out/";
    WriteBytes(target + "r1.txt", "old");
    const auto unzipped = [&] { return status_.Shown("Unzipped: "); };
    boxes_.Expect(MsgButton::Cancel, "Replace File : r1.txt");
    // Cancelled at the first replace question, nothing is written and no "Unzipped: " status
    // shows.
    form_->ExtractFile(target, {"r1.txt"}, xowAsk);
    EXPECT_EQ(ReadBytes(target + "r1.txt"), "old");
    EXPECT_FALSE(unzipped()) << status_.lines.back();
    // xowAlways overwrites without asking, so this time the status shows.
    form_->ExtractFile(target, {"r1.txt"}, xowAlways);
    EXPECT_TRUE(unzipped());

    // A click on the selected archive opens its editor; Del empties it and Enter keeps the old name
    // without a box.
    const TZipNodeId archive = form_->Tree().FindArchive(zip);
    form_->SelectNode(archive);
    Idle();
    // The archive is already selected, so this click starts its editor, which may open later from
    // the event loop.
    Click(archive);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form_->tvZip->findChild<QLineEdit*>() != nullptr; }, 5000));
    auto* editor = form_->tvZip->findChild<QLineEdit*>();
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    ASSERT_TRUE(editor->text().isEmpty());
    testing::SaveScreenshot(*form_, "-RenameEmptied");
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::qWait(10);  // the edit is committed from the event queue
    // The only box is the earlier Cancel question; the emptied name adds none.
    EXPECT_EQ(boxes_.shown.size(), 1u) << "no box for an emptied name";
    EXPECT_EQ(form_->Tree().Text(archive), "keep.zip");
    EXPECT_EQ(form_->Tree().Obj(archive)->ZipFileName, zip);
    EXPECT_TRUE(fs::exists(zip));
}

TEST_F(FormZipTest, HostileEntriesAreNeverWrittenOutsideNorBrowsed) {
    // Selected when opened, the archive is extracted once for browsing, into its own root.
    boxes_.Expect(MsgButton::OK, "Some files were skipped while extracting.");
    // The archive is selected when opened and extracted for browsing. Its hostile entries are
    // skipped, hence the first box.
    const std::string zip = Open(home_ + "hostile.zip", testing::HostileEntries());
    const std::string target = home_ + "deep/out/";
    fs::create_directories(target);
    boxes_.Expect(MsgButton::OK, "Some files were skipped while extracting.");
    form_->ExtractFile(target, form_->EntryNamesOf({form_->Tree().FindArchive(zip)}), xowAlways);
    EXPECT_FALSE(fs::exists(home_ + "deep/e"));
    EXPECT_FALSE(fs::exists(home_ + "e"));
    EXPECT_FALSE(fs::exists("/abs"));
    std::vector<std::string> outside;
    // Only "out" may exist in deep, so no entry climbed out of the target.
    for (const auto& entry : fs::directory_iterator(home_ + "deep")) outside.push_back(entry.path().filename());
    EXPECT_EQ(outside, std::vector<std::string>{"out"});

    // Only safe paths are shown.
    Click(Find("dup.htm"));
    Idle();
    const std::size_t shown = host_.calls.size();
    ASSERT_FALSE(host_.calls.empty());
    EXPECT_EQ(host_.calls.back().rfind("ShowBrowserView(" + home_ + "temp/Corvane/Browse/", 0), 0u);
    // Clicking a "../" entry shows nothing, and no file lands beside the browse folder.
    Click(Find("../e"));
    Idle();
    EXPECT_EQ(host_.calls.size(), shown);
    EXPECT_FALSE(fs::exists(home_ + "temp/Corvane/Browse/e"));
    EXPECT_EQ(form_->BrowseFileFor(Find("../e")), "");
}

TEST_F(FormZipTest, SelectionIsRefusedWhileBusy) {
    const std::string a = Open(home_ + "a.zip", {{"a.htm", "a"}});
    std::vector<std::pair<std::string, std::string>> many;
    // 3000 entries in folders f0 to f29, 100 each, so the listing runs long enough to catch the
    // window busy.
    for (int i = 0; i < 3000; ++i) many.emplace_back("f" + std::to_string(i / 100) + "/e" + std::to_string(i) + ".htm", "x");
    MakeZip(home_ + "b.zip", many);
    const TZipNodeId b = form_->OpenZip(home_ + "b.zip");
    EXPECT_TRUE(form_->ArchiveBusy());
    // While b.zip is listed, the click is refused and b stays selected.
    Click(form_->Tree().FindArchive(a));
    EXPECT_EQ(form_->Selected(), b);
    Idle();
    // Once idle, the same click selects a.
    Click(form_->Tree().FindArchive(a));
    Idle();
    EXPECT_EQ(form_->Selected(), form_->Tree().FindArchive(a));

    // During a capture add, no other archive may be selected.
    TCVTask task;
    task.IntranetMode = false;
    task.Destination = home_ + "b.zip";
    TFormZipArchiveHooks hooks([this](bool) { return form_.data(); });
    WriteBytes(task.GetFolder() + "n.htm", "n");
    TZipNodeId during = 0;
    // Tries to select a from inside the capture add. The node read right after is still b.
    status_.on_status = [&](const std::string& text) {
        if (text.rfind("Adding: ", 0) != 0) return;
        Click(form_->Tree().FindArchive(a));
        during = form_->Selected();
    };
    EXPECT_TRUE(hooks.AddToArchive(task, task.GetFolder() + "n.htm", "N"));
    EXPECT_EQ(during, b);
}

TEST_F(FormZipTest, ReleasedInsideItsOwnWorkTheWindowGoesAfterwards) {
    WriteBytes(files_ + "f.txt", "f");
    form_->NewZip(home_ + "c.zip");
    form_->UserAddMode = true;
    status_.on_status = [&](const std::string& text) {
        // Release is asked for from inside the window's own add, which is still running.
        if (text.rfind("Adding: ", 0) == 0 && form_) form_->Release();
    };
    form_->AddFiles({files_ + "f.txt"});
    EXPECT_TRUE(form_);  // still there: its add is on the stack
    // After the add returns, the window is deleted from the event loop.
    QTest::qWait(20);
    EXPECT_FALSE(form_);
    JoinZipJobs();

    // From inside a listing slice.
    form_ = new TFormZip;
    form_->show();
    MakeZip(home_ + "l.zip", {{"a.htm", "a"}});
    status_.on_status = [&](const std::string& text) {
        // The same, but from inside the status of a listing slice.
        if (text.rfind("Total: ", 0) == 0 && form_) form_->Release();
    };
    form_->OpenZip(home_ + "l.zip");
    // Waits up to 200 rounds of 5 ms for the window to go.
    for (int i = 0; i < 200 && form_; ++i) QTest::qWait(5);
    EXPECT_FALSE(form_);
}

}  // namespace
}  // namespace corvane
