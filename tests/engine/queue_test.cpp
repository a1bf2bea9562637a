#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/parse/file_types.h"
#include "engine/queue/queue_item.h"
#include "engine/model/registry_routines.h"
#include "engine/model/settings.h"
#include "engine/model/task.h"
#include "engine/run/engine_timing.h"
#include "platform/rtl/headless_main_loop.h"
#include "platform/rtl/log.h"
#include "task_fixture.h"

namespace corvane {
namespace {

using testing::ReadBytes;
using testing::WriteBytes;

const std::string B = "\xB6";  // the field separator

class Queue : public testing::FreshHome {
protected:
    void SetUp() override {
        FreshHome::SetUp();
        RegWriteValue(kFileTypesKey, "HTML", std::string(".htm;.html;"));
        RegWriteValue(kFileTypesKey, "Images", std::string(".gif;.jpg;"));
        task_ = NewTask("Site");
    }

    std::shared_ptr<TCVTask> NewTask(const std::string& name) {
        auto task = std::make_shared<TCVTask>();
        task->Name = name;
        task->FileName = App->TasksDir + "General/" + name + ".cvt";
        task->URL = "http://example.com/";
        return task;
    }

    // Adds an item the way the parse worker does, then writes its state back.
    void Add(const std::string& url, const std::string& type, TCVItemState state, TCVItemMark mark,
             std::int64_t size = 0) {
        TCVQItem item(task_.get());
        item.URL = url;
        item.Type = type;
        item.Mark = mark;
        task_->AddQItem(item);
        item.State = state;
        item.Size = size;
        item.Put();
    }

    static std::string URLOf(const std::unique_ptr<TCVQItem>& item) { return item ? item->URL : "<none>"; }

    std::shared_ptr<TCVTask> task_;
};

TEST_F(Queue, FileBytesAreExact) {
    task_->SaveQueue();
    EXPECT_EQ(ReadBytes(task_->GetQueueFileName()), "");  // an empty queue is an empty file

    task_->Restart();
    ASSERT_TRUE(task_->SaveQueue());
    EXPECT_EQ(ReadBytes(task_->GetQueueFileName()),
              "http://example.com/\r\n0" + B + B + "HTML" + B + B + "0" + B + B + B + "1" + B + B + "0" + B + B +
                  "\r\n");
    EXPECT_FALSE(task_->QueueDirty());
    // SaveQueue also wrote the task file beside it.
    EXPECT_TRUE(std::filesystem::exists(task_->FileName));
}

TEST_F(Queue, FileIsNamedAfterTheTaskFile) {
    EXPECT_EQ(task_->GetQueueFileName(), App->TasksDir + "General/Site.dwn");
    auto other = NewTask("Site");
    other->FileName = App->TasksDir + "Other/Site.cvt";  // same name, another task file
    EXPECT_NE(other->GetQueueFileName(), task_->GetQueueFileName());
    other->FileName = "/t/v1.2/plain";
    EXPECT_EQ(other->GetQueueFileName(), "/t/v1.2/plain.dwn");
}

TEST_F(Queue, HostileFieldsRoundTrip) {
    TCVQItem hostile(task_.get());
    hostile.URL = "http://example.com/evil.htm";
    hostile.Type = "HTML";
    hostile.Title = "Grüße aus Köln \xB6 fake" + B + "fields\r\nhttp://injected/\r\n";
    hostile.Referrer = "http://example.com/\x01start";
    hostile.LastModified = "\x01%41 Tue,\n 01 Jan";
    hostile.StatusText = "200 OK\r\n";
    hostile.Frame = "Y";
    hostile.Size = 6'000'000'000;  // 64-bit sizes
    hostile.Level = 3;
    task_->AddQItem(hostile);
    hostile.Put();
    Add("http://example.com/next.gif", "Images", isNone, mkFetch);
    ASSERT_TRUE(task_->SaveQueue());

    // Two pairs, so nothing shifted a line.
    const std::string bytes = ReadBytes(task_->GetQueueFileName());
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 4);

