// The main window's commands, driven through its menus, buttons and boxes.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMimeData>
#include <QComboBox>
#include <QListWidget>
#include <QTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>

#include "app/about_page.h"
#include "app/form_browser.h"
#include "app/form_personal_intranet.h"
#include "app/form_status.h"
#include "app/main_commands.h"
#include "app/run_hooks.h"
#include "app/product_version.h"
#include "archive/form_extract.h"
#include "archive/form_zip.h"
#include "engine/model/registry_routines.h"
#include "engine/parse/url_model.h"
#include "engine/support/file_routines.h"
#include "engine/model/settings.h"
#include "engine/model/task.h"
#include "shell/ui/qt_shell_clipboard.h"
#include "shell/ui/shell_tree.h"
#include "tasks/edit_task_dialog.h"
#include "tasks/run_task_dialog.h"
#include "tasks/select_skin_dialog.h"
#include "tasks/task_tree_window.h"
#include "transfer/global_offline.h"
#include "localisation/app_language.h"
#include "localisation/lang_text.h"
#include "localisation/message_ids.h"
#include "platform/rtl/date_time.h"
#include "tests/app/main_window_fixture.h"
#include "tests/archive/hostile_archive.h"
#include "tests/shell/ns/recording_shell_ui.h"
#include "tests/support/launch_recorder.h"
#include "tests/support/scoped_env.h"
#include "tests/support/screenshot.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/wait_until.h"
#include "widgets/ext_list_view.h"
#include "widgets/mru_file_list.h"
#include "widgets/transparent_button.h"

namespace corvane::testing {
namespace {

namespace fs = std::filesystem;

// Test fixture shared by every test below; its helpers create archives, profiles and task files
// under the test's folders and drive dialogs and toolbar drop-downs the way a user would. The
// aliases after it reuse it unchanged, only to group the test names.
class MainCommands : public MainWindowFixture {
protected:
    // Callers join file names to this by plain concatenation, e.g. Downloads() + "site.zip", so
    // every archive the tests make lands directly in the application's downloads folder.
    std::string Downloads() { return App->GetDownloadsFolder(); }
    // Writes a single byte so the file exists and is not empty; the temporary stream is closed at
    // the end of the statement, before the next line looks at the folder.
    void Touch(const std::string& path) { std::ofstream(path) << "x"; }
    void MakeProfile(const std::string& name) {
        TCVProfile profile;
        profile.FileName = App->ProfilesDir + name + kProfileFileExt;
        profile.Name = name;
        // The profiles folder may not exist yet in a fresh test home; creating it first gives Save
        // somewhere to write, and does nothing if it is already there.
        fs::create_directories(App->ProfilesDir);
        profile.Save();
    }
    // "site.zip" in the downloads folder with these entries, opened as a recent archive is.
    TFormZip* OpenSiteZip(TFormCorvane& form, const EntryContents& entries) {
        // The archive is written before it is opened, so the view lists exactly these entries.
        MakeZip(Downloads() + "site.zip", entries);
        // Goes through the recent-files click handler, the same route a click on a recent-archive
        // menu item takes.
        form.Commands->mruFilesMRUItemClick(QString::fromStdString(Downloads() + "site.zip"));
        TFormZip* zip = form.Views().FormZip;
        // Waits only when a view exists, so a caller gets either a fully listed archive view or
        // null, which it then asserts on.
        if (zip) zip->WaitForListing();
        return zip;
    }
    // A task file in the General category, with one queued page when asked.
    std::shared_ptr<TCVTask> SavedTask(const std::string& name, bool with_queue) {
        auto task = std::make_shared<TCVTask>();
        task->Name = name;
        task->Category = "General";
        task->FileName = TaskFileName("General", name);
        task->URL = "http://127.0.0.1:9/index.htm";
        task->IntranetMode = true;
        task->Destination = home_ + "site/";
        // Saved as stopped, so loading the task file starts nothing by itself.
        task->Status = tsDownloadStopped;
        // The task file is written before the queue, so a task without a queue still has its file
        // on disk.
        task->Save();
        if (with_queue) {
            // The queue item is built from the task, then given the same address as a page of type
            // HTML.
            TCVQItem item(task.get());
            item.URL = task->URL;
            item.Type = "HTML";
            task->AddQItem(item);
            // A failed queue save shows as a test failure here instead of silently yielding a task
            // without a queue, which would stop the run dialog from appearing later.
            EXPECT_TRUE(task->SaveQueue());
        }
        return task;
    }

    // What the task editor was given by a New command; the editor is cancelled.
    struct EditorTask {
        bool opened = false;
        std::string url;
        std::string profile;
        bool intranet = false;
        bool map = false;
    };
    // Runs the command and cancels each dialog it opens, after seen has looked at it. The watch ends
    // with the command, so that it never answers a later dialog.
    void CancelDialogsOf(const std::function<void()>& command, const std::function<void(QDialog&)>& seen) {
        // Polls every 10 ms; command() blocks inside the modal dialog's own event loop, and this
        // timer keeps firing there, which is how the dialog is seen.
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // Ticks while no modal dialog is up are ignored, so the timer may fire many times
            // before the command opens anything.
            if (!dialog) return;
            seen(*dialog);
            // Rejecting returns control to the command, which may open another dialog; the next
            // tick catches that one too.
            dialog->reject();
        });
        watch.start();
        // The timer is local, so it stops when this function returns right after the command
        // finishes.
        command();
    }
    EditorTask RunAndCancel(const std::function<void()>& command) {
        EditorTask seen;
        CancelDialogsOf(command, [&](QDialog& dialog) {
            // Only a task editor that already holds a task is recorded; any other dialog is
            // cancelled unrecorded, and if two editors open, the later one overwrites the record.
            if (auto* editor = qobject_cast<TdlgEditTask*>(&dialog); editor && editor->Task) {
                const TCVTask& task = *editor->Task;
                seen = {true, task.URL, task.Profile.Name, task.IntranetMode, task.RunMethod == rmMap};
            }
        });
        return seen;
    }
    // Keys reach the window's shortcuts, and focus a widget, only while its window is active; a
    // closed dialog or menu may leave none active.
    void Activate(QWidget& window) {
        window.activateWindow();
        // Records a failure but does not stop the test, so callers continue even when activation
        // timed out.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    bool Focus(QWidget& widget) {
        Activate(*widget.window());
        // Focus is set only after the window is active, because focus on a widget in an inactive
        // window is not reported by hasFocus.
        widget.setFocus();
        // Returns false after five seconds instead of failing here, so callers can choose ASSERT
        // and stop the test.
        return QTest::qWaitFor([&] { return widget.hasFocus(); }, 5000);
    }
    // Presses a toolbar button as a user does: through the window, so that the release goes where
    // the window system sends it, to the menu the press dropped; Escape then closes that menu. open
    // runs while it is shown. False when no menu dropped.
    static bool PressForMenu(TTransparentButton& button, QMenu& menu, Qt::MouseButton which = Qt::LeftButton,
                             const std::function<void()>& open = {}) {
        // The press and release are sent to the native window, not to the button, so the window
        // system decides which widget gets the release.
        QWindow* window = button.window()->windowHandle();
        // QTest positions on a QWindow are in window coordinates, so the button's centre is mapped
        // from the button into its top-level widget.
        const QPoint at = button.mapTo(button.window(), button.rect().center());
        bool shown = false, closed = false;
        // Connected before the press, because a drop-down is shown during the press handling and
        // its aboutToShow would otherwise be missed.
        const QMetaObject::Connection watch = QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&] {
            shown = true;
            // A zero-length single shot runs only once the menu's event loop is processing events,
            // so the release arrives while the menu is already on screen, as a real release would.
            QTimer::singleShot(0, &menu, [&] {
                QTest::mouseRelease(window, which, {}, at);
                EXPECT_TRUE(menu.isVisible()) << "the release leaves the menu open";
                if (open) open();
                // Escape closes the menu and ends its loop, letting the press call return.
                QTest::keyClick(&menu, Qt::Key_Escape);
                closed = true;
            });
        });
        QTest::mousePress(window, which, {}, at);
        // Bounded: a press that drops nothing leaves nothing to wait for, and its release goes to the
        // button.
        if (!QTest::qWaitFor([&] { return closed; }, 1000)) QTest::mouseRelease(window, which, {}, at);
        // The lambda captures locals by reference; disconnecting keeps a later showing of the same
        // menu from running it after this function has returned.
        QObject::disconnect(watch);
        EXPECT_FALSE(menu.isVisible());
        // Both flags are needed: shown alone would also be true for a menu that appeared but was
        // never closed by the scripted Escape.
        return shown && closed;
    }
};
using DownloadsMenu = MainCommands;
using DatedArchive = MainCommands;
using ArchiveCommands = MainCommands;
using EditMenu = MainCommands;

