// The services on a full disk, made through the file-writing seam's test hook
// so that no privilege is needed: the schedule and the client id keep what
// was stored, the analytics records stay whole lines, and each failure is
// said once a run of failures.
#include <fstream>
#include <iterator>

#include "engine/fs/Files.h"
#include "engine/fs/JsonLines.h"
#include "platform/Analytics.h"
#include "platform/Identity.h"
#include "platform/Notifications.h"
#include "services/ServicesTest.h"

namespace {

namespace fs = std::filesystem;
using engine::files::Step;
using Notifications::Status;

class FullDisk : public ServicesTest {
protected:
    ~FullDisk() override { engine::files::clearFailures(); }
    std::string text(const fs::path& p) const {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static Notifications::Notification reminder(const char* title) {
        Notifications::Notification n;
        n.title = title;
        n.text = "Welcome back doc.";
        n.fireTime = Notifications::now() + 3600;
        return n;
    }
    int errorsMentioning(const std::string& what) const {
        return static_cast<int>(
            std::count_if(errors.begin(), errors.end(), [&](const std::string& line) { return line.find(what) != line.npos; }));
    }
};

TEST_F(FullDisk, TheScheduleKeepsTheOldFileAndSaysSoOnceARunOfFailures) {
    const int kept = Notifications::send(reminder("kept"), "channel_id");
    const fs::path file = state / "notifications.json";
    const std::string before = text(file);
    for (Step step : {Step::Open, Step::Write, Step::Sync, Step::Rename}) {
        SCOPED_TRACE(engine::files::stepName(step));
        errors.clear();
        engine::files::failStep(step, 1);
        const int a = Notifications::send(reminder("lost"), "channel_id");
        Notifications::cancel(a);
        Notifications::send(reminder("lost too"), "channel_id");
        ASSERT_EQ(errors.size(), 1u) << "a run of failures is one line";
        EXPECT_NE(errors[0].find("notifications: " + file.string() + " cannot be written ("), std::string::npos)
            << errors[0];
        EXPECT_NE(errors[0].find("No space left on device"), std::string::npos) << errors[0];
        EXPECT_EQ(text(file), before) << "the old schedule stays as it was";
        EXPECT_FALSE(fs::exists(state / "notifications.json.tmp"));

        // The next start on the disk as it is: the old schedule, not a .bad one.
        engine::files::clearFailures();
        engine::notifications::reset();
        EXPECT_EQ(Notifications::status(kept), Status::Scheduled);
        EXPECT_FALSE(fs::exists(state / "notifications.json.bad"));
        EXPECT_EQ(errors.size(), 1u);
        engine::notifications::reset();
    }
    // Room again: the next change is written, and a new run of failures is told anew.
    Notifications::send(reminder("written"), "channel_id");
    EXPECT_NE(text(file), before);
    errors.clear();
    engine::files::failStep(Step::Write, 1);
    Notifications::send(reminder("lost"), "channel_id");
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(FullDisk, AClientIdThatCannotBeKeptLeavesNoEmptyFileAndIsKeptOnceThereIsRoom) {
    engine::setClientIdOverride("");
    engine::files::failStep(Step::Write, 1);
    const std::string first = Identity::clientId();
    EXPECT_TRUE(engine::isClientId(first)) << "the run still has an id";
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("identity: client-id cannot be written in the state folder ("), std::string::npos)
        << errors[0];
    EXPECT_NE(errors[0].find("the client id lasts for this run only"), std::string::npos) << errors[0];
    EXPECT_FALSE(fs::exists(state / "client-id")) << "not an empty file that the next run would overwrite silently";

    engine::files::clearFailures();
    engine::setClientIdOverride("");  // the next run
    const std::string second = Identity::clientId();
    EXPECT_EQ(text(state / "client-id"), second + "\n");
    engine::setClientIdOverride("");
    EXPECT_EQ(Identity::clientId(), second);
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(FullDisk, AnalyticsRecordsStayWholeLinesAndTheFailureIsSaidOnce) {
    Analytics::setCollectionEnabled(true);
    Analytics::logEvent("UserInLevel", "MainMenu", 1);
    engine::analytics::flush();
    engine::files::failStep(Step::Write, 1, ENOSPC, 3);  // the disk is full for three records
    for (int i = 2; i <= 6; ++i) Analytics::logEvent("UserInLevel", "Level", i);
    engine::analytics::flush();
    engine::files::clearFailures();
    const fs::path file = state / "analytics.jsonl";
    EXPECT_EQ(text(file), "{\"event\":\"UserInLevel\",\"params\":{\"MainMenu\":1}}\n"
                          "{\"event\":\"UserInLevel\",\"params\":{\"Level\":5}}\n"
                          "{\"event\":\"UserInLevel\",\"params\":{\"Level\":6}}\n");
    EXPECT_EQ(errorsMentioning("analytics: " + file.string() + " cannot be written"), 1) << errors.front();
    EXPECT_EQ(engine::files::readJsonLines(file.string()).size(), 3u);
}

TEST_F(FullDisk, ARecordCutOffByAnEarlierRunIsCutAwayBeforeTheNextOne) {
    fs::create_directories(state);
    const fs::path file = state / "analytics.jsonl";
    std::ofstream(file, std::ios::binary) << "{\"event\":\"A\",\"params\":{\"x\":1}}\n{\"event\":\"UserInLeve";
    Analytics::setCollectionEnabled(true);
    Analytics::logEvent("UserInLevel", "MainMenu", 1);
    engine::analytics::flush();
    EXPECT_EQ(text(file), "{\"event\":\"A\",\"params\":{\"x\":1}}\n{\"event\":\"UserInLevel\",\"params\":{\"MainMenu\":1}}\n");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "analytics: " + file.string() +
                             " ended in a cut-off record (20 bytes); cut it back to its last whole line");
}

TEST_F(FullDisk, ScheduleIdsNeverCountPastTheTopAndTheFileAlwaysReadsBack) {
    // A schedule that has handed out nearly every id: the last one, then the
    // count starts again at 1, passing over an id still in use.
    fs::create_directories(state);
    std::ofstream(state / "notifications.json") << R"({"nextId": 2147483646, "notifications": [
        {"id": 1, "channel": "channel_id", "title": "old", "text": "x", "fireTime": 1767261600, "repeatSeconds": 0,
         "smallIcon": "", "largeIcon": "", "showTimestamp": true, "shown": false}]})";
    EXPECT_EQ(Notifications::send(reminder("last"), "channel_id"), 2147483646);
    EXPECT_EQ(Notifications::send(reminder("after the last"), "channel_id"), 2);
    engine::notifications::reset();  // the next start
    EXPECT_EQ(Notifications::status(1), Status::Scheduled);
    EXPECT_EQ(Notifications::status(2147483646), Status::Scheduled);
    EXPECT_EQ(Notifications::status(2), Status::Scheduled);
    EXPECT_EQ(Notifications::send(reminder("next"), "channel_id"), 3);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_FALSE(fs::exists(state / "notifications.json.bad"));
}

}  // namespace