    auto loaded = NewTask("Site");
    loaded->OpenQueue();
    ASSERT_EQ(loaded->QueueLineCount(), 4);
    auto item = loaded->GetQItem(0);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->Title, hostile.Title);
    EXPECT_EQ(item->Referrer, hostile.Referrer);
    EXPECT_EQ(item->LastModified, hostile.LastModified);
    EXPECT_EQ(item->StatusText, "200 OK");  // cleaned: the dispatcher compares it exactly
    EXPECT_EQ(item->Frame, "Y");
    EXPECT_EQ(item->Size, 6'000'000'000);
    EXPECT_EQ(item->Level, 3);
    EXPECT_EQ(URLOf(loaded->NextPageToDownload()), "http://example.com/evil.htm");
    EXPECT_EQ(URLOf(loaded->NextResourceToDownload()), "http://example.com/next.gif");

    // Ordinary text, UTF-8 without the separator byte included, is written as it stands.
    EXPECT_EQ(EncodeRecordField("Grüße"), "Grüße");
    EXPECT_EQ(DecodeRecordField(EncodeRecordField("100%\x01")), "100%\x01");
    EXPECT_EQ(DecodeRecordField(EncodeRecordField("\x01")), "\x01");
}

TEST(QueueRecord, AnyFieldSurvivesTheRecord) {
    // Fields drawn from the bytes that matter: separators, line breaks, the escape byte, "%",
    // UTF-8 lead and trail bytes.
    const std::string alphabet = std::string("\xB6\r\n\x01%AZ az\xC3\xB6\x00", 13);
    std::uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1103515245 + 12345, (seed >> 16) & 0x7FFF; };
    for (int round = 0; round < 3000; ++round) {
        TCVQItem item;
        std::string fields[5];
        for (auto& field : fields)
            for (std::uint32_t n = next() % 8; n > 0; --n) field += alphabet[next() % alphabet.size()];
        item.Type = fields[0];
        item.Referrer = fields[1];
        item.LastModified = fields[2];
        item.Title = fields[3];
        item.Frame = fields[4];
        const std::string record = item.EncodeRecord();
        ASSERT_EQ(record.find_first_of("\r\n"), std::string::npos);
        ASSERT_EQ(std::count(record.begin(), record.end(), '\xB6'), kRecordFields);
        TCVQItem back;
        ASSERT_TRUE(back.DecodeRecord(record));
        ASSERT_EQ(back.Type, item.Type);
        ASSERT_EQ(back.Referrer, item.Referrer);
        ASSERT_EQ(back.LastModified, item.LastModified);
        ASSERT_EQ(back.Title, item.Title);
        ASSERT_EQ(back.Frame, item.Frame);
    }
}

TEST_F(Queue, SetStateFiresProgressOutsideTheLock) {
    Add("http://e.com/a.htm", "HTML", isError, mkFetch);
    int fired = 0;
    task_->SetOnProgress([&](const std::string& message, int position, int maximum) {
        EXPECT_EQ(message, "");
        EXPECT_EQ(position, 0);
        EXPECT_EQ(maximum, 0);
        EXPECT_EQ(task_->QueueLineCount(), 2);  // would deadlock under the lock
        ++fired;
    });
    task_->GetQItem(0)->SetState(isNone);
    EXPECT_EQ(fired, 1);
}

TEST_F(Queue, EmptyFieldsAndDamagedRecords) {
    WriteBytes(task_->GetQueueFileName(),
               "http://e.com/a.htm\r\n0" + B + B + "HTML" + B + B + "0" + B + B + B + B + B + B + "\r\n" +
                   "http://e.com/c.htm\r\n0" + B + B + "HTML" + B + B + "x" + B + B + B + B + B + B + "\r\n" +
                   "http://e.com/b.htm\r\nzero" + B + B + "HTML" + B + B + "0" + B + B + B + "1" + B + B + "0" + B +
                   B + "\r\n");
    int warnings = 0;
    const LogSink previous = SetLogSink([&](const std::string&) { ++warnings; });
    task_->OpenQueue();
    auto a = task_->GetQItem(0);
    EXPECT_EQ(a->Mark, mkFetch);  // an empty mark reads as 1
    EXPECT_EQ(a->Size, 0);
    EXPECT_EQ(task_->GetQItem(2)->State, isError);  // a level that is no number
    EXPECT_EQ(task_->GetQItem(4)->State, isError);  // not thrown: read as an error
    EXPECT_EQ(URLOf(task_->NextPageToDownload()), "http://e.com/a.htm");
    EXPECT_EQ(task_->Counters().PageErrors, 2);
    EXPECT_EQ(warnings, 1);  // reported once, not once per look
    SetLogSink(previous);

    EXPECT_EQ(ItemStateText(11), "Zipped");
    EXPECT_EQ(ItemStateText(12), "Unknown");
    EXPECT_EQ(ItemStateText(5), "Saved");
}