TEST_F(MainCommands, EveryItemRunsAHandlerAndThePopupsHoldTheirItems) {
    TFormCorvane& form = Start();
    int handled = 0;
    // Only actions tagged with a handler name take part; untagged ones, such as separators and
    // submenu actions, are skipped.
    for (QAction* action : form.findChildren<QAction*>()) {
        const QString name = action->property(kHandlerProperty).toString();
        if (name.isEmpty()) continue;
        ++handled;
        EXPECT_TRUE(form.Commands->Handler(name)) << name.toStdString();
    }
    // A lower bound, so the loop cannot pass simply by finding no tagged actions at all.
    EXPECT_GE(handled, 40);
    EXPECT_EQ(form.Menus.miNewFileZip->shortcut(), QKeySequence(Qt::Key_F6));
    EXPECT_EQ(form.Menus.miZipRename->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    // This context limits Ctrl+R to the widget and its children that hold the action, which is
    // what lets the same key mean other things elsewhere.
    EXPECT_EQ(form.Menus.miZipRename->shortcutContext(), Qt::WidgetWithChildrenShortcut);
    EXPECT_TRUE(form.Menus.miUndo->shortcut().isEmpty()) << "the edit box keeps Ctrl+Z";
    EXPECT_FALSE(form.Menus.miContents->isVisible());
    EXPECT_TRUE(form.Menus.popZip->actions().contains(form.Menus.miBrowse));
    EXPECT_TRUE(form.Menus.popZip->actions().contains(form.Menus.miZipDelete));
    // An exact count, so an item added to or lost from the tray menu makes this fail.
    EXPECT_EQ(form.popMain->actions().size(), 7);
    // The File menu: New, Open and Close in front, Exit last.
    const QList<QAction*> file = form.miFile->actions();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(file.front(), form.Menus.miNew->menuAction());
    EXPECT_EQ(file.back(), form.Menus.miExit);
    // The Task menu holds the task tree's own actions once opened, however often it opens.
    for (int opened = 0; opened < 3; ++opened) {
        form.miTask->popup(form.mapToGlobal(QPoint(8, 8)));
        form.miTask->hide();
        // Flushes deferred deletions, so any menus replaced on reopening are really gone before
        // the children are counted below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QStringList captions;
    for (QAction* action : form.miTask->actions()) captions << action->text();
    EXPECT_GE(captions.size(), 6) << captions.join(',').toStdString();
    ASSERT_NE(form.Views().FormScheduler, nullptr);
    EXPECT_TRUE(form.miTask->actions().contains(form.Views().FormScheduler->actTasksDelete));
    // Counts only direct child menus, so the submenus of those submenus do not inflate the count.
    EXPECT_EQ(form.miTask->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly).size(), 4)
        << "Download, New, Browse and Reports, each once";
    SaveScreenshot(form, QStringLiteral("-commands"));
    // The menus as they drop down.
    for (QMenu* menu : {form.miFile, form.mnuView, form.miZip, form.Menus.popZip}) {
        menu->popup(form.mapToGlobal(QPoint(8, 8)));
        WAIT_UNTIL(menu->isVisible());
        SaveScreenshot(*menu);
        menu->hide();
    }
}

TEST_F(MainCommands, SaveModeAddToZipPasteAndEnter) {
    TFormCorvane& form = Start();
    // The two mode buttons act as a pair: pressing one raises the other and sets the application's
    // save mode.
    QTest::mouseClick(form.btnIntranetMode, Qt::LeftButton);
    EXPECT_TRUE(form.btnIntranetMode->Down());
    EXPECT_FALSE(form.btnCorvaneMode->Down());
    EXPECT_EQ(App->SaveMode, kIntranetSaveMode);
    QTest::mouseClick(form.btnCorvaneMode, Qt::LeftButton);
    EXPECT_TRUE(form.btnCorvaneMode->Down());
    EXPECT_EQ(App->SaveMode, kZipSaveMode);

    // Tray item and button stay together.
    form.Menus.pmiAddToCurrentZip->trigger();
    EXPECT_TRUE(form.btnAddToSelectedZip->Down());
    EXPECT_TRUE(form.Menus.pmiAddToCurrentZip->isChecked());
    QTest::mouseClick(form.btnAddToSelectedZip, Qt::LeftButton);
    EXPECT_FALSE(form.btnAddToSelectedZip->Down());
    EXPECT_FALSE(form.Menus.pmiAddToCurrentZip->isChecked());

    // A sentence on the clipboard and Enter in an empty URL box do nothing: no dialog, no view.
    QApplication::clipboard()->setText(QStringLiteral("not an address at all"));
    // Text that is not an address leaves the URL box empty and opens no dialog.
    form.Menus.miPasteAndZip->trigger();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(form.cmbURL->currentText().isEmpty());
    // Whether a browser view already exists is recorded first, so the check below only asks that
    // Enter on an empty box did not change it.
    const bool browser = form.Views().FormBrowser != nullptr;
    form.cmbURL->setEditText({});
    form.cmbURL->setFocus();
    // Keys go to the combo box itself; its line edit receives them through the combo's focus
    // proxy.
    QTest::keyClick(form.cmbURL, Qt::Key_Return);
    EXPECT_EQ(form.Views().FormBrowser != nullptr, browser);
    // A typed address and Enter show it in the browser view.
    QTest::keyClicks(form.cmbURL, QStringLiteral("http://h.test/a.htm"));
    QTest::keyClick(form.cmbURL, Qt::Key_Return);
    ASSERT_NE(form.Views().FormBrowser, nullptr);
}

TEST_F(MainCommands, EachNewTaskCommandReachesTheTaskEditorWithItsArguments) {
    TFormCorvane& form = Start();
    const std::string box = "http://h.test/start.htm";
    // Commands that read the URL box should pass this address; the rows below that expect an empty
    // address show which commands ignore the box.
    form.cmbURL->setEditText(QString::fromStdString(box));
    struct Row {
        const char* name;
        std::function<void()> run;
        std::string url;
        bool intranet;
        bool map;
    };
    // Every row expects the custom profile, because the profile box is still on its default here.
    auto check = [&](const Row& row) {
        const EditorTask seen = RunAndCancel(row.run);
        ASSERT_TRUE(seen.opened) << row.name;
        EXPECT_EQ(seen.url, row.url) << row.name;
        EXPECT_EQ(seen.profile, kCustomProfile) << row.name;
        EXPECT_EQ(seen.intranet, row.intranet) << row.name;
        EXPECT_EQ(seen.map, row.map) << row.name;
    };
    auto key = [&](Qt::Key pressed, Qt::KeyboardModifiers modifiers) {
        // Shortcuts reach the window only while it is active, and a cancelled dialog can leave it
        // inactive, so each key press reactivates it first.
        Activate(form);
        form.cmbURL->setFocus();
        QTest::keyClick(form.cmbURL, pressed, modifiers);
    };
    // The first table runs in intranet mode, so every row expects the intranet flag set.
    QTest::mouseClick(form.btnIntranetMode, Qt::LeftButton);
    for (const Row& row : std::initializer_list<Row>{
             {"btnGO", [&] { QTest::mouseClick(form.btnGO, Qt::LeftButton); }, box, true, false},
             {"GO", [&] { form.Menus.pmiGO->trigger(); }, box, true, false},
             {"Map", [&] { form.Menus.pmiMap->trigger(); }, box, true, true},
             {"New Download Task...", [&] { form.Menus.pmiNewTask->trigger(); }, box, true, false},
             {"F7", [&] { key(Qt::Key_F7, {}); }, "", true, false},
             {"Ctrl+N", [&] { key(Qt::Key_N, Qt::ControlModifier); }, "", true, false},
             {"New Download Task", [&] { form.Menus.pmiNewDownloadTask->trigger(); }, "", true, false},
         })
        check(row);
    // In zip mode GO passes the box's address with the intranet flag off, while the intranet-site
    // command keeps the flag on.
    QTest::mouseClick(form.btnCorvaneMode, Qt::LeftButton);
    // Two lines on the clipboard: Ctrl+B takes only the first line as its address and also puts
    // that line into the URL box, as checked after the loop.
    QApplication::clipboard()->setText(QStringLiteral("http://pasted.test/a.htm\nmore text"));
    for (const Row& row : std::initializer_list<Row>{
             {"btnGO in zip mode", [&] { QTest::mouseClick(form.btnGO, Qt::LeftButton); }, box, false, false},
             {"New Personal Intranet Website", [&] { form.Menus.pmiNewIntranetSite->trigger(); }, "", true, false},
             {"Ctrl+B", [&] { key(Qt::Key_B, Qt::ControlModifier); },
              "http://pasted.test/a.htm", false, false},
         })
        check(row);
    EXPECT_EQ(form.cmbURL->currentText(), QStringLiteral("http://pasted.test/a.htm"));

    // GO hands a named profile over: the task is made at once, after the address check (here a
    // refusal and its box), with no editor. "New Download Task..." leaves the profile to the editor.
    MakeProfile("Site");
    // Clicking the combo makes it list the profiles again, so the profile just saved can be found
    // by name.
    QTest::mouseClick(form.cmbProfile, Qt::LeftButton);  // the drop-down lists the profiles again
    form.cmbProfile->hidePopup();
    form.cmbProfile->setCurrentIndex(form.cmbProfile->findText(QStringLiteral("Site")));
    ASSERT_EQ(form.cmbProfile->currentText(), QStringLiteral("Site"));
    // A ftp address is refused by GO's address check before any task is made.
    form.cmbURL->setEditText(QStringLiteral("ftp://h.test/"));
    {
        // Exactly one box, answered OK, and no modal dialog left open afterwards, so GO neither
        // opened the editor nor made a task.
        ScriptedMessageBoxes boxes;
        boxes.Expect(MsgButton::OK);
        QTest::mouseClick(form.btnGO, Qt::LeftButton);
        EXPECT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    // With the same named profile selected, the menu command still opens the editor on the custom
    // profile and the box's address.
    const EditorTask seen = RunAndCancel([&] { form.Menus.pmiNewTask->trigger(); });
    EXPECT_TRUE(seen.opened);
    EXPECT_EQ(seen.profile, kCustomProfile);
    EXPECT_EQ(seen.url, "ftp://h.test/");
}

using UserPathsNewTask = MainCommands;

TEST_F(UserPathsNewTask, F7OpensTheEditorWithTheFocusInTheUrlAndTabVisitsTheFieldsFirst) {
    TFormCorvane& form = Start();
    QString typed;
    std::vector<std::string> order;
    QTimer watch;
    watch.setInterval(10);
    // The watch stops itself as soon as the editor is visible, so the typing and tabbing below run
    // exactly once.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* editor = qobject_cast<TdlgEditTask*>(QApplication::activeModalWidget());
        if (!editor || !editor->isVisible()) return;
        watch.stop();
        // Where the dialog's keys go: its own focus widget.
        QTest::keyClicks(editor->focusWidget(), QStringLiteral("http://typed.test/"));
        typed = editor->cmbURL->currentText();
        // At most twelve Tab presses; the loop also stops if the dialog ever reports no focus
        // widget.
        for (int i = 0; i < 12 && editor->focusWidget(); ++i) {
            // The focus is read before each Tab, so the first entry is the widget that held focus
            // when the dialog opened.
            QWidget* focus = editor->focusWidget();
            QTest::keyClick(focus, Qt::Key_Tab);
            // A combo box's line edit stands for its box.
            if (qobject_cast<QComboBox*>(focus->parentWidget())) focus = focus->parentWidget();
            order.push_back(focus->objectName().toStdString());
        }
        SaveScreenshot(*editor, QStringLiteral("-f7"));
        editor->reject();
    });
    watch.start();
    Activate(form);
    form.cmbURL->setFocus();
    QTest::keyClick(form.cmbURL, Qt::Key_F7);
    EXPECT_EQ(typed, QStringLiteral("http://typed.test/"));
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), "cmbURL");
    // Gives a widget's position in the recorded order, or order.size() when it was never reached;
    // so btnOK below order.size() means OK was reached, and a missing ListView1 still counts as
    // after OK.
    const auto at = [&](const char* name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
    EXPECT_LT(at("cbUserNamePassword"), at("btnOK"));
    EXPECT_LT(at("edTaskName"), at("btnOK"));
    EXPECT_LT(at("btnOK"), static_cast<std::ptrdiff_t>(order.size()));
    EXPECT_GT(at("ListView1"), at("btnOK"));
}

