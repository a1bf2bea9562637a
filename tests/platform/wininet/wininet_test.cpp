#include "platform/wininet/wininet.h"
#include "tests/support/loopback_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace corvane {
namespace {

using test::LoopbackServer;
using test::ScriptedResponse;

struct Result {
    bool ok = false;
    DWORD error = 0;
    std::string raw_headers;
    std::string body;
};

std::string QueryText(HINTERNET request, DWORD level) {
    DWORD length = 0;
    HttpQueryInfoA(request, level, nullptr, &length, nullptr);
    std::string text(length, '\0');
    if (!HttpQueryInfoA(request, level, text.data(), &length, nullptr)) return {};
    text.resize(length);
    return text;
}

// One transaction through the layer, the way the transfer kit drives it.
Result Fetch(const std::string& url, DWORD flags = INTERNET_FLAG_RELOAD, const char* agent = "LayerTest",
             const char* accept = nullptr) {
    Result result;
    URL_COMPONENTSA parts;
    if (!InternetCrackUrlA(url.c_str(), 0, 0, &parts)) {
        result.error = GetLastError();
        return result;
    }
    if (parts.nScheme == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
    HINTERNET inet = InternetOpenA(agent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET conn = InternetConnectA(inet, parts.hostName.c_str(), parts.nPort, parts.userName.c_str(),
                                      parts.password.c_str(), INTERNET_SERVICE_HTTP, 0, 1);
    const char* accept_types[] = {accept, nullptr};
    HINTERNET request = HttpOpenRequestA(conn, "GET", EncodeRequestTarget(parts.urlPath + parts.extraInfo).c_str(),
                                         "HTTP/1.0", nullptr, accept ? accept_types : nullptr, flags, 1);
    result.ok = request && HttpSendRequestA(request, nullptr, 0, nullptr, 0);
    if (result.ok) {
        result.raw_headers = QueryText(request, HTTP_QUERY_RAW_HEADERS_CRLF);
        for (;;) {
            DWORD available = 0;
            if (!InternetQueryDataAvailable(request, &available, 0, 0)) {
                result.ok = false;
                break;
            }
            if (available == 0) break;
            std::string block(available, '\0');
            DWORD read = 0;
            if (!InternetReadFile(request, block.data(), available, &read)) {
                result.ok = false;
                break;
            }
            result.body.append(block, 0, read);
        }
    }
    if (!result.ok) result.error = GetLastError();
    InternetCloseHandle(request);
    InternetCloseHandle(conn);
    InternetCloseHandle(inet);
    return result;
}

class WinInetLayer : public ::testing::Test {
protected:
    void SetUp() override {
        test::TrustTestAuthority();
        SetTimeouts(5000, 5000);
    }
    void TearDown() override { SetTimeouts(60000, 60000); }
    static void SetTimeouts(DWORD connect_ms, DWORD receive_ms) {
        InternetSetOptionA(nullptr, INTERNET_OPTION_CONNECT_TIMEOUT, &connect_ms, sizeof connect_ms);
        InternetSetOptionA(nullptr, INTERNET_OPTION_RECEIVE_TIMEOUT, &receive_ms, sizeof receive_ms);
    }
    LoopbackServer server_;
};

TEST_F(WinInetLayer, SendsAPlainHttp10RequestWithKeepAliveAndNoAcceptOrEncoding) {
    server_.Serve("/a/b%20c", ScriptedResponse::Text("hello"));
    const Result r = Fetch(server_.Url("/a/b%20c?x=1#frag"), INTERNET_FLAG_RESYNCHRONIZE);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.body, "hello");
    const auto request = server_.LastRequest();
    EXPECT_EQ(request.raw.substr(0, request.raw.find("\r\n")), "GET /a/b%20c?x=1 HTTP/1.0");
    EXPECT_EQ(request.Header("Host"), "127.0.0.1:" + std::to_string(server_.Port()));
    EXPECT_EQ(request.Header("Connection"), "Keep-Alive");
    EXPECT_EQ(request.Header("User-Agent"), "LayerTest");
    EXPECT_FALSE(request.HasHeader("Accept"));
    EXPECT_FALSE(request.HasHeader("Accept-Encoding"));
    EXPECT_FALSE(request.HasHeader("Pragma"));  // resynchronise: a plain GET
    EXPECT_FALSE(request.HasHeader("Cache-Control"));
}

TEST_F(WinInetLayer, ReloadAsksCachesToStandAsideAndAcceptIsSentWhenGiven) {
    server_.Serve("/", ScriptedResponse::Text("x"));
    ASSERT_TRUE(Fetch(server_.Url("/"), INTERNET_FLAG_RELOAD, "", "text/html").ok);
    const auto request = server_.LastRequest();
    EXPECT_EQ(request.Header("Pragma"), "no-cache");
    EXPECT_EQ(request.Header("Cache-Control"), "no-cache");
    EXPECT_EQ(request.Header("Accept"), "text/html");
    EXPECT_FALSE(request.HasHeader("User-Agent"));
}

TEST_F(WinInetLayer, ControlCharactersNeverReachTheRequestHead) {
    server_.Serve("/", ScriptedResponse::Text("x"));
    ASSERT_TRUE(Fetch(server_.Url("/"), 0, "Agent\r\nX-Injected: 1").ok);
    const auto request = server_.LastRequest();
    EXPECT_FALSE(request.HasHeader("X-Injected"));
    EXPECT_EQ(request.Header("User-Agent"), "AgentX-Injected: 1");
    EXPECT_EQ(EncodeRequestTarget("/a b\r\n\"<>\\^`{|}%41\x7f\xc3"), "/a%20b%0D%0A%22%3C%3E%5C%5E%60%7B%7C%7D%41%7F%C3");
}

TEST_F(WinInetLayer, KeepAliveReusesTheConnectionAcrossRequests) {
    server_.Serve("/k", ScriptedResponse::Text("kept"));
    ASSERT_TRUE(Fetch(server_.Url("/k")).ok);
    ASSERT_TRUE(Fetch(server_.Url("/k")).ok);
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].connection, requests[1].connection);
    EXPECT_EQ(server_.ConnectionCount(), 1);
}

