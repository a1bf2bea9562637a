// The task tree's commands on files and pages: delete into the Trash, rename in place, browse, and
// the report pages.

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "localisation/message_ids.h"
#include "platform/launch/launcher.h"
#include "shell/ns/trash.h"
#include "tasks/lang_text.h"
#include "tasks/report/task_report.h"
#include "tests/support/launch_recorder.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/tasks/task_tree_fixture.h"

namespace corvane::testing {
namespace {

// Collects the original names of the home Trash entries, sorted so that comparisons do not depend
// on the order of the listing.
std::vector<std::string> TrashedNames() {
    std::vector<std::string> names;
    for (const shell::TrashEntry& entry : shell::ListHomeTrash()) names.push_back(entry.originalName);
    std::sort(names.begin(), names.end());
    return names;
}

using TaskTreeDelete = TaskTreeHome;

TEST_F(TaskTreeDelete, ATaskGoesToTheTrashWithItsQueueAndReleasesTheCurrentTask) {
    auto task = MakeTask("General", "gone", tsIncomplete);
    // The ".dwn" file beside the task file is its queue, which must go to the Trash together with
    // the task.
    WriteBytes(tasks_ + "General/gone.dwn", "queue");
    App->SetCurrentTask(task);
    Select(task->FileName);

    // Aborted in the file operation: everything stays.
    {
        ScriptedMessageBoxes boxes;
        boxes.Expect(MsgButton::Yes, "Are you sure you want to delete the selected Task? ");
        // The scripted shell cancels the file operation after the window's own question has been
        // answered Yes, so only the shell step is aborted.
        shell_ui_.cancelAt = 1;
        Form().actTasksDelete->trigger();
    }
    EXPECT_TRUE(std::filesystem::exists(task->FileName));
    EXPECT_TRUE(std::filesystem::exists(tasks_ + "General/gone.dwn"));
    EXPECT_EQ(App->GetCurrentTask(), task);
    // A cancel must not clear the explorer: either the host has no calls, or its last call is
    // something other than ClearExplorer().
    EXPECT_TRUE(host_.calls.empty() || host_.calls.back() != "ClearExplorer()");

    // The largest size_t means the scripted shell no longer cancels.
    shell_ui_.cancelAt = std::numeric_limits<std::size_t>::max();
    {
        ScriptedMessageBoxes boxes;
        boxes.Expect(MsgButton::Yes, "delete the selected Task");
        Form().actTasksDelete->trigger();
    }
    EXPECT_FALSE(std::filesystem::exists(task->FileName));
    EXPECT_FALSE(std::filesystem::exists(tasks_ + "General/gone.dwn"));
    // Both the task and its queue reach the Trash under their original names.
    EXPECT_EQ(TrashedNames(), (std::vector<std::string>{"gone.cvt", "gone.dwn"}));
    EXPECT_EQ(shell_ui_.lastTitle, "");  // no question from the shell: the window asked
    EXPECT_EQ(App->GetCurrentTask(), nullptr);
    // Clearing the explorer is the last host call once the task is gone.
    EXPECT_EQ(host_.calls.back(), "ClearExplorer()");
}

TEST_F(TaskTreeDelete, ACategoryLeavesTheActiveListAndARunningOneIsRefused) {
    auto scheduled = MakeTask("Old", "listed", tsScheduled);
    auto current = MakeTask("Old", "current", tsIncomplete);
    App->SetCurrentTask(current);
    Select(tasks_ + "Old");

    // While the current task runs, its category stays.
    current->Status = tsDownloading;
    {
        ScriptedMessageBoxes boxes;
        boxes.Expect(MsgButton::OK, LangText(msg::CategoryDeleteRefused));
        Form().actTasksDelete->trigger();
    }
    EXPECT_TRUE(std::filesystem::exists(scheduled->FileName));

    // With the task back to incomplete, the same category can be deleted.
    current->Status = tsIncomplete;
    {
        ScriptedMessageBoxes boxes;
        boxes.Expect(MsgButton::Yes, "Are you sure you want to remove the category 'Old' and delete all the Tasks it contains.?");
        Form().actTasksDelete->trigger();
    }
    EXPECT_FALSE(std::filesystem::exists(tasks_ + "Old"));
    EXPECT_EQ(TrashedNames(), std::vector<std::string>{"Old"});
    // The scheduled task is dropped from both the list on disk and App->ActiveTasks, so the
    // schedule tick cannot start a task whose file is in the Trash.
    EXPECT_EQ(ReadBytes(tasks_ + "ActiveTasks.lst").find(scheduled->FileName), std::string::npos);
    EXPECT_FALSE(App->ActiveTasks.IndexOf(scheduled->FileName) >= 0);
    // The current task's file was inside: released.
    EXPECT_EQ(App->GetCurrentTask(), nullptr);
}

// A category or task whose name holds ";" or "*" goes alone: the sibling categories and tasks that a
// list or a pattern would reach stay, with their queues.
using DeleteSafetyTaskTree = TaskTreeHome;

TEST_F(DeleteSafetyTaskTree, OnlyTheChosenCategoryOrTaskGoesToTheTrash) {
    // The category "News;Old" sits beside "News" and "Old"; only it goes, and the task files of
    // both siblings remain.
    MakeTask("News;Old", "chosen");
    auto news = MakeTask("News", "kept");
    auto old = MakeTask("Old", "kept");
    Select(tasks_ + "News;Old");
    {
        ScriptedMessageBoxes boxes;
        boxes.Expect(MsgButton::Yes, "the category 'News;Old'");
        Form().actTasksDelete->trigger();
    }
    EXPECT_FALSE(std::filesystem::exists(tasks_ + "News;Old"));
    EXPECT_TRUE(std::filesystem::exists(news->FileName));
    EXPECT_TRUE(std::filesystem::exists(old->FileName));

    // Read as a pattern, "site*" would also reach "site" and "site2"; each sibling gets a queue
    // file, so the check covers queues as well as tasks.
    auto star = MakeTask("General", "site*");
    std::vector<std::shared_ptr<TCVTask>> siblings = {MakeTask("General", "site"), MakeTask("General", "site2")};
    for (const auto& task : {star, siblings[0], siblings[1]}) WriteBytes(QueueFileOf(task->FileName), "queue");
    Select(star->FileName);
    {
        ScriptedMessageBoxes boxes;
        boxes.Expect(MsgButton::Yes, "delete the selected Task");
        Form().actTasksDelete->trigger();
    }
    EXPECT_FALSE(std::filesystem::exists(star->FileName));
    for (const auto& task : siblings) {
        EXPECT_TRUE(std::filesystem::exists(task->FileName)) << task->FileName;
        EXPECT_TRUE(std::filesystem::exists(QueueFileOf(task->FileName))) << task->FileName;
    }
    // The Trash holds exactly the chosen category and the starred task with its queue, and the
    // shell gave no warnings.
    EXPECT_EQ(TrashedNames(), (std::vector<std::string>{"News;Old", "site*.cvt", "site*.dwn"}));
    EXPECT_TRUE(shell_ui_.warnings.empty());
}

using TaskTreeRename = TaskTreeHome;

TEST_F(TaskTreeRename, ATaskFileKeepsItsExtensionItsQueueAndItsNameFollow) {
    auto task = MakeTask("General", "before", tsIncomplete);
    WriteBytes(tasks_ + "General/before.dwn", "queue");
    App->SetCurrentTask(task);
    Select(task->FileName);
    // The new name is given without an extension; the file keeps ".cvt", and no extensionless
    // "after" file appears.
    RenameSelected("after");

    const std::string renamed = tasks_ + "General/after.cvt";
    ASSERT_TRUE(std::filesystem::exists(renamed));
    EXPECT_FALSE(std::filesystem::exists(tasks_ + "General/after"));
    EXPECT_EQ(ReadBytes(tasks_ + "General/after.dwn"), "queue");
    EXPECT_FALSE(std::filesystem::exists(tasks_ + "General/before.dwn"));
    // The stored task's Name is rewritten to match the new file name.
    EXPECT_EQ(LoadTask(renamed)->Name, "after");
    // App's object follows; its next save writes the new file.
    EXPECT_EQ(App->GetCurrentTask(), task);
    EXPECT_EQ(task->FileName, renamed);
    EXPECT_EQ(Form().SelectedPath(), renamed);

    // "taken.cvt" exists: the file goes back to its name rather than drop out of the tree.
    MakeTask("General", "taken");
    {
        ScriptedMessageBoxes boxes;
        boxes.Expect(MsgButton::OK, LangText(msg::TaskRenameFailed));
        // Renaming onto an existing task file fails with TaskRenameFailed; after.cvt stays, and
        // taken.cvt keeps its own Name.
        RenameSelected("taken");
    }
    EXPECT_TRUE(std::filesystem::exists(renamed));
    EXPECT_FALSE(std::filesystem::exists(tasks_ + "General/taken"));
    EXPECT_EQ(LoadTask(tasks_ + "General/taken.cvt")->Name, "taken");
}

TEST_F(TaskTreeRename, ScheduledTasksAndTheRunningCategoryAreRefusedAndListedPathsFollowACategory) {
    auto scheduled = MakeTask("Cat", "sched", tsScheduled);
    Select(scheduled->FileName);
    {
        ScriptedMessageBoxes boxes;
        boxes.Expect(MsgButton::OK, LangText(msg::TaskRenameRefused));
        // Starting an edit on a scheduled task shows TaskRenameRefused and leaves no editor open.
        Form().tvTasks->editItem(Form().tvTasks->Selected());
    }
    EXPECT_FALSE(Form().tvTasks->Editing());

    auto running = MakeTask("Cat", "run", tsDownloading);
    App->SetCurrentTask(running);
    // The category of the downloading current task is refused in the same way.
    Select(tasks_ + "Cat");
    {
        ScriptedMessageBoxes boxes;
        boxes.Expect(MsgButton::OK, LangText(msg::CategoryRenameRefused));
        Form().tvTasks->editItem(Form().tvTasks->Selected());
    }
    EXPECT_FALSE(Form().tvTasks->Editing());

    // Once the task is incomplete and saved, the category rename goes ahead.
    running->Status = tsIncomplete;
    running->Save();
    RenameSelected("Moved");
    ASSERT_TRUE(std::filesystem::exists(tasks_ + "Moved/sched.cvt"));
    const std::string list = ReadBytes(tasks_ + "ActiveTasks.lst");
    EXPECT_NE(list.find(tasks_ + "Moved/sched.cvt"), std::string::npos);
    // No path under the old "Cat/" folder remains in the active list after the move.
    EXPECT_EQ(list.find(tasks_ + "Cat/"), std::string::npos);
    // The live current-task object follows the moved folder, and the last category becomes
    // "Moved".
    EXPECT_EQ(running->FileName, tasks_ + "Moved/run.cvt");
    EXPECT_EQ(App->GetLastCategory(), "Moved");
}

using TaskTreeBrowse = TaskTreeHome;

TEST_F(TaskTreeBrowse, OnlineOpensOnlyWebAddressesAndOfflineOnlyTheCapturedStartPage) {
    LaunchRecorder launcher;
    // A task whose URL is a javascript: address opens nothing, whether browsed online or offline.
    auto hostile = MakeTask("General", "hostile", tsIncomplete, "javascript:alert(1)");
    Select(hostile->FileName);
    Form().actTasksBrowseOnline->trigger();
    Form().actTasksBrowseOffline->trigger();
    EXPECT_TRUE(launcher.Opened().empty());

    auto task = MakeTask("General", "site", tsTaskComplete, "http://site.test/dir/index.html");
    task->Destination = home_ + "copies/";
    task->Save();
    // The local start page lies under the destination folder home_ + "copies/".
    const std::string page = task->GetLocalStartPage();
    WriteBytes(page, "<html></html>");
    // Its copy lies outside every capture folder: browsing it is what lets the launcher open it.
    ASSERT_FALSE(InCaptureFolder(page));
    Select(task->FileName);
    Form().actTasksBrowseOnline->trigger();
    Form().actTasksBrowseOffline->trigger();
    EXPECT_TRUE(InCaptureFolder(page));
    const auto opened = launcher.Opened();
    ASSERT_EQ(opened.size(), 2u);
    // The launcher saw two opens in trigger order: first the task's web address, then the local
    // page.
    EXPECT_EQ(opened[0].location, "http://site.test/dir/index.html");
    EXPECT_EQ(opened[1].location, page);

    // A double click shows it in the browser view.
    const QRect rect = Form().tvTasks->DisplayRect(Form().tvTasks->Selected(), true);
    // Double-clicks the centre of the selected item's display rectangle in the tree's viewport.
    QTest::mouseDClick(Form().tvTasks->viewport(), Qt::LeftButton, {}, rect.center());
    // One browser-view call for the page shows that the double click went to the offline copy.
    EXPECT_EQ(BrowserCalls(page), 1);
}

TEST_F(TaskTreeBrowse, ZipModeBrowsesTheExtractedArchiveOrSaysItIsMissing) {
    auto task = MakeTask("General", "zipped", tsZipped, "http://site.test/index.html");
    task->IntranetMode = false;
    // In zip mode the destination is an archive file; while it is missing, a double click only
    // shows the message.
    task->Destination = home_ + "out/zipped.zip";
    task->Save();
    Select(task->FileName);
    {
        ScriptedMessageBoxes boxes;
        boxes.Expect(MsgButton::OK, "This task has not been run, or its resulting zip file no longer exists.");
        QTest::mouseDClick(Form().tvTasks->viewport(), Qt::LeftButton, {},
                           Form().tvTasks->DisplayRect(Form().tvTasks->Selected(), true).center());
    }
    // A file at the destination is enough for the archive to count as present.
    WriteBytes(task->Destination, "PK");
    // browse_root tells the recording host where the archive is opened for browsing, and the page
    // written under it is what the browser view must show.
    host_.browse_root = home_ + "browse/";
    WriteBytes(home_ + "browse/site.test/index.html", "<html></html>");
    // Clearing the calls leaves only this double click's three calls, which must come in order:
    // zip view, open archive, browser view.
    host_.calls.clear();
    QTest::mouseDClick(Form().tvTasks->viewport(), Qt::LeftButton, {},
                       Form().tvTasks->DisplayRect(Form().tvTasks->Selected(), true).center());
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"ShowZipView()", "OpenArchiveForBrowsing(" + task->Destination + ")",
                                                     "ShowBrowserView(" + home_ + "browse/site.test/index.html)"}));
}

