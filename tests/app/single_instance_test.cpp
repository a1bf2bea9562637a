// The single-instance component as the program uses it: the first instance is a component in this
// process, later starts are the real program, pointed at a private runtime folder.

#include "app/single_instance.h"

#include "single_instance_support.h"

#include <QApplication>
#include <QStyle>
#include <QDialog>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStatusTipEvent>
#include <QTest>
#include <QThread>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <future>
#include <memory>
#include <mutex>

#include "tests/support/screenshot.h"

namespace corvane::testing {
namespace {

// The program's own id, so that the program started below finds the component of this process.
const QString kProgramId = QStringLiteral("BTXEVTWFCT");

// Gathers what a run of the program left behind; exitCode stays -1 unless the program ended
// normally, so a crash can never pass for an exit code of 0.
struct Start {
    int exitCode = -1;
    QString errors;
};

// Starts the program from a folder of its own and serves this process until it has ended.
Start StartProgram(const QString& runtimeFolder, const QStringList& arguments, const QString& workFolder = "/") {
    // The program gets XDG_RUNTIME_DIR set to the given folder, the same folder the tests hand
    // their component as RuntimeFolder, so a later start and the component here meet on the same
    // lock and socket.
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
    program.setProcessEnvironment(environment);
    // Relative parameters are made absolute against this folder: "site.zip" started in the work
    // folder reaches the first instance as work/site.zip.
    program.setWorkingDirectory(workFolder);
    program.start(QStringLiteral(CORVANE_PROGRAM), arguments);
    EXPECT_TRUE(program.waitForStarted());
    // A blocking wait for the program to finish would stall this thread, while the component
    // living in this process has to read and answer the hand-over; so events are handled until the
    // program has stopped.
    EXPECT_TRUE(PumpUntil([&] { return program.state() == QProcess::NotRunning; }));
    // The exit code is taken only on a normal exit, and a crash gives -1; standard error is read
    // after the end so its message can explain a failed expectation.
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            QString::fromLocal8Bit(program.readAllStandardError())};
}

// Members are built in declaration order, so ready's comma expression makes the application before
// the window and component need it; runtime is declared before them and so outlives them.
struct FirstInstance {
    bool ready = (EnsureApplication<QApplication>(), true);
    QTemporaryDir runtime;
    QWidget window;  // stands for the main window that owns the component
    TApplicata* applicata = new TApplicata(&window);
    // params holds each parameter OnParam delivered, in arrival order; oneTurns holds each whole
    // list OnParams delivered in one call.
    std::vector<QString> params;
    std::vector<QStringList> oneTurns;

