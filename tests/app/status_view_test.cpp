// The status view: the status line and its gauge, the counters of the bound task, progress events
// from worker threads, the chart, and Stop on a capture from the loopback server.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCategoryAxis>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

#include "app/chart_decimation.h"
#include "app/form_status.h"
#include "app/gauge.h"
#include "app/status_chart.h"
#include "engine/run/engine_host.h"
#include "engine/support/system_info.h"
#include "engine/model/task.h"
#include "engine/run/task_runner.h"
#include "localisation/app_language.h"
#include "platform/qt/qt_main_loop.h"
#include "tasks/run_task_dialog.h"
#include "tests/engine/task_fixture.h"
#include "tests/support/gui_app.h"
#include "tests/support/loopback_server.h"
#include "tests/support/recording_app_host.h"
#include "tests/support/screenshot.h"
#include "widgets/transparent_button.h"

namespace corvane::testing {
namespace {

// Looks up the localised text for a message number in the language table and converts it, so the
// expected status text matches whichever language is loaded rather than a hard-coded English
// string.
QString Message(int id) { return QString::fromStdString(AppLanguage().GetLangStr(static_cast<std::uint16_t>(id))); }

// Task times are kept as fractions of a day, so one second is 1/86400; for example 4 * kSecond is
// the elapsed value of a four-second run.
constexpr double kSecond = 1.0 / 86400.0;

TEST(Gauge, MaximumZeroDrawsAnEmptyBar) {
    GuiApp();
    TGauge gauge;
    gauge.resize(100, 10);
    gauge.SetShowText(false);
    gauge.SetForeColor(Qt::cyan);
    gauge.SetBackColor(Qt::black);
    int signalled = -1;
    QObject::connect(&gauge, &TGauge::progressChanged, [&](int value) { signalled = value; });
    // A maximum of zero must neither divide by zero nor fill the bar: the progress signal still
    // reports the raw 3, but the percentage stays 0.
    gauge.SetMaxValue(0);
    gauge.SetProgress(3);
    EXPECT_EQ(signalled, 3);
    EXPECT_EQ(gauge.PercentDone(), 0);
    // At 100x10 with nothing done, the pixel near the left edge shows the background colour.
    const QImage empty = gauge.grab().toImage();
    EXPECT_EQ(QColor(empty.pixel(2, 5)), QColor(Qt::black));
    // With maximum 4 the stored progress of 3 now counts as 75%, so the fill reaches about x=75:
    // pixel 70 is inside it and pixel 80 is past it.
    gauge.SetMaxValue(4);
    const QImage filled = gauge.grab().toImage();
    EXPECT_EQ(QColor(filled.pixel(70, 5)), QColor(Qt::cyan));
    EXPECT_EQ(QColor(filled.pixel(80, 5)), QColor(Qt::black));
    gauge.SetProgress(9);  // beyond the maximum: full, not past the edge
    // Progress 9 over maximum 4 is clamped to 100 rather than reported as 225.
    EXPECT_EQ(gauge.PercentDone(), 100);
}

TEST(StatusView, FiguresAreADuration) {
    // Converts whole seconds to the day-fraction elapsed value that StatusFigures takes.
    const auto at = [](long long seconds, std::int64_t bytes) { return StatusFigures(seconds * kSecond, bytes); };
    // 3723 s is 1 h 2 min 3 s; the fields are joined by ": " and are not zero-padded.
    EXPECT_EQ(at(3723, 0).time, QStringLiteral("1: 2: 3"));
    EXPECT_EQ(at(4, 2048).kbytes, QStringLiteral("2.0"));
    // 2048 bytes is 2.0 KB, and over 4 seconds that is 0.5 KB per second.
    EXPECT_EQ(at(4, 2048).kbytes_sec, QStringLiteral("0.5"));
    // Zero elapsed time gives a rate of 0.0 instead of a division by zero.
    EXPECT_EQ(at(0, 2048).kbytes_sec, QStringLiteral("0.0"));
    // A run of more than a day keeps its hours and its rate.
    const TStatusFigures long_run = at(25 * 3600 + 3, std::int64_t{90003} * 2048);
    // 25*3600+3 = 90003 s: the hours are not wrapped at 24, and 90003*2048 bytes over 90003 s is
    // 2.0 KB/s.
    EXPECT_EQ(long_run.time, QStringLiteral("25: 0: 3"));
    EXPECT_EQ(long_run.kbytes_sec, QStringLiteral("2.0"));
    // 5 GiB needs the 64-bit byte count: 5*2^30/1024 = 5242880 KB, shown without thousands
    // grouping.
    EXPECT_EQ(at(1, std::int64_t{5} << 30).kbytes, QStringLiteral("5242880.0"));
}

TEST(StatusView, ChartKeepsAtMostTwoThousandPointsTakenEvenly) {
    TChartDecimator series;
    for (int i = 0; i < 100000; ++i) series.Add(QPointF(i, i));
    const auto& kept = series.Points();
    // From 100000 added points the decimator keeps more than 1000 but no more than 2000.
    ASSERT_LE(kept.size(), 2000);
    ASSERT_GT(kept.size(), 1000);
    EXPECT_EQ(kept.front().x(), 0);
    // The gap between the first two kept points is taken as the step, and every later gap must
    // equal it exactly.
    const double step = kept[1].x() - kept[0].x();
    for (qsizetype i = 1; i < kept.size(); ++i) ASSERT_EQ(kept[i].x() - kept[i - 1].x(), step) << i;
    // The last kept point lies within two steps of the final input, so the tail of the run is not
    // dropped.
    EXPECT_GT(kept.back().x(), 100000 - 2 * step);
}

// Qt's value axis formats printf-style: "%.2f" showed "2200.00", never "2,200".
TEST(StatusView, UserFaultsTwoTheRateAxisGroupsThousandsAndShowsAtMostTwoDecimals) {
    EXPECT_EQ(ChartValueText(0), QStringLiteral("0"));
    EXPECT_EQ(ChartValueText(0.5), QStringLiteral("0.5"));
    EXPECT_EQ(ChartValueText(2.346), QStringLiteral("2.35"));
    // 999.999 rounds to 1000.00, the trailing zeros are dropped, and the result is grouped as
    // "1,000".
    EXPECT_EQ(ChartValueText(999.999), QStringLiteral("1,000"));
    EXPECT_EQ(ChartValueText(123456.7), QStringLiteral("123,456.7"));
    EXPECT_EQ(ChartValueText(1234567.891), QStringLiteral("1,234,567.89"));

    GuiApp();
    TStatusChart chart;
    chart.resize(300, 120);
    // The rate series must have exactly one vertical axis, and it must be a category axis, whose
    // labels are set as text rather than formatted printf-style.
    auto axes = chart.chart()->axes(Qt::Vertical, chart.TransferRate());
    ASSERT_EQ(axes.size(), 1);
    auto* rate_axis = qobject_cast<QCategoryAxis*>(axes.front());
    ASSERT_NE(rate_axis, nullptr);
    // Arguments follow the host's ChartPoint order: seconds, kilobytes, rate and connections, so
    // the highest rate is 2000.
    chart.AddPoint(1, 2000, 2000, 3);
    // The top is a tenth above the highest rate.
    const QStringList labels{QStringLiteral("0"), QStringLiteral("1,100"), QStringLiteral("2,200")};
    // The axis may be relabelled after a later event turn, so the check polls for up to 5 s and
    // prints the actual labels if it fails; a top of 2200 split in two gives 0, 1,100 and 2,200.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rate_axis->categoriesLabels() == labels; }, 5000))
        << rate_axis->categoriesLabels().join(QLatin1Char(' ')).toStdString();
    SaveScreenshot(chart, QStringLiteral("-thousands"));
}

// Forwards the engine's calls to the view, as the main window does, and notes the threads they came on.
class ForwardingHost : public EngineHost {
public:
    // Registers itself as the engine's host for its whole lifetime; the destructor clears the
    // registration so no later call reaches a view that has been destroyed.
    explicit ForwardingHost(TFormStatus& view) : view_(view) { SetEngineHost(this); }
    ~ForwardingHost() override { SetEngineHost(nullptr); }
    void UpdateStats() override { view_.UpdateStats(); }
    void ShowStatus(const std::string& text, int position, int maximum) override {
        view_.ShowStatus(QString::fromStdString(text), position, maximum);
    }
    void TaskProgress(const std::string& message, int position, int maximum) override {
        // main_ is captured when the host is constructed on the test thread, so any call arriving
        // on another thread is counted; off_main is atomic because that count is written off the
        // main thread.
        if (std::this_thread::get_id() != main_) ++off_main;
        ++progress_calls;
        view_.TaskProgress(QString::fromStdString(message), position, maximum);
    }
    void ChartPoint(double seconds, double kilobytes, double rate, int connections) override {
        view_.ChartPoint(seconds, kilobytes, rate, connections);
    }
    // The changed task is not passed on; the view's SetCurrentTask takes no argument.
    void CurrentTaskChanged(const std::shared_ptr<TCVTask>&) override { view_.SetCurrentTask(); }