TEST_F(MainCommands, CancelledSkinChoiceRestoresTheSkin) {
    // Skins are read from the test home, with two skin folders made up front.
    App->SkinsDir = home_ + "Skins/";
    fs::create_directories(App->SkinsDir + "Default");
    fs::create_directories(App->SkinsDir + "Ocean");
    // Ocean's GO button shows another picture.
    fs::copy_file(App->DefaultSkinDir + "help.bmp", App->SkinsDir + "Ocean/download.bmp");
    App->SetSkin("Default");
    TFormCorvane& form = Start();
    const QImage own = form.btnGO->Glyph();
    QImage during;
    bool opened = false;
    OnModal([&](QWidget& dialog) {
        auto* chooser = qobject_cast<TdlgSelectSkin*>(&dialog);
        // Any other dialog is rejected, so only the skin chooser is examined.
        if (!chooser) return static_cast<QDialog&>(dialog).reject();
        opened = true;
        const QList<QListWidgetItem*> ocean = chooser->lbSkins->findItems(QStringLiteral("Ocean"), Qt::MatchExactly);
        if (!ocean.isEmpty())
            QTest::mouseClick(chooser->lbSkins->viewport(), Qt::LeftButton, {},
                              chooser->lbSkins->visualItemRect(ocean.front()).center());
        // The glyph is read after the click on Ocean and before Cancel, to show that a click
        // previews the skin immediately.
        during = form.btnGO->Glyph();
        QTest::mouseClick(chooser->btnCancel, Qt::LeftButton);
    });
    Activate(form);
    form.cmbURL->setFocus();
    // Ctrl+K on the focused URL box opens the skin chooser; the handler above runs inside that
    // call.
    QTest::keyClick(form.cmbURL, Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(opened);
    EXPECT_NE(during, own) << "a click applies the skin at once";
    // After Cancel, the skin in memory, the one saved in the settings, and the button's picture
    // are all back to Default.
    EXPECT_EQ(App->Skin, "Default");
    EXPECT_EQ(RegRead<std::string>(kSettingsKey, "Skin", ""), "Default");
    EXPECT_EQ(form.btnGO->Glyph(), own);
}

TEST_F(MainCommands, WorkOfflineBoxSetsTheOfflineState) {
    TFormCorvane& form = Start();
    // Each click toggles the checkbox, and the global offline state follows it both ways.
    QTest::mouseClick(form.cbWorkOffline, Qt::LeftButton);
    EXPECT_TRUE(form.cbWorkOffline->isChecked());
    EXPECT_TRUE(IsGlobalOffline());
    QTest::mouseClick(form.cbWorkOffline, Qt::LeftButton);
    EXPECT_FALSE(IsGlobalOffline());
}

TEST_F(MainCommands, TaskKeysActInTheTaskTreeAndArchiveKeysInTheArchiveView) {
    SavedEnv data_home("XDG_DATA_HOME");
    ::setenv("XDG_DATA_HOME", (home_ + "xdg").c_str(), 1);
    const std::shared_ptr<TCVTask> queued = SavedTask("queued", true);
    const std::shared_ptr<TCVTask> plain = SavedTask("plain", false);
    TFormCorvane& form = Start();
    const std::string file = Downloads() + "site.zip";
    // An open and selected archive is present throughout, so the test can show that task keys
    // leave it untouched.
    TFormZip* zip = OpenSiteZip(form, {{"index.htm", "<p>x</p>"}});
    ASSERT_NE(zip, nullptr);
    TFormScheduler* tasks = form.Views().FormScheduler;
    ASSERT_NE(tasks, nullptr);
    auto select = [tasks](const std::string& path) {
        // Reloads so the task files saved before start are in the tree, then selects by path; the
        // result says whether the selection really took.
        tasks->tvTasks->Reload();
        tasks->tvTasks->SetSelectedPath(path);
        QApplication::processEvents();
        return tasks->SelectedPath() == path;
    };
    ASSERT_TRUE(select(queued->FileName));
    ASSERT_TRUE(Focus(*tasks->tvTasks));

    // Ctrl+R runs the task: a task with a queue asks how, first.
    bool asked = false;
    // Records whether the dialog was the run dialog, and rejects any dialog so the key press
    // returns.
    OnModal([&](QWidget& dialog) {
        asked = qobject_cast<TdlgRunTask*>(&dialog) != nullptr;
        static_cast<QDialog&>(dialog).reject();
    });
    QTest::keyClick(tasks->tvTasks, Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(asked);
    // Ctrl+R also renames in the archive view; no inline editor there shows the key went only to
    // the task tree.
    EXPECT_FALSE(zip->tvZip->viewport()->findChild<QLineEdit*>()) << "no rename in the archive view";

    // Del deletes the task, and leaves the archive alone.
    ASSERT_TRUE(select(plain->FileName));
    ASSERT_TRUE(Focus(*tasks->tvTasks));
    {
        // Records any question the shell layer asks; none may concern the archive.
        RecordingShellUi ui;
        ScriptedMessageBoxes boxes;
        // One confirmation is expected, answered Yes, for deleting the task.
        boxes.Expect(MsgButton::Yes, QStringLiteral("delete the selected Task"));
        QTest::keyClick(tasks->tvTasks, Qt::Key_Delete);
        EXPECT_EQ(boxes.shown.size(), 1u);
        EXPECT_TRUE(ui.questions.empty()) << "nothing asks about the archive";
    }
    EXPECT_FALSE(fs::exists(plain->FileName));
    EXPECT_TRUE(fs::exists(file));
    // The archive is still selected: the delete reached the task tree only.
    EXPECT_NE(zip->Selected(), 0u);
}

using UserPathsIntranetKeys = MainCommands;

TEST_F(UserPathsIntranetKeys, TreeKeysRunTheKeyTableEvenWhileAnArchiveCommandHasTheSameKey) {
    const std::string sites = home_ + "sites/";
    // The intranet folder holds folders a and b, with a page only in a.
    App->SetIntranetFolder(sites);
    fs::create_directories(sites + "a");
    fs::create_directories(sites + "b");
    std::ofstream(sites + "a/page.htm") << "<p>a</p>";
    TFormCorvane& form = Start();
    // An archive selected and its tree focused, as the Zip menu found them: its Delete is enabled.
    TFormZip* zip = OpenSiteZip(form, {{"index.htm", "<p>x</p>"}});
    ASSERT_NE(zip, nullptr);
    ASSERT_TRUE(Focus(*zip->tvZip));
    // Updates the menu items' enabled states as opening the Zip menu does, so the archive Delete
    // is on while the intranet tree receives the same key.
    form.Commands->MenuEnableClick();
    ASSERT_TRUE(form.Menus.miZipDelete->isEnabled());

    form.Views().ShowIntranetView();
    ASSERT_NE(form.Views().FormPersonalIntranet, nullptr);
    shell::TPTShellTree& tree = *form.Views().FormPersonalIntranet->tvIntranet;
    auto select = [&](const std::string& path) {
        tree.SetSelectedPath(path);
        return tree.GetSelectedPath() == path;
    };
    ASSERT_TRUE(select(sites + "a"));
    ASSERT_TRUE(Focus(tree));
    {
        RecordingShellUi ui;
        // The shell's question is answered No, so nothing is deleted, and its title shows which
        // command asked.
        ui.answers = {shell::ShellAnswer::No};
        QTest::keyClick(&tree, Qt::Key_Delete);
        ASSERT_EQ(ui.questions.size(), 1u);
        EXPECT_NE(ui.lastTitle, AppLanguage().GetLangStr(msg::MoveArchiveToTrashTitle)) << "not the archive's Delete";
    }
    // Both the page and the archive survive the refused delete.
    EXPECT_TRUE(fs::exists(sites + "a/page.htm"));
    EXPECT_TRUE(fs::exists(Downloads() + "site.zip"));

    // Ctrl+C on a puts it on the desktop's clipboard, Ctrl+V on b copies it in there.
    shell::TQtShellClipboard clipboard;
    // Puts the shell clipboard back when the scope ends, also when an ASSERT returns early from
    // the test.
    struct Restore {
        shell::TShellClipboard* previous;
        ~Restore() { shell::SetShellClipboard(previous); }
    } restore{shell::SetShellClipboard(&clipboard)};
    // Cleared first, so URL data found afterwards can only come from Ctrl+C.
    QApplication::clipboard()->clear();
    QTest::keyClick(&tree, Qt::Key_C, Qt::ControlModifier);
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->hasUrls());
    ASSERT_TRUE(select(sites + "b"));
    {
        // Present to record, and answer if asked, any question the paste raises.
        RecordingShellUi ui;
        QTest::keyClick(&tree, Qt::Key_V, Qt::ControlModifier);
    }
    // Polled for up to five seconds, because the copy of a into b may finish after the key press
    // returns.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(sites + "b/a/page.htm"); }, 5000));
    // Ctrl+C followed by Ctrl+V copies: the source stays where it was.
    EXPECT_TRUE(fs::exists(sites + "a/page.htm"));

    // F5 shows a folder made meanwhile at once; F2 names the selection in place.
    fs::create_directories(sites + "c");
    QTest::keyClick(&tree, Qt::Key_F5);
    EXPECT_TRUE(select(sites + "c"));
    QTest::keyClick(&tree, Qt::Key_F2);
    EXPECT_TRUE(tree.Editing());
    SaveScreenshot(form, QStringLiteral("-intranet-keys"));
    // Escape goes to the inline editor, which then holds focus, and leaves the name unchanged.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
}

TEST_F(MainCommands, StatusBarItemShowsAndFloatsTheStatusView) {
    TFormCorvane& form = Start();
    // Syncs the item's check mark first, so its state matches the view before it is read.
    form.Commands->MenuEnableClick();
    const bool shown = form.Menus.miViewStatusBar->isChecked();
    // Two triggers toggle the status view's visibility and back, whichever state the test starts
    // in.
    form.Menus.miViewStatusBar->trigger();
    EXPECT_EQ(form.Views().FormStatus && form.Views().FormStatus->isVisible(), !shown);
    form.Menus.miViewStatusBar->trigger();
    EXPECT_EQ(form.Views().FormStatus && form.Views().FormStatus->isVisible(), shown);
}

TEST_F(MainCommands, AboutShowsTheReleaseTheCaptionShows) {
    TFormCorvane& form = Start();
    // The About item writes a page into the temp folder and opens it in the browser view.
    form.Menus.miAbout->trigger();
    const std::string path = App->GetTempFolder() + kAboutPageFile;
    ASSERT_TRUE(fs::exists(path));
    std::ifstream in(path);
    const std::string page((std::istreambuf_iterator<char>(in)), {});
    // The release text must appear both in the page and in the window caption, and the page
    // carries the credits caption.
    EXPECT_NE(page.find(ProductReleaseText()), std::string::npos);
    EXPECT_TRUE(form.windowTitle().contains(QString::fromStdString(ProductReleaseText())));
    EXPECT_NE(page.find(AppLanguage().GetLangStr(msg::AboutTabCredits)), std::string::npos);
    ASSERT_NE(form.Views().FormBrowser, nullptr);
}

TEST_F(DownloadsMenu, ThirtyArchivesGiveTwentyFiveItemsThenMoreAndKeepTheirNames) {
    TFormCorvane& form = Start();
    const std::string folder = Downloads();
    // Thirty archives plus "a & b.zip" makes thirty-one; the text file is not an archive and must
    // not be listed.
    for (int i = 0; i < 30; ++i) Touch(folder + "site" + std::to_string(100 + i) + ".zip");
    Touch(folder + "a & b.zip");
    Touch(folder + "notes.txt");
    QMenu& menu = *form.Menus.popDownloads;
    // Two presses, checking that the menu is rebuilt on each press and not appended to, which
    // would give more than 27 items.
    for (int press = 0; press < 2; ++press)  // built again on each press, not added to
        ASSERT_TRUE(PressForMenu(*form.btnDownloads, menu));
    const QList<QAction*> items = menu.actions();
    // Twenty-five archive items, a separator and "More..." make 27; the six archives beyond the
    // first twenty-five are left out.
    ASSERT_EQ(items.size(), 27);
    EXPECT_TRUE(items[25]->isSeparator());
    EXPECT_EQ(items[26]->text(), QStringLiteral("More..."));
    // Items are ordered by name, so "a & b.zip" comes before "site100.zip", which is items[1].
    EXPECT_EQ(items[0]->data().toString(), QStringLiteral("a & b.zip"));
    // The caption doubles the ampersand because Qt would otherwise treat it as a mnemonic marker;
    // the item's data keeps the real file name.
    EXPECT_EQ(items[0]->text(), QStringLiteral("a && b.zip"));
    {
        LaunchRecorder launches;
        items[26]->trigger();
        const auto opened = launches.Opened();
        ASSERT_EQ(opened.size(), 1u);
        // Both paths are normalised and given a trailing separator, so "folder" and "folder/"
        // compare equal.
        EXPECT_EQ(fs::path(opened[0].location).lexically_normal() / "", fs::path(folder).lexically_normal() / "");
    }
    // Opening View lists them in its Downloads submenu.
    form.mnuView->popup(form.mapToGlobal(QPoint(0, 0)));
    form.mnuView->hide();
    // The View menu's Downloads submenu is filled when View opens, with the same 27 items.
    EXPECT_EQ(form.Menus.miDownloadsFolder->actions().size(), 27);
    // An item opens its archive in the archive view.
    ScriptedMessageBoxes boxes;
    items[1]->trigger();
    ASSERT_NE(form.Views().FormZip, nullptr);
    form.Views().FormZip->WaitForListing();
    EXPECT_EQ(form.Views().FormZip->CurrentZipFileName(), folder + "site100.zip");
}

TEST_F(DatedArchive, OpensTodaysArchiveAndPressesAddToSelected) {
    TFormCorvane& form = Start();
    // The date string is taken once; the menu caption and the archive's name are both built from
    // it.
    const std::string date = DateToStr(Now());
    // The press on the New button drops its popup, whose item shows today's date.
    ASSERT_TRUE(PressForMenu(*form.btnNewZip, *form.Menus.popNew));
    // The press only drops the menu: no item was clicked and no dialog opened.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "the press clicks nothing";
    EXPECT_EQ(form.Menus.pmiCorvanesFor->text().toStdString(), AppLanguage().GetLangStr(msg::NewCorvanesFor) + date);
    form.Menus.pmiCorvanesFor->trigger();
    ASSERT_NE(form.Views().FormZip, nullptr);
    form.Views().FormZip->WaitForListing();
    std::string day = date;
    // Slashes cannot appear in a file name, so the date's separators become dashes, e.g.
    // "5/3/2024" turns into "5-3-2024" in the archive's name.
    std::replace(day.begin(), day.end(), '/', '-');
    const std::string expected = Downloads() + AppLanguage().GetLangStr(msg::DatedArchivePrefix) + day + ".zip";
    EXPECT_EQ(form.Views().FormZip->CurrentZipFileName(), expected);
    // Opening the dated archive also presses the add-to-selected button.
    EXPECT_TRUE(form.btnAddToSelectedZip->Down());
}

// The menus dropped from a press signal without taking the press: the menu took the release, the
// button stayed held and dropped the next press, so every second press opened nothing.
TEST_F(MainCommands, UserFaultsTwoDropDownsOpenOnEveryPressThroughTheirRealMenus) {
    TFormCorvane& form = Start();
    Touch(Downloads() + "site.zip");
    QMenu& downloads = *form.Menus.popDownloads;
    struct Case {
        TTransparentButton* button;
        QMenu* menu;
        Qt::MouseButton which;
    };
    // GO drops its menu on a right-button press, while the other two drop theirs on a left-button
    // press.
    for (const Case& c : {Case{form.btnNewZip, form.Menus.popNew, Qt::LeftButton},
                          Case{form.btnDownloads, &downloads, Qt::LeftButton},
                          Case{form.btnGO, form.Menus.popGO, Qt::RightButton}}) {
        SCOPED_TRACE(c.button->objectName().toStdString());
        // Three presses in a row; each must drop the menu, which fails if a held button swallows
        // every second press.
        for (int press = 1; press <= 3; ++press) {
            EXPECT_TRUE(PressForMenu(*c.button, *c.menu, c.which)) << "press " << press;
            EXPECT_FALSE(c.button->PressedLook()) << "drawn raised again once its menu is gone";
        }
    }
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no press clicked its button";

    // Each drop lists the folder as it is then; the line above "More..." has no caption beside it.
    Touch(Downloads() + "later.zip");
    ASSERT_TRUE(PressForMenu(*form.btnDownloads, downloads, Qt::LeftButton,
                             [&] { SaveScreenshot(downloads, QStringLiteral("-dropped")); }));
    const QList<QAction*> items = downloads.actions();
    // Two archives, a separator and "More..." make four items.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->data().toString(), QStringLiteral("later.zip"));
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_TRUE(items[2]->text().isEmpty());
}

// An entry of the New button's menu runs before the menu's own loop ends; one that opens a dialog
// left the button drawn pressed behind it until the dialog closed.
TEST_F(MainCommands, WindowEdgesTheNewButtonIsRaisedWhileADialogFromItsMenuIsOpen) {
    TFormCorvane& form = Start();
    TTransparentButton& button = *form.btnNewZip;
    QMenu& menu = *form.Menus.popNew;
    // The button's look before anything is pressed, used below as the raised picture.
    const QImage raised = button.grab().toImage();
    QString title;
    bool pressed_look = true;
    QImage behind;
    CancelDialogsOf(
        [&] {
            EXPECT_TRUE(PressForMenu(button, menu, Qt::LeftButton, [&] {
                // A click inside the dropped menu on the New Download Task entry; the entry opens
                // its dialog while the menu's loop is still running.
                QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(form.Menus.pmiNewDownloadTask).center());
            }));
        },
        [&](QDialog& dialog) {
            title = dialog.windowTitle();
            // Read while the dialog is open, which is the moment the button used to stay drawn
            // pressed.
            pressed_look = button.PressedLook();
            behind = button.grab().toImage();
            SaveScreenshot(form, QStringLiteral("-new-menu-dialog"));
        });
    ASSERT_EQ(title, QStringLiteral("Create New Task"));
    EXPECT_FALSE(pressed_look);
    // Compared pixel by pixel with the picture taken before the press.
    EXPECT_TRUE(behind == raised) << "drawn raised";
    EXPECT_FALSE(button.PressedLook());
}

