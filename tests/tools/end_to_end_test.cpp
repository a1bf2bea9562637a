// Whole captures from the loopback server, with the pauses shortened: in-process through the
// driver, and through the tool when the process has to die half-way.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include "tests/support/link_checker.h"
#include "tests/support/loopback_server.h"
#include "tests/support/test_certificates.h"
#include "tests/support/test_site.h"
#include "tests/tools/spawn_process.h"
#include "engine/parse/mirror_naming.h"
#include "engine/model/profile.h"
#include "platform/inifile/ini_file.h"
#include "tools/capture/capture_driver.h"

namespace corvane {
namespace {

using test::LoopbackServer;
using test::ScriptedResponse;

// Fixture for every test below, giving each a fresh temporary root that holds a "home" folder for
// the program's task files and a "capture" folder for what is saved. RunCapture runs captures in
// this process, and SpawnTool runs them as a separate tool process. TearDown puts back the
// CORVANE_HOME the process had at SetUp.
class EndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the pattern has to be a writable array and not
        // a string literal.
        char pattern[] = "/tmp/corvane-e2e-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        // The trailing slash lets every path below be built by plain concatenation, as in root_ +
        // "home/".
        root_ = std::string(pattern) + "/";
        home_ = root_ + "home/";
        capture_ = root_ + "capture/";
        // An empty CORVANE_HOME is saved as if unset, so TearDown unsets it instead of restoring
        // an empty value.
        if (const char* old = std::getenv("CORVANE_HOME")) old_home_ = old;
        // Done in SetUp so that every test, including those serving over an Https LoopbackServer,
        // starts with the test authority trusted.
        test::TrustTestAuthority();
    }
    void TearDown() override {
        // The environment is restored before the folders are removed, and this is done whether the
        // test passed or failed.
        if (old_home_.empty())
            ::unsetenv("CORVANE_HOME");
        else
            ::setenv("CORVANE_HOME", old_home_.c_str(), 1);
        std::filesystem::remove_all(root_);
    }

    // Options every in-process test starts from: the capture goes to capture_, task files go to
    // home_, Fast shortens the pauses, and the timeout is 120 s. Tests then change single fields,
    // such as Intranet, MapOnly or Home.
    CaptureOptions Options(const std::string& url) {
        CaptureOptions o;
        o.URL = url;
        o.Destination = capture_;
        o.Home = home_;
        o.Fast = true;
        o.TimeoutSeconds = 120;
        return o;
    }

    // Every file of the capture lies under the folder and the folder is browsable offline.
    void ExpectBrowsable() {
        // At least one page must be checked, so an empty or missing capture cannot pass with no
        // broken links.
        const testing::LinkCheckReport report = testing::CheckCapturedLinks(capture_);
        EXPECT_GT(report.PagesChecked, 0);
        for (const auto& broken : report.Broken)
            ADD_FAILURE() << broken.Page << ": " << broken.Link << " -> " << broken.Target;
        // Nothing was written beside the home and the capture folder.
        std::set<std::string> top;
        // Only the top level of root_ is listed. Any log or stray file left there fails this
        // check, which is why the killed-capture test removes its logs before calling this.
        for (const auto& entry : std::filesystem::directory_iterator(root_)) top.insert(entry.path().filename().string());
        EXPECT_EQ(top, (std::set<std::string>{"capture", "home"}));
    }

    std::string root_, home_, capture_, old_home_;
};

