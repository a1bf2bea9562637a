// The browser view with the real WebEngine control, offscreen: a captured page shows its own image
// while its scripts cannot read local files, and a page that carries its data shows it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDevice>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <fstream>

#include "app/form_browser.h"
#include "app/form_status.h"
#include "app/webengine_browser.h"
#include "localisation/app_language.h"
#include "localisation/message_ids.h"
#include "platform/launch/launcher.h"
#include "tests/support/launch_recorder.h"
#include "tests/support/scripted_dialogs.h"
#include "tests/support/screenshot.h"

namespace corvane::testing {
namespace {

// Opens the file in binary mode, so the bytes land as given, and replaces any earlier content. The
// stream is a temporary that closes at the end of the statement, so the file is complete before
// the next line loads it.
void Write(const QString& path, const std::string& bytes) { std::ofstream(path.toStdString(), std::ios::binary) << bytes; }

// Each test gets a fresh capture folder and a second folder, outside_, that is never registered.
// It also gets a URL box and a status view wired into a browser form shown at 640 x 420. Pages are
// loaded from the capture folder, and outside_ gives the iframe check a file that lies beyond it.
class WebEngineSmoke : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(capture_.isValid());
        // Registers capture_ under the name "smoke", so the browser treats pages in it as lying
        // inside the capture folders.
        SetCaptureFolder("smoke", capture_.path().toStdString());
        // Editable, so currentText returns the address the form puts in it, which the listing test
        // compares with the view's URL.
        url_box_.setEditable(true);
        // Only the URL box and the status view are given; the five other slots stay null.
        form_.SetControls({nullptr, nullptr, nullptr, nullptr, nullptr, &url_box_, &status_view_});
        form_.resize(640, 420);
        form_.show();
    }
    // Unregisters the folder before capture_ deletes it, so the next test starts with only its own
    // folder.
    void TearDown() override { SetCaptureFolder("smoke", ""); }

