// The run dialog and the run command: the summary, the situation and method texts, the method the
// user picks, and the task saved as due so that the schedule tick starts it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "engine/run/engine_timing.h"
#include "engine/model/task.h"
#include "engine/run/task_runner.h"
#include "localisation/message_ids.h"
#include "platform/rtl/headless_main_loop.h"
#include "tasks/lang_text.h"
#include "tasks/run_task.h"
#include "tasks/run_task_dialog.h"
#include "tests/engine/task_fixture.h"
#include "tests/support/gui_app.h"
#include "tests/support/screenshot.h"

namespace corvane::testing {
namespace {

// The fixture calls GuiApp first, so a QApplication exists before the fresh home is set up.
class RunFixture : public FreshHome {
protected:
    void SetUp() override {
        GuiApp();
        FreshHome::SetUp();
    }

    // Saves a task in the General category whose destination lies under the test home, so no test
    // writes outside it.
    std::shared_ptr<TCVTask> SavedTask(const std::string& name) {
        auto task = std::make_shared<TCVTask>();
        task->Name = name;
        task->FileName = home_ + "Tasks/General/" + name + ".cvt";
        task->URL = "http://127.0.0.1:9/index.htm";
        task->IntranetMode = true;
        task->Destination = home_ + "site/";
        task->Save();
        return task;
    }

    // Acts on the next run dialog once it is up, while the returned watcher lives.
    static std::unique_ptr<QTimer> OnNextDialog(std::function<void(TdlgRunTask&)> act) {
        // Polls every 10 ms, because RunTask opens the dialog in its own modal loop and does not
        // return until the dialog closes, so the test cannot act on the dialog after the call.
        auto timer = std::make_unique<QTimer>();
        timer->setInterval(10);
        QTimer* raw = timer.get();
        QObject::connect(raw, &QTimer::timeout, [raw, act] {
            auto* dialog = qobject_cast<TdlgRunTask*>(QApplication::activeModalWidget());
            if (!dialog) return;
            // Stops before acting, so the action runs once even if the dialog is still open at the
            // next tick.
            raw->stop();
            act(*dialog);
        });
        timer->start();
        // Destroying the returned timer stops it, so the action can fire only while the caller
        // keeps the watcher.
        return timer;
    }
};

using RunDialog = RunFixture;

TEST_F(RunDialog, ShowsTheCountersTheSituationAndTheMethodDescriptions) {
    auto task = SavedTask("site one");
    task->SetCounters({5, 7, 1, 2, 10, 12, 4096});
    task->Status = tsDownloadStopped;
    TdlgRunTask dialog(*task);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), LangText(msg::RunTaskCaption) + "site one)");
    // The third column is the sum of the first two: 5+7=12, 4+3=7, 1+2=3. Row 2 has no text.
    const char* expected[4][3] = {{"5", "7", "12"}, {"4", "3", "7"}, {"", "", ""}, {"1", "2", "3"}};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column) {
            QTableWidgetItem* cell = dialog.lvSummary->item(row, column);
            // A missing item compares as an empty QString, so the blank row passes whether or not
            // its cells exist.
            EXPECT_EQ(cell ? cell->text() : QString(), expected[row][column]) << row << "," << column;
        }
    EXPECT_EQ(dialog.Label1->text(), LangText(msg::RunStopped));
    EXPECT_TRUE(dialog.rbSmartRecovery->isEnabled());
    EXPECT_TRUE(dialog.rbResume->isChecked());
    // With Resume checked, ChosenRunMethod given rmMap returns rmResume.
    EXPECT_EQ(dialog.ChosenRunMethod(rmMap), rmResume);
    SaveScreenshot(dialog);

    const std::pair<QRadioButton*, std::uint16_t> clicks[] = {{dialog.rbRestart, msg::RunDescRestart},
                                                              {dialog.rbSmartUpdate, msg::RunDescSmartUpdate},
                                                              {dialog.rbSmartRecovery, msg::RunDescSmartRecovery},
                                                              {dialog.rbResume, msg::RunDescResume}};
    // Each click must replace the description with that button's own message; the list ends on
    // Resume, so a stale text from the last click cannot pass.
    for (const auto& [button, message] : clicks) {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
        EXPECT_EQ(dialog.lblDesc->text(), LangText(message)) << button->objectName().toStdString();
    }
}

TEST_F(RunDialog, CompletedTasksAndTasksWithoutErrors) {
    struct Case {
        TCVTaskCounters counters;
        TCVTaskStatus status;
        std::uint16_t situation;
        bool recovery;
    };
    // The two cases differ in their second and fourth counters and in status: the first reads as
    // completed with Smart Recovery off, the second as completed with errors with it on.
    const Case cases[] = {{{4, 4, 0, 0, 4, 4, 100}, tsZipped, msg::RunCompleted, false},
                          {{4, 3, 0, 1, 4, 4, 100}, tsTaskComplete, msg::RunCompletedWithErrors, true}};
    auto task = SavedTask("done");
    for (const Case& c : cases) {
        task->SetCounters(c.counters);
        task->Status = c.status;
        TdlgRunTask dialog(*task);
        dialog.show();
        EXPECT_EQ(dialog.Label1->text(), LangText(c.situation));
        EXPECT_EQ(dialog.rbSmartRecovery->isEnabled(), c.recovery);
        EXPECT_EQ(dialog.lvSummary->item(1, 2)->text(), "0");  // nothing queued, never negative
    }
}