// A new archive is written with its first entry: run again the same day before that, the command
// added a second node for the same file.
TEST_F(DatedArchive, UserFaultsTwoRunAgainTheSameDaySelectsItsOneNode) {
    TFormCorvane& form = Start();
    // Makes the dated archive and selects its node; its file is not yet written, since it has no
    // entry.
    form.Menus.pmiCorvanesFor->trigger();
    TFormZip* zip = form.Views().FormZip;
    ASSERT_NE(zip, nullptr);
    const TZipNodeId dated = zip->Selected();
    ASSERT_NE(dated, 0u);
    const std::string file = zip->Tree().Obj(dated)->ZipFileName;
    // The file is still absent, which is the situation in which a second node could be added for
    // the same name.
    ASSERT_FALSE(fs::exists(file));
    // Another archive selected meanwhile.
    TFormZip* same = OpenSiteZip(form, {{"index.htm", "<p>x</p>"}});
    ASSERT_EQ(same, zip);
    ASSERT_NE(zip->Selected(), dated);

    // The menu's dated-archive item, distinct from the popup's item used above, must reselect the
    // existing node.
    form.Menus.miCorvanesFor->trigger();
    EXPECT_EQ(zip->Selected(), dated);
    EXPECT_EQ(zip->Tree().Archives().size(), 2u) << "the dated archive and site.zip, each once";
    EXPECT_TRUE(form.btnAddToSelectedZip->Down());
    zip->WaitForListing();
    SaveScreenshot(form, QStringLiteral("-dated-again"));
}