using TaskTreeReports = TaskTreeHome;

TEST_F(TaskTreeReports, AMissingZipOffersToRunAnExistingPageOpensAMissingOneIsMade) {
    auto zip = MakeTask("General", "nozip", tsIncomplete);
    zip->IntranetMode = false;
    zip->Destination = home_ + "out/nozip.zip";
    zip->Save();
    Select(zip->FileName);
    {
        ScriptedMessageBoxes boxes;
        // Answering Yes to run the task saves it as scheduled with Schedule "Now".
        boxes.Expect(MsgButton::Yes, LangText(msg::AskRunForReport));
        Form().actTasksSummary->trigger();
    }
    EXPECT_EQ(StatusOnDisk(zip->FileName), tsScheduled);
    EXPECT_EQ(LoadTask(zip->FileName)->Schedule, "Now");

    auto task = MakeTask("General", "site", tsTaskComplete, "http://site.test/index.html");
    Select(task->FileName);
    // The report is built for the task's own folder; its pages index file is written by hand, so
    // the command must open it as it is.
    const TTaskReport report(*task, task->GetFolder());
    const std::string pages = report.IndexFile(ReportIndex::Pages, 1);
    WriteBytes(pages, "<html></html>");
    host_.calls.clear();
    Form().actTasksPageIndex->trigger();
    EXPECT_EQ(host_.calls, std::vector<std::string>{"ShowBrowserView(" + pages + ")"});

    // No summary yet: the report window writes every page and opens the summary.
    host_.calls.clear();
    Form().actTasksSummary->trigger();
    // The summary command writes the summary file when it is missing, and only then shows it.
    EXPECT_TRUE(std::filesystem::exists(report.SummaryFile()));
    EXPECT_EQ(host_.calls, std::vector<std::string>{"ShowBrowserView(" + report.SummaryFile() + ")"});
}

}  // namespace
}  // namespace corvane::testing
