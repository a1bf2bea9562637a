// The task explorer over a large task, shown offscreen beside the status view as in the main window:
// Explore of a task whose queue is only on disk (the task file loaded, made current and listed, as
// Task > Explore does) until the list is painted, with the progress reports of the open; then the
// run dialog of the same task until it shows; then, with the queue in memory, RefreshList, scrolling
// top to bottom in 100 steps (the longest repaint) and "Mark for download" > "All" with its save.
// Prints the figures.
// build/bench/explore_bench [links]                 (default 200,000)
// build/bench/explore_bench --make-task HOME [links] [URL]
//     writes a due task of that many queued links (fetched from URL, default http://127.0.0.1:8080/)
//     into the data root HOME, for a trial of the program: CORVANE_HOME=HOME build/app/corvane

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/form_explore.h"
#include "app/form_status.h"
#include "engine/model/settings.h"
#include "engine/model/task.h"
#include "engine/run/engine_host.h"
#include "platform/qt/qt_main_loop.h"
#include "platform/registry/current_user.h"
#include "bench/bench_data_root.h"
#include "tasks/run_task.h"
#include "tasks/run_task_dialog.h"
#include "widgets/ext_list_view.h"

namespace corvane {
namespace {

// A task of that many links, saved with its queue: a quarter pages, the first half done.
std::shared_ptr<TCVTask> MakeTask(const std::string& home, int links, const std::string& site) {
    auto task = std::make_shared<TCVTask>();
    task->Name = "big";
    task->FileName = home + "Tasks/big.cvt";
    task->URL = site + "index.htm";
    task->IntranetMode = true;
    task->Destination = home + "site/";
    task->Profile.Name = "Custom";
    task->Profile.LoadDefaults();
    for (int i = 0; i < links; ++i) {
        const bool page = i % 4 == 0;
        TCVQItem item(task.get());
        item.URL = site + "dir" + std::to_string(i % 97) + "/item" + std::to_string(i) + (page ? ".htm" : ".gif");
        item.Type = page ? "HTML" : "Images";
        item.Title = "Item " + std::to_string(i);
        item.Referrer = site;
        item.Level = 1 + i % 5;
        task->AddQItem(item);
        if (i < links / 2) {
            item.State = page ? isParsed : isSaved;
            item.StatusText = "200 OK";
            item.Size = 1000 + i % 5000;
            item.Put();
        }
    }
    task->Status = tsScheduled;
    task->Schedule = "Now";
    task->NextRun = 0;
    task->RunMethod = rmResume;
    if (!task->SaveQueue()) return nullptr;  // also saves the task file as due
    return task;
}

// As the main window's hooks: progress to the status line, a new current task to both views.
class ViewsHost : public EngineHost {
public:
    ViewsHost(TFormStatus& status, TFormExplore& explore) : status_(status), explore_(explore) {}
    void TaskProgress(const std::string& message, int position, int maximum) override {
        ++progress;
        status_.TaskProgress(QString::fromStdString(message), position, maximum);
    }
    void CurrentTaskChanged(const std::shared_ptr<TCVTask>&) override {
        status_.SetCurrentTask();
        explore_.RefreshList();
    }
    int progress = 0;

private:
    TFormStatus& status_;
    TFormExplore& explore_;
};

double Ms(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

int MakeTaskOnly(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: explore_bench --make-task HOME [links] [URL]\n");
        return 2;
    }
    std::string home = argv[2];
    if (home.empty() || home.back() != '/') home += '/';
    const int links = argc > 3 ? std::max(1, std::atoi(argv[3])) : 200000;
    std::string site = argc > 4 ? argv[4] : "http://127.0.0.1:8080/";
    if (site.back() != '/') site += '/';
    std::filesystem::create_directories(home);
    ::setenv("CORVANE_HOME", home.c_str(), 1);
    CreateApp();
    const auto task = MakeTask(home, links, site);
    if (task) std::printf("%s: %d links, due now\n", task->FileName.c_str(), links);
    ReleaseApp();
    return task ? 0 : 1;
}

}  // namespace
}  // namespace corvane

int main(int argc, char** argv) {
    using namespace corvane;
    if (argc > 1 && std::strcmp(argv[1], "--make-task") == 0) return MakeTaskOnly(argc, argv);
    const int links = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200000;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::string home = MakeBenchDataRoot("explore-bench").Folder;
    if (home.empty()) return 1;
    CreateApp();
    {
        QApplication app(argc, argv);
        QtMainLoop loop;
        const std::string file = MakeTask(home, links, "http://site.test/")->FileName;

        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* view = new TFormExplore(&window);
        auto* status = new TFormStatus(&window);
        layout->addWidget(view, 1);
        layout->addWidget(status);
        window.resize(1000, 700);
        window.show();
        QApplication::processEvents();
        ViewsHost host(*status, *view);
        SetEngineHost(&host);

        // Task > Explore: the task file loaded, made current (which refreshes the list), listed.
        QElapsedTimer timer;
        timer.start();
        auto task = LoadTask(file);
        App->SetCurrentTask(task);
        view->RefreshList();
        view->lvExplore->viewport()->repaint();
        const double explore_ms = Ms(timer);
        const int explore_progress = host.progress;
        QApplication::processEvents();

        // The run dialog of the same task, from a fresh load as the task tree makes it.
        double dialog_ms = -1;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<TdlgRunTask*>(QApplication::activeModalWidget());
            if (!dialog) return;
            dialog_ms = Ms(timer);
            watch.stop();
            dialog->reject();
        });
        watch.start();
        timer.restart();
        RunTask(LoadTask(file));

        // The queue in memory.
        timer.restart();
        view->RefreshList();
        const double refresh_ms = Ms(timer);
        QScrollBar* bar = view->lvExplore->verticalScrollBar();
        double longest_ms = 0;
        for (int step = 0; step <= 100; ++step) {
            bar->setValue(bar->maximum() * step / 100);
            timer.restart();
            view->lvExplore->viewport()->repaint();
            longest_ms = std::max(longest_ms, Ms(timer));
        }
        timer.restart();
        view->miDownloadAll->trigger();
        const double mark_ms = Ms(timer);
        SetEngineHost(nullptr);

        std::printf("links %d, rows %d\n", links, view->lvExplore->model()->rowCount());
        std::printf("Explore of the task on disk until the list shows: %.0f ms (goal under 5000 ms), with %d "
                    "progress reports\n",
                    explore_ms, explore_progress);
        std::printf("run dialog of the task on disk until it shows: %.0f ms (goal under 1000 ms)\n", dialog_ms);
        std::printf("RefreshList (queue in memory): %.1f ms (goal under 50 ms)\n", refresh_ms);
        std::printf("scrolling top to bottom in 100 steps, longest repaint: %.1f ms (goal under 50 ms)\n", longest_ms);
        std::printf("\"Mark for download\" > \"All\" with the save: %.0f ms (goal under 2000 ms)\n", mark_ms);
    }
    ReleaseApp();
    std::filesystem::remove_all(home);
    return 0;
}