using UserPathsDatedArchive = MainCommands;

TEST_F(UserPathsDatedArchive, ANewTaskGoesIntoTheDatedArchiveWhileTheEarlierOneStillLists) {
    TFormCorvane& form = Start();
    MakeProfile("Quick");
    const std::string earlier = Downloads() + "127_0.zip";
    MakeZip(earlier, {{"127.0.0.1/index.htm", "<html></html>"}});
    // Only starts the listing: there is no wait here, so the earlier archive is still being listed
    // when the task is made.
    form.Commands->mruFilesMRUItemClick(QString::fromStdString(earlier));  // its listing starts
    form.Menus.pmiCorvanesFor->trigger();
    TFormZip* zip = form.Views().FormZip;
    ASSERT_NE(zip, nullptr);
    std::string day = DateToStr(Now());
    std::replace(day.begin(), day.end(), '/', '-');
    const std::string dated = Downloads() + AppLanguage().GetLangStr(msg::DatedArchivePrefix) + day + ".zip";
    ASSERT_NE(zip->Tree().Obj(zip->Selected()), nullptr);
    EXPECT_EQ(zip->Tree().Obj(zip->Selected())->ZipFileName, dated);

    // A map task made now, before the earlier archive's listing ends, goes into the dated one.
    form.Hooks().NewTask("http://127.0.0.1:9/", "Quick", false, true);
    zip->WaitForListing();
    // The task file is named after the site's short name, with characters not allowed in file
    // names replaced by underscores.
    const std::string name = ReplaceInvalidFileChars(SiteShortName("http://127.0.0.1:9/"), '_');
    auto task = std::make_shared<TCVTask>();
    // The category's task folder is found by building a task file name for a throwaway name and
    // taking its directory.
    task->FileName = DirectoryOf(TaskFileName(App->GetLastCategory(), "x")) + name + ".cvt";
    ASSERT_TRUE(fs::exists(task->FileName));
    task->Load();
    // The task's destination is the dated archive, not the archive whose listing was still
    // running.
    EXPECT_EQ(task->Destination, dated);
    SaveScreenshot(form, QStringLiteral("-dated-archive"));
}