// The site links to pages on secure and other, which are separate origins (another scheme, another
// port). Those pages must never be asked for, while every allowed path of the main site must be
// fetched exactly once.
TEST_F(EndToEnd, PersonalIntranetCaptureIsCompleteBrowsableAndWithinTheRules) {
    LoopbackServer server;
    LoopbackServer secure(LoopbackServer::Protocol::Https);
    LoopbackServer other;
    secure.Serve("/secure.htm", ScriptedResponse::Text("<html>secure</html>", "text/html"));
    other.Serve("/elsewhere.htm", ScriptedResponse::Text("<html>away</html>", "text/html"));
    test::TestSiteOptions site_options;
    site_options.HttpsOrigin = secure.Origin();
    site_options.OtherOrigin = other.Origin();
    const test::TestSite site = test::ServeTestSite(server, site_options);

    std::ostringstream out;
    ASSERT_EQ(RunCapture(Options(site.StartURL), out), 0) << out.str();
    EXPECT_NE(out.str().find("Task Complete"), std::string::npos);
    EXPECT_NE(out.str().find("task 127"), std::string::npos) << out.str();  // named after the site
    ExpectBrowsable();

    // Every page and resource of the site came, each once, and nothing else was asked for.
    std::set<std::string> requested;
    // Request.Path() is checked against the allowed paths, but duplicates are counted on the full
    // target, so the same path with two different queries is not a repeat. A false .second from
    // insert marks a second fetch.
    for (const auto& request : server.Requests()) {
        EXPECT_TRUE(site.Allowed.count(request.Path())) << request.target;
        EXPECT_TRUE(requested.insert(request.target).second) << "twice: " << request.target;
    }
    EXPECT_EQ(secure.RequestCount(), 0u);  // another port: another site
    EXPECT_EQ(other.RequestCount(), 0u);
    std::set<std::string> paths;
    for (const auto& request : server.Requests()) paths.insert(request.Path());
    // This is the converse of the loop above: every allowed path was asked for at least once.
    for (const auto& path : site.Allowed) EXPECT_TRUE(paths.count(path)) << "never asked for " << path;
    const auto files = testing::ListCapturedFiles(capture_);
    // One saved file for each distinct request target is expected, so the file count must equal
    // the size of the requested set.
    EXPECT_EQ(files.size(), requested.size());
    EXPECT_GE(files.size(), static_cast<std::size_t>(site.Pages + site.Resources));
}

// With MapOnly, only pages are fetched. Each request path must end in ".php" if it holds ".php"
// anywhere, and in ".htm" otherwise; "/site/p3.htm" passes, and so would any image request fail.
TEST_F(EndToEnd, MapOnlyCaptureFetchesPagesAndFinishes) {
    LoopbackServer server;
    const test::TestSite site = test::ServeTestSite(server, {});
    CaptureOptions o = Options(site.StartURL);
    o.MapOnly = true;
    std::ostringstream out;
    ASSERT_EQ(RunCapture(o, out), 0) << out.str();
    for (const auto& request : server.Requests())
        EXPECT_EQ(request.Path().substr(request.Path().size() - 4), request.Path().find(".php") != std::string::npos ? ".php" : ".htm")
            << request.target;
    // More than 30 requests shows that the map walked the site and did not stop at the start page.
    EXPECT_GT(server.RequestCount(), 30u);
}

// Both requests go to the Https server: one for the start page and one for the image it links
// relatively.
TEST_F(EndToEnd, HttpsStartPageIsCaptured) {
    LoopbackServer secure(LoopbackServer::Protocol::Https);
    secure.Serve("/start.htm", ScriptedResponse::Text("<html><img src=\"a.gif\"></html>", "text/html"));
    secure.Serve("/a.gif", ScriptedResponse::Text("GIF89a", "image/gif"));
    std::ostringstream out;
    ASSERT_EQ(RunCapture(Options(secure.Url("/start.htm")), out), 0) << out.str();
    // The page's own links resolve to https and are followed like http ones.
    EXPECT_EQ(secure.RequestCount(), 2u);
    EXPECT_EQ(testing::ListCapturedFiles(capture_).size(), 2u);
    ExpectBrowsable();
}