    std::atomic<int> off_main{0};
    int progress_calls = 0;

private:
    TFormStatus& view_;
    std::thread::id main_ = std::this_thread::get_id();
};

class StatusViewFixture : public FreshHome {
protected:
    void SetUp() override {
        // The GUI application must exist before FreshHome sets up the home and before any widget
        // is built.
        GuiApp();
        FreshHome::SetUp();
        loop_ = std::make_unique<QtMainLoop>();
        // The screen's depth, as the program installs it.
        SetScreenDepthHook([] { return QGuiApplication::primaryScreen()->depth(); });
        view_ = std::make_unique<TFormStatus>();
        // Created after the view because it holds a reference to it.
        host_ = std::make_unique<ForwardingHost>(*view_);
        QObject::connect(view_.get(), &TFormStatus::StatsUpdated, [this] { ++stats_updates_; });
    }
    void TearDown() override {
        // Torn down in reverse order: the host drops its engine registration before the view it
        // refers to is destroyed, and the depth hook is reset last.
        host_.reset();
        view_.reset();
        loop_.reset();
        SetScreenDepthHook({});
        FreshHome::TearDown();
    }
    // A Personal Intranet task with its file, capturing from url.
    std::shared_ptr<TCVTask> TaskFile(const std::string& name, const std::string& url, TCVTaskStatus status) {
        auto task = std::make_shared<TCVTask>();
        task->Name = name;
        // The task file lives under the fresh home's Tasks folder, with a .cvt extension.
        task->FileName = home_ + "Tasks/" + name + ".cvt";
        task->URL = url;
        task->IntranetMode = true;
        task->Destination = home_ + "site/";
        task->Status = status;
        return task;
    }
    std::shared_ptr<TCVTask> CurrentTask(const std::string& name, const TCVTaskCounters& counters) {
        auto task = std::make_shared<TCVTask>();
        task->Name = name;
        task->SetCounters(counters);
        // Making the task current is all the counters tests do to bind it; they then read the view
        // without any further call.
        App->SetCurrentTask(task);
        return task;
    }
    std::unique_ptr<QtMainLoop> loop_;
    std::unique_ptr<TFormStatus> view_;
    std::unique_ptr<ForwardingHost> host_;
    // Counts StatsUpdated signals; tests reset it to zero just before the stretch they measure.
    int stats_updates_ = 0;
};

using StatusViewLine = StatusViewFixture;

TEST_F(StatusViewLine, GaugeShowsOnlyWhilePositionDiffersFromMaximum) {
    view_->resize(700, 120);
    view_->show();
    view_->ShowStatus(QStringLiteral("Opening task...."), 3, 10);
    ASSERT_TRUE(view_->ProgressBar->isVisible());
    // The gauge sits 20 px to the right of the status label and stops 30 px short of the status
    // bar's right edge.
    EXPECT_EQ(view_->ProgressBar->x(), view_->lblStatus->width() + 20);
    EXPECT_EQ(view_->ProgressBar->width(), view_->pnlStatusBar->width() - view_->ProgressBar->x() - 30);
    EXPECT_EQ(view_->ProgressBar->Progress(), 3);
    EXPECT_EQ(view_->ProgressBar->MaxValue(), 10);
    SaveScreenshot(*view_, QStringLiteral("-progress"));
    // A position equal to its maximum hides the gauge, and the text still shows.
    view_->ShowStatus(QStringLiteral("Five"), 5, 5);
    EXPECT_FALSE(view_->ProgressBar->isVisible());
    EXPECT_EQ(view_->lblStatus->text(), QStringLiteral("Five"));
    view_->ShowStatus(QStringLiteral("x"), 3, 10);
    // 0 of 0 also counts as equal, so plain messages never show the gauge.
    view_->ShowStatus(QStringLiteral("Plain"), 0, 0);
    EXPECT_FALSE(view_->ProgressBar->isVisible());
    // The task's progress event: a message at its end clears the line.
    view_->TaskProgress(QStringLiteral("Opening task...."), 9, 9);
    EXPECT_TRUE(view_->lblStatus->text().isEmpty());
}

using StatusViewCounters = StatusViewFixture;

TEST_F(StatusViewCounters, BoundTaskFillsTheCountersAndNoTaskDisablesTheButtons) {
    // With no current task the name label shows the product title and Run is disabled.
    EXPECT_EQ(view_->lblTaskName->text(), QStringLiteral("Corvane 3.0"));
    EXPECT_FALSE(view_->btnRun->isEnabled());
    auto task = CurrentTask("site", {5, 3, 2, 1, 10, 7, 2048});
    // Four seconds elapsed with 2048 bytes gives 2.0 KB and 0.5 KB/s, as in the figures test.
    task->Elapsed = 4 * kSecond;
    // Called directly, so the labels are filled synchronously, without waiting for a merged
    // update.
    view_->UpdateStats();
    EXPECT_EQ(view_->lblTaskName->text(), QStringLiteral("site"));
    EXPECT_TRUE(view_->btnRun->isEnabled());
    EXPECT_TRUE(view_->btnStop->isEnabled());
    EXPECT_EQ(view_->GaugePages->Progress(), 7);
    EXPECT_EQ(view_->GaugePages->MaxValue(), 10);
    EXPECT_EQ(view_->GaugePages->toolTip(), QStringLiteral("5/10 Pages"));
    EXPECT_EQ(view_->GaugeRes->Progress(), 4);
    EXPECT_EQ(view_->GaugeRes->toolTip(), QStringLiteral("3/7 Media Files"));
    EXPECT_EQ(view_->GaugeErrors->Progress(), 3);
    EXPECT_EQ(view_->GaugeErrors->MaxValue(), 17);
    EXPECT_EQ(view_->lblTime->text(), QStringLiteral("0: 0: 4"));
    EXPECT_EQ(view_->lblKbytes->text(), QStringLiteral("2.0"));
    EXPECT_EQ(view_->lblKbytessec->text(), QStringLiteral("0.5"));
    view_->resize(700, 120);
    view_->show();
    SaveScreenshot(*view_);

    CurrentTask("empty", {});
    // An empty counter set gives maximum 0, which the gauge draws as empty (see the Gauge test).
    EXPECT_EQ(view_->GaugePages->MaxValue(), 0) << "nothing queued: an empty gauge, not a busy one";
    EXPECT_EQ(view_->GaugePages->PercentDone(), 0);

    // Clearing the current task blanks the name and disables both Run and Stop.
    App->SetCurrentTask(nullptr);
    EXPECT_TRUE(view_->lblTaskName->text().isEmpty());
    EXPECT_FALSE(view_->btnRun->isEnabled());
    EXPECT_FALSE(view_->btnStop->isEnabled());
    EXPECT_EQ(view_->GaugeResources, nullptr);
}

TEST_F(StatusViewCounters, CounterChangesAreMergedIntoOneUpdatePerTurn) {
    auto task = CurrentTask("merged", {1, 0, 0, 0, 2, 0, 0});
    stats_updates_ = 0;
    // A hundred progress events in one turn must only schedule a redraw, not perform one each
    // time.
    for (int i = 0; i < 100; ++i) view_->TaskProgress({}, 0, 0);
    EXPECT_EQ(stats_updates_, 0) << "nothing redrawn inside the caller's turn";
    QCoreApplication::processEvents();
    // Processing events once delivers a single merged StatsUpdated for all hundred events.
    EXPECT_EQ(stats_updates_, 1);
}

TEST_F(StatusViewCounters, ProgressFromWorkerThreadsReachesTheViewOnTheMainThreadOnly) {
    // Made current the way Explore does it: never started, so only the view binds its event.
    auto task = CurrentTask("threads", {});
    // 8 threads of 250 iterations each give 2000 counter increments and 2000 progress events.
    constexpr int kThreads = 8;
    constexpr int kEach = 250;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                task->AddToCounter(TCVCounter::TotalPages, 1);
                task->FireProgress("", 0, 0);
            }
        });
    // All workers have fired before the wait starts; qWaitFor spins the event loop, which delivers
    // the queued events to the host.
    for (auto& worker : workers) worker.join();
    stats_updates_ = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return host_->progress_calls == kThreads * kEach; }, 10000));
    QCoreApplication::processEvents();
    // No progress call reached the host off the main thread, so the events were marshalled there.
    EXPECT_EQ(host_->off_main.load(), 0);
    EXPECT_GE(stats_updates_, 1);
    EXPECT_LT(stats_updates_, 20) << "merged, not one redraw per event";
    // Every increment of the total-pages counter was seen: 8*250 = 2000 as the gauge maximum.
    EXPECT_EQ(view_->GaugePages->MaxValue(), kThreads * kEach);

    // Unbound when another task becomes current: the old one's events no longer reach the view.
    CurrentTask("next", {});
    const int before = host_->progress_calls;
    // After "next" became current, the old task's event must not reach the host at all.
    task->FireProgress("late", 1, 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(host_->progress_calls, before);
}

