// What a crash, a full disk or a failing archive leaves: a page parsed again after a kill is parsed
// from its original, a failure of the disk, the archive or the queue file stops the run instead of
// ending it as a success, a failed transfer says why, and the byte count holds only kept bytes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "engine/parse/mirror_naming.h"
#include "engine/run/run_failures.h"
#include "engine/run/settled_originals.h"
#include "engine/parse/url_model.h"
#include "tests/engine/capture_fixture.h"
#include "tests/support/link_checker.h"
#include "tests/support/loopback_server.h"
#include "tests/support/query_folder_site.h"

namespace corvane::testing {
namespace {

using test::LoopbackServer;
using test::ScriptedResponse;

class FailingHooks : public TRunControlHooks {
public:
    void StatusMessage(int number, const std::string& tail) override { messages.emplace_back(number, tail); }
    bool AddToArchive(TCVTask&, const std::string& file, const std::string&) override {
        if (failures > 0) {
            --failures;
            failure = "Disk full while adding.";
            return false;
        }
        failure.clear();
        added[file] = ReadBytes(file);
        return true;
    }
    std::string ArchiveAddFailure() override { return failure; }
    std::string Tail(int number) const {
        for (const auto& [n, tail] : messages)
            if (n == number) return tail;
        return "<none>";
    }