// The file is read in binary, so bytes such as CR LF and 0x1a come back unchanged. A missing file
// reads as an empty string, which then fails the comparison it is used in.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Link values padded with spaces, a tab, CR LF and a form feed must be trimmed before they are
// fetched. Resources with query strings must be saved byte for byte, and anchors written inside
// CSS comments or JS strings must not be followed.
TEST_F(EndToEnd, RealSitesQueryResourcesKeepTheirBytesAndTypeAndBlanksAroundLinksDoNotCount) {
    LoopbackServer server;
    const std::string css = "body { background: url(\"bg.png\") } /* <a href=\"sub/\"> */";
    const std::string js = "var t = '<a href=\"sub/\">';";
    // The PNG signature holds CR LF and 0x1a, so any text-mode translation on saving would change
    // these bytes.
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";
    server.Serve("/index.html",
                 ScriptedResponse::Text("<html><head><link rel=\"stylesheet\" href=\" _static/s.css?ver=5.2 \">"
                                        "<script src=\"\ty.js?v=1\"></script></head><body><img src=\"i.png?v=2\">"
                                        "<img src=\"x.gif?v=1\"><a href=\" page2.html\">2</a><a href=\"page3.html \">3</a>"
                                        "<a href=\"\r\nlist.php?p=2\f\">l</a><a href=\" https://away.invalid/d/\">d</a>"
                                        "</body></html>",
                                        "text/html"));
    server.Serve("/_static/s.css", ScriptedResponse::Text(css, "text/css"));
    server.Serve("/y.js", ScriptedResponse::Text(js, "application/javascript"));
    server.Serve("/i.png", ScriptedResponse::Text(png, "image/png"));
    server.Serve("/x.gif", ScriptedResponse::Text("GIF89a-x", "image/gif"));
    for (const char* page : {"/page2.html", "/page3.html", "/list.php"})
        server.Serve(page, ScriptedResponse::Text("<html><a href=\"index.html\">home</a></html>", "text/html"));
    std::ostringstream out;
    ASSERT_EQ(RunCapture(Options(server.Url("/index.html")), out), 0) << out.str();

    // Nothing inside the style sheet or the script was taken for a link, no blank for part of one.
    std::set<std::string> requested;
    for (const auto& request : server.Requests()) requested.insert(request.target);
    // The expected set is exact. It has no /sub/ (found only inside the CSS and the script), no
    // /bg.png and nothing on away.invalid, and each target has its blanks stripped, so "
    // page2.html" is fetched as "/page2.html".
    EXPECT_EQ(requested, (std::set<std::string>{"/index.html", "/_static/s.css?ver=5.2", "/y.js?v=1", "/i.png?v=2",
                                                "/x.gif?v=1", "/page2.html", "/page3.html", "/list.php?p=2"}));
    const std::string host = capture_ + "127.0.0.1/";
    // This is the UTF-8 form of the inverted question mark, which replaces '?' in saved names. For
    // example, "_static/s.css?ver=5.2" is saved as "_static/s.css¿ver=5.2.css", with the type's
    // extension added; "x.gif?v=1" gets no extension added.
    const std::string q = "\xC2\xBF";
    EXPECT_EQ(FileBytes(host + "_static/s.css" + q + "ver=5.2.css"), css);
    EXPECT_EQ(FileBytes(host + "y.js" + q + "v=1.js"), js);
    EXPECT_EQ(FileBytes(host + "i.png" + q + "v=2.png"), png);
    EXPECT_EQ(FileBytes(host + "x.gif" + q + "v=1"), "GIF89a-x");
    const std::string index = FileBytes(host + "index.html");
    // The rewritten value keeps the blanks around it.
    EXPECT_NE(index.find("href=\" _static/s.css%C2%BFver%3D5.2.css \""), std::string::npos) << index;
    EXPECT_NE(index.find("href=\"\r\nlist.php%C2%BFp%3D2.html\f\""), std::string::npos) << index;
    ExpectBrowsable();
}

