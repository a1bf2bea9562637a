// The main window's life cycle: bounds, once-only steps, the command line, drops, the upgrade step,
// the exit clean-up, the language menu, the tray, and a close asked by a signal.

#include <gtest/gtest.h>

#include <QActionGroup>
#include <QComboBox>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "app/dock_panel.h"
#include "app/exit_cleanup.h"
#include "app/folder_dialog_backend.h"
#include "app/form_explore.h"
#include "app/form_status.h"
#include "app/product_version.h"
#include "app/run_hooks.h"
#include "app/single_instance.h"
#include "app/upgrade_settings.h"
#include "app/window_bounds.h"
#include "archive/form_zip.h"
#include "archive/wiz_file_zip.h"
#include "engine/model/task.h"
#include "engine/model/registry_routines.h"
#include "engine/model/settings.h"
#include "localisation/app_language.h"
#include "localisation/lang_file_edit.h"
#include "localisation/lang_source.h"
#include "platform/registry/registry_store.h"
#include "platform/rtl/paths.h"
#include "tasks/options_dialog.h"
#include "tests/app/main_window_fixture.h"
#include "tests/archive/hostile_archive.h"
#include "tests/support/real_display.h"
#include "tests/support/screenshot.h"
#include "tests/support/wait_until.h"
#include "widgets/drop_target.h"
#include "widgets/hyper_label.h"
#include "widgets/mru_file_list.h"
#include "widgets/transparent_button.h"
#include "widgets/tray_icon.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

// Creates the parent folders first, so nested paths such as "General/a.cvt" can be written in one
// call; the stream truncates, so touching an existing file replaces its text.
void Touch(const std::string& path, const std::string& text = "x") {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
}

// Reads a value under the main window's key as text, with "?" when it is absent, so a missing
// value fails a comparison against "10" or "" instead of passing.
std::string Stored(const char* name) { return RegRead<std::string>(kFormCorvaneKey, name, "?"); }

// Walks the tasks folder and its subfolders for ".cvt" files; the error_code overload makes a
// missing tasks folder give an empty list rather than throw.
std::vector<std::string> TaskFiles() {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(App->TasksDir, ec))
        if (entry.path().extension() == ".cvt") files.push_back(entry.path().string());
    return files;
}

// Adds file drops to the fixture; every test here starts from the fresh data root and in-memory
// registry the fixture sets up.
class MainWindow : public MainWindowFixture {
protected:
    // Drops local files on the window as a file manager would.
    void DropFiles(QWidget& target, const QStringList& files) {
        // The drag-enter goes before the drop, as the drag system sends them, both at (40, 200)
        // and offering copy, move and link so the target may accept whichever it handles.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& file : files) urls.push_back(QUrl::fromLocalFile(file));
        data.setUrls(urls);
        const Qt::DropActions all = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(QPoint(40, 200), all, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&target, &enter);
        QDropEvent drop(QPointF(40, 200), all, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&target, &drop);
    }
};

TEST_F(MainWindow, StoredBoundsTakeTheirFloorsAndAMinimisedCloseKeepsThem) {
    // A left edge of -20 and a size of 500 x 300 both lie below the floors; the start takes x to 0
    // and the size to 640 x 480 while y 30 stays.
    StoreWindowBounds(QRect(-20, 30, 500, 300));
    TFormCorvane& form = Start();
    ASSERT_TRUE(form.Activated());
    EXPECT_EQ(form.frameGeometry().size(), QSize(640, 480)) << "the bounds are the frame's";
    // Read back with no screens to check against, the bounds show the floors taken: (-20, 30, 500
    // x 300) is now (0, 30, 640 x 480).
    EXPECT_EQ(StoredWindowBounds({}), QRect(0, 30, 640, 480));

    // Off every screen: moved onto the primary one.
    EXPECT_EQ(StoredWindowBounds({QRect(0, 0, 800, 600)}).topLeft(), QPoint(0, 30));
    // At (5000, 4000) the rectangle meets neither 800 x 600 screen, so the read moves it to the
    // primary screen's corner (0, 0) and keeps its 700 x 500 size.
    StoreWindowBounds(QRect(5000, 4000, 700, 500));
    EXPECT_EQ(StoredWindowBounds({QRect(0, 0, 800, 600), QRect(800, 0, 800, 600)}), QRect(0, 0, 700, 500));

    // Stored just before a minimised close; the checks after the close show that neither the
    // minimised geometry nor the earlier 640 x 480 frame replaced these values.
    StoreWindowBounds(QRect(10, 20, 700, 500));
    form.showMinimized();
    WAIT_UNTIL(form.isMinimized());
    EXPECT_TRUE(form.close());
    EXPECT_EQ(Stored("Left"), "10");
    EXPECT_EQ(Stored("Width"), "700");
    EXPECT_EQ(Stored("Height"), "500");
}