TEST_F(WinInetLayer, RedirectsReportOnlyTheFinalResponseAndStopAfterTwenty) {
    server_.Redirect("/r1", "/r2", 301);
    server_.Redirect("/r2", server_.Url("/final"), 302);
    server_.Serve("/final", ScriptedResponse::Text("landed").Header("X-Final", "yes"));
    const Result r = Fetch(server_.Url("/r1"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.body, "landed");
    EXPECT_EQ(r.raw_headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << r.raw_headers;
    EXPECT_NE(r.raw_headers.find("X-Final: yes\r\n"), std::string::npos);
    EXPECT_EQ(r.raw_headers.find("Location"), std::string::npos);

    server_.Handle("/loop", [](const test::ReceivedRequest&) { return ScriptedResponse::Redirect("/loop"); });
    server_.ClearRequests();
    const Result loop = Fetch(server_.Url("/loop"));
    EXPECT_FALSE(loop.ok);
    EXPECT_EQ(loop.error, ERROR_HTTP_REDIRECT_FAILED);
    EXPECT_EQ(server_.RequestCount(), 21u);
}

TEST_F(WinInetLayer, CookiesAreSharedBetweenRequestsUnlessRefused) {
    server_.Serve("/set", ScriptedResponse::Text("x").Header("Set-Cookie", "session=abc; Path=/"));
    server_.Serve("/get", ScriptedResponse::Text("y"));
    ASSERT_TRUE(Fetch(server_.Url("/set")).ok);
    ASSERT_TRUE(Fetch(server_.Url("/get")).ok);
    EXPECT_EQ(server_.LastRequest().Header("Cookie"), "session=abc");
    ASSERT_TRUE(Fetch(server_.Url("/get"), INTERNET_FLAG_NO_COOKIES).ok);
    EXPECT_FALSE(server_.LastRequest().HasHeader("Cookie"));
    server_.Serve("/clear", ScriptedResponse::Text("z").Header("Set-Cookie", "session=; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT"));
    ASSERT_TRUE(Fetch(server_.Url("/clear")).ok);
    ASSERT_TRUE(Fetch(server_.Url("/get")).ok);
    EXPECT_FALSE(server_.LastRequest().HasHeader("Cookie"));
}

TEST_F(WinInetLayer, OfflineFailsAtOnceAndSendsNothing) {
    INTERNET_CONNECTED_INFO offline{INTERNET_STATE_DISCONNECTED_BY_USER, ISO_FORCE_DISCONNECTED};
    ASSERT_TRUE(InternetSetOptionA(nullptr, INTERNET_OPTION_CONNECTED_STATE, &offline, sizeof offline));
    const Result r = Fetch(server_.Url("/"));
    INTERNET_CONNECTED_INFO online{INTERNET_STATE_CONNECTED, 0};
    InternetSetOptionA(nullptr, INTERNET_OPTION_CONNECTED_STATE, &online, sizeof online);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, ERROR_INTERNET_DISCONNECTED);
    EXPECT_EQ(server_.ConnectionCount(), 0);
}

TEST_F(WinInetLayer, TransportFailuresMapToTheirNumbers) {
    ScriptedResponse short_body = ScriptedResponse::Text(std::string(500, 'a'));
    short_body.declared_length = 1000;
    server_.Serve("/short", short_body);
    EXPECT_EQ(Fetch(server_.Url("/short")).error, ERROR_INTERNET_CONNECTION_ABORTED);

    ScriptedResponse nothing;
    nothing.raw = " ";  // one byte and close: no status line
    server_.Serve("/nothing", nothing);
    EXPECT_EQ(Fetch(server_.Url("/nothing")).error, ERROR_HTTP_INVALID_SERVER_RESPONSE);

    int closed_port = 0;
    {
        LoopbackServer gone;
        closed_port = gone.Port();
    }
    EXPECT_EQ(Fetch("http://127.0.0.1:" + std::to_string(closed_port) + "/").error, ERROR_INTERNET_CANNOT_CONNECT);

    ScriptedResponse no_length = ScriptedResponse::Text("until close");
    no_length.content_length = false;
    server_.Serve("/nolength", no_length);
    const Result r = Fetch(server_.Url("/nolength"));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.body, "until close");
}