    // setUp gives further settings before Loaded.
    explicit FirstInstance(const std::function<void(TApplicata&)>& setUp = {}) {
        // ProgramID and RuntimeFolder choose the socket and lock; Send builds the socket path from
        // the same two values. setUp runs after the recording handlers are set, so a test may
        // replace them, and Loaded comes last with no parameters of its own.
        applicata->ProgramID = kProgramId;
        applicata->RuntimeFolder = runtime.path();
        applicata->OnParam = [this](TApplicata&, const QString& parameter) { params.push_back(parameter); };
        applicata->OnParams = [this](TApplicata&, const QStringList& list) { oneTurns.push_back(list); };
        if (setUp) setUp(*applicata);
        applicata->Loaded({});
    }
    ~FirstInstance() { window.hide(); }
    // Writes lines straight to the component's socket, the first line being a word such as PARAM,
    // PARAMS or HELLO.
    void Send(const QStringList& lines) {
        const QString socket = TInstanceLink::SocketPath(runtime.path(), kProgramId);
        // HandOver runs on another thread, because the component answering it needs this thread's
        // events.
        auto sent = std::async(std::launch::async, [&] { return TInstanceLink::HandOver(socket, lines, 5000); });
        // A zero wait only polls the future, so events keep being handled until the hand-over has
        // returned.
        PumpUntil([&] { return sent.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        EXPECT_FALSE(sent.get());
    }
};

// HintPause is how long the pointer rests before a hint shows.
TEST(WindowFaultsHints, HintPauseIsTheTooltipWakeUpDelay) {
    // Building the component is enough for the style's tooltip wake-up delay to read 800.
    FirstInstance first;
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 800);
}

// Only one component may exist per process: a second one throws TDuplicateError while the first
// lives, and destroying the first lets another be made.
TEST(SingleInstanceComponent, ASecondComponentInTheProgramIsRefused) {
    EnsureApplication<QApplication>();
    auto first = std::make_unique<TApplicata>();
    try {
        TApplicata second;
        FAIL() << "a second component was made";
    } catch (const TDuplicateError& error) {
        EXPECT_STREQ(error.what(), "You can have only one TApplicata component in a project");
    }
    first.reset();
    EXPECT_NO_THROW(TApplicata again);
}

TEST(SingleInstanceComponent, ALaterStartHandsOverItsParametersAbsoluteWholeAndInOrderThenEnds) {
    FirstInstance first;
    // The first component counts one instance and is not told to end.
    ASSERT_EQ(first.applicata->InstanceCount(), 1);
    ASSERT_FALSE(first.applicata->Terminating());
    QTemporaryDir work;
    // A relative name, a relative name holding a newline, an absolute path and a URL: the expected
    // list shows relative ones joined to the work folder, the newline kept inside its parameter,
    // and the order unchanged.
    const QStringList arguments{"site.zip", "sub/two\nlines.cvt", "/abs/b.zip", "http://example.org/"};
    const Start start = StartProgram(first.runtime.path(), arguments, work.path());
    EXPECT_EQ(start.exitCode, 0) << start.errors.toStdString();
    // Parameters reach OnParam one per call after the program has ended, so the test waits for all
    // four.
    ASSERT_TRUE(PumpUntil([&] { return first.params.size() == 4; }));
    EXPECT_EQ(first.params, (std::vector<QString>{work.path() + "/site.zip", work.path() + "/sub/two\nlines.cvt",
                                                  "/abs/b.zip", "http://example.org/"}));
    EXPECT_TRUE(first.oneTurns.empty());
}

TEST(SingleInstanceComponent, AStartWithoutParametersOnlyRestoresTheFirstWindow) {
    FirstInstance first;
    // Minimizing first makes the restore observable.
    first.window.setWindowState(Qt::WindowMinimized);
    const Start start = StartProgram(first.runtime.path(), {});
    EXPECT_EQ(start.exitCode, 0) << start.errors.toStdString();
    EXPECT_TRUE(PumpUntil([&] { return first.window.isVisible() && !first.window.isMinimized(); }));
    // One more event round lets any wrongly queued parameter arrive before the check that none
    // came.
    QCoreApplication::processEvents();
    EXPECT_TRUE(first.params.empty());
}

// HELLO is a word the component does not know, so its line is dropped; PARAMS gives the whole list
// to OnParams in one call and nothing to OnParam.
TEST(SingleInstanceComponent, OneTurnHandsOverAllParametersAtOnceAndUnknownWordsAreIgnored) {
    FirstInstance first;
    first.Send({"HELLO", "/x.zip"});
    first.Send({"PARAMS", "/a.zip", "/b.cvt"});
    ASSERT_TRUE(PumpUntil([&] { return !first.oneTurns.empty(); }));
    EXPECT_EQ(first.oneTurns, (std::vector<QStringList>{{"/a.zip", "/b.cvt"}}));
    EXPECT_TRUE(first.params.empty());
}

TEST(SingleInstanceComponent, ParametersWaitWhileADialogIsModalSoDialogsNeverNest) {
    FirstInstance first;
    std::vector<QString> seenInsideDialog;
    first.applicata->OnParam = [&](TApplicata&, const QString& parameter) {
        first.params.push_back(parameter);
        // Only the first parameter opens a dialog; later ones are just recorded.
        if (first.params.size() != 1) return;
        QDialog dialog;
        // Long enough for the second parameter to be handled if the queue did not wait.
        QTimer::singleShot(300, &dialog, [&] {
            seenInsideDialog = first.params;
            dialog.accept();
        });
        dialog.exec();
    };
    // PARAM delivers its parameters one per OnParam call, unlike PARAMS.
    first.Send({"PARAM", "/first.zip", "/second.zip"});
    ASSERT_TRUE(PumpUntil([&] { return first.params.size() == 2; }));
    // The dialog saw only the first parameter: the second waited until the dialog had closed.
    EXPECT_EQ(seenInsideDialog, std::vector<QString>{"/first.zip"});

    // A modal dialog the program opened elsewhere holds the queue just the same.
    QDialog modal;
    // A modal dialog shown elsewhere holds delivery too: after 300 ms the third parameter has not
    // come, and hiding the dialog releases it.
    modal.setModal(true);
    modal.show();
    first.Send({"PARAM", "/third.zip"});
    bool waited = false;
    QTimer::singleShot(300, [&] { waited = true; });
    PumpUntil([&] { return waited; });
    EXPECT_EQ(first.params.size(), 2u);
    modal.hide();
    EXPECT_TRUE(PumpUntil([&] { return first.params.size() == 3; }));
}

TEST(SingleInstanceComponent, ALaterStartThatGetsNoAnswerSaysWhyAndExitsOne) {
    EnsureApplication<QApplication>();
    QTemporaryDir runtime;
    // A first instance that holds the lock and takes connections but never reads them.
    QLockFile held(TInstanceLink::LockPath(runtime.path(), kProgramId));
    ASSERT_TRUE(held.tryLock(0));
    RawUnixSocket hung;
    ASSERT_TRUE(hung.BindAndListen(TInstanceLink::SocketPath(runtime.path(), kProgramId)));
    const Start start = StartProgram(runtime.path(), {"site.zip"});
    EXPECT_EQ(start.exitCode, 1);
    EXPECT_TRUE(start.errors.contains(QStringLiteral("did not answer"))) << start.errors.toStdString();
}

// Each assigned event of the component reaches the application through its Qt counterpart, and the
// hint and help settings are the application's; once the component is gone, none of them is called.
TEST(SingleInstanceComponent, SettingsAndEventsAreCopiedOntoTheApplication) {
    EnsureApplication<QApplication>();
    std::vector<QString> seen;
    // Builds a handler that records a fixed word; the word pointer is captured by value, the list
    // by reference.
    const auto note = [&](const char* what) {
        return [&seen, what](TApplicationObject&) { seen.push_back(QString::fromLatin1(what)); };
    };
    // Filled in only after the component is made; OnMessage captures it by reference, so it
    // compares against the widget at call time.
    QLineEdit* first_edit = nullptr;  // made in the component's window
    QLineEdit* second_edit = nullptr;
    QLineEdit outside;
    std::vector<QString> hints;
    QWidget* helped = nullptr;
    QString caught;
    void* hooked = nullptr;
    auto instance = std::make_unique<FirstInstance>([&](TApplicata& a) {
        a.Hint = QStringLiteral("Stay tuned");
        a.ShowHint = false;
        a.HelpFile = QStringLiteral("/help/corvane.html");
        // Setting Hint during Loaded calls OnHint once, which shows the handlers are copied onto
        // the application before the hint.
        a.OnHint = [&](TApplicationObject& application) { hints.push_back(application.Hint()); };
        a.OnActivate = note("activate");
        a.OnDeactivate = note("deactivate");
        a.OnMinimize = note("minimize");
        a.OnRestore = note("restore");
        a.OnActiveControlChange = note("control");
        // Prefixes the control's object name to the hint and refuses the hint for the control
        // named "quiet".
        a.OnShowHint = [](QString& text, bool& can_show, THintInfo& info) {
            text = info.HintControl->objectName() + QStringLiteral(": ") + text;
            can_show = info.HintControl->objectName() != QStringLiteral("quiet");
        };
        a.OnHelp = [&](TApplicationObject&, QWidget* control) { return (helped = control) != nullptr; };
        // Marks handled only a B key press on the first edit, so typing "abc" leaves "ac".
        a.OnMessage = [&](QObject* receiver, QEvent* event, bool& handled) {
            handled = receiver == first_edit && event->type() == QEvent::KeyPress &&
                      static_cast<QKeyEvent*>(event)->key() == Qt::Key_B;
        };
        a.OnException = [&](TApplicationObject&, const std::exception* error) { caught = error->what(); };
        // Claims every native event and answers 7, so the dispatcher's result shows the hook ran.
        a.OnWndProc = [&](const QByteArray&, void* message, qintptr* result) {
            hooked = message;
            *result = 7;
            return true;
        };
    });
    TApplicationObject& application = TApplicationObject::Instance();
    EXPECT_EQ(application.Hint(), QStringLiteral("Stay tuned"));
    EXPECT_EQ(hints, std::vector<QString>{QStringLiteral("Stay tuned")}) << "events are copied before the hint";
    EXPECT_EQ(application.HelpFile, QStringLiteral("/help/corvane.html"));

    QWidget& window = instance->window;
    window.setObjectName(QStringLiteral("ApplicationSettingsWindow"));
    auto* layout = new QVBoxLayout(&window);
    first_edit = new QLineEdit(&window);
    second_edit = new QLineEdit(&window);
    first_edit->setObjectName(QStringLiteral("first"));
    second_edit->setObjectName(QStringLiteral("quiet"));
    for (QLineEdit* edit : {first_edit, second_edit}) {
        edit->setToolTip(QStringLiteral("Type here"));
        layout->addWidget(edit);
    }
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Offscreen, the program never loses the active window: the state change comes as the platform gives it.
    const auto activations = std::count(seen.begin(), seen.end(), "activate");
    // The state changes are sent by hand; the test expects exactly one deactivate and one more
    // activate from them.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "deactivate"), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "activate"), activations + 1);
    // Each focus move is an active-control change; at least two, as showing the window may add
    // more.
    first_edit->setFocus();
    second_edit->setFocus();
    EXPECT_GE(std::count(seen.begin(), seen.end(), "control"), 2);

    // The status tip of the control under the pointer is the application's hint.
    QStatusTipEvent tip(QStringLiteral("Address of the site"));
    QApplication::sendEvent(first_edit, &tip);
    EXPECT_EQ(hints.back(), QStringLiteral("Address of the site"));

    const auto hover = [](QWidget& control) {
        QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), control.mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(&control, &event);
    };
    hover(*first_edit);
    EXPECT_FALSE(QToolTip::isVisible()) << "ShowHint off shows no hint";
    application.ShowHint = true;
    hover(*first_edit);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("first: Type here"));
    QToolTip::hideText();
    ASSERT_TRUE(PumpUntil([] { return !QToolTip::isVisible(); }));
    hover(*second_edit);
    EXPECT_FALSE(QToolTip::isVisible()) << "OnShowHint refused it";