// The first activation applies "Max File History" and "Max URL History"; the load before it stopped
// at the lengths the window is made with, so what lay beyond them was dropped at the next save.
TEST_F(MainWindow, UserFaultsTwoRecentListsLongerThanTheirFirstLengthsOutliveTwoStarts) {
    // Both limits at 30 lie above the 15 archives and 25 addresses written below, so no limit cuts
    // the lists on its own.
    App->SetMaxFileHistory(30);
    App->SetMaxURLHistory(30);
    const std::string archives = std::string(kProductKey) + "\\Recent ZIP files";
    const std::string urls = std::string(kProductKey) + "\\Recent URLs";
    // Archives F0 to F14 and addresses F0 to F24, each value carrying its index so the last entry
    // can be told apart.
    for (int i = 0; i < 25; ++i) {
        if (i < 15) RegWriteValue(archives, "F" + std::to_string(i), home_ + "a" + std::to_string(i) + ".zip");
        RegWriteValue(urls, "F" + std::to_string(i), "http://h" + std::to_string(i) + ".test/");
    }
    // The second start reads what the first saved, so each count grows by the start's index: 15
    // then 16 archives, 25 then 26 addresses.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "first start" : "second start");
        TFormCorvane& form = Start();
        ASSERT_EQ(form.mruFiles->Items().size(), 15 + start);
        // The oldest archive, a14.zip, stays last on both starts, so the archive added by the
        // first start did not go at the end.
        EXPECT_EQ(form.mruFiles->Items().back(), QString::fromStdString(home_ + "a14.zip"));
        QMenu* reopen = nullptr;
        // The Reopen submenu is found by its text under the File menu; its item count must match
        // the recent list's length.
        for (QAction* item : form.miFile->actions())
            if (item->menu() && item->text() == QStringLiteral("&Reopen")) reopen = item->menu();
        ASSERT_NE(reopen, nullptr);
        EXPECT_EQ(reopen->actions().size(), 15 + start);
        ASSERT_EQ(form.cmbURL->count(), 25 + start);
        EXPECT_EQ(form.cmbURL->itemText(24 + start), QStringLiteral("http://h24.test/"));
        // One more of each, saved over the whole list: a task made with a named profile, an archive
        // opened.
        const std::string n = std::to_string(start);
        // One address through a task made with the "Quick" profile and one archive opened; after
        // both starts the stored totals are 25 + 2 = 27 addresses and 15 + 2 = 17 archives.
        form.Hooks().NewTask("http://new" + n + ".test/", "Quick", true, false);
        form.Hooks().AddRecentArchive(home_ + "new" + n + ".zip");
        // Ends this start before the next one makes a new window over the same registry.
        form_.reset();
    }
    TStringList stored_urls, stored_archives;
    RegValueList(urls, stored_urls);
    EXPECT_EQ(stored_urls.Count(), 27);
    RegValueList(archives, stored_archives);
    EXPECT_EQ(stored_archives.Count(), 17);
}

// An archive on the command line is added to the recent list and saved before the first activation:
// the list still had the length it is made with, and the stored entries beyond it were lost.
TEST_F(MainWindow, WindowEdgesAnArchiveOnTheCommandLineKeepsEveryStoredRecentArchive) {
    // A limit of 30 leaves room for the 15 stored archives plus the one on the command line.
    App->SetMaxFileHistory(30);
    const std::string archives = std::string(kProductKey) + "\\Recent ZIP files";
    for (int i = 0; i < 15; ++i)
        RegWriteValue(archives, "F" + std::to_string(i), home_ + "a" + std::to_string(i) + ".zip");
    const std::string parameter = home_ + "X.zip";
    // A real archive with one page, so the archive view can open and list it.
    MakeZip(parameter, {{"index.htm", "<p>x</p>"}});
    TFormCorvane& form = Start({QString::fromStdString(parameter)});
    // The archive opens after the start, so the test waits first for the view to exist and then
    // for its listing.
    WAIT_UNTIL(form.Views().FormZip != nullptr);
    form.Views().FormZip->WaitForListing();
    EXPECT_EQ(form.Views().FormZip->CurrentZipFileName(), parameter);
    TStringList stored;
    RegValueList(archives, stored);
    // 16 entries: the command-line archive first, then the 15 stored ones with a14.zip last at
    // index 15.
    ASSERT_EQ(stored.Count(), 16);
    EXPECT_EQ(stored[0], parameter);
    EXPECT_EQ(stored[15], home_ + "a14.zip");
    EXPECT_EQ(form.mruFiles->Items().size(), 16);
}