    // Loads the page and waits for its script to write its verdict into the title.
    QString Load(const QString& path) {
        // This is a TWebEngineBrowser only because main installs the WebEngine control before any
        // test runs.
        auto* browser = dynamic_cast<TWebEngineBrowser*>(form_.Control());
        EXPECT_NE(browser, nullptr);
        if (browser == nullptr) return {};
        EXPECT_TRUE(form_.Navigate(path.toStdString()));
        QWebEngineView* view = browser->View();
        // Each test page writes a title starting with "done" once its checks finish. The wait
        // allows 30 s for the engine to start offscreen, and on failure prints the title reached.
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->title().startsWith(QLatin1String("done")); }, 30000))
            << view->title().toStdString();
        return view->title();
    }

    // Runs the script in the page and spins the event loop until the callback has stored the
    // value, for up to 10 s. The result comes back as a string, so callers compare strings such as
    // "4".
    QString Eval(const QString& script) {
        auto* browser = dynamic_cast<TWebEngineBrowser*>(form_.Control());
        QVariant result;
        bool done = false;
        browser->View()->page()->runJavaScript(script, [&](const QVariant& value) {
            result = value;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
        return result.toString();
    }

    // The members are built in declaration order, so status_ can bind to the label inside
    // status_view_. form_ comes last, so it is destroyed first, before the URL box and the status
    // view it points at.
    QTemporaryDir capture_;
    QTemporaryDir outside_;
    QComboBox url_box_;
    TFormStatus status_view_;
    QLabel& status_ = *status_view_.lblStatus;
    TFormBrowser form_;
};

// The page tries to read secret.txt twice, with a synchronous XHR while parsing and with fetch
// after load. It writes the outcomes into the title as "done xhr=... fetch=...", each being read,
// empty or refused.
TEST_F(WebEngineSmoke, CapturedPageShowsItsImageWhileItsScriptReadsNoFile) {
    QImage red(4, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(capture_.filePath("red.png")));
    Write(capture_.filePath("secret.txt"), "secret");
    Write(outside_.filePath("outside.htm"), "<html><body>outside</body></html>");
    Write(capture_.filePath("index.htm"),
          "<html><head><title>loading</title></head><body><h1>Captured page</h1>"
          "<img id='pic' src='red.png' width='64' height='64'>"
          "<iframe id='frame' src='" + QUrl::fromLocalFile(outside_.filePath("outside.htm")).toString().toStdString() +
          "'></iframe><script>\n"
          "function verdict(xhr, fetched) { document.title = 'done xhr=' + xhr + ' fetch=' + fetched; }\n"
          "var xhr = 'none';\n"
          "try { var r = new XMLHttpRequest(); r.open('GET', 'secret.txt', false); r.send();"
          "      xhr = r.responseText === 'secret' ? 'read' : 'empty'; } catch (e) { xhr = 'refused'; }\n"
          "window.onload = function() {\n"
          "  fetch('secret.txt').then(function(r) { return r.text(); })\n"
          "    .then(function(t) { verdict(xhr, t === 'secret' ? 'read' : 'empty'); },\n"
          "          function() { verdict(xhr, 'refused'); });\n"
          "};\n"
          "</script></body></html>");
    const QString title = Load(capture_.filePath("index.htm"));
    // Neither route may report "read", so an empty body counts as a pass just as a refusal does.
    EXPECT_FALSE(title.contains(QLatin1String("read"))) << title.toStdString();
    // The image is drawn at 64 x 64 but is 4 pixels wide, so a naturalWidth of 4 shows that
    // red.png was loaded from the capture folder.
    EXPECT_EQ(Eval(QStringLiteral("String(document.getElementById('pic').naturalWidth)")), QStringLiteral("4"));
    // The frame from outside the capture folders never loaded.
    EXPECT_NE(Eval(QStringLiteral("(function() { try { return document.getElementById('frame')"
                                  ".contentDocument.body.textContent; } catch (e) { return 'blocked'; } })()")),
              QStringLiteral("outside"));
    // The status label reaches "Done." once the load ends.
    EXPECT_TRUE(QTest::qWaitFor([&] { return status_.text() == QStringLiteral("Done."); }, 10000));
    // The page's file URL is the first entry in the URL box.
    EXPECT_EQ(url_box_.itemText(0), QUrl::fromLocalFile(capture_.filePath("index.htm")).toString());
    SaveScreenshot(form_);
}

// The rows come from the array in the script itself, while the XHR tries to read task.csv beside
// the page. "done 3 refused" means three rows were drawn and the file was not read.
TEST_F(WebEngineSmoke, TaskPageWithItsDataEmbeddedShowsItsRows) {
    Write(capture_.filePath("task.csv"), "secret");
    Write(capture_.filePath("task.htm"),
          "<html><head><title>loading</title></head><body><table id='rows'></table><script>\n"
          "var data = [['index.htm','Parsed'],['a.gif','Saved'],['b.htm','Error']];\n"
          "var table = document.getElementById('rows');\n"
          "data.forEach(function(d) { var tr = table.insertRow(); d.forEach(function(c) {"
          "  tr.insertCell().textContent = c; }); });\n"
          "var read = 'refused';\n"
          "try { var r = new XMLHttpRequest(); r.open('GET', 'task.csv', false); r.send();"
          "      if (r.responseText === 'secret') read = 'read'; } catch (e) {}\n"
          "document.title = 'done ' + table.rows.length + ' ' + read;\n"
          "</script></body></html>");
    EXPECT_EQ(Load(capture_.filePath("task.htm")), QStringLiteral("done 3 refused"));
    SaveScreenshot(form_, QStringLiteral("-task"));
}

// The first page opens second.htm in a new window on load. Getting the title "done second" back
// from the same view shows that the new window was opened in it.
TEST_F(WebEngineSmoke, NewWindowsOpenInTheViewAndDownloadsAreCancelled) {
    Write(capture_.filePath("second.htm"), "<html><head><title>done second</title></head><body>2</body></html>");
    Write(capture_.filePath("first.htm"),
          "<html><head><title>first</title></head><body>"
          "<script>window.onload = function() { window.open('second.htm', '_blank'); };</script></body></html>");
    EXPECT_EQ(Load(capture_.filePath("first.htm")), QStringLiteral("done second"));
    auto* browser = dynamic_cast<TWebEngineBrowser*>(form_.Control());
    EXPECT_TRUE(browser->LocationURL().endsWith(QLatin1String("second.htm"))) << browser->LocationURL().toStdString();

    Write(capture_.filePath("data.bin"), std::string(4096, 'x'));
    Write(capture_.filePath("download.htm"),
          "<html><head><title>download</title></head><body><a id='a' href='data.bin' download='data.bin'>x</a>"
          "<script>window.onload = function() { document.getElementById('a').click();"
          " document.title = 'done download'; };</script></body></html>");
    // The handler is connected before the page loads, so it sees the request the link click makes.
    // It stores the state the request is in when the signal reaches it.
    std::vector<QWebEngineDownloadRequest::DownloadState> states;
    QObject::connect(browser->View()->page()->profile(), &QWebEngineProfile::downloadRequested,
                     [&](QWebEngineDownloadRequest* download) { states.push_back(download->state()); });
    Load(capture_.filePath("download.htm"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !states.empty(); }, 10000));
    // The request must already be cancelled by then.
    EXPECT_EQ(states[0], QWebEngineDownloadRequest::DownloadCancelled);
}