    QHelpEvent help(QEvent::WhatsThis, QPoint(2, 2), second_edit->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(second_edit, &help);
    EXPECT_EQ(helped, second_edit);

    // B is swallowed by OnMessage, so only a and c reach the edit.
    QTest::keyClicks(first_edit, QStringLiteral("abc"));
    EXPECT_EQ(first_edit->text(), QStringLiteral("ac")) << "OnMessage swallowed the B";

    SaveScreenshot(window);
    window.showMinimized();
    window.showNormal();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "minimize"), 1);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "restore"), 1);

    window.hide();

    // HandleException returns true when OnException took the error, here with its message.
    const std::runtime_error error("disk full");
    EXPECT_TRUE(application.HandleException(&error));
    EXPECT_EQ(caught, QStringLiteral("disk full"));
    int message = 0;
    qintptr result = 0;
    // The hook gets the message's address and sets the result through the dispatcher's native
    // filter.
    EXPECT_TRUE(QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &message, &result));
    EXPECT_EQ(hooked, &message);
    EXPECT_EQ(result, 7);

    // With the component gone, neither the exception handler nor the native hook answers, and
    // activating and focusing another window adds nothing to seen.
    instance.reset();
    // Cleared so that any later call of the hook would show.
    hooked = nullptr;
    EXPECT_FALSE(application.HandleException(&error));
    EXPECT_FALSE(QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &message, &result))
        << "the window hook went with the component";
    EXPECT_EQ(hooked, nullptr);
    const std::size_t before = seen.size();
    outside.show();
    outside.activateWindow();
    outside.setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.size(), before);
    outside.hide();
}