// Calling each start handler again after the window is up must change nothing the first run set.
TEST_F(MainWindow, OnceOnlyStepsRunOnce) {
    TFormCorvane& form = Start();
    TFormStatus* status = form.Views().FormStatus;
    const QRect bounds = form.geometry();
    // New bounds stored after the first activation; the geometry staying the same shows they are
    // not read again.
    StoreWindowBounds(QRect(50, 60, 800, 600));
    form.FormShow();
    form.FormActivate();
    form.FormPaint();
    form.repaint();
    QTest::qWait(30);
    EXPECT_EQ(form.geometry(), bounds) << "the stored bounds are read at the first activation only";
    EXPECT_EQ(form.Views().FormStatus, status);
    // A single client in the status panel shows the status view was not docked a second time.
    EXPECT_EQ(form.pnlStatus->Clients().size(), 1u);
    ASSERT_NE(form.Runner(), nullptr);
    EXPECT_EQ(form.windowTitle(), QString::fromStdString(ProductCaption()));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Corvane 3.0 Beta 3"));
    // Offscreen has no tray: its hint and menu stand for it.
    EXPECT_EQ(form.TrayIcon->Hint(), QStringLiteral("Corvane 3.0 Beta 3"));
    EXPECT_EQ(form.TrayIcon->PopupMenu(), form.popMain);
    EXPECT_TRUE(form.TrayIcon->Active());
}

TEST_F(MainWindow, WebAddressOnTheCommandLineOpensTheNewTaskDialog) {
    // An upper-case scheme and an https address both count as web addresses; each round sets up
    // the dialog's answer before the start, since the dialog opens during it.
    for (const QString& url : {QStringLiteral("HTTP://h.test"), QStringLiteral("https://h.test/")}) {
        QString title;
        OnModal([&](QWidget& dialog) {
            title = dialog.windowTitle();
            static_cast<QDialog&>(dialog).reject();
        });
        Start({url});
        WAIT_UNTIL(!title.isEmpty());
        EXPECT_EQ(title, QStringLiteral("Create New Task")) << url.toStdString();
        // A short wait lets anything the cancelled dialog might still trigger happen before the
        // checks.
        QTest::qWait(20);
        EXPECT_TRUE(TaskFiles().empty()) << "a cancelled dialog leaves no task file";
        EXPECT_TRUE(form_->mruURLs->Items().isEmpty());
        // Dropping the window makes the next round a fresh start.
        form_.reset();
    }
}

TEST_F(MainWindow, TaskFileOnTheCommandLineReachesTheTaskTreeAfterTheFirstPaint) {
    TCVTask task;
    // The task file lies outside the tasks folder and has an upper-case extension.
    task.FileName = home_ + "X.CVT";
    task.Name = "X";
    task.URL = "http://h.test/";
    task.Save();
    QString title;
    bool painted_first = false;
    OnModal([&](QWidget& dialog) {
        title = dialog.windowTitle();
        // Taken while the dialog is open: both true only if the first paint and the scheduler view
        // came before the dialog.
        painted_first = form_->Tag == kTagPainted && form_->Views().FormScheduler != nullptr;
        static_cast<QDialog&>(dialog).reject();
    });
    Start({QString::fromStdString(task.FileName)});
    WAIT_UNTIL(!title.isEmpty());
    EXPECT_EQ(title, QStringLiteral("Add a Task"));
    EXPECT_TRUE(painted_first);
}

TEST_F(MainWindow, DroppedFilesAndHandedOverArchives) {
    TFormCorvane& form = Start();
    // Neither archive is made on disk; the wizard is expected to list both names, a first.
    const std::string a = home_ + "a.zip", b = home_ + "b.zip";
    // Two archives: the wizard, even though both are archives.
    std::vector<std::string> wizard_files;
    OnModal([&](QWidget& dialog) {
        auto* wizard = qobject_cast<TwizFileZip*>(&dialog);
        if (wizard) {
            for (int i = 0; i < wizard->FileList.Count(); ++i) wizard_files.push_back(wizard->FileList[i]);
        }
        static_cast<QDialog&>(dialog).reject();
    });
    DropFiles(form, {QString::fromStdString(a), QString::fromStdString(b)});
    WAIT_EQ(wizard_files.size(), std::size_t{2});
    EXPECT_EQ(wizard_files[0], a);
    // The archive view exists after the drop even though the wizard was cancelled.
    ASSERT_NE(form.Views().FormZip, nullptr);

    // A URL handed over is ignored.
    form.Applicata1Param(QStringLiteral("http://h.test/"));
    // A short wait gives any dialog the handover might open time to appear before checking there
    // is none.
    QTest::qWait(20);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(TaskFiles().empty());
}

