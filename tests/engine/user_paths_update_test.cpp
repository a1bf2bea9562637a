// SmartUpdate of a captured site: the validators of the copies on disk go with each request, an
// unchanged answer keeps the copy and counts it as saved, a changed one replaces it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>

#include "engine/model/task.h"
#include "engine/parse/file_types.h"
#include "engine/queue/queue_item.h"
#include "engine/run/run_control_hooks.h"
#include "tests/engine/capture_fixture.h"
#include "tests/support/link_checker.h"
#include "tests/support/loopback_server.h"

namespace corvane::testing {
namespace {

using test::LoopbackServer;
using test::ScriptedResponse;

class UserPathsUpdate : public RunnerFixture<TRunControlHooks> {
protected:
    // Every item's URL with its local file, after a run.
    std::map<std::string, std::unique_ptr<TCVQItem>> Items(TCVTask& task) {
        std::map<std::string, std::unique_ptr<TCVQItem>> items;
        for (int i = 0; i + 1 < task.QueueLineCount(); i += 2) {
            auto item = task.GetQItem(i);
            item->GetLocalFileName();
            items[item->URL] = std::move(item);
        }
        return items;
    }

    // The task's file run again as a SmartUpdate, to its end.
    std::shared_ptr<TCVTask> Update(const TCVTask& task) {
        auto again = LoadTask(task.FileName);
        again->RunMethod = rmSmartUpdate;
        if (runner_->StartTask(again)) RunUntil([&] { return again->Status == tsTaskComplete; });
        return again;
    }
};

TEST_F(UserPathsUpdate, UnchangedFilesAnswerNotModifiedAndStayWhileAChangedOneIsReplaced) {
    LoopbackServer server;
    server.AnswerValidators();
    server.Serve("/index.htm", ScriptedResponse::Text("<html><a href=\"a.htm\">a</a><img src=\"x.gif\"></html>", "text/html"));
    server.Serve("/a.htm", ScriptedResponse::Text("<html><img src=\"y.gif\">page a</html>", "text/html"));
    server.Serve("/x.gif", ScriptedResponse::Text("GIF89a-x", "image/gif"));
    server.Serve("/y.gif", ScriptedResponse::Text("GIF89a-y", "image/gif"));
    auto task = SiteTask(server.Url("/index.htm"));
    ASSERT_TRUE(runner_->StartTask(task));
    ASSERT_TRUE(RunUntil([&] { return task->Status == tsTaskComplete; }));
    ASSERT_EQ(server.RequestCount(), 4u);

    std::map<std::string, std::string> first;
    for (auto& [url, item] : Items(*task)) first[url] = ReadBytes(item->LocalFile);
    // The ETag rides after the eleven fields; what an eleven-field reader sees is unchanged.
    {
        auto item = std::move(Items(*task)[server.Url("/x.gif")]);
        ASSERT_FALSE(item->ETag.empty());
        const std::string record = item->EncodeRecord();
        item->ETag.clear();
        EXPECT_EQ(record.substr(0, item->EncodeRecord().size()), item->EncodeRecord());
    }

    server.Serve("/y.gif", ScriptedResponse::Text("GIF89a-y, changed", "image/gif"));
    server.ClearRequests();
    const std::size_t bytes_before = server.BodyBytesSent();
    auto again = Update(*task);
    ASSERT_EQ(again->Status, tsTaskComplete);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 4u);
    for (const auto& request : requests) {
        EXPECT_FALSE(request.Header("If-None-Match").empty()) << request.target;
        EXPECT_EQ(request.Header("If-Modified-Since"), "Sat, 01 Jan 2022 00:00:00 GMT") << request.target;
    }
    // Only the changed file's body crossed the wire.
    EXPECT_EQ(server.BodyBytesSent() - bytes_before, std::string("GIF89a-y, changed").size());