// OnIdle runs once each time the event loop is about to wait, not over and over while it waits, and
// only while it is assigned.
TEST(SingleInstanceComponent, OnIdleRunsWhenTheLoopIsAboutToWait) {
    int idles = 0;
    int ticks = 0;
    // Runs a loop that quits on every fifth 40 ms tick; ticks is shared across runs, so each run
    // lasts five more ticks and waits between them.
    const auto runLoop = [&] {
        QEventLoop loop;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            if (++ticks % 5 == 0) loop.quit();
        });
        tick.start(40);
        loop.exec();
    };
    {
        FirstInstance first([&](TApplicata& a) { a.OnIdle = [&](TApplicationObject&) { ++idles; }; });
        EXPECT_TRUE(TApplicationObject::Instance().HasOnIdle());
        runLoop();
        // Each tick wakes the loop once, and it waits again after it.
        EXPECT_GE(idles, 4);
        EXPECT_LE(idles, 3 * ticks) << "called while nothing happened";
    }
    // Destroying the component removes OnIdle, and a further run calls it no more.
    EXPECT_FALSE(TApplicationObject::Instance().HasOnIdle());
    const int after = idles;
    runLoop();
    EXPECT_EQ(idles, after);
}

// A first instance served from a thread of its own: the component's hand-over waits without an
// event loop.
class ServedElsewhere {
public:
    // The link is made and elected on the served thread; the blocking call returns only once the
    // election is done, and the destructor deletes the link on that same thread before stopping
    // it.
    explicit ServedElsewhere(const QString& folder) {
        thread_.start();
        context_.moveToThread(&thread_);
        QMetaObject::invokeMethod(&context_, [this, folder] {
            link_ = new TInstanceLink(folder, kProgramId);
            // Messages arrive on the served thread, so received_ is guarded by mutex_ and Received
            // hands out a copy.
            link_->OnMessage = [this](const QStringList& lines) {
                std::lock_guard<std::mutex> hold(mutex_);
                received_.push_back(lines);
            };
            link_->Elect();
        }, Qt::BlockingQueuedConnection);
    }
    ~ServedElsewhere() {
        QMetaObject::invokeMethod(&context_, [this] { delete link_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    bool Serving() const { return link_->Serving(); }
    std::vector<QStringList> Received() {
        std::lock_guard<std::mutex> hold(mutex_);
        return received_;
    }
    void Forget() {
        std::lock_guard<std::mutex> hold(mutex_);
        received_.clear();
    }

private:
    QThread thread_;
    QObject context_;
    TInstanceLink* link_ = nullptr;
    std::mutex mutex_;
    std::vector<QStringList> received_;
};

// AllowedInstances starts that many beside each other; a start beyond them hands its parameters over
// and, as FoundAction says, asks the first to come to the front (an empty message) and ends.
TEST(SingleInstanceComponent, AllowedInstancesAndEachFoundAction) {
    EnsureApplication<QApplication>();
    QTemporaryDir runtime;
    ServedElsewhere first(runtime.path());
    ASSERT_TRUE(first.Serving());
    int found = 0;
    // Builds a later component with the given limit and action and /x.zip as its parameter,
    // counting OnSecondInstance calls; returning it lets the test end it.
    const auto start = [&](int allowed, TFoundAction action) {
        auto later = std::make_unique<TApplicata>();
        later->ProgramID = kProgramId;
        later->RuntimeFolder = runtime.path();
        later->AllowedInstances = allowed;
        later->FoundAction = action;
        later->OnSecondInstance = [&](TApplicata&) { ++found; };
        later->Loaded({QStringLiteral("/x.zip")});
        return later;
    };

    // With a limit of 2 and only the first slot held, this start takes a slot of its own: count 2,
    // not ending, no second-instance event.
    auto second = start(2, TFoundAction::faRestoreAndQuit);
    EXPECT_EQ(second->InstanceCount(), 2);
    EXPECT_FALSE(second->Terminating());
    EXPECT_EQ(found, 0);
    second.reset();
    // With both slots held, a third start is one too many.
    QLockFile secondSlot(TInstanceLink::LockPath(runtime.path(), kProgramId, 1));
    ASSERT_TRUE(secondSlot.tryLock(0));
    // The third start counts 3 and ends; with faQuit no restore message is sent, but its
    // parameters still reach the first, as the single received message shows.
    auto third = start(2, TFoundAction::faQuit);
    EXPECT_EQ(third->InstanceCount(), 3);
    EXPECT_TRUE(third->Terminating());
    third.reset();
    secondSlot.unlock();
    EXPECT_TRUE(PumpUntil([&] { return first.Received().size() == 1; }));
    first.Forget();

    const QStringList parameters{QStringLiteral("PARAMS"), QStringLiteral("/x.zip")};
    struct Case {
        TFoundAction action;
        bool restores, quits;
    };
    // For each action, OnSecondInstance runs once, the count is 2 and the exit code 0; restores
    // decides whether an empty message comes before the parameters, and quits whether the start
    // ends.
    for (const Case& c : {Case{TFoundAction::faRestoreAndQuit, true, true}, Case{TFoundAction::faRestore, true, false},
                          Case{TFoundAction::faQuit, false, true}, Case{TFoundAction::faNone, false, false}}) {
        SCOPED_TRACE(static_cast<int>(c.action));
        found = 0;
        auto later = start(0, c.action);  // below 1 counts as 1
        EXPECT_EQ(found, 1);
        EXPECT_EQ(later->InstanceCount(), 2);
        EXPECT_EQ(later->Terminating(), c.quits);
        EXPECT_EQ(later->ExitCode(), 0);
        std::vector<QStringList> expected;
        // The empty message, the request to come to the front, always arrives before the PARAMS
        // message.
        if (c.restores) expected.push_back({});
        expected.push_back(parameters);
        EXPECT_TRUE(PumpUntil([&] { return first.Received().size() == expected.size(); }));
        EXPECT_EQ(first.Received(), expected);
        first.Forget();
    }
}

}  // namespace
}  // namespace corvane::testing
