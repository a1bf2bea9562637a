#include "engine/run/dispatch_rules.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <string>

#include "engine/model/settings.h"
#include "platform/rtl/write_fault.h"
#include "tests/engine/capture_fixture.h"
#include "tests/support/loopback_server.h"

namespace corvane {
namespace {

// Picks from two waiting lists the way the dispatcher does, and returns the order taken.
std::string PickSequence(int pages, int resources, int priority) {
    std::int32_t pages_picked = 0;
    std::int32_t resources_picked = 0;
    std::string order;
    while (pages > 0 || resources > 0) {
        const TPickKind first = PickFirstKind(pages_picked, resources_picked, priority);
        const bool take_page = first == TPickKind::Page ? pages > 0 : resources == 0;
        if (take_page) {
            --pages;
            ++pages_picked;
            order += 'P';
        } else {
            --resources;
            ++resources_picked;
            order += 'R';
        }
    }
    return order;
}

TEST(DispatchRules, PriorityFiveAlternatesPagesAndResources) {
    EXPECT_EQ(PickSequence(3, 3, 5), "PRPRPR");
    // Once one kind runs out the other goes on alone.
    EXPECT_EQ(PickSequence(4, 1, 5), "PRPPP");
}

TEST(DispatchRules, PriorityZeroTakesEveryPageFirst) {
    EXPECT_EQ(PickSequence(3, 2, 0), "PPPRR");
}

TEST(DispatchRules, PriorityTenPrefersResourcesAfterOnePage) {
    EXPECT_EQ(PickSequence(3, 2, 10), "PRRPP");
}

TEST(DispatchRules, ChartAddsOnePointPerElapsedSecond) {
    const double second = 1.0 / 86400;
    double last_x = 0;
    int points = 0;
    // Updates twice within each elapsed second, for ten seconds.
    for (int half = 2; half < 22; ++half) {
        const auto seconds = ChartSeconds(half * second / 2);
        if (seconds && ChartTakesPoint(last_x, *seconds, 1)) {
            last_x = static_cast<double>(*seconds);
            ++points;
        }
    }
    EXPECT_EQ(points, 10);
    EXPECT_EQ(last_x, 10);
}

TEST(DispatchRules, ChartSkipsWholeMinutesAndCountsPastADay) {
    const double second = 1.0 / 86400;
    EXPECT_FALSE(ChartSeconds(60 * second).has_value());
    EXPECT_FALSE(ChartSeconds(0).has_value());
    EXPECT_EQ(ChartSeconds(61 * second), 61);
    // After a day the X value keeps growing, so points keep being added.
    const auto late = ChartSeconds(1.0 + 5 * second);
    ASSERT_TRUE(late.has_value());
    EXPECT_EQ(*late, 86405);
    EXPECT_TRUE(ChartTakesPoint(86000, *late, 1));
    EXPECT_FALSE(ChartTakesPoint(86405, *late, 1));
    EXPECT_FALSE(ChartTakesPoint(0, 7, 2));
}

TEST(DispatchRules, PoolShrinksOnlyByIdleConnectionsFromTheEnd) {
    // Five connections, four busy, the setting lowered to 2: only the idle one goes.
    EXPECT_EQ(ConnectionsToRelease({true, true, false, true, true}, 2), (std::vector<std::size_t>{2}));
    // As the busy ones finish, later calls reach 2.
    EXPECT_EQ(ConnectionsToRelease({true, true, false, false}, 2), (std::vector<std::size_t>{3, 2}));
    EXPECT_EQ(ConnectionsToRelease({false, false, false, false}, 2), (std::vector<std::size_t>{3, 2}));
    EXPECT_TRUE(ConnectionsToRelease({false, false}, 2).empty());
}

TEST(DispatchRules, ResponseFieldsAreReadAsTheConnectionNeedsThem) {
    EXPECT_EQ(ParseContentLength(" 1234"), 1234);
    EXPECT_EQ(ParseContentLength("12ab"), 0);
    EXPECT_EQ(ParseContentLength(""), 0);
    EXPECT_EQ(ParseContentLength(" 99999999999"), 0);
    EXPECT_EQ(StatusFromCode("HTTP/1.1 404 Not Found"), "404 Not Found");
    EXPECT_EQ(StatusFromCode(""), "");
    EXPECT_TRUE(IsWebURL("HTTPS://host/"));
    EXPECT_TRUE(IsWebURL("http://host/"));
    EXPECT_FALSE(IsWebURL("ftp://host/"));
    EXPECT_FALSE(IsWebURL("file:///etc/passwd"));
}

TEST(DispatchRules, SiteLoginGoesOnlyToTheStartHostAndPort) {
    const std::string start = "http://site.example:8080/dir/";
    EXPECT_TRUE(LoginAllowed(start, "http://SITE.example:8080/other.htm"));
    EXPECT_FALSE(LoginAllowed(start, "http://site.example/other.htm"));
    EXPECT_FALSE(LoginAllowed(start, "http://elsewhere.example:8080/"));
    // A login written into the URL does not make another host the start host.
    EXPECT_FALSE(LoginAllowed(start, "http://site.example:8080@evil.example/"));
    // Upgrading to https on the same host is allowed; the reverse never.
    EXPECT_TRUE(LoginAllowed(start, "https://site.example/secure.htm"));
    EXPECT_TRUE(LoginAllowed("http://site.example/", "https://site.example:443/"));
    EXPECT_FALSE(LoginAllowed("https://site.example/", "http://site.example/"));
    EXPECT_FALSE(LoginAllowed("https://site.example/", "http://site.example:443/"));
}

class DispatchRulesSchedule : public testing::RunnerFixture<TRunControlHooks> {
protected:
    void TearDown() override {
        SetWriteFault({}, 0);
        RunnerFixture::TearDown();
    }
};

// A task whose file could not be written at its start is held back until the file changes; the
// tick then found it first among the due tasks and started nothing at all.
TEST_F(DispatchRulesSchedule, UserFaultsAHeldTaskDoesNotStopTheTasksListedAfterIt) {
    test::LoopbackServer server;
    test::ScriptedResponse stalled;
    stalled.stall_after_headers = true;
    server.Serve("/a.htm", stalled);
    server.Serve("/b.htm", stalled);
    std::vector<std::shared_ptr<TCVTask>> tasks;
    for (const char* name : {"a", "b"}) {
        tasks.push_back(MakeTask(server.Url(std::string("/") + name + ".htm"), true, name));
        tasks.back()->Schedule = "Now";
        tasks.back()->Status = tsScheduled;
        tasks.back()->Save();
    }
    SetWriteFault(tasks[0]->FileName, ENOSPC);
    ASSERT_FALSE(runner_->StartTask(tasks[0]));
    SetWriteFault({}, 0);

    runner_->ScheduleTick();
    const auto current = App->GetCurrentTask();
    ASSERT_TRUE(current);
    EXPECT_EQ(current->FileName, tasks[1]->FileName) << "the held task is passed over";
    EXPECT_EQ(current->Status, tsDownloading);
    EXPECT_EQ(LoadTask(tasks[0]->FileName)->Status, tsScheduled);
    runner_->StopTask(current);
}

}  // namespace
}  // namespace corvane