// The start URL carries a user:secret login. The site's own absolute links, which have no login,
// must still count as the same items, be fetched once and be saved under the host's folder.
TEST_F(EndToEnd, RealSitesStartUrlWithALoginIsNamedAndStoredAfterItsHostWhoseOwnLinksItFollows) {
    LoopbackServer server;
    server.Serve("/index.html", ScriptedResponse::Text("<html><a href=\"page2.html\">2</a><a href=\"" +
                                                           server.Url("/page3.html") + "\">3</a></html>",
                                                       "text/html"));
    server.Serve("/page2.html", ScriptedResponse::Text("<html><a href=\"" + server.Url("/index.html") + "\">1</a></html>",
                                                       "text/html"));
    server.Serve("/page3.html", ScriptedResponse::Text("<html><img src=\"/pic.gif\"></html>", "text/html"));
    server.Serve("/pic.gif", ScriptedResponse::Text("GIF89a", "image/gif"));
    const std::string start = "http://user:secret@" + server.Origin().substr(std::string("http://").size()) + "/index.html";
    std::ostringstream out;
    ASSERT_EQ(RunCapture(Options(start), out), 0) << out.str();
    EXPECT_NE(out.str().find("task 127"), std::string::npos) << out.str();
    ASSERT_FALSE(server.Requests().empty());
    // Only the first request, the one for the start URL itself, is checked for an Authorization
    // header.
    EXPECT_FALSE(server.Requests()[0].Header("Authorization").empty());  // the login goes with its URL

    // The site's own links without the login name the same items and files, each fetched once.
    std::multiset<std::string> paths;
    for (const auto& request : server.Requests()) paths.insert(request.Path());
    // A multiset is used so that fetching index.html twice (once with the login, once through
    // page2's absolute link) would show up as a duplicate.
    EXPECT_EQ(paths, (std::multiset<std::string>{"/index.html", "/page2.html", "/page3.html", "/pic.gif"}));
    EXPECT_EQ(testing::ListCapturedFiles(capture_),
              (std::vector<std::string>{"127.0.0.1/index.html", "127.0.0.1/page2.html", "127.0.0.1/page3.html",
                                        "127.0.0.1/pic.gif"}));
    // page2's absolute link back to the start page is rewritten to the relative local name.
    EXPECT_NE(FileBytes(capture_ + "127.0.0.1/page2.html").find("href=\"index.html\""), std::string::npos);
    ExpectBrowsable();
}