using RunTaskCommand = RunFixture;

TEST_F(RunTaskCommand, ATaskWithoutQueueIsScheduledNowWithoutAsking) {
    auto task = SavedTask("fresh");
    task->Schedule = "Daily at 10:00:00";
    task->NextRun = 80000.5;  // long past, yet a leftover must not hold "Now" back
    task->Save();
    // The watcher fails the test if a run dialog appears at all, and rejects it so RunTask cannot
    // block.
    const auto watcher = OnNextDialog([](TdlgRunTask& dialog) {
        ADD_FAILURE() << "no run dialog expected";
        dialog.reject();
    });
    ASSERT_TRUE(RunTask(task));
    auto stored = LoadTask(task->FileName);
    EXPECT_EQ(stored->Status, tsScheduled);
    EXPECT_EQ(stored->Schedule, "Now");
    EXPECT_EQ(stored->NextRun, 0);
    // Scheduling also writes the task's path into ActiveTasks.lst, which is where the schedule
    // tick looks for due tasks.
    EXPECT_NE(ReadBytes(home_ + "Tasks/ActiveTasks.lst").find(task->FileName), std::string::npos);
}

TEST_F(RunTaskCommand, WithAQueueTheDialogDecidesAndTheTickStartsTheTask) {
    auto task = SavedTask("queued");
    TCVQItem item(task.get());
    item.URL = task->URL;
    item.Type = "HTML";
    task->AddQItem(item);
    task->Status = tsDownloadStopped;
    task->RunMethod = rmRestart;
    ASSERT_TRUE(task->SaveQueue());
    // The file's bytes before the cancelled attempt prove that cancelling writes nothing.
    const std::string before = ReadBytes(task->FileName);

    // Each attempt loads its own copy from disk, so the cancelled attempt leaves no state in
    // memory for the second one.
    auto cancelled = LoadTask(task->FileName);
    auto watcher = OnNextDialog([](TdlgRunTask& dialog) { QTest::mouseClick(dialog.btnCancel, Qt::LeftButton); });
    EXPECT_FALSE(RunTask(cancelled));
    EXPECT_EQ(ReadBytes(task->FileName), before);

    auto chosen = LoadTask(task->FileName);
    watcher = OnNextDialog([](TdlgRunTask& dialog) {
        QTest::mouseClick(dialog.rbSmartUpdate, Qt::LeftButton, {}, QPoint(8, dialog.rbSmartUpdate->height() / 2));
        QTest::mouseClick(dialog.btnRun, Qt::LeftButton);
    });
    ASSERT_TRUE(RunTask(chosen));
    auto stored = LoadTask(task->FileName);
    EXPECT_EQ(stored->RunMethod, rmSmartUpdate);
    EXPECT_EQ(stored->Status, tsScheduled);
    EXPECT_EQ(stored->Schedule, "Now");

    // A headless loop with shortened timing lets the runner work inside the test; one ScheduleTick
    // is enough to start a task saved as "Now".
    HeadlessMainLoop loop;
    TRunControlHooks hooks;
    TaskRunner runner(loop, EngineTiming::Shortened(), hooks);
    runner.Start(false);
    runner.ScheduleTick();
    auto current = App->GetCurrentTask();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->FileName, task->FileName);
    EXPECT_TRUE(current->IsRunning());
    runner.Shutdown();
}

// The dialog asks at once whatever the size of the queue: its figures are the task file's, and the
// queue file is read no further than its first item (the queue is loaded when the task starts). A
// file without a whole item asks nothing, as an empty queue.
TEST_F(RunTaskCommand, BigQueuesTheDialogAsksWithoutLoadingTheQueue) {
    auto task = SavedTask("big");
    // A lone URL line without the field line after it is not a whole item, so RunTask succeeds
    // without a dialog, just as for a task without a queue.
    WriteBytes(task->GetQueueFileName(), "http://127.0.0.1:9/orphan.htm\r\n");
    {
        const auto watcher = OnNextDialog([](TdlgRunTask& dialog) {
            ADD_FAILURE() << "no item, no run dialog";
            dialog.reject();
        });
        // The braces end this watcher before the second part sets up its own.
        ASSERT_TRUE(RunTask(LoadTask(task->FileName)));
    }

    const std::string B = "\xB6";  // the field separator
    std::string queue;
    // Builds 1000 items, each made of a URL line and a line of fields joined by the separator.
    for (int i = 0; i < 1000; ++i)
        queue += "http://127.0.0.1:9/" + std::to_string(i) + ".htm\r\n0" + B + B + "HTML" + B + B + "1" + B + B + B +
                 "1" + B + B + "0" + B + B + "\r\n";
    WriteBytes(task->GetQueueFileName(), queue);
    auto opened = LoadTask(task->FileName);
    bool asked = false;
    const auto watcher = OnNextDialog([&](TdlgRunTask& dialog) {
        asked = true;
        // While the dialog is up, the task has still loaded no queue lines.
        EXPECT_EQ(opened->QueueLineCount(), 0);
        SaveScreenshot(dialog, "-big-queue");
        dialog.reject();
    });
    // Rejecting the dialog makes RunTask return false.
    EXPECT_FALSE(RunTask(opened));
    EXPECT_TRUE(asked);
}

}  // namespace
}  // namespace corvane::testing