TEST_F(StatusViewCounters, ChartTakesTheTaskSeriesAndTheGradientFollowsTheScreen) {
    auto task = std::make_shared<TCVTask>();
    task->URL = "http://example.test/";
    task->Restart();  // a run's chart
    {
        auto chart = task->Chart();
        // The chart's series are filled under its lock, as a capture thread would fill them.
        std::lock_guard guard(chart->Lock);
        for (int s = 1; s <= 5000; ++s) {
            // Series 0 is the constant rate, series 1 the growing kilobyte total and series 2 the
            // connections, with 5000 points each.
            chart->Series[0].push_back({double(s), 2.0});
            chart->Series[1].push_back({double(s), 2.0 * s});
            chart->Series[2].push_back({double(s), 5});
        }
    }
    App->SetCurrentTask(task);
    QLineSeries* rate = view_->chartStats->TransferRate();
    // Taking the task's chart passes its 5000 points through the decimator, which keeps between
    // 1000 and 2000.
    EXPECT_LE(rate->count(), 2000);
    EXPECT_GT(rate->count(), 1000);
    EXPECT_TRUE(rate->isVisible());
    // Only the rate series is shown at first; the totals and connections start hidden.
    EXPECT_FALSE(view_->chartStats->TotalKBytes()->isVisible());
    EXPECT_FALSE(view_->chartStats->Connections()->isVisible());
    // A live point appended after binding still respects the 2000-point cap.
    view_->ChartPoint(5001, 10002, 2.0, 5);
    QCoreApplication::processEvents();
    EXPECT_LE(rate->count(), 2000);

    // ApplySkin reads the depth hook again, so an 8-bit screen drops the gradient and a 24-bit one
    // restores it.
    SetScreenDepthHook([] { return 8; });
    view_->ApplySkin();
    EXPECT_FALSE(view_->chartStats->Gradient());
    SetScreenDepthHook([] { return 24; });
    view_->ApplySkin();
    EXPECT_TRUE(view_->chartStats->Gradient());

    // Closing hides the view; it keeps its task and its chart.
    view_->show();
    view_->close();
    EXPECT_FALSE(view_->isVisible());
    EXPECT_EQ(view_->Task(), task);
    EXPECT_GT(rate->count(), 0);
}