TEST_F(MainWindow, UpgradeMovesTaskFilesWithoutReplacingAny) {
    // a.cvt at the top clashes with General/a.cvt; b.dwn and the active task b.cvt have no
    // counterpart in General.
    Touch(App->TasksDir + "a.cvt", "new a");
    Touch(App->TasksDir + "b.dwn", "queue b");
    Touch(App->TasksDir + "General/a.cvt", "old a");
    App->UpdateActiveTasks({App->TasksDir + "b.cvt"}, true);
    Touch(App->TasksDir + "b.cvt", "task b");
    // Removed so the upgrade has to make the downloads folder again, as checked below.
    fs::remove(App->GetDownloadsFolder());

    const TUpgradeResult result = UpgradeSettings();
    EXPECT_TRUE(result.Ran);
    // Two moved (b.dwn and b.cvt into General) and one skipped (a.cvt, whose name is taken), which
    // is why a.cvt is still at the top.
    EXPECT_EQ(result.Moved, 2);
    EXPECT_EQ(result.Skipped, 1);
    EXPECT_EQ(RegRead<std::string>(kProductKey, "Version", ""), ProductVersionText());
    // An empty DownloadsFolder stands for the default folder under the data root.
    EXPECT_TRUE(fs::is_directory(App->DownloadsFolder.empty() ? home_ + "Downloads" : App->DownloadsFolder));
    std::ifstream kept(App->TasksDir + "General/a.cvt");
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "old a") << "a clash never replaces a file";
    EXPECT_TRUE(fs::exists(App->TasksDir + "a.cvt"));
    EXPECT_TRUE(fs::exists(App->TasksDir + "General/b.dwn"));
    // The active-task list now names the moved path, General/b.cvt.
    EXPECT_GE(App->ActiveTasks.IndexOf(App->TasksDir + "General/b.cvt"), 0) << "an active task stays listed";
    // The file-type registrations were imported (and awaited).
    EXPECT_TRUE(store_->KeyExists("\\Software\\Brellium\\Corvane\\File Types"));

    // The stored version now matches the program's, so a second call does nothing.
    EXPECT_FALSE(UpgradeSettings().Ran) << "nothing to do for the same version";
}

TEST_F(MainWindow, ExitDeletesOnlyTheProgramsOwnTemporaryFolder) {
    const std::string outside = home_ + "outside/";
    Touch(outside + "keep.htm");
    // The program's own folder, with a link inside to a folder of the user.
    const std::string own = App->GetTempFolder();
    // The program's temporary folder carries the marker file that sets it apart from folders the
    // user made.
    ASSERT_TRUE(fs::exists(own + kTempFolderMarker));
    Touch(own + "page.htm");
    fs::create_directory_symlink(outside, own + "link");
    // A user's folder that merely carries the product's name.
    const std::string users = home_ + "my corvane pages/";
    Touch(users + "mine.htm");
    // A link to a marked folder is not followed either.
    const std::string marked_elsewhere = home_ + "elsewhere/";
    Touch(marked_elsewhere + kTempFolderMarker);
    fs::create_directory_symlink(marked_elsewhere, home_ + "linked");

    // A folder without the marker is refused and its file kept, whatever its name.
    EXPECT_FALSE(DeleteTempCaptureFolder(users));
    EXPECT_TRUE(fs::exists(users + "mine.htm"));
    // This path reaches a marked folder only through a link, and that is refused too, leaving the
    // marker in place.
    EXPECT_FALSE(DeleteTempCaptureFolder(home_ + "linked/"));
    EXPECT_TRUE(fs::exists(marked_elsewhere + kTempFolderMarker));

    TFormCorvane& form = Start();
    // Closing the window runs the exit clean-up, which removes the program's own folder.
    EXPECT_TRUE(form.close());
    EXPECT_FALSE(fs::exists(own));
    EXPECT_TRUE(fs::exists(outside + "keep.htm")) << "the link inside was not followed";
}