TEST_F(ArchiveCommands, RenameKeyActsInTheArchiveViewOnly) {
    TFormCorvane& form = Start();
    form.Menus.miCorvanesFor->trigger();
    TFormZip* zip = form.Views().FormZip;
    ASSERT_NE(zip, nullptr);
    zip->WaitForListing();
    ASSERT_TRUE(Focus(*form.cmbURL));
    // Ctrl+R typed in the URL box must not reach the archive view's rename.
    QTest::keyClick(form.cmbURL, Qt::Key_R, Qt::ControlModifier);
    auto editing = [zip] {
        auto* editor = zip->tvZip->viewport()->findChild<QLineEdit*>();
        return editor && editor->isVisible();
    };
    EXPECT_FALSE(editing());
    ASSERT_TRUE(Focus(*zip->tvZip));
    // With focus in the archive tree, the same key opens the inline name editor.
    QTest::keyClick(zip->tvZip, Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(editing());
    SaveScreenshot(form, QStringLiteral("-rename"));
    QTest::keyClick(zip->tvZip->viewport()->findChild<QLineEdit*>(), Qt::Key_Escape);
    EXPECT_FALSE(editing());
}

TEST_F(ArchiveCommands, DeletingTheTopNodeTrashesTheArchiveUnlessCancelled) {
    SavedEnv data_home("XDG_DATA_HOME");
    // Start comes first because Downloads() asks the application for its folder.
    TFormCorvane& form = Start();
    ::setenv("XDG_DATA_HOME", (Downloads() + "../data").c_str(), 1);
    const std::string file = Downloads() + "site.zip";
    TFormZip* zip = OpenSiteZip(form, {{"index.htm", "<p>x</p>"}, {"pics/a.gif", "GIF89a"}});
    ASSERT_NE(zip, nullptr);
    ASSERT_NE(zip->Selected(), 0u);
    ASSERT_TRUE(Focus(*zip->tvZip));

    RecordingShellUi ui;
    // The first Delete is answered No: the file stays and the archive stays open.
    ui.answers = {shell::ShellAnswer::No};
    QTest::keyClick(zip->tvZip, Qt::Key_Delete);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_NE(zip->Selected(), 0u) << "a cancel keeps the archive open";
    ui.answers = {shell::ShellAnswer::Yes};
    QTest::keyClick(zip->tvZip, Qt::Key_Delete);
    EXPECT_FALSE(fs::exists(file));
    // A Yes moves the archive into the trash's files folder under the data home, as the
    // freedesktop trash layout puts it, and closes its node.
    EXPECT_FALSE(fs::is_empty(Downloads() + "../data/Trash/files"));
    EXPECT_EQ(zip->Selected(), 0u);
    ASSERT_FALSE(ui.questions.empty());
    // The question asked is the archive trash question, identified by its title.
    EXPECT_EQ(ui.lastTitle, AppLanguage().GetLangStr(msg::MoveArchiveToTrashTitle));
}

TEST_F(ArchiveCommands, BrowseExtractsAPageWithTheWholeArchiveOnceAndShowsOtherFilesInTheBrowser) {
    TFormCorvane& form = Start();
    // The temp folder is registered as a capture folder, as the program does at start.
    SetCaptureFolder("temp", App->GetTempFolder());  // as the program does at start
    TFormZip* zip = OpenSiteZip(form, {{"index.htm", "<p>x</p>"}, {"pics/a.gif", "GIF89a"}, {"notes.txt", "n"}});
    ASSERT_NE(zip, nullptr);
    const TZipNodeId archive = zip->Selected();
    // Searches only the archive's direct children; returns 0, the id used for no node, when the
    // name is missing.
    auto entry = [&](const std::string& name) -> TZipNodeId {
        for (TZipNodeId id : zip->Tree().Node(archive)->Children)
            if (zip->Tree().Node(id)->Name == name) return id;
        return 0;
    };
    ASSERT_NE(entry("notes.txt"), 0u);
    LaunchRecorder launches;
    zip->SelectNode(entry("index.htm"));
    // Browse on a page hands it to the shell; the recorder stores the location instead of really
    // launching it.
    form.Menus.miBrowse->trigger();
    auto opened = launches.Opened();
    ASSERT_EQ(opened.size(), 1u);
    const std::string page = opened[0].location;
    ASSERT_TRUE(page.ends_with("/index.htm")) << page;
    // The folder the page was extracted into, found by cutting "index.htm" from the end of the
    // launched path.
    const std::string root = page.substr(0, page.size() - std::string("index.htm").size());
    EXPECT_TRUE(fs::exists(root + "pics/a.gif")) << "the page's pictures come with it";
    EXPECT_TRUE(fs::exists(root + "notes.txt"));
    // Browsed again, the page is not extracted again.
    std::ofstream(page) << "kept";
    form.Menus.miBrowse->trigger();
    opened = launches.Opened();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].location, page);
    // Still "kept": the second Browse reused the extracted page.
    EXPECT_EQ(ReadBytes(page), "kept");

    // Any other file goes to the browser view, never to the shell.
    zip->SelectNode(entry("notes.txt"));
    form.Menus.miBrowse->trigger();
    ASSERT_NE(browsers_->last, nullptr);
    ASSERT_FALSE(browsers_->last->calls.empty());
    EXPECT_TRUE(browsers_->last->calls.back().ends_with("notes.txt")) << browsers_->last->calls.back();
    // Still two launches: the text file did not go to the shell.
    EXPECT_EQ(launches.Opened().size(), 2u);
    ClearCaptureFolders();
}