TEST_F(Queue, OrphanURLLineIsDroppedButKnown) {
    WriteBytes(task_->GetQueueFileName(),
               "http://e.com/a.htm\r\n0" + B + B + "HTML" + B + B + "0" + B + B + B + "1" + B + B + "0" + B + B +
                   "\r\nhttp://e.com/orphan.htm\r\n");
    task_->OpenQueue();
    EXPECT_TRUE(task_->InURLSet("http://e.com/orphan.htm"));
    EXPECT_TRUE(task_->InURLSet("HTTP://E.COM/A.HTM"));
    EXPECT_EQ(task_->QueueLineCount(), 2);

    Add("http://e.com/b.gif", "Images", isNone, mkFetch);
    ASSERT_TRUE(task_->SaveQueue());
    auto reread = NewTask("Site");
    reread->OpenQueue();
    ASSERT_EQ(reread->QueueLineCount(), 4);
    EXPECT_EQ(reread->GetQItem(2)->URL, "http://e.com/b.gif");
    EXPECT_EQ(reread->GetQItem(2)->Type, "Images");
}

TEST_F(Queue, OpenQueueResetsTransfersOnlyWhenLoadingTheFile) {
    Add("http://e.com/a.htm", "HTML", isDownloading, mkFetch);
    Add("http://e.com/b.gif", "Images", isUpdating, mkUpdate);
    Add("http://e.com/c.gif", "Images", isSaved, mkFetch);
    ASSERT_TRUE(task_->SaveQueue());

    // The live queue of a running task is left as it is.
    task_->OpenQueue();
    EXPECT_EQ(task_->GetQItem(0)->State, isDownloading);

    auto loaded = NewTask("Site");
    loaded->OpenQueue();
    EXPECT_EQ(loaded->GetQItem(0)->State, isNone);
    EXPECT_EQ(loaded->GetQItem(2)->State, isNone);
    EXPECT_EQ(loaded->GetQItem(4)->State, isSaved);
    EXPECT_EQ(URLOf(loaded->NextPageToDownload()), "http://e.com/a.htm");
    EXPECT_TRUE(loaded->QueueDirty());
    // The item counters are recounted from the records.
    const TCVTaskCounters c = loaded->Counters();
    EXPECT_EQ(c.TotalPages, 1);
    EXPECT_EQ(c.TotalResources, 2);
    EXPECT_EQ(c.ResourcesSaved, 1);
}

// A queue file of 20,000 links loaded as a task opens: progress (a repaint of the window) is paced
// by the clock, not by the count of links, and the main loop is served while it loads.
TEST_F(Queue, BigQueuesOpenProgressIsPacedByTheClock) {
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "http://e.com/" + std::to_string(i) + ".gif\r\n0" + B + B + "Images" + B + B + "1" + B + B + B + "1" +
                B + B + "0" + B + B + "\r\n";
    WriteBytes(task_->GetQueueFileName(), text);
    using Clock = std::chrono::steady_clock;
    Clock::time_point now{};
    std::chrono::milliseconds step{0};
    std::vector<std::pair<int, int>> seen;
    std::vector<Clock::time_point> when;
    const auto open = [&] {
        auto task = NewTask("Site");
        task->PaceClock = [&] { return now += step; };
        task->SetOnProgress([&](const std::string& message, int position, int maximum) {
            EXPECT_EQ(message, "Opening task....");
            seen.emplace_back(position, maximum);
            when.push_back(now);
        });
        seen.clear();
        when.clear();
        task->OpenQueue();
        EXPECT_EQ(task->QueueLineCount(), 40000);
    };
    HeadlessMainLoop loop;
    bool served = false;
    loop.Post([&] { served = true; });

    open();  // a clock that stands still: the first report and the last, whatever the size
    EXPECT_TRUE(served);
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 39999}, {39999, 39999}}));

    step = std::chrono::milliseconds(40);  // each look at the clock finds it later
    open();
    ASSERT_GT(seen.size(), 2u);
    EXPECT_EQ(seen.back(), std::make_pair(39999, 39999));
    for (std::size_t i = 1; i + 1 < when.size(); ++i) EXPECT_GE(when[i] - when[i - 1], kOpenProgressInterval) << i;
}

