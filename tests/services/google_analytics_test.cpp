// Measurement-protocol hits, checked as the request lines a real HTTP server
// on the loopback interface receives.
#include <chrono>
#include <thread>

#include "engine/http/HttpClient.h"
#include "services/LoopbackServer.h"
#include "platform/Log.h"
#include "services/GoogleAnalytics.h"
#include "services/ServicesTest.h"

namespace {

class Hits : public ServicesTest {
protected:
    Hits() {
        e.app().screenWidth = 1080;
        e.app().screenHeight = 2340;
        setting("productName", "Surgeon/Deluxe");
        setting("analyticsPropertyId", "UA-1234-5");
        load(R"({ "name": "Hits", "objects": [
            { "id": "a", "name": "Analytics", "components": { "GoogleAnalytics": {} } } ] })");
        frames(1);
    }
    static Value text(const char* s) {
        Value v;
        v.kind = Value::Kind::String;
        v.s = s;
        return v;
    }
    GoogleAnalytics& hits() { return component<GoogleAnalytics>("Analytics"); }

    // The query every hit shares, up to and including _v.
    static std::string common(const char* type) {
        return std::string("/collect?v=1&ul=en-us&t=") + type +
               "&sr=1080x2340&an=Surgeon%2fDeluxe&a=448166238&tid=UA-1234-5&aid=com.vantrell.surgeon"
               "&cid=35009a79-1a05-49d7-b876-2b884d0f825b&_u=.sB&av=1.0.3&_v=ma1b3";
    }
};

TEST_F(Hits, EveryHitKindArrivesWithItsExactQuery) {
    struct Case {
        const char* what;
        void (*send)(GoogleAnalytics&);
        std::string target;
    };
    const Case cases[] = {
        {"a screen name with an ampersand", [](GoogleAnalytics& g) { g.LogScreen("Level 1 & 2"); },
         common("appview") + "&cd=Level+1+%26+2&qt=2500&z=185"},
        {"an empty screen name", [](GoogleAnalytics& g) { g.LogScreen(""); }, common("appview") + "&cd=&qt=2500&z=185"},
        {"reserved characters and UTF-8", [](GoogleAnalytics& g) { g.LogScreen("a\"b`c<d>é"); },
         common("appview") + "&cd=a%22b%60c%3cd%3e%c3%a9&qt=2500&z=185"},
        {"an event with an empty category", [](GoogleAnalytics& g) { g.LogEvent("", "Start Level"); },
         common("event") + "&ec=&ea=Start+Level&qt=2500&z=185"},
        {"an event", [](GoogleAnalytics& g) { g.LogEvent("Menu:Main", "a=b?"); },
         common("event") + "&ec=Menu%3aMain&ea=a%3db%3f&qt=2500&z=185"},
    };
    LoopbackServer server;
    setting("analyticsEndpoint", server.endpoint());
    std::size_t sent = 0;
    for (const Case& c : cases) {
        c.send(hits());
        const auto got = server.await(++sent);
        ASSERT_EQ(got.size(), sent) << c.what;
        EXPECT_EQ(got.back(), c.target) << c.what;
    }
}

TEST_F(Hits, CustomeEventSendsTheDeviceTheApplicationAndTheSentence) {
    LoopbackServer server;
    setting("analyticsEndpoint", server.endpoint());
    callBound(hits(), "customeEvent", text("Main Menu"));
    auto got = server.await(3);
    ASSERT_EQ(got.size(), 3u);
    std::sort(got.begin(), got.end());  // their order of arrival is not promised
    const std::string prefix = common("appview") + "&cd=";
    std::vector<std::string> expected = {
        prefix + "Device+Model+%3a+Desktop+Computer+Device+Name+%3a+Surgeon+Player++Device+Type+%3aDesktop&qt=2500&z=185",
        prefix + "+App+name%3a+Surgeon%2fDeluxe+version%3a+1.0.3+Package+name%3a+com.vantrell.surgeon&qt=2500&z=185",
        prefix + "Main+Menu&qt=2500&z=185"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(count(" App name: Surgeon/Deluxe  version: 1.0.3 Package name: com.vantrell.surgeon"), 1);
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("Surgeon Player"), std::string::npos) << line;
        EXPECT_EQ(line.find(kClientId), std::string::npos) << line;
    }
}

TEST_F(Hits, AMissingPropertyIdLeavesTidEmptyAndAValueThatWouldSplitTheQueryIsEscaped) {
    LoopbackServer server;
    setting("analyticsEndpoint", server.endpoint());
    setting("analyticsPropertyId", "");
    hits().bundleID = "com.a&b";  // set after the first frame, as a later scene event could
    hits().LogScreen("x");
    const auto got = server.await(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].find("&tid=&aid=com.a%26b&cid="), std::string::npos) << got[0];
}

TEST_F(Hits, AHitIsDoneAFixedNumberOfFramesAfterItsRequestWhateverTheServerDoes) {
    // A port nobody listens on: the transfer fails at once, yet the frames
    // and the log are those of a run whose server answered.
    int freePort = 0;
    {
        LoopbackServer gone;
        freePort = gone.port;
    }
    LoopbackServer server;
    const std::string endpoints[] = {server.endpoint(), "http://127.0.0.1:" + std::to_string(freePort)};
    std::vector<std::string> logs[2];
    for (int i = 0; i < 2; ++i) {
        setting("analyticsEndpoint", endpoints[i]);
        lines.clear();
        auto request = Http::get(endpoints[i] + "/collect?v=1");
        hits().LogScreen("Level 3");
        for (std::uint64_t f = 1; f < engine::http::kHttpDoneFrames; ++f) {
            frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_FALSE(request->isDone()) << endpoints[i] << " frame " << f;
        }
        frames(1);
        EXPECT_TRUE(request->isDone()) << endpoints[i];
        frames(5);
        logs[i] = lines;
    }
    EXPECT_EQ(server.await(2).size(), 2u);
    EXPECT_EQ(logs[0], logs[1]);
}

TEST_F(Hits, AddressesThatAreRefusedSayWhereOnceAndMaskCredentials) {
    struct Case {
        const char* url;
        const char* line;  // nullptr: sent
    };
    const Case cases[] = {
        {"http://collector.example/collect?v=1",
         "http: refused http://collector.example: plain http to a host that is not this machine; nothing is sent there"},
        {"ftp://collector.example/collect", "http: refused ftp://collector.example: the scheme \"ftp\"; nothing is sent there"},
        {"collector.example/collect", "http: refused collector.example: an address without a scheme; nothing is sent there"},
        {"http://user:hunter22@collector.example/collect",
         "http: refused http://collector.example: plain http to a host that is not this machine; nothing is sent there"},
    };
    for (const Case& c : cases) {
        engine::http::resetRefusals();
        errors.clear();
        auto first = Http::get(c.url);
        auto second = Http::get(c.url);
        EXPECT_TRUE(first->isDone() && second->isDone()) << c.url;
        ASSERT_EQ(errors.size(), 1u) << c.url;
        EXPECT_EQ(errors[0], c.line);
    }
    Log::info("the password was user:hunter22");
    EXPECT_EQ(infos.back(), "the password was ***");
}

TEST_F(Hits, AnEmptyEndpointSendsNothing) {
    LoopbackServer server;
    setting("analyticsEndpoint", "");
    const auto before = engine::http::finishedCount();
    hits().LogScreen("Main Menu");
    callBound(hits(), "customeEvent", text("x"));
    frames(5);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(engine::http::finishedCount(), before);
    EXPECT_TRUE(server.await(0).empty());
}

}  // namespace