    auto items = Items(*again);
    for (const char* path : {"/index.htm", "/a.htm", "/x.gif"}) {
        const auto& item = items.at(server.Url(path));
        EXPECT_EQ(ReadBytes(item->LocalFile), first[server.Url(path)]) << path;
        EXPECT_EQ(item->StatusText, "304 Not Modified") << path;
        EXPECT_GT(item->Size, 0) << path;
    }
    EXPECT_EQ(ReadBytes(items.at(server.Url("/y.gif"))->LocalFile), "GIF89a-y, changed");
    EXPECT_EQ(items.at(server.Url("/index.htm"))->StateText(), "Parsed");
    EXPECT_EQ(items.at(server.Url("/x.gif"))->StateText(), "Saved");
    const auto counters = again->Counters();
    EXPECT_EQ(counters.PagesSaved, 2);
    EXPECT_EQ(counters.ResourcesSaved, 2);
    EXPECT_EQ(counters.PageErrors + counters.ResourceErrors, 0);
}

// A capture made when a style sheet, script or picture with a query counted as a page holds them as
// pages under ".html" names, and its pages link those names. An update keeps them so: each copy is
// revalidated where it lies and every link still leads to a file.
TEST_F(UserPathsUpdate, RealSitesAnOlderCaptureOfQueryResourcesAsPagesIsAnsweredNotModifiedAndStaysWhole) {
    LoopbackServer server;
    server.AnswerValidators();
    server.Serve("/index.htm", ScriptedResponse::Text("<html><link rel=stylesheet href=\"s/s.css?v=1\"><script src=\"y.js?v=1\">"
                                                      "</script><img src=\"i.png?v=2\"><a href=\"list.php?p=2\">l</a></html>",
                                                      "text/html"));
    server.Serve("/s/s.css", ScriptedResponse::Text("body { color: red }", "text/css"));
    server.Serve("/y.js", ScriptedResponse::Text("var a = '<a href=\"sub/\">';", "application/javascript"));
    server.Serve("/i.png", ScriptedResponse::Text("\x89PNG-i", "image/png"));
    server.Serve("/list.php", ScriptedResponse::Text("<html><img src=\"i.png?v=2\"></html>", "text/html"));
    server.Serve("/sub/", ScriptedResponse::Text("<html>sub</html>", "text/html"));
    // The groups as such a capture saw them: none listed these extensions.
    for (const char* group : {"Styles", "Scripts", "Images"}) store_->DeleteValue(kFileTypesKey, group);
    auto task = SiteTask(server.Url("/index.htm"));
    ASSERT_TRUE(runner_->StartTask(task));
    ASSERT_TRUE(RunUntil([&] { return task->Status == tsTaskComplete; }));
    const std::string host = home_ + "site/127.0.0.1/";
    ASSERT_TRUE(std::filesystem::exists(host + "s/s.css\xC2\xBFv=1.html"));
    const std::size_t requested = server.RequestCount();

    ASSERT_TRUE(store_->ImportFile(std::string(CORVANE_SOURCE_RESOURCES) + "/FTypes.reg").Ok);
    server.ClearRequests();
    const std::size_t bytes_before = server.BodyBytesSent();
    auto again = Update(*task);
    ASSERT_EQ(again->Status, tsTaskComplete);

    EXPECT_EQ(server.RequestCount(), requested);
    for (const auto& request : server.Requests())
        EXPECT_FALSE(request.Header("If-None-Match").empty()) << request.target;
    EXPECT_EQ(server.BodyBytesSent(), bytes_before);
    EXPECT_EQ(Items(*again).at(server.Url("/s/s.css?v=1"))->LocalFile, host + "s/s.css\xC2\xBFv=1.html");
    const LinkCheckReport report = CheckCapturedLinks(home_ + "site/");
    EXPECT_EQ(report.PagesChecked, 6);
    for (const auto& broken : report.Broken) ADD_FAILURE() << broken.Page << ": " << broken.Link;
}

TEST_F(UserPathsUpdate, ArchiveIdentityAnUnchangedAnswerForACopyGoneMeanwhileFetchesItWhole) {
    LoopbackServer server;
    server.AnswerValidators();
    server.Serve("/index.htm", ScriptedResponse::Text("<html><img src=\"x.gif\"></html>", "text/html"));
    server.Serve("/x.gif", ScriptedResponse::Text("GIF89a-x", "image/gif"));
    auto task = SiteTask(server.Url("/index.htm"));
    ASSERT_TRUE(runner_->StartTask(task));
    ASSERT_TRUE(RunUntil([&] { return task->Status == tsTaskComplete; }));
    const std::string local = Items(*task).at(server.Url("/x.gif"))->LocalFile;
    ASSERT_EQ(ReadBytes(local), "GIF89a-x");

    // The copy goes while its request is under way: the "304" keeps nothing, so it is fetched again.
    std::atomic<int> asked{0};
    server.Handle("/x.gif", [&](const test::ReceivedRequest&) {
        if (asked++ == 0) ::unlink(local.c_str());
        return ScriptedResponse::Text("GIF89a-x", "image/gif");
    });
    server.ClearRequests();
    auto again = Update(*task);
    ASSERT_EQ(again->Status, tsTaskComplete);
    std::vector<std::string> validated;
    for (const auto& request : server.Requests())
        if (request.Path() == "/x.gif") validated.push_back(request.Header("If-None-Match").empty() ? "whole" : "304");
    EXPECT_EQ(validated, (std::vector<std::string>{"304", "whole"}));
    EXPECT_EQ(ReadBytes(local), "GIF89a-x");
    EXPECT_EQ(Items(*again).at(server.Url("/x.gif"))->StateText(), "Saved");
    EXPECT_EQ(again->Counters().ResourcesSaved, 1);
}

}  // namespace
}  // namespace corvane::testing
