#include "tasks/run_task.h"

#include <QApplication>

#include "engine/model/task.h"
#include "tasks/run_task_dialog.h"

namespace corvane {

bool RunTask(std::shared_ptr<TCVTask> task) {
    if (!task || task->IsRunning()) return false;
    // The dialog only needs to know that the task has a queue: its counters are the task file's, and
    // a queue of many links is read when the task starts, not while the window waits for a dialog.
    if (task->QueueLineCount() > 0 || task->QueueFileHoldsItems()) {
        TdlgRunTask dialog(*task, QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted) return false;
        task->RunMethod = dialog.ChosenRunMethod(task->RunMethod);
    }
    task->Status = tsScheduled;
    task->Schedule = "Now";
    // A next run left from an earlier schedule would hold the task back past "Now".
    task->NextRun = 0;
    task->Save();
    return true;
}

}  // namespace corvane