// The auto-save writes the whole queue, so it waits until a quarter of the items changed (an item
// written back again and again counts once), or until the floor of time passed since the last write.
TEST_F(Queue, BigQueuesAutoSaveWaitsForAQuarterOfTheItemsOrTheFloor) {
    for (int i = 0; i < 40; ++i) Add("http://e.com/" + std::to_string(i) + ".gif", "Images", isNone, mkFetch);
    std::chrono::steady_clock::time_point now{};
    task_->PaceClock = [&] { return now; };
    ASSERT_TRUE(task_->SaveQueue());
    const auto cycle = [&] {
        task_->QueueChanged(4, std::chrono::minutes(5));
        task_->FlushQueueWrites();
        return !task_->QueueDirty();
    };
    const auto change = [&](int item) {
        auto queued = task_->GetQItem(2 * item);
        queued->State = queued->State == isNone ? isSaved : isNone;
        queued->Put();
    };
    for (int item = 0; item < 9; ++item) change(item);
    for (int dirty = 0; dirty < 30; ++dirty) {
        change(dirty % 9);
        now += std::chrono::seconds(1);
        ASSERT_FALSE(cycle()) << dirty;  // nine of forty items: under a quarter
    }
    change(9);
    EXPECT_TRUE(cycle());
    std::string lines;
    for (const auto& line : task_->QueueLines()) lines += line + "\r\n";
    EXPECT_EQ(ReadBytes(task_->GetQueueFileName()), lines);

    change(0);
    now += std::chrono::minutes(4);
    EXPECT_FALSE(cycle());
    now += std::chrono::minutes(1);
    EXPECT_TRUE(cycle());  // one item, but five minutes after the last write
}

// What the auto-save writes while a queue grows to 3,000 items, each of them then written back as
// fetched and again as saved, a dirty cycle after each change: the growth costs a few times the final
// file, each pass over every item about four times it, where a write every eleventh dirty cycle wrote
// hundreds of times it.
TEST_F(Queue, BigQueuesSavesOfAGrowingQueueWriteAFewTimesTheFinalFile) {
    const auto written = [] {
        std::ifstream io("/proc/self/io");
        std::string key;
        std::uint64_t value = 0;
        while (io >> key >> value)
            if (key == "wchar:") return value;
        return std::uint64_t{0};
    };
    const EngineTiming pacing;
    const auto cycle = [&] { task_->QueueChanged(pacing.QueueSaveShare, pacing.QueueSaveFloor); };
    const std::uint64_t before = written();
    ASSERT_GT(before, 0u) << "no write count in /proc/self/io";
    constexpr int kItems = 3000;
    for (int i = 0; i < kItems; ++i) {
        Add("http://e.com/dir/page" + std::to_string(i) + ".htm", "HTML", isNone, mkFetch);
        cycle();
    }
    for (const TCVItemState state : {isDownloading, isSaved}) {
        for (int i = 0; i < kItems; ++i) {
            auto item = task_->GetQItem(2 * i);
            item->State = state;
            item->Put();
            cycle();
        }
    }
    ASSERT_TRUE(task_->SaveQueue());
    const std::uint64_t bytes = written() - before;
    const auto file = std::filesystem::file_size(task_->GetQueueFileName());
    EXPECT_LE(bytes, 16 * file) << bytes << " bytes written for a queue file of " << file;
}

// A queue file as earlier runs wrote it (escaped fields, empty mark and size fields, two URLs that
// share a local name) opens to the same items and names, is not taken for a damaged one, and is
// written back byte for byte.
TEST_F(Queue, BigQueuesAQueueFileOfAnEarlierRunOpensAsItWasWritten) {
    const std::string file =
        "http://e.com/\r\n10" + B + "200 OK" + B + "HTML" + B + B + "0" + B + B + "Tue, 01 Jan" + B + "1" + B +
        "Gr\xC3\xBC\xC3\x9F" "e" + B + "123" + B + B + "\r\n" +
        "http://e.com/y.asp\r\n5" + B + "200 OK" + B + "HTML" + B + B + "1" + B + "http://e.com/" + B + B + B + B + B +
        "Y" + B + "\r\n" +
        "http://e.com/y.html\r\n0" + B + B + "HTML" + B + B + "1" + B + "http://e.com/" + B + B + "2" + B +
        "\x01%0D%0Ax" + B + "0" + B + B + "\r\n" +
        "http://e.com/a.gif\r\n11" + B + "200 OK" + B + "Images" + B + B + "1" + B + "http://e.com/" + B + B + "3" + B +
        B + "42" + B + B + "\r\n";
    WriteBytes(task_->GetQueueFileName(), file);
    task_->OpenQueue();
    EXPECT_FALSE(task_->QueueDirty());
    ASSERT_EQ(task_->QueueLineCount(), 8);
    const auto start = task_->GetQItem(0);
    EXPECT_EQ(start->State, isParsed);
    EXPECT_EQ(start->Title, "Gr\xC3\xBC\xC3\x9F" "e");
    EXPECT_EQ(start->Size, 123);
    const auto dynamic = task_->GetQItem(2);
    EXPECT_EQ(dynamic->Mark, mkFetch);  // an empty mark reads as fetch
    EXPECT_EQ(dynamic->Size, 0);
    EXPECT_EQ(dynamic->Frame, "Y");
    EXPECT_EQ(task_->GetQItem(4)->Title, "\r\nx");
    EXPECT_EQ(task_->GetQItem(6)->State, isZipped);
    const TCVTaskCounters c = task_->Counters();
    EXPECT_EQ(c.TotalPages, 3);
    EXPECT_EQ(c.PagesSaved, 2);
    EXPECT_EQ(c.ResourcesSaved, 1);
    EXPECT_EQ(c.TotalBytes, 165);
    EXPECT_TRUE(task_->InURLSet("HTTP://E.COM/Y.ASP"));
    EXPECT_EQ(task_->URLSetCount(), 4);
    // "y.asp" is stored as "y.html" first; the later "y.html" takes the next free name.
    EXPECT_EQ(task_->RenamedLocalName("http://e.com/y.asp"), "");
    EXPECT_EQ(task_->RenamedLocalName("http://e.com/Y.HTML"), "y~2.html");
    EXPECT_EQ(URLOf(task_->NextPageToDownload()), "http://e.com/y.html");

    ASSERT_TRUE(task_->SaveQueue());
    EXPECT_EQ(ReadBytes(task_->GetQueueFileName()), file);
}