    int failures = 0;
    std::string failure;
    std::map<std::string, std::string> added;  // file: its text when it was added
    std::vector<std::pair<int, std::string>> messages;
};

class CrashSafety : public RunnerFixture<FailingHooks> {
protected:
    std::string LocalFile(const std::string& url) { return GetLocalFileName(home_ + "site/", URLBaseDir(url), url); }
    std::vector<std::unique_ptr<TCVQItem>> Items(TCVTask& task) {
        std::vector<std::unique_ptr<TCVQItem>> items;
        for (int i = 0; i + 1 < task.QueueLineCount(); i += 2) items.push_back(task.GetQItem(i));
        return items;
    }
    std::set<std::string> Targets(const LoopbackServer& server) {
        std::set<std::string> targets;
        for (const auto& request : server.Requests()) EXPECT_TRUE(targets.insert(request.target).second) << request.target;
        return targets;
    }
};

// A kill after a page was rewritten and before the queue was saved left its record Saved: the resume
// parsed the rewrite, whose query and folder links led to URLs the site does not have.
TEST_F(CrashSafety, AKilledPagesRewriteIsNeverParsedAgainItsOriginalIs) {
    LoopbackServer server;
    const test::QueryFolderSite site = test::ServeQueryFolderSite(server, 3);
    auto task = SiteTask(site.StartURL);
    ASSERT_TRUE(runner_->StartTask(task));
    ASSERT_TRUE(RunUntil([&] { return task->Status == tsTaskComplete; }));
    ASSERT_EQ(Targets(server), site.Targets);
    EXPECT_EQ(task->KeptOriginalCount(), 0);

    // The state a kill leaves: the start page rewritten on disk, its original beside it, and a queue
    // file written before its links were found.
    const std::string index = LocalFile(site.StartURL);
    std::ifstream rewritten(index);
    std::stringstream text;
    text << rewritten.rdbuf();
    ASSERT_EQ(text.str().find("list.htm?p=1"), std::string::npos) << text.str();  // it was rewritten
    const std::string original = KeptOriginalName(index);
    WriteBytes(original, "<html><a href=\"list.htm?p=1\">lists</a> <a href=\"sub1/\">one</a></html>");
    for (const auto& file : ListCapturedFiles(home_ + "site/"))
        if (home_ + "site/" + file != index && home_ + "site/" + file != original)
            std::filesystem::remove(home_ + "site/" + file);
    auto killed = std::make_shared<TCVTask>();
    killed->FileName = task->FileName;
    killed->Load();
    killed->Name = task->Name;
    TCVQItem start(killed.get());
    start.URL = site.StartURL;
    start.Type = kPageType;
    start.State = isSaved;
    killed->AddQItem(start);
    ASSERT_TRUE(killed->SaveQueue());

    server.ClearRequests();
    killed->RunMethod = rmResume;
    killed->Status = tsScheduled;
    ASSERT_TRUE(runner_->StartTask(killed));
    ASSERT_TRUE(RunUntil([&] { return killed->Status == tsTaskComplete; }));
    std::set<std::string> expected = site.Targets;
    expected.erase("/qs/index.htm");
    EXPECT_EQ(Targets(server), expected);  // every link, each once, and nothing the site lacks
    const LinkCheckReport report = CheckCapturedLinks(home_ + "site/");
    for (const auto& broken : report.Broken) ADD_FAILURE() << broken.Page << ": " << broken.Link;
    EXPECT_FALSE(std::filesystem::exists(original));  // gone with the queue write that holds the page
}

// Zip mode onto a full disk ended "Zipped!" with most entries missing.
TEST_F(CrashSafety, AFailedArchiveAddStopsTheRunAndAResumeZipsEverything) {
    LoopbackServer server;
    server.Serve("/index.htm", ScriptedResponse::Text("<title>I</title><img src=\"a.gif\"><a href=\"b.htm\">b</a>", "text/html"));
    server.Serve("/a.gif", ScriptedResponse::Text("GIF89a", "image/gif"));
    server.Serve("/b.htm", ScriptedResponse::Text("<p>b</p>", "text/html"));
    auto task = SiteTask(server.Url("/index.htm"));
    task->IntranetMode = false;
    task->Destination = home_ + "out/t.zip";
    hooks_.failures = 1;
    ASSERT_TRUE(runner_->StartTask(task));
    ASSERT_TRUE(RunUntil([&] { return task->Status == tsDownloadStopped || task->Status == tsZipped; }));
    EXPECT_EQ(task->Status, tsDownloadStopped);
    EXPECT_EQ(hooks_.Tail(kMsgArchiveAddFailed), home_ + "out/t.zip (Disk full while adding.)");
    for (const auto& item : Items(*task)) EXPECT_NE(item->State, isZipped) << item->URL;

    task->RunMethod = rmResume;
    ASSERT_TRUE(runner_->StartTask(task));
    ASSERT_TRUE(RunUntil([&] { return task->Status == tsZipped || task->Status == tsDownloadStopped; }));
    EXPECT_EQ(task->Status, tsZipped);
    for (const auto& item : Items(*task)) EXPECT_EQ(item->State, isZipped) << item->URL;
    EXPECT_EQ(hooks_.added.size(), 3u);
}

// A queue file that cannot be written never ends in "Task Complete"; once it can, a resume does.
TEST_F(CrashSafety, AFailedQueueSaveStopsTheRunInsteadOfCompletingIt) {
    LoopbackServer server;
    server.Serve("/index.htm", ScriptedResponse::Text("<a href=\"b.htm\">b</a>", "text/html"));
    server.Serve("/b.htm", ScriptedResponse::Text("<p>b</p>", "text/html"));
    auto task = SiteTask(server.Url("/index.htm"));
    std::filesystem::create_directories(task->GetQueueFileName());  // a folder where the file belongs
    ASSERT_TRUE(runner_->StartTask(task));
    ASSERT_TRUE(RunUntil([&] { return task->Status == tsDownloadStopped || task->Status == tsTaskComplete; }));
    EXPECT_EQ(task->Status, tsDownloadStopped);
    EXPECT_NE(hooks_.Tail(kMsgQueueSaveFailed).find(task->GetQueueFileName()), std::string::npos)
        << hooks_.Tail(kMsgQueueSaveFailed);

    std::filesystem::remove(task->GetQueueFileName());
    task->RunMethod = rmResume;
    ASSERT_TRUE(runner_->StartTask(task));
    ASSERT_TRUE(RunUntil([&] { return task->Status == tsTaskComplete || task->Status == tsDownloadStopped; }));
    EXPECT_EQ(task->Status, tsTaskComplete);
}

// A page named near the file system's 255-byte limit left no room for ":original" after its name:
// its rewrite failed, so its links stayed the site's in a folder copy and it never reached an
// archive. Its original now takes a shorter name of its own, which a resume after a kill finds.
TEST_F(CrashSafety, CaptureEdgesPagesNamedNearTheLimitAreRewrittenZippedAndResumedFromTheirOriginals) {
    LoopbackServer server;
    const std::vector<std::string> names = {std::string(246, 'p') + ".htm", std::string(251, 'q') + ".htm"};
    std::string index;
    for (const auto& name : names) index += "<a href=\"" + name + "\">" + name.substr(0, 1) + "</a>";
    server.Serve("/index.htm", ScriptedResponse::Text(index, "text/html"));
    // An absolute link, so that every long page is rewritten.
    const std::string long_page = "<a href=\"" + server.Url("/end.htm") + "\">end</a>";
    for (const auto& name : names) server.Serve("/" + name, ScriptedResponse::Text(long_page, "text/html"));
    server.Serve("/end.htm", ScriptedResponse::Text("<p>end</p>", "text/html"));
    server.Serve("/more.htm", ScriptedResponse::Text("<p>more</p>", "text/html"));

    for (const bool intranet : {true, false}) {
        SCOPED_TRACE(intranet ? "folder" : "zip");
        auto task = SiteTask(server.Url("/index.htm"));
        task->IntranetMode = intranet;
        if (!intranet) task->Destination = home_ + "out/t.zip";
        const int done = intranet ? tsTaskComplete : tsZipped;
        const auto finish = [&] {
            ASSERT_TRUE(runner_->StartTask(task));
            ASSERT_TRUE(RunUntil([&] { return task->Status == done || task->Status == tsDownloadStopped; }));
            ASSERT_EQ(task->Status, done);
        };
        // The text a long page's file held when it was done (on disk, or as the archive took it),
        // without the line end a rewrite adds.
        const auto saved_text = [&](const std::string& file) {
            std::string text = intranet ? ReadBytes(file) : hooks_.added.count(file) ? hooks_.added.at(file) : "";
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            return text;
        };
        hooks_.added.clear();
        finish();
        std::string last_long_file;
        int last_long_index = -1;
        for (int i = 0; i + 1 < task->QueueLineCount(); i += 2) {
            const auto item = task->GetQItem(i);
            EXPECT_EQ(item->State, intranet ? isParsed : isZipped) << item->URL << ": " << item->StatusText;
            if (item->URL.find(names[0]) == std::string::npos && item->URL.find(names[1]) == std::string::npos) continue;
            const std::string file = item->GetLocalFileName();
            ASSERT_EQ(file.substr(file.rfind('/') + 1).size(), item->URL.find(names[0]) != std::string::npos ? 250u : 255u);
            EXPECT_EQ(saved_text(file), "<a href=\"end.htm\">end</a>") << item->URL;
            last_long_file = file;
            last_long_index = i;
        }
        ASSERT_GE(last_long_index, 0);

        // What a kill between the page's rewrite and the queue write that records it leaves: the
        // rewrite, its original beside it, and a record still Saved.
        const std::string original = KeptOriginalName(last_long_file);
        EXPECT_LE(original.substr(original.rfind('/') + 1).size(), 255u);
        WriteBytes(last_long_file, "<a href=\"end.htm\">end</a>");
        WriteBytes(original, long_page + "<a href=\"more.htm\">more</a>");
        auto killed = task->GetQItem(last_long_index);
        killed->SetState(isSaved);
        killed->Put();
        ASSERT_TRUE(task->SaveQueue());
        server.ClearRequests();
        hooks_.added.clear();
        task->RunMethod = rmResume;
        finish();
        EXPECT_TRUE(Targets(server).count("/more.htm"));  // parsed from the original, not from the rewrite
        EXPECT_EQ(saved_text(last_long_file), "<a href=\"end.htm\">end</a><a href=\"more.htm\">more</a>");
        EXPECT_FALSE(std::filesystem::exists(original));
    }
}

// A body cut short was recorded as "200 OK", and its bytes stayed in the total; a reloaded task kept
// whatever total the kills had left.
TEST_F(CrashSafety, AFailedTransferSaysWhyAndItsBytesLeaveTheTotal) {
    LoopbackServer server;
    server.Serve("/index.htm", ScriptedResponse::Text("<img src=\"cut.gif\"><img src=\"ok.gif\">", "text/html"));
    ScriptedResponse cut = ScriptedResponse::Text(std::string(4000, 'x'), "image/gif");
    cut.cut_after = 1500;
    server.Serve("/cut.gif", cut);
    server.Serve("/ok.gif", ScriptedResponse::Text("GIF89a-ok", "image/gif"));
    auto task = SiteTask(server.Url("/index.htm"));
    ASSERT_TRUE(runner_->StartTask(task));
    ASSERT_TRUE(RunUntil([&] { return task->Status == tsTaskComplete; }));

    std::int64_t kept = 0;
    for (const auto& item : Items(*task)) {
        if (item->URL.find("cut.gif") != std::string::npos) {
            EXPECT_EQ(item->State, isError);
            EXPECT_EQ(item->StatusText, kTransferIncomplete);
        } else {
            EXPECT_EQ(item->StatusText, "200 OK") << item->URL;
            kept += item->Size;
        }
    }
    EXPECT_EQ(task->Counters().TotalBytes, kept);

    // A total left wrong by a kill is recounted from the saved items when the task loads.
    TCVTaskCounters drifted = task->Counters();
    drifted.TotalBytes += 123456;
    task->SetCounters(drifted);
    task->Save();
    auto loaded = LoadTask(task->FileName);
    loaded->OpenQueue();
    EXPECT_EQ(loaded->Counters().TotalBytes, kept);
}

}  // namespace
}  // namespace corvane::testing