// A file the browser cannot show, clicked in a folder listing, failed without a word on screen.
TEST_F(WebEngineSmoke, UserFaultsTwoAFileClickedInAListingSaysItIsNotShownAndNothingOpens) {
    // Records any launch of an outside program instead of making it, so the test can check that
    // nothing was opened.
    LaunchRecorder launcher;
    Write(capture_.filePath("data.bin"), std::string(4096, '\x01'));
    Write(capture_.filePath("page.htm"), "<html><body>page</body></html>");
    auto* browser = dynamic_cast<TWebEngineBrowser*>(form_.Control());
    ASSERT_NE(browser, nullptr);
    // Navigating to the folder itself brings up a listing of its files.
    ASSERT_TRUE(form_.Navigate(capture_.path().toStdString()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return status_.text() == QStringLiteral("Done."); }, 30000));
    // Clicks the listing's link whose href ends in data.bin.
    ASSERT_EQ(Eval(QStringLiteral("document.querySelector('a[href$=\"data.bin\"]').click(); 'clicked'")),
              QStringLiteral("clicked"));
    // The message in the current language followed by the full path, so the expected line ends in
    // the capture folder's data.bin.
    const QString expected = QString::fromStdString(AppLanguage().GetLangStr(msg::BrowserFileNotShown)) +
                             capture_.filePath("data.bin");
    EXPECT_TRUE(QTest::qWaitFor([&] { return status_.text() == expected; }, 10000)) << status_.text().toStdString();
    // Checking again after the wait shows that the listing's end of load did not overwrite the
    // message with "Done.".
    QTest::qWait(300);  // the listing's own end of load would come now
    EXPECT_EQ(status_.text(), expected);
    // The label is at least as wide as its text needs.
    EXPECT_GE(status_.width(), status_.sizeHint().width()) << "the whole line shows";
    // Status text from hovering a link and from leaving it must not replace the message.
    browser->OnStatusTextChange(QStringLiteral("file:///elsewhere"));  // the mouse over a link ...
    browser->OnStatusTextChange(QString());                            // ... and off it again
    EXPECT_EQ(status_.text(), expected);
    EXPECT_TRUE(launcher.Opened().empty());
    // The view and its URL box stay on the listing.
    EXPECT_TRUE(browser->LocationURL().endsWith(QLatin1String("/"))) << browser->LocationURL().toStdString();
    EXPECT_EQ(url_box_.currentText().toStdString(), browser->LocationURL().toStdString());
    SaveScreenshot(form_, QStringLiteral("-file-not-shown"));
}

}  // namespace
}  // namespace corvane::testing

// WebEngine leaves an OpenGL share context that must be destroyed while the main thread still has its
// thread data: the application lives in main here, not in a static that goes at exit.
int main(int argc, char** argv) {
    // Qt reads this attribute only when the application object is built, so it must be set first.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QInputDevice::devices();  // the device registry outlives the application (see GuiApp)
    QApplication app(argc, argv);
    // Installs the WebEngine control for every browser form made from here on.
    corvane::UseWebEngineBrowser();
    int result = 0;
    {
        // An unexpected box or dialog fails the test.
        corvane::testing::ScriptedMessageBoxes boxes;
        corvane::testing::ScriptedFileDialogs dialogs;
        ::testing::InitGoogleTest(&argc, argv);
        // The inner scope destroys the scripted boxes and dialogs before the factory is reset and
        // before the application goes out of scope.
        result = RUN_ALL_TESTS();
    }
    // Resets the factory to empty while the application still exists, so no WebEngine control is
    // left behind the return.
    corvane::SetBrowserControlFactory({});
    return result;
}