TEST_F(Queue, FailedSaveKeepsTheQueueDirty) {
    WriteBytes(home_ + "blocker", "a file where a folder should be");
    task_->FileName = home_ + "blocker/Site.cvt";
    Add("http://e.com/a.htm", "HTML", isNone, mkFetch);
    EXPECT_FALSE(task_->SaveQueue());  // reported, not thrown
    EXPECT_TRUE(task_->QueueDirty());
    EXPECT_FALSE(task_->LastQueueError().empty());
}

TEST_F(Queue, SaveReplacesTheFileWhole) {
    Add("http://e.com/a.htm", "HTML", isNone, mkFetch);
    ASSERT_TRUE(task_->SaveQueue());
    const std::string folder = App->TasksDir + "General";
    const auto before = std::distance(std::filesystem::directory_iterator(folder), {});
    Add("http://e.com/b.htm", "HTML", isNone, mkFetch);
    ASSERT_TRUE(task_->SaveQueue());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), before);  // no temporary left
}

TEST_F(Queue, RealSitesQueueFileIsReadableByItsOwnerOnly) {
    const auto mode = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 0777;
    };
    task_->URL = "http://user:secret@example.com/";
    Add(task_->URL, "HTML", isNone, mkFetch);
    ASSERT_TRUE(task_->SaveQueue());
    EXPECT_NE(ReadBytes(task_->GetQueueFileName()).find("secret@example.com"), std::string::npos);
    EXPECT_EQ(mode(task_->GetQueueFileName()), 0600u);
    EXPECT_EQ(mode(task_->FileName), 0600u);
    // A queue file left readable by all is made the owner's own by the next save.
    ASSERT_EQ(::chmod(task_->GetQueueFileName().c_str(), 0644), 0);
    Add("http://example.com/a.htm", "HTML", isNone, mkFetch);
    ASSERT_TRUE(task_->SaveQueue());
    EXPECT_EQ(mode(task_->GetQueueFileName()), 0600u);
}

TEST_F(Queue, CompleteWhenNothingIsLeftToDo) {
    EXPECT_TRUE(task_->IsComplete());
    // A map-only capture: the pages are parsed, the resources under them are never fetched.
    Add("http://e.com/", "HTML", isParsed, mkMap);
    Add("http://e.com/a.gif", "Images", isNone, mkMap);
    Add("http://e.com/b.gif", "Images", isNone, mkSkip);
    EXPECT_TRUE(task_->IsComplete());

    Add("http://e.com/p.htm", "HTML", isSaved, mkMap);  // waits for the parser
    EXPECT_FALSE(task_->IsComplete());
    auto p = task_->NextPageToParse();
    p->State = isParsed;
    p->Put();
    EXPECT_TRUE(task_->IsComplete());

    Add("http://e.com/c.gif", "Images", isDownloading, mkFetch);  // in transfer
    EXPECT_FALSE(task_->IsComplete());
}

}  // namespace
}  // namespace corvane
