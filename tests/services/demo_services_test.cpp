// The demo game scene's services end to end: its screen views as a real
// server receives them, no socket at all with the shipped empty endpoint, and
// the reminders kept in the state folder across a restart of the game.
#include <dirent.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <set>

#include "app/RunnerSupport.h"
#include "services/LoopbackServer.h"
#include "services/ServicesTest.h"

namespace {

constexpr const char* kClientId = "0b6b5b8e-3c2f-4a51-9d7e-2f1c7a9e4d10";

class DemoServices : public ScratchDir {
protected:
    DemoServices() {
        std::filesystem::create_directories(dir / "state");
        std::ofstream(dir / "state" / "client-id") << kClientId << '\n';
    }
    // The game's own settings with the hits' endpoint (and a property id) set.
    std::string settingsWith(const std::string& endpoint) {
        std::string text = readAll(kContent / "settings.jsonc");
        for (const auto& [key, value] : {std::pair{"\"analyticsEndpoint\": \"\"", "\"analyticsEndpoint\": \"" + endpoint + "\""},
                                         std::pair{"\"analyticsPropertyId\": \"\"", std::string("\"analyticsPropertyId\": \"UA-1234-5\"")}}) {
            const std::size_t at = text.find(key);
            EXPECT_NE(at, std::string::npos) << key;
            if (at != std::string::npos) text.replace(at, std::string(key).size(), value);
        }
        return write("settings.jsonc", text);
    }
    RunResult play(const std::string& input, const std::string& extra = "") {
        return runSurgeon("--headless --input " + input + " --state " + (dir / "state").string() + prefsArg() + extra);
    }
    // The stored reminders by id.
    std::map<int, nlohmann::json> schedule() {
        const nlohmann::json stored = nlohmann::json::parse(read("state/notifications.json"));
        std::map<int, nlohmann::json> byId;
        for (const auto& n : stored.at("notifications")) byId[n.at("id").get<int>()] = n;
        return byId;
    }
};

std::string screenView(const char* name) {
    return std::string("/collect?v=1&ul=en-us&t=appview&sr=1280x720&an=Surgeon&a=448166238&tid=UA-1234-5"
                       "&aid=com.vantrell.surgeon&cid=") +
           kClientId + "&_u=.sB&av=1.0.3&_v=ma1b3&cd=" + name + "&qt=2500&z=185";
}

TEST_F(DemoServices, PlayingTheDemoSendsAScreenViewAsEachLevelStarts) {
    LoopbackServer server;
    const RunResult run = play((kContent / "input/services.txt").string(), " --settings " + settingsWith(server.endpoint()));
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(server.await(2), (std::vector<std::string>{screenView("Level+0"), screenView("Level+1")}));
}

TEST_F(DemoServices, AHitAskedForOnTheLastFrameArrives) {
    LoopbackServer server;
    const std::string input = write("last.txt", "scene scenes/Gameplay.jsonc\npref Level 4\n"
                                                "3 call Services GoogleAnalytics LogScreen \"Last words\"\n3 quit\n");
    const RunResult run = play(input, " --settings " + settingsWith(server.endpoint()));
    EXPECT_EQ(run.status, 0) << run.out;
    auto got = server.received();  // the process has ended: what it sent has arrived
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{screenView("Last+words"), screenView("Level+4")}));
}

TEST_F(DemoServices, TheMainMenuSendsTheDeviceTheApplicationAndItsName) {
    LoopbackServer server;
    const std::string input = write("menu.txt", "scene scenes/MainMenu.jsonc\n3 expect log \"analytics: UserInLevel\"\n");
    const RunResult run = play(input, " --settings " + settingsWith(server.endpoint()));
    EXPECT_EQ(run.status, 0) << run.out;
    auto got = server.await(3);
    std::sort(got.begin(), got.end());  // sent at once: their order of arrival is not promised
    std::vector<std::string> expected = {
        screenView("Device+Model+%3a+Desktop+Computer+Device+Name+%3a+Surgeon+Player++Device+Type+%3aDesktop"),
        screenView("+App+name%3a+Surgeon+version%3a+1.0.3+Package+name%3a+com.vantrell.surgeon"),
        screenView("Main+Menu")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
}

TEST_F(DemoServices, TheRemindersSurviveARestartOfTheGame) {
    // The player leaves the game and it is closed before the reminder is due.
    const RunResult first = play(write("leave.txt", "scene scenes/Gameplay.jsonc\npref Level 0\n5 app pause\n10 quit\n"));
    ASSERT_EQ(first.status, 0) << first.out;
    std::map<int, nlohmann::json> before = schedule();
    ASSERT_EQ(before.size(), 2u) << read("state/notifications.json");
    ASSERT_TRUE(before.count(10000));
    EXPECT_EQ(before[10000]["shown"], false);
    const int twelveHour = before.begin()->first;
    EXPECT_EQ(before[twelveHour]["repeatSeconds"], 12 * 3600);

    // The next start finds the ten-minute reminder still waiting and shows it
    // when it comes due; the new twelve-hour reminder takes the place of the
    // one before under a fresh id.
    const RunResult second = play(write("back.txt", "scene scenes/Gameplay.jsonc\npref Level 0\n"
                                                    "3 clock +11m\n"
                                                    "3 expect log \"notification: shown 10000 \\\"Hurry up dr. it's emergency\\\"\"\n"));
    EXPECT_EQ(second.status, 0) << second.out;
    std::map<int, nlohmann::json> after = schedule();
    ASSERT_EQ(after.size(), 2u) << read("state/notifications.json");
    EXPECT_EQ(after[10000]["shown"], true);
    EXPECT_FALSE(after.count(twelveHour)) << "replaced, not piled up";
    EXPECT_GT(after.begin()->first, twelveHour) << "ids go on from the stored schedule";
}

// Every socket this process holds, by inode.
std::set<ino_t> sockets() {
    std::set<ino_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) found.insert(st.st_ino);
    }
    return found;
}

class EmptyEndpoint : public ServicesTest {};

TEST_F(EmptyEndpoint, TheDemoPlayedThroughOpensNoSocket) {
    LoopbackServer server;  // listening, so that a hit sent anywhere near would show
    e.addSceneDirectory(kContent / "scenes");
    prefs.setInt("Level", 0);
    setting("analyticsEndpoint", "");
    const std::set<ino_t> before = sockets();
    ASSERT_TRUE(e.loadSceneNow(kContent / "scenes" / "Gameplay.jsonc"));
    frames(40);
    e.input().touch.setAxis("Vertical", 1);  // the walk to the ward
    frames(240);
    e.input().touch.setAxis("Vertical", 0);
    ASSERT_TRUE(World::find("LevelComplete/NextButton")->getComponent<Button>()->click());
    frames(60);
    ASSERT_EQ(count("level 1"), 1) << "the second level's screen view was asked for";
    for (ino_t s : sockets()) EXPECT_TRUE(before.count(s)) << "a socket was opened: " << s;
    EXPECT_TRUE(server.received().empty());
}

}  // namespace