TEST_F(MainWindow, LanguageSwitchIsStoredAndRebuildsHints) {
    const std::string dir = home_ + "lang/";
    fs::create_directories(dir);
    {
        // Test.lng translates two hint messages, the caption and the Explore label; Native.lng has
        // no entries.
        TkLangFileEdit file(dir + "Test.lng");
        ParseLangSource("charset 0\nbidimode 0\nmsg 684 IntranetModeHint1 \"Intranetz\"\n"
                        "msg 730 ProfileHint1 \"Profil\"\n"
                        "prop 791 FormCorvane Caption \"Falsch\"\nprop 792 FormCorvane lblExplore.Caption \"Erkunden\"\n",
                        file);
        file.Save();
    }
    TkLangFileEdit native(dir + "Native.lng");
    ParseLangSource("charset 0\nbidimode 0\n", native);
    native.Save();
    const std::string old_dir = AppLanguage().LangDir();
    AppLanguage().SetLangDir(dir);
    TFormCorvane& form = Start();

    QList<QAction*> items = form.miLanguage->actions();
    // Exactly two items, one for each language file in the folder.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(), QStringLiteral("English")) << "Native is shown as English";
    EXPECT_TRUE(items[0]->isChecked());
    // Marked as the menu's active item, as a user's click leaves it, before the trigger.
    form.miLanguage->setActiveAction(items[1]);
    items[1]->trigger();
    EXPECT_EQ(App->Language, "Test");
    EXPECT_EQ(RegRead<std::string>(kSettingsKey, "Language", ""), "Test");
    EXPECT_TRUE(items[1]->isChecked());
    EXPECT_EQ(form.lblExplore->text(), QStringLiteral("Erkunden"));
    // Each hint is rebuilt as its translated first line, a line break, then the current value,
    // here the intranet folder.
    EXPECT_TRUE(form.btnIntranetMode->toolTip().startsWith(QStringLiteral("Intranetz\n")));
    EXPECT_TRUE(form.btnIntranetMode->toolTip().endsWith(QString::fromStdString(App->GetIntranetFolder())));
    EXPECT_TRUE(form.cmbProfile->toolTip().startsWith(QStringLiteral("Profil\n")));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Corvane 3.0 Beta 3")) << "the caption is not translated";
    // The first item switches back to Native.
    items[0]->trigger();
    EXPECT_EQ(App->Language, "Native");
    AppLanguage().SetLangDir(old_dir);
}

TEST_F(MainWindow, QuietCloseRejectsDialogsAndAsksNothing) {
    QString title;
    OnModal([&](QWidget& dialog) {
        title = dialog.windowTitle();
        // As the signal does, while the dialog is up.
        form_->CloseQuietly();
    });
    // The window may go before its first paint.
    TFormCorvane& form = Make({QStringLiteral("http://h.test/")});
    form.show();
    // The dialog's answer closes the window while the dialog is up; the wait ends once the window
    // is hidden and the dialog was seen.
    WAIT_UNTIL(!form.isVisible() && !title.isEmpty());
    EXPECT_EQ(title, QStringLiteral("Create New Task"));
    // No dialog is left open and no task was created, so the close asked nothing and the dialog
    // was rejected.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(TaskFiles().empty());
}

TEST_F(MainWindow, FoldersAreChosenInTheShellsFolderDialog) {
    TProgramFileDialogs backend;
    // Installs the program's own dialogs; the previous backend is kept to put back at the end.
    FileDialogBackend* previous = SetFileDialogBackend(&backend);
    QString shown;
    OnModal([&](QWidget& dialog) {
        shown = QString::fromLatin1(dialog.metaObject()->className());
        static_cast<QDialog&>(dialog).reject();
    });
    // A rejected folder dialog gives an empty path, and the dialog shown is the shell's folder
    // browser, not Qt's.
    EXPECT_EQ(ChooseFolderDialog(nullptr, QStringLiteral("Pick"), home_), "");
    EXPECT_EQ(shown, QStringLiteral("corvane::shell::TPTFrmFolderBrowseDlg"));
    shown.clear();
    OnModal([&](QWidget& dialog) {
        shown = QString::fromLatin1(dialog.metaObject()->className());
        static_cast<QDialog&>(dialog).reject();
    });
    // Opening a file still uses Qt's own file dialog.
    EXPECT_EQ(OpenFileDialog(nullptr, QStringLiteral("Open"), QStringLiteral("*.zip"), home_), "");
    EXPECT_EQ(shown, QStringLiteral("QFileDialog"));
    // The call returns the backend it replaces, which must be the one installed above.
    EXPECT_EQ(SetFileDialogBackend(previous), &backend) << "the backend is back in place after the files";
}

