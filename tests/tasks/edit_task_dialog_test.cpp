/*
 * Drives TdlgEditTask with QTest clicks and keystrokes, then checks what it saved by reading the
 * task and queue files back from disk. Store writes a task and reloads it; Open builds a fresh
 * dialog with a caption, the task and a fixed clock, and shows it; the tests treat "Create New
 * Task", "Add a Task" and the dialog's own "Edit Task" title as its modes. ScriptedMessageBoxes,
 * ScriptedFileDialogs and OnModal answer the boxes and modal dialogs the dialog opens and check
 * their texts. Refused and Accepted press a button and check whether the dialog stayed open or
 * closed.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QTimeEdit>
#include <filesystem>

#include "engine/support/file_routines.h"
#include "engine/model/settings.h"
#include "engine/model/task.h"
#include "localisation/app_language.h"
#include "localisation/lang_file_edit.h"
#include "localisation/lang_source.h"
#include "localisation/message_ids.h"
#include "platform/rtl/paths.h"
#include "tasks/edit_task_dialog.h"
#include "tasks/entry_dialogs.h"
#include "tasks/file_type_tree.h"
#include "tasks/schedule_dialog.h"
#include "tests/support/recording_app_host.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/screenshot.h"
#include "tests/tasks/profile_window_support.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using testing::ClickBox;
using testing::OnModal;
using testing::ReadBytes;
using testing::ScriptedFileDialogs;
using testing::ScriptedMessageBoxes;
using testing::WriteBytes;

// The fixed moment the dialog's clock returns, so every next-run value is exact; TDateTime counts
// in days, so kNow - 5 is five days earlier.
const TDateTime kNow = EncodeDate(2026, 3, 4) + EncodeTime(10, 30, 0);

// Fetches a message text in the current app language, so the expected box texts match whatever the
// dialog shows.
QString M(std::uint16_t id) { return QString::fromStdString(AppLanguage().GetLangStr(id)); }

// Drops the last four characters, the ".cvt" extension, and appends the queue extension:
// ".../Site.cvt" becomes ".../Site" plus kQueueFileExt.
std::string QueueOf(const std::string& task_file) {
    return task_file.substr(0, task_file.size() - 4) + kQueueFileExt;
}

// Selecting all, pressing Backspace and typing key by key means the dialog sees real edits with
// their change handlers, which setText would not give; an empty text just clears the box.
void Type(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
}

class TaskDialog : public testing::ProfileWindowHome {
protected:
    std::shared_ptr<TCVTask> Store(const std::string& category, const std::string& name,
                                   TCVTaskStatus status = tsUnscheduled) {
        // The task's archive goes under home_/zips and its next run lies five days before kNow; it
        // is saved and then reloaded, so the dialog gets what the file holds.
        auto task = std::make_shared<TCVTask>();
        task->Name = name;
        task->URL = "http://www.example.com/";
        task->Destination = home_ + "zips/" + name + ".zip";
        task->FileName = TaskFileName(category, name);
        task->Status = status;
        task->NextRun = kNow - 5;
        task->Save();
        return LoadTask(task->FileName);
    }
    TdlgEditTask& Open(const QString& caption, std::shared_ptr<TCVTask> task) {
        // Replacing dialog_ destroys any earlier dialog, so references returned by earlier Open
        // calls must not be used afterwards.
        dialog_ = std::make_unique<TdlgEditTask>();
        // An empty caption keeps the dialog's own title, which the edit-mode test expects to be
        // "Edit Task".
        if (!caption.isEmpty()) dialog_->setWindowTitle(caption);
        dialog_->Task = std::move(task);
        dialog_->Clock = [] { return kNow; };
        dialog_->show();
        return *dialog_;
    }
    TdlgEditTask& OpenStored(const std::string& name = "Site") {
        return Open({}, LoadTask(TaskFileName("General", name)));
    }
    // OK with a failure expected: its box, and the dialog stays open with nothing saved.
    void Refused(const QString& text, const std::string& unsaved) {
        // The boxes object lives only for this call, so the expected box must appear during this
        // click.
        ScriptedMessageBoxes boxes;
        boxes.Expect(MsgButton::OK, text);
        QTest::mouseClick(dialog_->btnOK, Qt::LeftButton);
        EXPECT_TRUE(dialog_->isVisible()) << text.toStdString();
        EXPECT_FALSE(fs::exists(unsaved)) << text.toStdString();
    }
    // The pressed button must close the dialog with the Accepted result.
    void Accepted(QAbstractButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(dialog_->result(), QDialog::Accepted);
        EXPECT_FALSE(dialog_->isVisible());
    }
    std::unique_ptr<TdlgEditTask> dialog_;
};

// The empty file General/example makes the name taken from the URL clash, so it becomes
// "example(0)"; after the category changes to Other the plain name is free again.
TEST_F(TaskDialog, CreateModeNamesFromEachEditAndStartsWithTheLayoutDefaults) {
    WriteBytes(TaskFileName("General", "example"), "");
    TdlgEditTask& d = Open("Create New Task", std::make_shared<TCVTask>());
    EXPECT_EQ(d.cmbTaskCategory->currentText(), "General");
    EXPECT_EQ(d.cmbProfile->currentText(), "Custom");
    for (QAbstractButton* on : std::initializer_list<QAbstractButton*>{d.rbAll, d.rbPagesDir, d.rbResSite, d.rbAPScripts,
                                                                      d.rbcflAll, d.rbculWebsite, d.rbScheduleLater})
        EXPECT_TRUE(on->isChecked()) << on->objectName().toStdString();
    EXPECT_FALSE(d.cbAggressiveParser->isChecked());
    EXPECT_FALSE(d.rbAPAll->isEnabled());
    EXPECT_EQ(d.edLevels->value(), 1);

    Type(d.cmbURL->lineEdit(), "www.example.com");
    EXPECT_EQ(d.edTaskName->text(), "example(0)");
    // The archive name comes from the host and lands in the downloads folder; it keeps
    // "example.zip" although the task name gained "(0)".
    EXPECT_EQ(d.edFileName->text().toStdString(), App->GetDownloadsFolder() + "example.zip");
    Type(d.edTaskName, "Mine");
    Type(d.cmbTaskCategory->lineEdit(), "Other");  // unique in the chosen category's folder
    EXPECT_EQ(d.edTaskName->text(), "example");
    Type(d.cmbURL->lineEdit(), "http://www.sample.org/");
    EXPECT_EQ(d.edTaskName->text(), "sample");
    testing::SaveScreenshot(d);

    Accepted(d.btnOK);
    EXPECT_TRUE(d.CategoryChanged);
    const auto saved = LoadTask(TaskFileName("Other", "sample"));
    EXPECT_EQ(saved->URL, "http://www.sample.org/");
    EXPECT_EQ(saved->Status, tsUnscheduled);
    EXPECT_EQ(saved->Schedule, "");
    // With the "all levels" choice checked, the saved depth is -1, not the levels box's 1.
    EXPECT_EQ(saved->Profile.Depth, -1);
}

class TruthfulEndsDefaultArchive : public TaskDialog {};

// The earlier task already claims example.zip as its destination, so the new task's default
// archive gains "(0)"; typing that same path by hand is still accepted.
TEST_F(TruthfulEndsDefaultArchive, ANewTaskIsNotGivenTheArchiveAnEarlierTaskWillWrite) {
    // Made a moment ago: its first run has not written its archive yet.
    TCVTask earlier;
    earlier.Name = "example";
    earlier.URL = "http://www.example.com/";
    earlier.FileName = TaskFileName("General", "example");
    earlier.Destination = App->GetDownloadsFolder() + "example.zip";
    earlier.Save();
    TdlgEditTask& d = Open("Create New Task", std::make_shared<TCVTask>());
    Type(d.cmbURL->lineEdit(), "www.example.com");
    EXPECT_EQ(d.edFileName->text().toStdString(), App->GetDownloadsFolder() + "example(0).zip");
    // Row 1 of ListView1 switches to the page holding edFileName; the click goes to the row's
    // centre on the list's viewport.
    const QRect saveTo = d.ListView1->visualItemRect(d.ListView1->item(1));
    QTest::mouseClick(d.ListView1->viewport(), Qt::LeftButton, {}, saveTo.center());
    ASSERT_TRUE(d.edFileName->isVisible());
    testing::SaveScreenshot(d, "-default-archive");

    // The user may still choose to share it.
    Type(d.edFileName, QString::fromStdString(earlier.Destination));
    Accepted(d.btnOK);
    EXPECT_EQ(LoadTask(TaskFileName("General", "example(0)"))->Destination, earlier.Destination);
}

class TaskDialogUserFaults : public TaskDialog {};

// An unfollowed link is rewritten to the local file it will have: the choices say so, in the form
// and in the language source.
TEST_F(TaskDialogUserFaults, UnfollowedLinkChoicesSayTheLinksBecomeLocal) {
    TdlgEditTask& d = Open("Create New Task", std::make_shared<TCVTask>());
    const QString website = QStringLiteral("Convert those within the current website to local links");
    const QString all = QStringLiteral("Convert all of them to local links");
    EXPECT_EQ(d.rbculWebsite->text(), website);
    EXPECT_EQ(d.rbculAll->text(), all);
    // The language source is parsed into a scratch .lng file, so the captions are checked against
    // what translators are given.
    TkLangFileEdit file(home_ + "scratch.lng");
    ParseLangSource(ReadBytes(ResourcesDir() + "lang/Native.txt"), file);
    const auto stored = [&](const char* path) {
        const auto text = file.FindStrByName("dlgEditTask", path);
        // A caption not found reads as an empty QString, which then fails the comparison instead
        // of crashing.
        return text ? QString::fromStdString(text->Text()) : QString();
    };
    EXPECT_EQ(stored("rbculWebsite.Caption"), website);
    EXPECT_EQ(stored("rbculAll.Caption"), all);
}

// Changing the URL in edit mode keeps the task name and archive; each of the eight list rows shows
// its own page and is saved as a screenshot.
TEST_F(TaskDialog, EditModeNeverRenamesAndPicturesEveryScreen) {
    Store("General", "Site");
    testing::RecordingAppHost host;
    // The recent URLs are set before the dialog opens; showing the category box's drop-down fills
    // the URL list while keeping the typed text.
    host.recent_urls = {"http://recent.example/", "http://older.example/"};
    TdlgEditTask& d = OpenStored();
    EXPECT_EQ(d.windowTitle(), "Edit Task");
    Type(d.cmbURL->lineEdit(), "http://www.other.com/");
    EXPECT_EQ(d.edTaskName->text(), "Site");
    EXPECT_EQ(d.edFileName->text().toStdString(), home_ + "zips/Site.zip");
    d.cmbTaskCategory->showPopup();  // either box's drop-down fills the URL list
    d.cmbTaskCategory->hidePopup();
    ASSERT_EQ(d.cmbURL->count(), 2);
    EXPECT_EQ(d.cmbURL->itemText(0), "http://recent.example/");
    EXPECT_EQ(d.cmbURL->currentText(), "http://www.other.com/");

    for (int row = 0; row < 8; ++row) {
        QListWidget* list = d.ListView1;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
        EXPECT_EQ(d.PageControl1->currentIndex(), row);
        // Equal cache keys mean the same icon data, so only the selected row carries a different
        // icon from the rest.
        const qint64 tick = list->item(row)->icon().cacheKey();
        for (int i = 0; i < 8; ++i) EXPECT_EQ(list->item(i)->icon().cacheKey() == tick, i == row);
        testing::SaveScreenshot(d, "-" + QString::number(row + 1));
    }
}

// Each check must fail with its own box while an earlier one passes, leaving the task file
// unwritten: URL, http scheme, name, name path, category path, archive name, intranet folder.
TEST_F(TaskDialog, ValidationStopsAtTheFirstFailureInOrder) {
    TdlgEditTask& d = Open("Create New Task", std::make_shared<TCVTask>());
    const std::string file = TaskFileName("General", "Site");
    Refused("A valid Internet address (URL) is required", file);
    Type(d.cmbURL->lineEdit(), "ftp://x");
    Refused(M(msg::UrlNeedsHttp), file);
    Type(d.cmbURL->lineEdit(), "www.example.com");
    Type(d.edTaskName, "");
    Refused(M(msg::TaskNeedsName), file);
    // Once the URL checks pass, the bare host is stored back as a full http URL with a trailing
    // slash.
    EXPECT_EQ(d.cmbURL->currentText(), "http://www.example.com/");  // the URL checks passed
    Type(d.edTaskName, "../x");
    Refused(M(msg::TaskNameInvalid), file);
    Type(d.edTaskName, "Site");
    Type(d.cmbTaskCategory->lineEdit(), "../x");
    Refused(M(msg::TaskCategoryInvalid), file);
    Type(d.cmbTaskCategory->lineEdit(), "General");
    Type(d.edTaskName, "Site");

    const QString zip = M(msg::ZipNameNeedsFolder1) + "\n" + M(msg::ZipNameNeedsFolder2);
    // Rejected in turn: an archive with no name before .zip, one with no folder, and one under a
    // relative folder.
    for (const char* bad : {"/d/.zip", "x.zip", "d/x.zip"}) {
        Type(d.edFileName, bad);
        Refused(zip, file);
    }
    ClickBox(d.rbIntranet);
    // Choosing intranet disables the archive box, so from then on only the intranet folder is
    // checked.
    EXPECT_FALSE(d.edFileName->isEnabled());
    const QString intranet = M(msg::IntranetNeedsFolder1) + "\n" + M(msg::IntranetNeedsFolder2);
    for (const char* bad : {"", "rel/dir"}) {
        Type(d.edIntranetFolder, bad);
        Refused(intranet, file);
    }
    ClickBox(d.rbZip);
    Type(d.edFileName, "/d/x");
    Accepted(d.btnOK);
    // A missing ".zip" is appended to both the box and the saved destination.
    EXPECT_EQ(d.edFileName->text(), "/d/x.zip");
    EXPECT_EQ(LoadTask(file)->Destination, "/d/x.zip");
}

// Replacing another task's file asks first in both creating modes; No leaves the dialog open and
// the other file's bytes unchanged.
TEST_F(TaskDialog, ReplacingAnotherTaskIsAskedInEveryModeAndDropsItsQueue) {
    const std::string other = Store("General", "Other")->FileName;
    WriteBytes(QueueOf(other), "other's queue");
    const std::string other_bytes = ReadBytes(other);
    ScriptedMessageBoxes boxes;

    // Each pass's Open destroys the previous pass's dialog, so after the loop dialog_ is the
    // "Create New Task" one.
    for (const QString caption : {"Add a Task", "Create New Task"}) {
        auto task = std::make_shared<TCVTask>();
        task->URL = "http://www.new.com/";
        task->Destination = home_ + "zips/new.zip";
        TdlgEditTask& d = Open(caption, task);
        Type(d.edTaskName, "Other");
        boxes.Expect(MsgButton::No, M(msg::TaskExists));
        QTest::mouseClick(d.btnOK, Qt::LeftButton);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(ReadBytes(other), other_bytes);
    }
    // Yes: the new task takes the place and never inherits the old queue.
    boxes.Expect(MsgButton::Yes, M(msg::TaskExists));
    Accepted(dialog_->btnOK);
    EXPECT_TRUE(dialog_->Overwrite);
    EXPECT_EQ(LoadTask(other)->URL, "http://www.new.com/");
    EXPECT_FALSE(fs::exists(QueueOf(other)));

    // Editing a task into another's name carries its own queue there.
    const std::string site = Store("General", "Site")->FileName;
    WriteBytes(QueueOf(site), "site's queue");
    TdlgEditTask& d = OpenStored();
    Type(d.edTaskName, "Other");
    boxes.Expect(MsgButton::Yes, M(msg::TaskExists));
    Accepted(d.btnOK);
    EXPECT_EQ(ReadBytes(QueueOf(other)), "site's queue");
    EXPECT_FALSE(fs::exists(site));
    EXPECT_EQ(LoadTask(other)->URL, "http://www.example.com/");
}

class WindowEdgesTaskDialog : public TaskDialog {};

// The run saves its task and queue as it goes: a task written over them would be lost at the next save.
TEST_F(WindowEdgesTaskDialog, ARunningTaskIsNotReplacedAndKeepsItsFiles) {
    // A task marked as downloading is made the current task, and an add-mode dialog brings a task
    // of the same name from another folder.
    const std::shared_ptr<TCVTask> running = Store("General", "Site", tsDownloading);
    WriteBytes(QueueOf(running->FileName), "running queue");
    App->SetCurrentTask(running);
    const std::string bytes = ReadBytes(running->FileName);
    const std::string given = home_ + "mail/Site.cvt";
    {
        TCVTask task;
        task.Name = "Site";
        task.URL = "http://www.given.com/";
        task.FileName = given;
        task.Save();
    }
    TdlgEditTask& d = Open("Add a Task", LoadTask(given));
    ScriptedMessageBoxes boxes;
    // The refusal text is the message followed by the task's name, here "Site".
    const QString refused = M(msg::TaskRunningNotReplaced) + "Site";
    // Downloading, then still zipping: OK and Run Now are refused alike, and nothing is asked.
    boxes.Expect(MsgButton::OK, refused);
    QTest::mouseClick(d.btnOK, Qt::LeftButton);
    // This changes the same object handed to SetCurrentTask, so the dialog sees the new status
    // without a reload.
    running->Status = tsDownloadComplete;
    boxes.Expect(MsgButton::OK, refused);
    QTest::mouseClick(d.SpeedButton1, Qt::LeftButton);
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.Overwrite);
    EXPECT_EQ(ReadBytes(running->FileName), bytes);
    EXPECT_EQ(ReadBytes(QueueOf(running->FileName)), "running queue");
    testing::SaveScreenshot(d, "-running");

    // Once the run has ended the task may be replaced, as any other.
    running->Status = tsZipped;
    boxes.Expect(MsgButton::Yes, M(msg::TaskExists));
    Accepted(d.btnOK);
    EXPECT_EQ(LoadTask(running->FileName)->URL, "http://www.given.com/");
    // Cleared so App no longer holds this task after the test.
    App->SetCurrentTask(nullptr);
}

TEST_F(TaskDialog, EditMoveCarriesQueueActiveListAndCurrentTask) {
    // A scheduled task with a queue is made current and must already be in the active list before
    // the edit.
    const std::string old_file = Store("General", "Site", tsScheduled)->FileName;
    WriteBytes(QueueOf(old_file), "queued");
    App->SetCurrentTask(LoadTask(old_file));
    ASSERT_GE(App->ActiveTasks.IndexOf(old_file), 0);

    TdlgEditTask& d = OpenStored();
    // A category with a slash maps to nested folders: the new file is TasksDir +
    // "Work/News/Renamed.cvt".
    Type(d.cmbTaskCategory->lineEdit(), "Work/News");
    Type(d.edTaskName, "Renamed");
    Type(d.cmbURL->lineEdit(), "http://www.moved.com/");
    ClickBox(d.rbScheduleNow);
    Accepted(d.btnOK);

    const std::string new_file = App->TasksDir + "Work/News/Renamed.cvt";
    EXPECT_TRUE(d.CategoryChanged);
    EXPECT_FALSE(fs::exists(old_file));
    EXPECT_FALSE(fs::exists(QueueOf(old_file)));
    EXPECT_EQ(ReadBytes(QueueOf(new_file)), "queued");
    // The saved active-task list must name the new file and no longer the old one.
    const std::string active = ReadBytes(App->TasksDir + kActiveTasksFile);
    EXPECT_NE(active.find(new_file), std::string::npos);
    EXPECT_EQ(active.find(old_file), std::string::npos);
    // The status view's task follows, so a later run cannot write the old rules back.
    EXPECT_EQ(App->GetCurrentTask()->FileName, new_file);
    EXPECT_EQ(App->GetCurrentTask()->URL, "http://www.moved.com/");
}

// Adding a task from a file elsewhere keeps its name but makes a new archive path in the downloads
// folder, and saves under General without touching the given file or its queue.
TEST_F(TaskDialog, AddModeStartsLocalAndLeavesTheGivenFileAlone) {
    const std::string foreign = home_ + "mail/Site.cvt";
    {
        TCVTask task;
        task.Name = "Site";
        task.URL = "http://www.example.com/";
        task.Destination = "/elsewhere/site.zip";
        task.FileName = foreign;
        task.Save();
    }
    WriteBytes(QueueOf(foreign), "foreign queue");
    const std::string bytes = ReadBytes(foreign);
    TdlgEditTask& d = Open("Add a Task", LoadTask(foreign));
    EXPECT_EQ(d.edFileName->text().toStdString(), App->GetDownloadsFolder() + "example.zip");
    EXPECT_EQ(d.edTaskName->text(), "Site");  // the dialog's own fill renames nothing
    Accepted(d.btnOK);
    EXPECT_EQ(ReadBytes(foreign), bytes);
    EXPECT_EQ(ReadBytes(QueueOf(foreign)), "foreign queue");
    EXPECT_EQ(LoadTask(TaskFileName("General", "Site"))->Destination, App->GetDownloadsFolder() + "example.zip");
}

// A saved profile with depth 3, a gif type, one exclude filter and parser level 2 is picked;
// loading it keeps its name, while any manual change switches the box to Custom.
TEST_F(TaskDialog, ProfileBoxTurnsCustomOnManualChangesOnly) {
    TCVProfile alpha;
    alpha.LoadDefaults();
    alpha.Name = "Alpha";
    alpha.FileName = App->ProfilesDir + "Alpha.cvp";
    alpha.Depth = 3;
    alpha.FileTypes = TStringList({".gif"});
    alpha.URLFiltersExclude = TStringList({"[RL].zip"});
    alpha.AggressiveParser = 2;
    alpha.Save();
    Store("General", "Site");
    TdlgEditTask& d = OpenStored();
    auto pick_alpha = [&] {
        d.cmbProfile->setFocus();
        // Home then Down selects the list's second entry, which must be Alpha.
        QTest::keyClick(d.cmbProfile, Qt::Key_Home);
        QTest::keyClick(d.cmbProfile, Qt::Key_Down);
        ASSERT_EQ(d.cmbProfile->currentText(), "Alpha");
    };
    pick_alpha();
    EXPECT_TRUE(d.rbLevels->isChecked());
    EXPECT_EQ(d.edLevels->value(), 3);
    EXPECT_TRUE(d.rbAPAll->isChecked() && d.rbAPAll->isEnabled());
    EXPECT_EQ(d.FileTypes().GetCheckedFileTypes(), TStringList({".gif"}));
    EXPECT_EQ(d.cmbProfile->currentText(), "Alpha");  // loading is no manual change

    ClickBox(d.rbPageOnly);
    EXPECT_EQ(d.cmbProfile->currentText(), "Custom");
    pick_alpha();
    // Removing the only exclude entry is a manual change, so the box returns to Custom and the
    // saved exclude list is empty.
    d.lbEx->setCurrentRow(0);
    QTest::mouseClick(d.lbEx->viewport(), Qt::LeftButton, {}, d.lbEx->visualItemRect(d.lbEx->item(0)).center());
    QTest::mouseClick(d.findChild<QPushButton*>("btnExRemove"), Qt::LeftButton);
    EXPECT_EQ(d.cmbProfile->currentText(), "Custom");

    ClickBox(d.cbAll);  // "All" stores no types, whatever the tree shows ticked
    Accepted(d.btnOK);
    const auto saved = LoadTask(TaskFileName("General", "Site"));
    EXPECT_EQ(saved->Profile.FileTypes.Count(), 0);
    EXPECT_EQ(saved->Profile.Name, "Custom");
    // The depth is still 3 because picking Alpha again after clicking page-only reloaded its
    // settings.
    EXPECT_EQ(saved->Profile.Depth, 3);
    EXPECT_EQ(saved->Profile.URLFiltersExclude.Count(), 0);
    EXPECT_EQ(saved->Profile.AggressiveParser, 2);
}

TEST_F(TaskDialog, ScheduleScreenDecidesStatusTextAndNextRun) {
    const std::string file = Store("General", "Site")->FileName;
    // Returns a pointer because each Open replaces dialog_, and a kept reference would point at a
    // destroyed dialog.
    auto reopen = [&] { return &OpenStored(); };

    TdlgEditTask* d = reopen();
    ClickBox(d->rbScheduleNow);
    Accepted(d->btnOK);
    auto saved = LoadTask(file);
    EXPECT_EQ(saved->Schedule, "Now");
    EXPECT_EQ(saved->Status, tsScheduled);
    // Schedule "Now" clears NextRun to 0, so the task is due at once despite its old next run five
    // days back.
    EXPECT_EQ(saved->NextRun, 0);  // an old next run would hold it back

    auto choose_daily = [](TdlgEditTask& dialog) {
        // The script runs when the schedule dialog opens modally, sets 09:00 and presses its OK.
        OnModal<TdlgSchedule> script([](TdlgSchedule& s) {
            s.dtDailyAt->setTime(QTime(9, 0, 0));
            QTest::mouseClick(s.btnOK, Qt::LeftButton);
        });
        QTest::mouseClick(dialog.btnSchedule, Qt::LeftButton);
    };
    d = reopen();
    EXPECT_TRUE(d->rbScheduleLater->isChecked());
    EXPECT_TRUE(d->edSchedule->text().isEmpty());
    choose_daily(*d);
    EXPECT_EQ(d->edSchedule->text(), "Daily at 09:00:00");
    EXPECT_TRUE(d->rbScheduleAt->isChecked());
    Accepted(d->btnOK);
    saved = LoadTask(file);
    EXPECT_EQ(saved->Schedule, "Daily at 09:00:00");
    EXPECT_EQ(saved->Status, tsScheduled);
    // kNow is at 10:30, past 09:00, so a daily run at 09:00 next falls on the following day.
    EXPECT_DOUBLE_EQ(saved->NextRun, EncodeDate(2026, 3, 5) + EncodeTime(9, 0, 0));

    d = reopen();
    choose_daily(*d);
    // Switching back to "later" empties the schedule text; saving then unschedules the task and
    // removes it from ActiveTasks.
    ClickBox(d->rbScheduleLater);
    EXPECT_TRUE(d->edSchedule->text().isEmpty());
    Accepted(d->btnOK);
    saved = LoadTask(file);
    EXPECT_EQ(saved->Status, tsUnscheduled);
    EXPECT_EQ(saved->Schedule, "");
    EXPECT_EQ(saved->NextRun, 0);
    EXPECT_LT(App->ActiveTasks.IndexOf(file), 0);

    d = reopen();
    // SpeedButton1 also closes the dialog as accepted, saving schedule "Now" and adding the task
    // to ActiveTasks.
    Accepted(d->SpeedButton1);
    EXPECT_EQ(LoadTask(file)->Schedule, "Now");
    EXPECT_GE(App->ActiveTasks.IndexOf(file), 0);
}

TEST_F(TaskDialog, NewZipReplacesTheChosenFileOnlyWhenSaved) {
    Store("General", "Site");
    const std::string zip = home_ + "z/chosen.zip";
    WriteBytes(zip, "PK");
    ScriptedFileDialogs files;
    // The first pass cancels and the second saves; the chosen archive exists afterwards only when
    // the dialog was cancelled.
    for (bool save : {false, true}) {
        TdlgEditTask& d = OpenStored();
        files.Expect(FileDialogKind::Save, {zip});
        QTest::mouseClick(d.btnNewZip, Qt::LeftButton);
        EXPECT_EQ(d.edFileName->text().toStdString(), zip);
        QTest::mouseClick(save ? d.btnOK : d.btnCancel, Qt::LeftButton);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(fs::exists(zip), !save);
    }
    EXPECT_EQ(files.shown[0].title, "New Zip File");
    EXPECT_EQ(files.shown[0].filter, "Zip file (*.zip);;All files (*)");
    // The save dialog opens in the folder of the task's current destination, home_/zips/.
    EXPECT_EQ(files.shown[0].folder, home_ + "zips/");
}

TEST_F(TaskDialog, LoginAndIntranetFolderDialogs) {
    Store("General", "Site");
    TdlgEditTask& d = OpenStored();
    {
        // Cancelling the login dialog leaves the check box unticked.
        OnModal<TdlgUserNamePassword> cancel([](TdlgUserNamePassword& login) { login.reject(); });
        ClickBox(d.cbUserNamePassword);
    }
    EXPECT_FALSE(d.cbUserNamePassword->isChecked());
    {
        OnModal<TdlgUserNamePassword> fill([](TdlgUserNamePassword& login) {
            QTest::keyClicks(login.edUserName, "me");
            QTest::keyClicks(login.edPassword, "secret");
            QTest::mouseClick(login.btnOK, Qt::LeftButton);
        });
        // Filling the dialog through the button ticks the check box, and the name and password are
        // saved with the task.
        QTest::mouseClick(d.btnUserNamePassword, Qt::LeftButton);
    }
    EXPECT_TRUE(d.cbUserNamePassword->isChecked());

    ScriptedFileDialogs files;
    files.Expect(FileDialogKind::ChooseFolder, {home_ + "web"});
    ClickBox(d.rbIntranet);
    QTest::mouseClick(d.btnNewIntranet, Qt::LeftButton);
    EXPECT_EQ(files.shown[0].title, "Browse for Folder");
    Accepted(d.btnOK);
    const auto saved = LoadTask(TaskFileName("General", "Site"));
    EXPECT_EQ(saved->UserName, "me");
    EXPECT_EQ(saved->Password, "secret");
    EXPECT_TRUE(saved->IntranetMode);
    // The intranet destination is the chosen folder with a trailing slash added.
    EXPECT_EQ(saved->Destination, home_ + "web/");
}

}  // namespace
}  // namespace corvane