// Run control hooks that write the status line through the view, as the main window does.
class StatusLineHooks : public TRunControlHooks {
public:
    void StatusMessage(int number, const std::string& tail) override {
        // The number's text plus the tail goes to the status line; 0 of 0 keeps the gauge hidden,
        // and the message is dropped while no view is set.
        if (view) view->ShowStatus(Message(number) + QString::fromStdString(tail), 0, 0);
    }
    TFormStatus* view = nullptr;
};

class StoppingHost : public RecordingAppHost {
public:
    void StopTask(const std::shared_ptr<TCVTask>& task) override {
        // Records the call, then forwards it to the runner so that Stop really ends the capture;
        // runner must be set before the button is clicked.
        RecordingAppHost::StopTask(task);
        runner->StopTask(task);
    }
    TaskRunner* runner = nullptr;
};

using StatusViewStop = StatusViewFixture;

TEST_F(StatusViewStop, StopButtonStopsARunningCapture) {
    test::LoopbackServer server;
    server.Handle("/index.htm", [](const test::ReceivedRequest&) {
        test::ScriptedResponse r = test::ScriptedResponse::Text("<html></html>", "text/html");
        // The response stalls after its headers, so the capture stays in flight until it is
        // stopped.
        r.stall_after_headers = true;
        return r;
    });
    StatusLineHooks hooks;
    hooks.view = view_.get();
    TaskRunner runner(*loop_, EngineTiming::Shortened(), hooks);
    runner.Start(false);
    StoppingHost app_host;
    app_host.runner = &runner;

    // The task is saved as scheduled so that StartTask accepts it.
    auto task = TaskFile("stalled", server.Url("/index.htm"), tsScheduled);
    task->Save();
    ASSERT_TRUE(runner.StartTask(task));
    // Starting the run binds the view to the task.
    EXPECT_EQ(view_->Task(), task);
    view_->resize(700, 120);
    view_->show();
    // Stop is pressed only after the server has received the request, so a live download is
    // interrupted.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.RequestCount() >= 1; }, 10000));

    QTest::mouseClick(view_->btnStop, Qt::LeftButton);
    EXPECT_EQ(task->Status, tsDownloadStopped);
    // The stopped status reaches the saved task file as well as the in-memory task.
    EXPECT_EQ(LoadTask(task->FileName)->Status, tsDownloadStopped);
    EXPECT_EQ(view_->lblStatus->text(), Message(695));
    // The host's StopTask ran exactly once for the single click.
    ASSERT_EQ(app_host.calls.size(), 1u);
    // The runner is shut down while the loop and the server are still alive.
    runner.Shutdown();
}