// Runs a shell command and returns what it printed.
std::string CommandOutput(const std::string& command) {
    // Output is read until fread returns 0. If popen fails, the result is an empty string, and the
    // command's exit status is never looked at.
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

// Intranet=false selects zip mode: the capture must end by printing "Zipped!" and leave a single
// archive that holds every fetched file.
TEST_F(EndToEnd, ZipModeCaptureEndsZippedWithEveryFileAndItsTitle) {
    LoopbackServer server;
    const test::TestSite site = test::ServeTestSite(server, {});
    CaptureOptions o = Options(site.StartURL);
    o.Intranet = false;
    std::ostringstream out;
    ASSERT_EQ(RunCapture(o, out), 0) << out.str();
    EXPECT_NE(out.str().find("Zipped!"), std::string::npos) << out.str();

    std::vector<std::string> archives;
    for (const auto& entry : std::filesystem::directory_iterator(capture_))
        if (entry.path().extension() == ".zip") archives.push_back(entry.path().string());
    ASSERT_EQ(archives.size(), 1u);
    const std::string zip = archives[0];
    // unzip -tqq tests every entry of the archive quietly. system() returns 0 only when the
    // command exits with 0.
    EXPECT_EQ(::system(("unzip -tqq '" + zip + "' >/dev/null").c_str()), 0);

    // Every file fetched is in the archive, named below the capture folder.
    std::set<std::string> requested;
    for (const auto& request : server.Requests()) requested.insert(request.target);
    std::istringstream names(CommandOutput("zipinfo -1 '" + zip + "'"));
    std::set<std::string> entries;
    for (std::string line; std::getline(names, line);) {
        // rfind with position 0 acts as a starts-with check, so every entry name must begin with
        // the host folder.
        EXPECT_NE(line.rfind("127.0.0.1/", 0), std::string::npos) << line;
        entries.insert(line);
    }
    EXPECT_EQ(entries.size(), requested.size());
    EXPECT_GE(entries.size(), static_cast<std::size_t>(site.Pages + site.Resources));
    // Pages carry their titles as entry comments.
    EXPECT_NE(CommandOutput("zipnote '" + zip + "'").find("@ (comment above this line)"), std::string::npos);
    // Dropping the lines that start with '@' leaves only the comment texts. "Frames" and "Base"
    // are expected among them as page titles of the test site.
    const std::string notes = CommandOutput("zipnote '" + zip + "' | grep -v '^@'");
    EXPECT_NE(notes.find("Frames\n"), std::string::npos) << notes;
    EXPECT_NE(notes.find("Base\n"), std::string::npos) << notes;
}

// SpawnTool puts the tool path in front of the arguments. Unlike the crash-safety helper, it does
// not add --fast or --timeout, so each call here passes its own.
pid_t SpawnTool(const std::vector<std::string>& args, const std::string& log) {
    std::vector<std::string> all = {CORVANE_CAPTURE_TOOL};
    all.insert(all.end(), args.begin(), args.end());
    return testing::SpawnProcess(all, log);
}

using testing::WaitExit;

// The tool is run as a separate process, killed with SIGKILL in the middle of the capture, and
// then resumed from its home alone. The result must be a complete, browsable capture.
TEST_F(EndToEnd, KilledCaptureResumesToEveryItem) {
    LoopbackServer server;
    test::TestSiteOptions site_options;
    site_options.GeneratedPages = 40;
    test::TestSite site = test::ServeTestSite(server, site_options);
    // Slow images, so the process is still at work when it dies.
    for (int k = 0; k < site_options.GeneratedPages; ++k) {
        // Each image is sent in 4-byte pieces with 10 ms pauses; "GIF89a-slow0" is 12 bytes, for
        // example. This keeps downloads in flight when the kill arrives.
        ScriptedResponse slow = ScriptedResponse::Text("GIF89a-slow" + std::to_string(k), "image/gif");
        slow.trickle_bytes = 4;
        slow.trickle_pause = std::chrono::milliseconds(10);
        server.Serve("/site/img/p" + std::to_string(k) + "_0.gif", slow);
    }
    const std::vector<std::string> first = {"--fast", "--home", home_, site.StartURL, capture_, "intranet"};
    const pid_t pid = SpawnTool(first, root_ + "first.log");
    ASSERT_GT(pid, 0);
    // The process is killed whether or not 40 requests came within 60 s, so it never outlives the
    // test. The check that it really got halfway is made only after it has been reaped.
    const bool halfway = server.WaitForRequests(40, std::chrono::seconds(60));
    ::kill(pid, SIGKILL);
    // WaitExit reports a process killed by a signal as 128 plus the signal number.
    EXPECT_EQ(WaitExit(pid), 128 + SIGKILL);
    ASSERT_TRUE(halfway);
    // The log is removed because ExpectBrowsable allows nothing in root_ except the capture and
    // home folders.
    std::filesystem::remove(root_ + "first.log");

    // The resume gets only the home folder; the URL, the destination and the mode come from the
    // task saved by the killed run.
    const pid_t again = SpawnTool({"--fast", "--resume", "--home", home_, "--timeout", "120"}, root_ + "again.log");
    ASSERT_GT(again, 0);
    const int code = WaitExit(again);
    std::ifstream log(root_ + "again.log");
    std::stringstream text;
    text << log.rdbuf();
    ASSERT_EQ(code, 0) << text.str();
    std::filesystem::remove(root_ + "again.log");
    ExpectBrowsable();
    std::set<std::string> paths;
    for (const auto& request : server.Requests()) paths.insert(request.target);
    // The killed process may leave the temporary file of a write or download it never finished, or a
    // page's kept original (names holding ':'); no page links to them.
    std::vector<std::string> files;
    // Leftovers in the ".corvane-" folders and names holding ':' are skipped, so that only real
    // items are counted against the requests.
    for (const auto& f : testing::ListCapturedFiles(capture_))
        if (f.find("/.corvane-") == std::string::npos && f.find(':') == std::string::npos) files.push_back(f);
    std::string listing;
    for (const auto& f : files) listing += f + "\n";
    // One saved file for each distinct request target is expected; the listing is printed on
    // failure to show any extra or missing file.
    EXPECT_EQ(files.size(), paths.size()) << listing;
    EXPECT_GE(paths.size(), static_cast<std::size_t>(site.Pages + site.Resources));
}

// Same fixture under its own name, so that these engine-fault tests can be filtered as a group.
class EngineFaultsEndToEnd : public EndToEnd {};

// Empty files came as Saved items without a file, so every link to them was broken.
TEST_F(EngineFaultsEndToEnd, ASiteHoldingEmptyFilesLeavesNoBrokenLink) {
    // Two empty bodies and a 204 with no body must each still become a saved file, so that the
    // links to them resolve.
    LoopbackServer server;
    server.Serve("/start.htm", ScriptedResponse::Text("<html><a href=\"empty.htm\">e</a><img src=\"blank.gif\">"
                                                      "<a href=\"dir/none.txt\">n</a></html>",
                                                      "text/html"));
    server.Serve("/empty.htm", ScriptedResponse::Text("", "text/html"));
    server.Serve("/blank.gif", ScriptedResponse::Text("", "image/gif"));
    server.Serve("/dir/none.txt", ScriptedResponse::Status(204));
    std::ostringstream out;
    ASSERT_EQ(RunCapture(Options(server.Url("/start.htm")), out), 0) << out.str();
    EXPECT_EQ(server.RequestCount(), 4u);
    ExpectBrowsable();
    const auto files = testing::ListCapturedFiles(capture_);
    // Four files are expected: the start page plus the three empty items.
    EXPECT_EQ(files.size(), 4u);
    for (const auto& f : files) EXPECT_EQ(f.find(':'), std::string::npos) << f;  // no temporary file left
}

// A link planted inside the capture folder must not carry the capture's writes out of it; the capture
// folder itself may be reached through a link.
TEST_F(EngineFaultsEndToEnd, ALinkBelowTheCaptureFolderIsNeverWrittenThrough) {
    LoopbackServer server;
    server.Serve("/start.htm", ScriptedResponse::Text("<html><a href=\"sub/page.htm\">p</a>"
                                                      "<img src=\"sub/pic.gif\"><img src=\"top.gif\"></html>",
                                                      "text/html"));
    server.Serve("/sub/page.htm", ScriptedResponse::Text("<html>away</html>", "text/html"));
    server.Serve("/sub/pic.gif", ScriptedResponse::Text("GIF89a", "image/gif"));
    server.Serve("/top.gif", ScriptedResponse::Text("GIF89a", "image/gif"));
    // "linked" is a symlink to "real" and is used as the destination, which is allowed. Inside
    // real, the folder that sub/page.htm would be written to is replaced with a symlink to
    // "outside", which must stay empty.
    const std::string real = root_ + "real/";
    const std::string outside = root_ + "outside/";
    std::filesystem::create_directories(outside);
    std::filesystem::create_directories(real);
    std::filesystem::create_directory_symlink(real, root_ + "linked");
    // GetLocalFileName gives the local path the capture would use for the URL. Cutting it at the
    // last '/' gives the folder that holds page.htm, and that folder is turned into the planted
    // link.
    const std::string sub = GetLocalFileName(real, "", server.Url("/sub/page.htm"));
    const std::string sub_folder = sub.substr(0, sub.rfind('/'));
    // Only the parent of that folder is created, so the symlink can be placed where the real
    // folder would have been.
    std::filesystem::create_directories(sub_folder.substr(0, sub_folder.rfind('/')));
    std::filesystem::create_directory_symlink(outside, sub_folder);

    CaptureOptions o = Options(server.Url("/start.htm"));
    o.Destination = root_ + "linked/";
    std::ostringstream out;
    // The exit code is not checked: whether the run counts as a success does not matter here, only
    // where it wrote.
    RunCapture(o, out);
    EXPECT_TRUE(std::filesystem::is_empty(outside)) << out.str();
    EXPECT_TRUE(std::filesystem::is_symlink(sub_folder));
    // top.gif sits outside the planted link, so it must still be written, through the linked
    // destination, into real.
    EXPECT_TRUE(std::filesystem::exists(GetLocalFileName(real, "", server.Url("/top.gif")))) << out.str();
}

// A capture tool that captures as the program does, and says so when the start page failed.
using HostileParseTool = EndToEnd;

// The task file (.cvt) the run left under home is loaded as a profile and compared, key by key,
// with a fresh default profile. If several .cvt files are found, the last one the iterator reaches
// is used.
TEST_F(HostileParseTool, CapturesWithTheProfileANewProfileFileReadsAs) {
    LoopbackServer server;
    server.Serve("/start.htm", ScriptedResponse::Text("<html>start</html>", "text/html"));
    std::ostringstream out;
    ASSERT_EQ(RunCapture(Options(server.Origin() + "/start.htm"), out), 0) << out.str();

    std::string file;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home_))
        if (entry.path().extension() == ".cvt") file = entry.path().string();
    ASSERT_FALSE(file.empty());
    const TIniFile ini(file);
    TCVProfile used;
    used.LoadFrom(ini);
    TCVProfile defaults;
    defaults.LoadDefaults();
    // Both sides are read from profiles, so this pins the default value itself and not just the
    // two sides agreeing.
    EXPECT_EQ(defaults.ConvertUnfollowedLinks, 1);  // a profile without the key reads as 1
    EXPECT_EQ(used.ConvertUnfollowedLinks, defaults.ConvertUnfollowedLinks);
    EXPECT_EQ(used.ConvertFollowedLinks, defaults.ConvertFollowedLinks);
    EXPECT_EQ(used.AggressiveParser, defaults.AggressiveParser);
    EXPECT_EQ(used.UseStartPageTitle, defaults.UseStartPageTitle);
    EXPECT_EQ(used.FileTypes.CommaText(), defaults.FileTypes.CommaText());
}