// Runs on an X display with a window manager, which frames the window: the stored bounds placed as
// the client's put the title bar above the screen's top, and Qt's display name, set to the program's
// title, was appended to every caption after a dash.
TEST_F(MainWindow, UserFaultsTwoFirstStartShowsTheWholeFrameAndEachWindowItsOwnCaption) {
    // Skipped unless the platform is X, where xdotool can read the title the window manager shows.
    REQUIRE_REAL_DISPLAY(QGuiApplication::platformName() == QLatin1String("xcb"), "an X display");
    // What the window manager shows as a window's title.
    const auto shown_title = [](QWidget& window) {
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), QString::number(window.winId())});
        EXPECT_TRUE(xdotool.waitForFinished(10000));
        return QString::fromUtf8(xdotool.readAllStandardOutput()).trimmed().toStdString();
    };
    // A frame differs from the client geometry only once a window manager has added its
    // decorations.
    const auto framed = [](QWidget& window) { return window.frameGeometry() != window.geometry(); };
    // The single-instance component applies the program's settings as the program's start does.
    fs::create_directories(home_ + "run");
    // Set up as the program's start does, with its runtime folder under the data root, before the
    // window is attached to it.
    auto* applicata = new TApplicata();
    TFormCorvane::SetUpApplicata(*applicata);
    applicata->RuntimeFolder = QString::fromStdString(home_ + "run");
    applicata->Loaded({});
    TFormCorvane& form = Make();
    form.AttachApplicata(*applicata);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    WAIT_UNTIL(form.Activated());
    // Skipped when no window manager frames the window within five seconds, since the checks below
    // need a frame.
    REQUIRE_REAL_DISPLAY(QTest::qWaitFor([&] { return framed(form); }, 5000), "a window manager that frames");

    // Nothing stored: the frame at the screen's top-left corner, 640 x 480.
    const QPoint corner = form.screen()->availableGeometry().topLeft();
    WAIT_EQ(form.frameGeometry().topLeft(), corner);
    EXPECT_EQ(form.frameGeometry().size(), QSize(640, 480));
    // The client's top lies below the corner, so the title bar is on the screen rather than above
    // it.
    EXPECT_GT(form.geometry().top(), corner.y()) << "the title bar lies above the client, on the screen";
    // Exactly the product caption, with nothing appended after a dash.
    EXPECT_EQ(shown_title(form), ProductCaption());
    {
        TdlgOptions preferences(&form);
        preferences.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&preferences));
        // The dialog keeps its own caption, again with nothing appended.
        EXPECT_EQ(shown_title(preferences), "Corvane - Preferences");
    }

    // Moved by the user: stored from the frame, and the next start puts the frame back there.
    form.move(corner + QPoint(100, 60));
    WAIT_EQ(form.frameGeometry().topLeft(), corner + QPoint(100, 60));
    EXPECT_TRUE(form.close());
    // Left and Top come from the frame's corner, 100 and 60 past the screen's corner, not from the
    // client's.
    EXPECT_EQ(Stored("Left"), std::to_string(corner.x() + 100));
    EXPECT_EQ(Stored("Top"), std::to_string(corner.y() + 60));
    EXPECT_EQ(Stored("Width"), "640");
    EXPECT_EQ(Stored("Height"), "480");
    form_.reset();
    // A new window over the same registry must put its frame back at the stored corner with the
    // same size.
    TFormCorvane& again = Start();
    WAIT_UNTIL(again.Activated() && framed(again));
    WAIT_EQ(again.frameGeometry(), QRect(corner + QPoint(100, 60), QSize(640, 480)));
}

TEST_F(MainWindow, Screenshot) {
    TFormCorvane& form = Start();
    // A fixed size and a sample address make the screenshot independent of stored settings.
    form.resize(900, 600);
    form.mruURLs->AddItem(QStringLiteral("http://example.test/"));
    form.cmbURL->setEditText(QStringLiteral("http://example.test/"));
    form.Views().ShowExploreView();
    // Waits until the Explore view is visible and the bottom dock has opened to it, so the
    // screenshot shows the docked view.
    WAIT_UNTIL(form.Views().FormExplore->isVisible() && form.pnlBottomDock->Extent() > 0);
    SaveScreenshot(form);
}

}  // namespace
}  // namespace corvane::testing