TEST_F(WinInetLayer, AStalledServerTimesOut) {
    SetTimeouts(5000, 300);
    ScriptedResponse stall = ScriptedResponse::Text("never sent");
    stall.stall_after_headers = true;
    server_.Serve("/stall", stall);
    EXPECT_EQ(Fetch(server_.Url("/stall")).error, ERROR_INTERNET_TIMEOUT);
    ScriptedResponse silent;
    silent.stall = true;
    server_.Serve("/silent", silent);
    EXPECT_EQ(Fetch(server_.Url("/silent")).error, ERROR_INTERNET_TIMEOUT);
}

TEST_F(WinInetLayer, CertificateProblemsMapToTheirNumbers) {
    const auto& certs = test::TestCertificates::Instance();
    LoopbackServer good(LoopbackServer::Protocol::Https);
    good.Serve("/", ScriptedResponse::Text("secure"));
    const Result ok = Fetch(good.Url("/"));
    ASSERT_TRUE(ok.ok) << ok.error;
    EXPECT_EQ(ok.body, "secure");

    LoopbackServer untrusted(certs.Untrusted());
    EXPECT_EQ(Fetch(untrusted.Url("/")).error, ERROR_INTERNET_INVALID_CA);
    LoopbackServer expired(certs.Expired());
    EXPECT_EQ(Fetch(expired.Url("/")).error, ERROR_INTERNET_SEC_CERT_DATE_INVALID);
    LoopbackServer wrong_name(certs.WrongName());
    EXPECT_EQ(Fetch(wrong_name.Url("/")).error, ERROR_INTERNET_SEC_CERT_CN_INVALID);
    EXPECT_EQ(untrusted.RequestCount() + expired.RequestCount() + wrong_name.RequestCount(), 0u);
}

TEST_F(WinInetLayer, ClosingTheConnectionFromAnotherThreadCancelsARead) {
    ScriptedResponse slow = ScriptedResponse::Text(std::string(100, 'x'));
    slow.trickle_bytes = 1;
    slow.trickle_pause = std::chrono::milliseconds(50);
    server_.Serve("/slow", slow);
    HINTERNET inet = InternetOpenA("", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    HINTERNET conn = InternetConnectA(inet, "127.0.0.1", server_.Port(), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    HINTERNET request = HttpOpenRequestA(conn, "GET", "/slow", "HTTP/1.0", nullptr, nullptr, 0, 0);
    ASSERT_TRUE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        InternetCloseHandle(conn);
    });
    DWORD error = 0;
    for (;;) {
        char buffer[16];
        DWORD read = 0;
        if (!InternetReadFile(request, buffer, sizeof buffer, &read)) {
            error = GetLastError();
            break;
        }
        if (read == 0) break;
    }
    canceller.join();
    EXPECT_TRUE(error == ERROR_INTERNET_OPERATION_CANCELLED || error == ERROR_INVALID_HANDLE) << error;
    EXPECT_FALSE(InternetCloseHandle(request));  // closed with its parent
    EXPECT_TRUE(InternetCloseHandle(inet));
}

std::mutex g_status_mutex;
std::vector<std::pair<DWORD, std::string>> g_statuses;