TEST_F(ArchiveCommands, UnzipPresetsTheSelectionAndDeleteAsksOnlyForTreeNodes) {
    TFormCorvane& form = Start();
    const std::string file = Downloads() + "site.zip";
    TFormZip* zip = OpenSiteZip(form, {{"index.htm", "<p>x</p>"}, {"pics/a.gif", "GIF89a"}, {"pics/b.gif", "GIF89a"}});
    ASSERT_NE(zip, nullptr);
    const TZipNodeId archive = zip->Selected();
    // Stays 0 unless the archive has a direct child named pics, which is then asserted.
    TZipNodeId pics = 0;
    for (TZipNodeId id : zip->Tree().Node(archive)->Children)
        if (zip->Tree().Node(id)->Name == "pics") pics = id;
    ASSERT_NE(pics, 0u);
    zip->SelectNode(pics);

    const std::string out = Downloads() + "out/";
    // Old copies in the target folder let the test see which files were replaced and which were
    // kept.
    fs::create_directories(out + "pics");
    WriteBytes(out + "pics/a.gif", "old");
    WriteBytes(out + "index.htm", "old");
    // Answers the unzip dialog; what it was preset to.
    auto unzip = [&](bool overwrite, bool use_paths) {
        bool selected = false;
        OnModal([&](QWidget& dialog) {
            // The handler assumes the modal is the extract dialog; it sets the target and options,
            // then presses Extract.
            auto& extract = static_cast<TFormExtract&>(dialog);
            // Read before anything is changed, so it reports the dialog's preset choice.
            selected = extract.rbSelectedFiles->isChecked();
            extract.edExtractTo->setText(QString::fromStdString(out));
            extract.cbOverwrite->setChecked(overwrite);
            extract.cbUsePaths->setChecked(use_paths);
            QTest::mouseClick(extract.btnExtract, Qt::LeftButton);
        });
        form.Menus.miZipUnzip->trigger();
        return selected;
    };
    // A folder node: "selected", and overwriting replaces the old file unasked.
    EXPECT_TRUE(unzip(true, true));
    EXPECT_EQ(ReadBytes(out + "pics/a.gif"), "GIF89a");
    EXPECT_TRUE(fs::exists(out + "pics/b.gif"));
    // Only the selected folder was extracted, so index.htm keeps its old contents.
    EXPECT_EQ(ReadBytes(out + "index.htm"), "old");
    // The top node: "all", and without overwriting each old file is asked about.
    WriteBytes(out + "pics/a.gif", "old");
    zip->SelectNode(archive);
    {
        ScriptedMessageBoxes boxes;
        // One refusing answer for each of the three existing files, in this order, each named
        // after its path within the archive.
        for (const char* name : {"index.htm", "pics/a.gif", "pics/b.gif"})
            boxes.Expect(MsgButton::No, QStringLiteral("Replace File : ") + QLatin1String(name));
        EXPECT_FALSE(unzip(false, true));
        EXPECT_EQ(boxes.shown.size(), 3u);
    }
    // Every replacement was refused, so both old files remain.
    EXPECT_EQ(ReadBytes(out + "pics/a.gif"), "old");
    EXPECT_EQ(ReadBytes(out + "index.htm"), "old");
    // Without paths the files land in the folder itself.
    zip->SelectNode(pics);
    // Without paths the pictures from pics land directly in the target folder.
    EXPECT_TRUE(unzip(true, false));
    EXPECT_EQ(ReadBytes(out + "a.gif"), "GIF89a");
    EXPECT_TRUE(fs::exists(out + "b.gif"));

    form.activateWindow();
    ScriptedMessageBoxes boxes;
    // Del in the list deletes the selected entry unasked.
    TExtListView* list = zip->lvZip;
    // The list shows the two pictures of the selected pics folder.
    ASSERT_EQ(list->Items().Count(), 2);
    // A click selects the first row and moves focus into the list, which the Delete key needs.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    WAIT_UNTIL(list->hasFocus());
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_TRUE(boxes.shown.empty());
    // Three entries minus the deleted one leave two in the archive file.
    EXPECT_EQ(ReadZip(file).size(), 2u);
    zip->WaitForListing();
    // The folder is listed again after the change, showing the one remaining picture.
    EXPECT_EQ(list->Items().Count(), 1) << "the folder is listed again";
    // On a folder node it asks first.
    ASSERT_TRUE(Focus(*zip->tvZip));
    // The first Delete on the folder node is refused, so the archive keeps both entries.
    boxes.Expect(MsgButton::No, QString::fromStdString(AppLanguage().GetLangStr(msg::ConfirmDeleteFolder1)));
    QTest::keyClick(zip->tvZip, Qt::Key_Delete);
    EXPECT_EQ(ReadZip(file).size(), 2u) << "No keeps the entries";
    // The second, answered Yes, removes the pics folder and its remaining picture, leaving only
    // index.htm.
    boxes.Expect(MsgButton::Yes, QStringLiteral("pics"));
    QTest::keyClick(zip->tvZip, Qt::Key_Delete);
    EXPECT_EQ(ReadZip(file).size(), 1u);
}

TEST_F(ArchiveCommands, MissingRecentArchiveIsReportedAndDropped) {
    TFormCorvane& form = Start();
    const std::string gone = Downloads() + "gone.zip";
    // Registers an archive that was never created as a recent archive.
    form.Hooks().AddRecentArchive(gone);
    ScriptedMessageBoxes boxes;
    boxes.Expect(MsgButton::OK, QString::fromStdString(AppLanguage().GetLangStr(msg::ArchiveMissing2)));
    form.Commands->mruFilesMRUItemClick(QString::fromStdString(gone));
    EXPECT_EQ(boxes.shown.size(), 1u);
    // Opening it reports the missing file once and removes it from the recent list.
    EXPECT_FALSE(form.mruFiles->Items().contains(QString::fromStdString(gone)));
}

TEST_F(ArchiveCommands, ArchiveItemsNeedTheWindowASelectionAndTheFocus) {
    TFormCorvane& form = Start();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const QList<QAction*> items = {form.miClose,          form.Menus.miZipClose,  form.Menus.miZipAdd,
                                   form.Menus.miZipDelete, form.Menus.miZipUnzip, form.Menus.miZipRename};
    // What the items say once the menu opens.
    auto enabled = [&](QMenu* menu) {
        // Opening the menu runs its update of the items' states; it is hidden again right away.
        menu->popup(form.mapToGlobal(QPoint(0, 0)));
        menu->hide();
        int on = 0;
        for (QAction* item : items) on += item->isEnabled() ? 1 : 0;
        // All six items must agree, either all on or all off; the count is printed when they do
        // not.
        EXPECT_TRUE(on == 0 || on == items.size()) << on;
        return on == items.size();
    };
    EXPECT_FALSE(enabled(form.miZip)) << "no archive window";
    TFormZip* zip = OpenSiteZip(form, {{"index.htm", "<p>x</p>"}});
    ASSERT_NE(zip, nullptr);
    ASSERT_NE(zip->Selected(), 0u);
    ASSERT_TRUE(Focus(*zip->tvZip));
    // With an archive selected and its tree focused, both the Zip and File menus turn the items
    // on.
    EXPECT_TRUE(enabled(form.miZip));
    EXPECT_TRUE(enabled(form.miFile));
    ASSERT_TRUE(Focus(*zip->lvZip));
    // Focus in the archive's list, checked through the archive popup, also turns them on.
    EXPECT_TRUE(enabled(form.Menus.popZip));
    ASSERT_TRUE(Focus(*form.cmbURL));
    // Focus in the URL box turns them all off, even though the archive is still open.
    EXPECT_FALSE(enabled(form.miZip)) << "the focus elsewhere";
    zip->CloseZip();
    // After the close, the tree has focus again but no selection; the six items are expected all
    // off.
    ASSERT_TRUE(Focus(*zip->tvZip));
    EXPECT_FALSE(enabled(form.miHelp)) << "nothing selected";
}

// Browse on an archive's top node stands for its start page, also while the archive is still being
// listed; an archive without pages says so.
TEST_F(ArchiveCommands, ArchiveIdentityBrowseOnTheTopNodeWaitsForTheListingOrSaysThereIsNoPage) {
    TFormCorvane& form = Start();
    SetCaptureFolder("temp", App->GetTempFolder());
    EntryContents entries{{"index.htm", "<p>start</p>"}};
    // Three thousand pictures make the listing long enough to still be running when Browse is
    // triggered.
    for (int i = 0; i < 3000; ++i) entries.push_back({"pics/p" + std::to_string(i) + ".gif", "GIF89a"});
    const std::string site = Downloads() + "site.zip";
    MakeZip(site, entries);
    LaunchRecorder launches;
    form.Commands->mruFilesMRUItemClick(QString::fromStdString(site));
    TFormZip* zip = form.Views().FormZip;
    ASSERT_NE(zip, nullptr);
    // Proves the listing has not finished, so Browse really ran during it.
    ASSERT_NE(zip->ListingMode, kListNone) << "the listing still runs";
    form.Menus.miBrowse->trigger();
    auto opened = launches.Opened();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].location.ends_with("/index.htm")) << opened[0].location;
    // The launched page holds the archive's start page contents, extracted though the listing was
    // not done.
    EXPECT_EQ(ReadBytes(opened[0].location), "<p>start</p>");
    SaveScreenshot(form, QStringLiteral("-browse-top-node"));

    const std::string pictures = Downloads() + "pictures.zip";
    MakeZip(pictures, {{"a.gif", "GIF89a"}, {"notes.txt", "n"}});
    // This archive has no page, so Browse on its top node must explain that instead of launching
    // anything.
    form.Commands->mruFilesMRUItemClick(QString::fromStdString(pictures));
    {
        ScriptedMessageBoxes boxes;
        boxes.Expect(MsgButton::OK, LangText(msg::ArchiveWithoutPages));
        form.Menus.miBrowse->trigger();
        EXPECT_EQ(boxes.shown.size(), 1u);
    }
    // Still one launch: the archive without pages opened nothing.
    EXPECT_EQ(launches.Opened().size(), 1u);
    // The selection moved to the picture archive just opened.
    EXPECT_EQ(zip->Tree().Obj(zip->Selected())->ZipFileName, pictures);
    ClearCaptureFolders();
}

