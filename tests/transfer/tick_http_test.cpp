#include "platform/rtl/headless_main_loop.h"
#include "transfer/global_offline.h"
#include "transfer/tick_http.h"
#include "tests/support/loopback_server.h"
#include "tests/transfer/kit_test_helpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

namespace corvane {
namespace {

using test::LoopbackServer;
using test::Perform;
using test::ReadAll;
using test::ScriptedResponse;
namespace fs = std::filesystem;

class TickHTTPFetch : public ::testing::Test {
protected:
    void SetUp() override {
        test::TrustTestAuthority();
        SetTimeouts(5000, 5000);
        const char* home = std::getenv("CORVANE_HOME");
        folder_ = std::string(home && *home ? home : ::testing::TempDir()) + "/tick-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override {
        SetTimeouts(60000, 60000);
        fs::remove_all(folder_);
    }
    static void SetTimeouts(DWORD connect_ms, DWORD receive_ms) {
        InternetSetOptionA(nullptr, INTERNET_OPTION_CONNECT_TIMEOUT, &connect_ms, sizeof connect_ms);
        InternetSetOptionA(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT, &receive_ms, sizeof receive_ms);
    }
    std::string Path(const std::string& leaf) const { return folder_ + "/" + leaf; }
    bool NoPartFiles() const {
        for (const auto& entry : fs::directory_iterator(folder_))
            if (entry.path().extension() == ".part") return false;
        return true;
    }