// A start page answering 404, a start page answering 503, and a body cut after 100 of its 4000
// bytes must each end with exit code 3 and a final "Download Stopped" line naming the cause, in
// both intranet and zip mode.
TEST_F(HostileParseTool, AStartPageThatFailsEndsWithItsStatusAndExitCode3InBothModes) {
    LoopbackServer server;
    server.Serve("/missing.htm", ScriptedResponse::Status(404));
    server.Serve("/busy.htm", ScriptedResponse::Status(503));
    ScriptedResponse cut = ScriptedResponse::Text(std::string(4000, 'x'), "text/html");
    cut.cut_after = 100;
    server.Serve("/cut.htm", cut);
    for (const bool intranet : {true, false}) {
        for (const auto& [path, text] : {std::pair{"/missing.htm", "404 Not Found"},
                                         std::pair{"/busy.htm", "503 Service Unavailable"},
                                         std::pair{"/cut.htm", "Transfer Incomplete"}}) {
            CaptureOptions o = Options(server.Url(path));
            o.TimeoutSeconds = 30;
            o.Intranet = intranet;
            // Quiet is turned off so that the status lines are written to out, where the last one
            // is checked.
            o.Quiet = false;
            // Each run gets its own home so that no run finds an earlier run's task.
            // to_string(true) is "1" and the path keeps its leading '/', which gives homes such as
            // home_/run-1/missing.htm/.
            o.Home = home_ + "run-" + std::to_string(intranet) + path + "/";
            std::ostringstream out;
            EXPECT_EQ(RunCapture(o, out), 3) << out.str();
            // The search starts at size-2 so that the trailing newline is skipped and the newline
            // before it is found. For "a\nDownload Stopped  404 Not Found\n" this gives the last
            // line. With no earlier newline, npos+1 wraps to 0 and the whole output is used.
            const std::string last = out.str().substr(out.str().rfind('\n', out.str().size() - 2) + 1);
            // There are two spaces after "Stopped", and the line must begin with the text; a match
            // later in the line does not count.
            EXPECT_EQ(last.find("Download Stopped  " + std::string(text)), 0u) << last;  // never a success
        }
    }
}

}  // namespace
}  // namespace corvane