// With the add-to-selected button down, F7's task editor keeps the selected archive as its Save-to
// once an address is typed, as GO's does.
TEST_F(ArchiveCommands, ArchiveIdentityF7ProposesTheSelectedArchiveAsGoDoes) {
    TFormCorvane& form = Start();
    form.Menus.pmiCorvanesFor->trigger();
    TFormZip* zip = form.Views().FormZip;
    ASSERT_NE(zip, nullptr);
    zip->WaitForListing();
    const std::string dated = zip->CurrentZipFileName();
    // The dated archive is open and the add-to-selected button is down, the state both commands
    // are tested in.
    ASSERT_TRUE(form.btnAddToSelectedZip->Down());
    const QString address = QStringLiteral("http://127.0.0.1:9/");
    // The Save-to the editor shows once it holds the address; the editor is cancelled.
    auto proposed = [&](const std::function<void()>& command) {
        std::string file;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* editor = qobject_cast<TdlgEditTask*>(QApplication::activeModalWidget());
            if (!editor || !editor->isVisible()) return;
            watch.stop();
            // The address is typed only when the editor opened empty: F7 opens it empty, while GO
            // passes the box's address.
            if (editor->cmbURL->currentText().isEmpty()) QTest::keyClicks(editor->focusWidget(), address);
            EXPECT_EQ(editor->cmbURL->currentText(), address);
            // The Save-to file name is read once the address is in place.
            file = editor->edFileName->text().toStdString();
            // Switches to the Save-to page only for the screenshot.
            editor->ListView1->setCurrentRow(1);  // the Save to page
            SaveScreenshot(*editor, QStringLiteral("-save-to"));
            editor->reject();
        });
        watch.start();
        command();
        return file;
    };
    form.cmbURL->setEditText(address);
    // GO and F7 must both propose the dated archive as the file to save into.
    EXPECT_EQ(proposed([&] { QTest::mouseClick(form.btnGO, Qt::LeftButton); }), dated);
    EXPECT_EQ(proposed([&] {
                  Activate(form);
                  form.cmbURL->setFocus();
                  QTest::keyClick(form.cmbURL, Qt::Key_F7);
              }),
              dated);
}

// The Zips tree's keys and the archive popup follow a selection made with the keys, and still work
// once a dialog has closed.
TEST_F(ArchiveCommands, ArchiveIdentityTreeKeysAndPopupWorkAfterAKeySelectionAndADialog) {
    TFormCorvane& form = Start();
    // Two archives opened in turn into the same view, each with a page and a picture folder.
    for (const char* name : {"a.zip", "b.zip"}) {
        MakeZip(Downloads() + name, {{"index.htm", "<p>x</p>"}, {"pics/a.gif", "GIF89a"}});
        form.Commands->mruFilesMRUItemClick(QString::fromStdString(Downloads() + name));
    }
    TFormZip* zip = form.Views().FormZip;
    ASSERT_NE(zip, nullptr);
    zip->WaitForListing();
    QTreeView* tree = zip->tvZip;
    // The file name of the archive a node belongs to, or an empty string when the node has no
    // archive object.
    auto archive_of = [&](TZipNodeId node) {
        const TZipObj* obj = zip->Tree().Obj(node);
        return obj ? fs::path(obj->ZipFileName).filename().string() : std::string();
    };
    Activate(form);
    const QModelIndex first = tree->model()->index(0, 0);
    // A mouse click on the first row selects a.zip and gives the tree focus, the starting point
    // for the keys.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(first).center());
    zip->WaitForListing();
    ASSERT_EQ(archive_of(zip->Selected()), "a.zip");
    ASSERT_TRUE(tree->hasFocus());
    // Down moves the selection to b.zip; the list must follow it and focus stay in the tree.
    QTest::keyClick(tree, Qt::Key_Down);
    zip->WaitForListing();
    EXPECT_EQ(archive_of(zip->Selected()), "b.zip");
    // b.zip's top level lists index.htm and the pics folder.
    EXPECT_EQ(zip->lvZip->Items().Count(), 2) << "the next archive is listed";
    EXPECT_EQ(QApplication::focusWidget(), tree);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    zip->WaitForListing();
    EXPECT_EQ(archive_of(zip->Selected()), "a.zip");
    // Keys are sent to whatever has focus, which must still be the tree after the arrow keys.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::ControlModifier);
    auto* editor = tree->viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(editor && editor->isVisible()) << "Ctrl+R renames the selected archive";
    // The inline editor starts with the archive's file name.
    EXPECT_EQ(editor->text(), QStringLiteral("a.zip"));
    SaveScreenshot(form, QStringLiteral("-keys-rename"));
    QTest::keyClick(editor, Qt::Key_Escape);

    // Ctrl+U opens the unzip dialog; once it is cancelled the popup's items are on.
    bool unzip = false;
    // Records whether the modal was the extract dialog, and rejects it.
    OnModal([&](QWidget& dialog) {
        unzip = qobject_cast<TFormExtract*>(&dialog) != nullptr;
        static_cast<QDialog&>(dialog).reject();
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::ControlModifier);
    EXPECT_TRUE(unzip);
    QMenu* popup = form.Menus.popZip;
    // The popup opened at the first row after the dialog closed must have all its archive items
    // on.
    popup->popup(tree->viewport()->mapToGlobal(tree->visualRect(first).center()));
    WAIT_UNTIL(popup->isVisible());
    SaveScreenshot(*popup, QStringLiteral("-after-dialog"));
    for (QAction* item : {form.Menus.miZipClose, form.Menus.miZipAdd, form.Menus.miZipDelete, form.Menus.miZipUnzip,
                          form.Menus.miZipRename})
        EXPECT_TRUE(item->isEnabled()) << item->objectName().toStdString();
    popup->hide();
}

TEST_F(ArchiveCommands, OpenAsksForTheArchiveWithItsTitle) {
    TFormCorvane& form = Start();
    ScriptedFileDialogs dialogs;
    // The file dialog is cancelled by script; its title is recorded.
    dialogs.ExpectCancel(FileDialogKind::Open);
    form.Menus.miZipOpen->trigger();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].title.toStdString(), AppLanguage().GetLangStr(msg::OpenArchiveTitle));
    // A cancelled Open leaves no archive view.
    EXPECT_EQ(form.Views().FormZip, nullptr) << "a cancel opens nothing";
}

TEST_F(EditMenu, ItemsFollowTheFocusedBoxAndActOnIt) {
    TFormCorvane& form = Start();
    // Cleared so Paste starts off for lack of clipboard text.
    QApplication::clipboard()->clear();
    ASSERT_TRUE(Focus(*form.cmbURL));
    QTest::keyClicks(form.cmbURL, QStringLiteral("http://h.test/"));
    // Refreshes the edit items from the focused box, as opening the Edit menu does.
    form.Commands->mnuEditClick();
    EXPECT_FALSE(form.Menus.miCut->isEnabled()) << "nothing selected";
    EXPECT_FALSE(form.Menus.miPaste->isEnabled()) << "empty clipboard";
    // Typing gives the box something to undo.
    EXPECT_TRUE(form.Menus.miUndo->isEnabled());
    form.cmbURL->lineEdit()->selectAll();
    form.Commands->mnuEditClick();
    ASSERT_TRUE(form.Menus.miCut->isEnabled());
    form.Menus.miCut->trigger();
    EXPECT_TRUE(form.cmbURL->currentText().isEmpty());
    // Cut empties the box and puts the whole text on the clipboard.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("http://h.test/"));
    form.Commands->mnuEditClick();
    EXPECT_TRUE(form.Menus.miPaste->isEnabled());
    form.Menus.miPaste->trigger();
    EXPECT_EQ(form.cmbURL->currentText(), QStringLiteral("http://h.test/"));
    // Undo reverts the paste, leaving the box empty as it was after Cut.
    form.Menus.miUndo->trigger();
    EXPECT_TRUE(form.cmbURL->currentText().isEmpty());
    // Another control: all four off.
    ASSERT_TRUE(Focus(*form.cbWorkOffline));
    // With a checkbox focused, Copy and Paste are off even though the clipboard still holds text.
    form.Commands->mnuEditClick();
    EXPECT_FALSE(form.Menus.miCopy->isEnabled());
    EXPECT_FALSE(form.Menus.miPaste->isEnabled());
}

}  // namespace
}  // namespace corvane::testing