    LoopbackServer server_;
    std::string folder_;
};

TEST_F(TickHTTPFetch, SendsTheExactRequestLine) {
    server_.Serve("/a/b%20c", ScriptedResponse::Text("body"));
    TickHTTP http;
    http.UserAgent = "";
    http.SetURL(server_.Url("/a/b%20c?x=1#fragment"));
    EXPECT_EQ(http.Path(), "/a/b%20c?x=1");
    EXPECT_EQ(http.ExtraInfo(), "?x=1#fragment");
    ASSERT_EQ(Perform(http), 0) << http.LastErrorText();
    const auto request = server_.LastRequest();
    EXPECT_EQ(request.raw.substr(0, request.raw.find("\r\n")), "GET /a/b%20c?x=1 HTTP/1.0");
    EXPECT_EQ(request.Header("Host"), "127.0.0.1:" + std::to_string(server_.Port()));
    EXPECT_FALSE(request.HasHeader("Accept"));
    EXPECT_FALSE(request.HasHeader("User-Agent"));
    EXPECT_FALSE(request.HasHeader("Authorization"));
    EXPECT_EQ(request.Header("Connection"), "Keep-Alive");
    EXPECT_FALSE(request.HasHeader("Pragma"));  // UseCache: revalidate, a plain GET
    EXPECT_EQ(http.StatusLine(), "HTTP/1.1 200 OK");
    http.UseCache = false;  // reload
    ASSERT_EQ(Perform(http), 0);
    EXPECT_EQ(server_.LastRequest().Header("Pragma"), "no-cache");
}

TEST_F(TickHTTPFetch, EscapesInTheUrlNeverBecomeRequestBytes) {
    TickHTTP http;
    http.UserAgent = "Agent\r\nX-Agent-Injected: 1";
    http.SetURL(server_.Url("/x%0D%0AX-Injected:%201/a b%2F..%3Fq"));
    ASSERT_EQ(Perform(http), 151);  // the fallback 404
    const auto request = server_.LastRequest();
    EXPECT_EQ(request.target, "/x%0D%0AX-Injected:%201/a%20b%2F..%3Fq");
    EXPECT_FALSE(request.HasHeader("X-Injected"));
    EXPECT_FALSE(request.HasHeader("X-Agent-Injected"));
}

TEST_F(TickHTTPFetch, LoginFromTheUrlIsDecodedAndAnswersBasicAuth) {
    server_.RequireBasicAuth("/private", "us@er", "p:w", ScriptedResponse::Text("secret"));
    TickHTTP http;
    http.LocalFile = Path("private.txt");
    http.SetURL(server_.Url("/private"));
    EXPECT_EQ(Perform(http), 151);
    EXPECT_EQ(http.LastErrorText(), "401 Unauthorized");
    http.SetURL("http://us%40er:p%3Aw@127.0.0.1:" + std::to_string(server_.Port()) + "/private");
    EXPECT_EQ(http.User, "us@er");
    ASSERT_EQ(Perform(http), 0) << http.LastErrorText();
    EXPECT_EQ(ReadAll(Path("private.txt")), "secret");
    http.SetURL(server_.Url("/private"));
    http.User = "us@er\r\n";  // set after the URL, as the engine does; control bytes are dropped
    http.Password = "p:w";
    EXPECT_EQ(Perform(http), 0);
}

TEST_F(TickHTTPFetch, StatusOtherThan2xxIsError151AndKeepsTheEarlierFile) {
    server_.Serve("/ok", ScriptedResponse::Text("fresh"));
    server_.Serve("/partial", ScriptedResponse::Status(206, "part"));
    server_.Serve("/missing", ScriptedResponse::Text("not here", "text/html", 404));
    server_.Serve("/same", ScriptedResponse::Status(304));
    const std::string file = Path("page.htm");
    std::ofstream(file) << "earlier copy";

    TickHTTP http;
    http.LocalFile = file;
    http.SetURL(server_.Url("/missing"));
    EXPECT_EQ(Perform(http), 151);
    EXPECT_EQ(http.LastError(), 151);
    EXPECT_EQ(http.LastErrorText(), "404 Not Found");
    EXPECT_EQ(ReadAll(file), "earlier copy");
    http.SetURL(server_.Url("/same"));
    EXPECT_EQ(Perform(http), 151);
    EXPECT_EQ(http.LastErrorText(), "304 Not Modified");
    http.SetURL(server_.Url("/partial"));
    EXPECT_EQ(Perform(http), 0);
    EXPECT_EQ(ReadAll(file), "part");
    http.SetURL(server_.Url("/ok"));
    EXPECT_EQ(Perform(http), 0);
    EXPECT_EQ(ReadAll(file), "fresh");
    EXPECT_TRUE(NoPartFiles());
}

TEST_F(TickHTTPFetch, HeaderEventsKeepTheLeadingBlankAndEndWithAnEmptyPair) {
    server_.Serve("/h", ScriptedResponse::Text("12345").Header("Last-Modified", "Tue, 01 Dec 2026 10:00:00 GMT"));
    TickHTTP http;
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<std::string> order;
    http.OnHeader = [&](TickHTTP&, const std::string& field, const std::string& value) {
        headers.emplace_back(field, value);
        order.push_back("header");
    };
    http.OnStartTransfer = [&](TickWinInet&) { order.push_back("start"); };
    std::string received;
    http.OnTransfer = [&](TickWinInet&, std::int64_t total, const std::string& text) {
        received += text;
        EXPECT_EQ(total, static_cast<std::int64_t>(received.size()));
        order.push_back("transfer");
    };
    http.OnEndTransfer = [&](TickWinInet&) { order.push_back("end"); };
    http.SetURL(server_.Url("/h"));
    ASSERT_EQ(Perform(http), 0);
    EXPECT_EQ(received, "12345");
    ASSERT_FALSE(headers.empty());
    EXPECT_EQ(headers.back(), std::make_pair(std::string(), std::string()));
    EXPECT_NE(std::find(headers.begin(), headers.end(), std::make_pair(std::string("Content-Length"), std::string(" 5"))),
              headers.end());
    EXPECT_NE(std::find(headers.begin(), headers.end(),
                        std::make_pair(std::string("Last-Modified"), std::string(" Tue, 01 Dec 2026 10:00:00 GMT"))),
              headers.end());
    EXPECT_EQ(static_cast<int>(headers.size()), http.ResponseHeaders().Count());
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[order.size() - 3], "start");
    EXPECT_EQ(order[order.size() - 2], "transfer");
    EXPECT_EQ(order.back(), "end");
}

TEST_F(TickHTTPFetch, OnlyTheFinalResponseOfARedirectIsReported) {
    server_.Redirect("/old", "/new", 301);
    server_.Serve("/new", ScriptedResponse::Text("moved here"));
    TickHTTP http;
    std::vector<std::string> fields;
    http.OnHeader = [&](TickHTTP&, const std::string& field, const std::string&) { fields.push_back(field); };
    http.LocalFile = Path("moved.htm");
    http.SetURL(server_.Url("/old"));
    ASSERT_EQ(Perform(http), 0);
    EXPECT_EQ(http.StatusLine(), "HTTP/1.1 200 OK");
    EXPECT_EQ(std::count(fields.begin(), fields.end(), "Location"), 0);
    EXPECT_EQ(ReadAll(Path("moved.htm")), "moved here");
    EXPECT_EQ(server_.RequestCount(), 2u);
}

TEST_F(TickHTTPFetch, SchemesAreCheckedPerComponent) {
    TickHTTP http;
    http.SetURL("ftp://127.0.0.1/file.bin");
    EXPECT_EQ(Perform(http), 153);
    EXPECT_EQ(http.LastErrorText(), "Specified URLScheme is invalid.");
    LoopbackServer tls(LoopbackServer::Protocol::Https);
    tls.Serve("/s", ScriptedResponse::Text("over tls"));
    http.SetURL(tls.Url("/s"));
    EXPECT_EQ(Perform(http), 153);
    EXPECT_EQ(tls.RequestCount(), 0u);

    TickHTTPS https;
    EXPECT_EQ(https.Port(), 443);
    https.LocalFile = Path("secure.txt");
    https.SetURL(tls.Url("/s"));
    ASSERT_EQ(Perform(https), 0) << https.LastErrorText();
    EXPECT_EQ(ReadAll(Path("secure.txt")), "over tls");
    EXPECT_TRUE(tls.LastRequest().tls);

    LoopbackServer untrusted(test::TestCertificates::Instance().Untrusted());
    https.SetURL(untrusted.Url("/s"));
    EXPECT_EQ(Perform(https), 12045);
    EXPECT_EQ(https.LastErrorText(), "[12045] Invalid Certification Authority..");

    http.SetURL("http:///nohost");
    EXPECT_EQ(Perform(http), 152);
    EXPECT_THROW(http.SetURL("no url at all"), EInetKitError);
}

// A saved item always has its file, so a capture never links to a missing one.
TEST_F(TickHTTPFetch, AnEmptyBodyCreatesAnEmptyFile) {
    server_.Serve("/empty", ScriptedResponse::Status(200));
    TickHTTP http;
    http.LocalFile = Path("empty.htm");
    http.SetURL(server_.Url("/empty"));
    ASSERT_EQ(Perform(http), 0);
    ASSERT_TRUE(fs::is_regular_file(Path("empty.htm")));
    EXPECT_EQ(fs::file_size(Path("empty.htm")), 0u);
    EXPECT_TRUE(NoPartFiles());
}

TEST_F(TickHTTPFetch, AShortBodyIsAnErrorAndLeavesNoPartialFile) {
    ScriptedResponse cut = ScriptedResponse::Text(std::string(500, 'x'));
    cut.declared_length = 1000;
    server_.Serve("/cut", cut);
    const std::string file = Path("cut.bin");
    std::ofstream(file) << "earlier copy";
    TickHTTP http;
    bool ended = false;
    http.OnEndTransfer = [&](TickWinInet&) { ended = true; };
    http.LocalFile = file;
    http.SetURL(server_.Url("/cut"));
    EXPECT_EQ(Perform(http), 12030);
    EXPECT_FALSE(ended);
    EXPECT_EQ(ReadAll(file), "earlier copy");
    EXPECT_TRUE(NoPartFiles());
}

TEST_F(TickHTTPFetch, ACancelFromAnotherThreadEndsTheTransferAsAnError) {
    ScriptedResponse slow = ScriptedResponse::Text(std::string(400, 'z'));
    slow.trickle_bytes = 4;
    slow.trickle_pause = std::chrono::milliseconds(50);
    server_.Serve("/slow", slow);
    TickHTTPS http;
    std::atomic<bool> ended{false};
    std::atomic<int> blocks{0};
    http.OnEndTransfer = [&](TickWinInet&) { ended = true; };
    http.OnTransfer = [&](TickWinInet&, std::int64_t, const std::string&) { ++blocks; };
    http.LocalFile = Path("slow.bin");
    http.SetURL(server_.Url("/slow"));
    std::thread stopper([&] {
        while (blocks < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        http.SetAction(TickHTTPActions::Idle);
    });
    const auto started = std::chrono::steady_clock::now();
    const int code = Perform(http);
    const auto took = std::chrono::steady_clock::now() - started;
    stopper.join();
    EXPECT_EQ(code, 12017);
    EXPECT_LT(took, std::chrono::seconds(10));  // far below the 20 s the whole body would take
    EXPECT_FALSE(ended);
    EXPECT_FALSE(fs::exists(Path("slow.bin")));
    EXPECT_TRUE(NoPartFiles());
    EXPECT_FALSE(http.Busy());
    EXPECT_EQ(http.Action(), TickHTTPActions::Idle);

    // The component serves the next request normally.
    server_.Serve("/after", ScriptedResponse::Text("next"));
    http.SetURL(server_.Url("/after"));
    EXPECT_EQ(Perform(http), 0);
    EXPECT_EQ(ReadAll(Path("slow.bin")), "next");
}

TEST_F(TickHTTPFetch, ASecondActionWhileBusyIsRefused) {
    ScriptedResponse slow = ScriptedResponse::Text(std::string(60, 'z'));
    slow.trickle_bytes = 2;
    slow.trickle_pause = std::chrono::milliseconds(20);
    server_.Serve("/slow", slow);
    TickHTTP http;
    std::atomic<int> blocks{0};
    http.OnTransfer = [&](TickWinInet&, std::int64_t, const std::string&) { ++blocks; };
    http.SetURL(server_.Url("/slow"));
    int first = -1;
    std::thread caller([&] { first = Perform(http); });
    while (blocks < 1) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    try {
        http.Execute(static_cast<int>(TickHTTPActions::Get));
        ADD_FAILURE() << "no exception";
    } catch (const EInetKitError& e) {
        EXPECT_EQ(e.Code(), 143);
        EXPECT_STREQ(e.what(), "Busy performing current action: 143");
    }
    caller.join();
    EXPECT_EQ(first, 0);
}

TEST_F(TickHTTPFetch, PostSendsTheDataAndTheAttachedFile) {
    server_.Serve("/form", ScriptedResponse::Text("thanks"));
    std::ofstream(Path("attach.bin"), std::ios::binary) << "+attached";
    TickHTTP http;
    http.PostData = "a=1&b=2";
    http.AttachedFile = Path("attach.bin");
    http.ContentType = "application/x-www-form-urlencoded";
    http.From = "tests@example.invalid";
    http.SetURL(server_.Url("/form"));
    ASSERT_EQ(Perform(http, TickHTTPActions::Post), 0);
    const auto request = server_.LastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, "a=1&b=2+attached");
    EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(request.Header("From"), "tests@example.invalid");
    http.AttachedFile = Path("none.bin");
    EXPECT_EQ(Perform(http, TickHTTPActions::Post), 302);
    EXPECT_EQ(http.LastErrorText(), "Can't open attached file for reading.");
}

TEST_F(TickHTTPFetch, TimeoutsAreReportedAs12002) {
    SetTimeouts(5000, 200);
    ScriptedResponse stall = ScriptedResponse::Text("never");
    stall.stall_after_headers = true;
    server_.Serve("/stall", stall);
    TickHTTP http;
    http.LocalFile = Path("stall.htm");
    http.SetURL(server_.Url("/stall"));
    EXPECT_EQ(Perform(http), 12002);
    EXPECT_EQ(http.LastErrorText(), "[12002] Internet Timeout..");
    EXPECT_FALSE(fs::exists(Path("stall.htm")));
}

TEST_F(TickHTTPFetch, AnActionOnTheMainThreadKeepsServingTheMainLoop) {
    HeadlessMainLoop loop;  // made here, so this thread is its main thread
    ASSERT_TRUE(loop.IsMainThread());
    ScriptedResponse body = ScriptedResponse::Text("abcdef");
    body.trickle_bytes = 2;
    body.trickle_pause = std::chrono::milliseconds(5);
    server_.Serve("/m", body);
    TickHTTP http;
    std::string seen;  // touched on the main thread only
    // A handler on the worker that calls onto the main thread: without serving, both would wait for ever.
    http.OnTransfer = [&](TickWinInet&, std::int64_t, const std::string& text) {
        loop.InvokeBlocking([&] {
            EXPECT_TRUE(loop.IsMainThread());
            seen += text;
        });
    };
    http.SetURL(server_.Url("/m"));
    ASSERT_EQ(Perform(http), 0);
    EXPECT_EQ(seen, "abcdef");
}

TEST_F(TickHTTPFetch, CancellingFromTheMainThreadServesAWorkerBlockedOnIt) {
    HeadlessMainLoop loop;
    ScriptedResponse slow = ScriptedResponse::Text(std::string(400, 'q'));
    slow.trickle_bytes = 4;
    slow.trickle_pause = std::chrono::milliseconds(20);
    server_.Serve("/slow", slow);
    TickHTTP http;
    std::atomic<int> blocks{0};
    // Each block is reported onto the main thread, as the connection views are.
    http.OnTransfer = [&](TickWinInet&, std::int64_t, const std::string&) {
        loop.InvokeBlocking([] {});
        ++blocks;
    };
    http.SetURL(server_.Url("/slow"));
    int code = -1;
    std::thread connection([&] { code = Perform(http); });
    ASSERT_TRUE(loop.RunUntil([&] { return blocks >= 2; }, std::chrono::seconds(10)));
    http.SetAction(TickHTTPActions::Idle);  // waits for the worker while serving its blocking calls
    connection.join();
    EXPECT_EQ(code, 12017);
}

TEST_F(TickHTTPFetch, ParallelComponentsShareConnectionsAndCookies) {
    server_.Serve("/login", ScriptedResponse::Text("in").Header("Set-Cookie", "id=42; Path=/"));
    server_.Handle("/page", [](const test::ReceivedRequest& request) {
        return ScriptedResponse::Text(request.Path() + " " + request.Header("Cookie"));
    });
    {
        TickHTTPS login;
        login.SetURL(server_.Url("/login"));
        ASSERT_EQ(Perform(login), 0);
    }
    constexpr int kThreads = 5;
    constexpr int kFetches = 8;
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            TickHTTPS http;
            http.LocalFile = Path("page" + std::to_string(t) + ".htm");
            for (int i = 0; i < kFetches; ++i) {
                http.SetURL(server_.Url("/page"));
                if (Perform(http) == 0 && ReadAll(http.LocalFile) == "/page id=42") ++good;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(good.load(), kThreads * kFetches);
    // Kept-alive connections are reused: far fewer connections than requests.
    EXPECT_LE(server_.ConnectionCount(), kThreads + 1);
}

std::mutex g_status_mutex;

TEST_F(TickHTTPFetch, StatusEventsFollowTheTransfer) {
    LoopbackServer fresh;  // a new port: the connection is opened, not reused
    fresh.Serve("/s", ScriptedResponse::Text("status"));
    TickHTTP http;
    std::vector<std::pair<int, std::string>> events;
    std::thread::id event_thread;
    http.OnStatus = [&](TickWinInet&, int code, const std::string& text) {
        std::lock_guard lock(g_status_mutex);
        events.emplace_back(code, text);
        event_thread = std::this_thread::get_id();
    };
    http.SetURL(fresh.Url("/s"));
    ASSERT_EQ(Perform(http), 0);
    std::vector<int> codes;
    for (const auto& e : events) codes.push_back(e.first);
    EXPECT_EQ(codes, (std::vector<int>{10, 11, 20, 21, 30, 31, 40, 41}));
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events[0].second, "Looking up the IP address 127.0.0.1");
    EXPECT_EQ(events[3].second, "Successfully connected to 127.0.0.1");
    EXPECT_EQ(events[7].second, "Successfully received a response from the server.");
    EXPECT_NE(event_thread, std::this_thread::get_id());  // events run on the worker
}

TEST_F(TickHTTPFetch, ResetHeadersClearsTheRequestFields) {
    TickHTTP http;
    http.SetURL("http://127.0.0.1:81/x?y");
    http.PostData = "p";
    http.Accept = "text/html";
    http.LocalFile = "f";
    ASSERT_EQ(Perform(http, TickHTTPActions::ResetHeaders), 0);
    EXPECT_EQ(http.URL(), "");
    EXPECT_EQ(http.Path(), "");
    EXPECT_EQ(http.Port(), 80);
    EXPECT_EQ(http.PostData, "");
    EXPECT_EQ(http.Accept, "");
    EXPECT_EQ(http.LocalFile, "");
    EXPECT_EQ(Perform(http, TickHTTPActions::Idle), 0);  // idle: closes on this thread
}

TEST_F(TickHTTPFetch, OfflineStateFailsEveryRequestAtOnce) {
    server_.Serve("/", ScriptedResponse::Text("x"));
    TickHTTP http;
    http.SetURL(server_.Url("/"));
    SetGlobalOffline(true);
    EXPECT_TRUE(IsGlobalOffline());
    const int code = Perform(http);
    SetGlobalOffline(false);
    EXPECT_FALSE(IsGlobalOffline());
    EXPECT_EQ(code, 12163);
    EXPECT_EQ(server_.ConnectionCount(), 0);
    EXPECT_EQ(Perform(http), 0);
}

}  // namespace
}  // namespace corvane