using StatusViewRun = StatusViewFixture;

TEST_F(StatusViewRun, RunButtonAsksHowToRunAndSchedulesTheTaskNow) {
    auto task = TaskFile("again", "http://127.0.0.1:9/index.htm", tsDownloadStopped);
    task->Schedule = "Daily at 10:00:00";
    // A stored daily schedule and next-run time, both of which Run must replace.
    task->NextRun = 50000;
    task->Restart();  // it has a queue, so the run dialog asks
    task->Save();
    App->SetCurrentTask(task);
    view_->show();

    bool asked = false;
    QTimer answer;
    // The run dialog is modal, so the click below blocks inside it; this 10 ms timer finds the
    // dialog from the event loop and answers it.
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TdlgRunTask*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        answer.stop();
        asked = true;
        // Clicks near the left edge of the Smart Update radio button, where its indicator is, then
        // presses the dialog's Run button.
        QTest::mouseClick(dialog->rbSmartUpdate, Qt::LeftButton, {}, QPoint(8, dialog->rbSmartUpdate->height() / 2));
        QTest::mouseClick(dialog->btnRun, Qt::LeftButton);
    });
    answer.start();
    QTest::mouseClick(view_->btnRun, Qt::LeftButton);
    EXPECT_TRUE(asked);
    // Reloaded from the file to show that the choice was saved, not only set in memory.
    const auto saved = LoadTask(task->FileName);
    EXPECT_EQ(saved->Status, tsScheduled);
    // Running now replaces the daily schedule with "Now", clears the next-run time and records
    // Smart Update as the run method.
    EXPECT_EQ(saved->Schedule, "Now");
    EXPECT_EQ(saved->NextRun, 0);
    EXPECT_EQ(saved->RunMethod, rmSmartUpdate);
}

}  // namespace
}  // namespace corvane::testing