void RecordStatus(HINTERNET, DWORD_PTR, DWORD status, void* info, DWORD length) {
    std::string text;
    if (info && length > 0 && (status == 10 || status == 11 || status == 20 || status == 21 || status == 110))
        text = static_cast<const char*>(info);
    std::lock_guard lock(g_status_mutex);
    g_statuses.emplace_back(status, text);
}

TEST_F(WinInetLayer, StatusCallbackFollowsTheTransfer) {
    server_.Redirect("/from", "/to");
    server_.Serve("/to", ScriptedResponse::Text("done"));
    g_statuses.clear();
    HINTERNET inet = InternetOpenA("", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    InternetSetStatusCallback(inet, RecordStatus);
    HINTERNET conn = InternetConnectA(inet, "127.0.0.1", server_.Port(), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 7);
    HINTERNET request = HttpOpenRequestA(conn, "GET", "/from", "HTTP/1.0", nullptr, nullptr, 0, 7);
    ASSERT_TRUE(HttpSendRequestA(request, nullptr, 0, nullptr, 0));
    char buffer[64];
    DWORD read = 0;
    while (InternetReadFile(request, buffer, sizeof buffer, &read) && read > 0) {
    }
    InternetCloseHandle(request);
    InternetCloseHandle(conn);
    InternetCloseHandle(inet);

    std::vector<DWORD> codes;
    for (const auto& [code, text] : g_statuses) codes.push_back(code);
    const std::vector<DWORD> expected = {60, 60, 10, 11, 20, 21, 30, 31, 40, 110, 30, 31, 40, 41, 70, 70};
    EXPECT_EQ(codes, expected);
    ASSERT_GE(g_statuses.size(), 10u);
    EXPECT_EQ(g_statuses[2].second, "127.0.0.1");
    EXPECT_EQ(g_statuses[5].second, "127.0.0.1");
    EXPECT_EQ(g_statuses[9].second, server_.Url("/to"));
}

TEST(WinInetCrackUrl, SplitsWithoutDecodingUnlessAsked) {
    URL_COMPONENTSA parts;
    ASSERT_TRUE(InternetCrackUrlA("http://us%40r:p%3Aw@Host.example:8080/a/b%2Fc?q=%0D%0A#frag", 0, 0, &parts));
    EXPECT_EQ(parts.nScheme, INTERNET_SCHEME_HTTP);
    EXPECT_EQ(parts.scheme, "http");
    EXPECT_EQ(parts.hostName, "Host.example");
    EXPECT_EQ(parts.nPort, 8080);
    EXPECT_EQ(parts.userName, "us%40r");
    EXPECT_EQ(parts.password, "p%3Aw");
    EXPECT_EQ(parts.urlPath, "/a/b%2Fc");
    EXPECT_EQ(parts.extraInfo, "?q=%0D%0A#frag");
    ASSERT_TRUE(InternetCrackUrlA("https://h/x%20y", 0, ICU_DECODE, &parts));
    EXPECT_EQ(parts.nPort, 443);
    EXPECT_EQ(parts.urlPath, "/x y");
    ASSERT_TRUE(InternetCrackUrlA("ftp://h/f", 0, 0, &parts));
    EXPECT_EQ(parts.nScheme, INTERNET_SCHEME_FTP);
    EXPECT_FALSE(InternetCrackUrlA("no scheme here", 0, 0, &parts));
    EXPECT_FALSE(InternetCrackUrlA("http://h:99999/", 0, 0, &parts));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_INVALID_URL);
}

TEST(WinInetOffline, StateIsProcessWide) {
    DWORD state = 0;
    DWORD length = sizeof state;
    INTERNET_CONNECTED_INFO offline{INTERNET_STATE_DISCONNECTED_BY_USER, ISO_FORCE_DISCONNECTED};
    ASSERT_TRUE(InternetSetOptionA(nullptr, INTERNET_OPTION_CONNECTED_STATE, &offline, sizeof offline));
    std::thread([&] { InternetQueryOptionA(nullptr, INTERNET_OPTION_CONNECTED_STATE, &state, &length); }).join();
    EXPECT_EQ(state, INTERNET_STATE_DISCONNECTED_BY_USER);
    INTERNET_CONNECTED_INFO online{INTERNET_STATE_CONNECTED, 0};
    ASSERT_TRUE(InternetSetOptionA(nullptr, INTERNET_OPTION_CONNECTED_STATE, &online, sizeof online));
    ASSERT_TRUE(InternetQueryOptionA(nullptr, INTERNET_OPTION_CONNECTED_STATE, &state, &length));
    EXPECT_EQ(state, INTERNET_STATE_CONNECTED);
}

}  // namespace
}  // namespace corvane
