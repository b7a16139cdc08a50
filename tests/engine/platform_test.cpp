// The platform services every back-end shares: which links open, the build
// settings file, the pop-ups' result codes and the review flow's stand-in.
#include "engine/Platform.h"

#include <filesystem>
#include <fstream>

#include "TestSupport.h"
#include "platform/AdConsent.h"
#include "platform/Analytics.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/Review.h"
#include "platform/Settings.h"

namespace {

TEST(Links, OnlyWebAndStoreLinksOpenAndTheStoreMapsToItsWebPage) {
    struct Case {
        const char* url;
        bool opens;
        const char* address;  // what the desktop hands to the system
    };
    // The accepted rows show that a port, a query, a fragment and a scheme in capitals all pass.
    // The refused ones cover other schemes, store links without a plain id, an empty host, and
    // hosts holding blanks, line breaks or shell characters.
    const Case cases[] = {
        {"https://vantrell.example/privacy", true, "https://vantrell.example/privacy"},
        {"http://vantrell.example:8080/a?b=c#d", true, "http://vantrell.example:8080/a?b=c#d"},
        {"HTTPS://Vantrell.example", true, "HTTPS://Vantrell.example"},
        {"market://details?id=com.vantrell.surgeon", true, "https://web.store/?id=com.vantrell.surgeon"},
        {"market://search?q=surgeon", false, ""},
        {"market://details?id=", false, ""},
        {"market://details?id=a;b", false, ""},
        {"file:///etc/passwd", false, ""},
        {"javascript://alert(1)", false, ""},
        {"mailto:someone@vantrell.example", false, ""},
        {"https://", false, ""},
        {"https:///path", false, ""},
        {"https://host name/", false, ""},
        {"https://a\nb", false, ""},
        {"https://a`b`/", false, ""},
        {"https://$(reboot)/", false, ""},
        {"://host", false, ""},
        {"", false, ""},
        {"vantrell.example", false, ""},
    };
    for (const Case& c : cases) {
        std::string address, why;
        const bool opens = engine::resolveLink(c.url, "https://web.store/?id=", address, why);
        EXPECT_EQ(opens, c.opens) << c.url << ": " << why;
        // The address is compared only for links that open, so the empty address in a refused row
        // is a filler. A refusal has to give a reason instead, whatever its wording.
        if (c.opens)
            EXPECT_EQ(address, c.address) << c.url;
        else
            EXPECT_FALSE(why.empty()) << c.url;
    }
}

// Adds nothing to EngineTest but a suite name, which the review and consent tests at the end of
// the file share.
class Platform : public EngineTest {};

TEST_F(Platform, TheHeadlessDeviceRecordsOpenedLinksAndRefusesOthersWithOneLine) {
    EXPECT_TRUE(Application::openURL("market://details?id=com.vantrell.surgeon"));
    EXPECT_FALSE(Application::openURL("ftp://vantrell.example/file"));
    // The record holds the link as the caller gave it, in its market form, not the web page that
    // resolveLink would make of it.
    EXPECT_EQ(e.app().openedUrls, std::vector<std::string>{"market://details?id=com.vantrell.surgeon"});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("ftp://vantrell.example/file"), std::string::npos) << errors[0];
    EXPECT_EQ(count("link opened: market://details?id=com.vantrell.surgeon"), 1);
}

// Gives each test a settings file of its own in the temp folder, made on the first write and
// removed when the test ends.
class SettingsFile : public EngineTest {
protected:
    // Returns the path for loadSettings. A second call in the same test replaces the text under
    // the same path, which the looping tests rely on.
    std::string write(const std::string& text) {
        // The process id and the test's name together keep tests that run at the same time in
        // separate processes from writing over each other's file.
        path = std::filesystem::temp_directory_path() /
               ("surgeon-settings-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".jsonc");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before any reader opens the path.
        std::ofstream(path) << text;
        return path.string();
    }
    // A test that never called write leaves the path empty; remove then finds no such file and
    // returns false, which is no error.
    ~SettingsFile() override { std::filesystem::remove(path); }
    std::filesystem::path path;
};

// The text opens with a comment line, so this also shows that the reader skips comments. Only two
// keys are given, and a third is read back to see its default.
TEST_F(SettingsFile, AFileOverridesTheDefaultsKeyByKey) {
    engine::loadSettings(e, write("// the build\n{\n  \"productName\": \"Surgeon Deluxe\",\n"
                                  "  \"privacyPolicy\": \"https://p.example/\"\n}\n"));
    // The streamed part runs only when the check fails, so errors.front() is never called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(Settings::get("productName"), "Surgeon Deluxe");
    EXPECT_EQ(Settings::get("privacyPolicy"), "https://p.example/");
    EXPECT_EQ(Settings::get("storeId"), "com.vantrell.surgeon") << "a key the file leaves out keeps its default";
    // Asking for a key that does not exist gives an empty text.
    EXPECT_EQ(Settings::get("noSuchKey"), "");
}

TEST_F(SettingsFile, AMissingOrBrokenFileIsOneLineAndTheDefaults) {
    struct Case {
        const char* name;
        const char* text;   // nullptr: no file at all
        const char* where;  // what the error line names
    };
    const Case cases[] = {
        {"missing", nullptr, "cannot read"},
        {"truncated", "{\n  \"productName\": \"X\",\n", ":2:"},
        {"not an object", "[1, 2]\n", ":1:"},
        {"garbage", "\x01\x02 not json", ":1:"},
    };
    for (const Case& c : cases) {
        // All the cases share one engine, so the previous case's line has to go before this one's
        // can be counted.
        errors.clear();
        std::string p = c.text ? write(c.text) : std::string("/nonexistent/settings.jsonc");
        engine::loadSettings(e, p);
        ASSERT_EQ(errors.size(), 1u) << c.name;
        EXPECT_NE(errors[0].find(p), std::string::npos) << c.name << ": " << errors[0];
        EXPECT_NE(errors[0].find(c.where), std::string::npos) << c.name << ": " << errors[0];
        // The truncated file holds a complete productName of "X" before it breaks off. Reading
        // "Surgeon" here shows that a broken file applies none of its keys, not even those before
        // the break.
        EXPECT_EQ(Settings::get("productName"), "Surgeon") << c.name;
    }
}

TEST_F(SettingsFile, AWrongValueOrUnknownKeyIsNamedByLineAndTheRestIsRead) {
    engine::loadSettings(e, write("{\n  \"productName\": 7,\n  \"storeLnk\": \"x\",\n  \"storeId\": \"com.a.b\"\n}\n"));
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find(":2: setting \"productName\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[1].find(":3: unknown setting \"storeLnk\""), std::string::npos) << errors[1];
    EXPECT_EQ(Settings::get("productName"), "Surgeon");
    EXPECT_EQ(Settings::get("storeId"), "com.a.b");
}

TEST_F(SettingsFile, AValueOfTheWrongKindIsNamedForWhatItIs) {
    struct Row {
        const char* value;
        const char* is;
    };
    // Whole and fractional numbers share one description, and the list and the object are named as
    // such even when they are empty or hold a text.
    const Row rows[] = {{"7", "a number"}, {"2.5", "a number"}, {"true", "true or false"}, {"null", "null"},
                        {"[\"a\"]", "a list"}, {"{}", "an object"}};
    for (const Row& r : rows) {
        errors.clear();
        engine::loadSettings(e, write(std::string("{\n  \"productName\": ") + r.value + "\n}\n"));
        ASSERT_EQ(errors.size(), 1u) << r.value;
        // The whole line is compared here, not just a part, so a change of wording in loadSettings
        // has to be made here as well.
        EXPECT_EQ(errors[0], path.string() + ":2: setting \"productName\" is " + r.is +
                                 ", not a text in quotes; its built-in value stands");
        EXPECT_EQ(Settings::get("productName"), "Surgeon");
    }
}

// The house network's numbers are texts too: one that is no number it can
// use is one line with its line, and the built-in value stands.
TEST_F(SettingsFile, AnAdvertNumberThatIsNoUsableNumberIsOneLineAndTheBuiltInValue) {
    // For a row that is taken, builtIn is left empty and never read; the value itself is then what
    // must come back.
    struct Row {
        const char* key;
        const char* value;
        bool taken;
        const char* builtIn;
    };
    // Refused are values that are not finite, such as 1e400, which is past the range of a double,
    // and also negative ones, fills above 1, a leading blank, an empty text and hexadecimal. Zero,
    // fractions and an exponent such as 1e3 are taken.
    const Row rows[] = {
        {"adsInterstitialFill", "NaN", false, "1"},        {"adsRewardedLatency", "1e400", false, "0.5"},
        {"adsBannerRefresh", "-1", false, "0"},            {"adsAppOpenCloseAfter", "inf", false, "3"},
        {"adsMRecFill", "1.5", false, "1"},                {"adsBannerLatency", " 2", false, "0.5"},
        {"adsInterstitialCloseAfter", "", false, "5"},     {"adsRewardedFill", "0x1", false, "1"},
        {"adsMRecFill", "0.25", true, ""},                 {"adsAppOpenLatency", "0", true, ""},
        {"adsMRecRefresh", "45", true, ""},                {"adsRewardedCloseAfter", "1e3", true, ""},
        {"adsFullscreenInterval", "-180", false, "0"},     {"adsGraceSeconds", "three minutes", false, "0"},
        {"adsFullscreenInterval", "90.5", true, ""},       {"adsGraceSeconds", "180", true, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.key) + " = \"" + r.value + "\"");
        errors.clear();
        engine::loadSettings(e, write(std::string("{\n  \"productName\": \"X\",\n  \"") + r.key + "\": \"" + r.value +
                                      "\"\n}\n"));
        EXPECT_EQ(Settings::get("productName"), "X") << "the rest is read";
        if (r.taken) {
            EXPECT_TRUE(errors.empty()) << errors.front();
            // The setting keeps the text as written: "1e3" reads back as "1e3", not as 1000.
            EXPECT_EQ(Settings::get(r.key), r.value);
            continue;
        }
        ASSERT_EQ(errors.size(), 1u);
        // A match at position 0 means the line starts with this text. Its start and the built-in
        // value are checked, and the words between them are left open.
        EXPECT_EQ(errors[0].rfind(path.string() + ":3: setting \"" + r.key + "\" is \"" + r.value + "\", not a number", 0),
                  0u)
            << errors[0];
        EXPECT_NE(errors[0].find("; its built-in value " + std::string(r.builtIn) + " stands"), std::string::npos)
            << errors[0];
        EXPECT_EQ(Settings::get(r.key), r.builtIn);
    }
}

TEST_F(SettingsFile, TheShippedSettingsFileReadsCleanly) {
    engine::loadSettings(e, std::string(SURGEON_SOURCE_DIR) + "/content/settings.jsonc");
    EXPECT_TRUE(errors.empty()) << errors.front();
    std::string why;
    // The links are tried with the reader's own check, so a shipped link that the game would
    // refuse to open fails here first.
    for (const char* key : {"storeLink", "makerWebPage", "privacyPolicy", "moreGames"})
        EXPECT_TRUE(engine::checkLink(Settings::get(key), why)) << key << ": " << why;
}

// ---- Pop-ups --------------------------------------------------------------------

class Popups : public EngineTest {
protected:
    // Two objects stand in the scene so that a test can subscribe each to a different kind of
    // pop-up and tell from the name who was called.
    Popups() { load(R"({ "name": "T", "objects": [ { "id": "a", "name": "A" }, { "id": "b", "name": "B" } ] })"); }
    // Passed as a plain function pointer, so it has no access to the fixture and writes to the
    // static list. The cast holds because these tests subscribe only scene objects. An entry reads
    // like "A=3": name, then result code.
    static void record(EngineObject& owner, int code) {
        seen.push_back(static_cast<SceneObject&>(owner).name() + "=" + std::to_string(code));
    }
    static inline std::vector<std::string> seen;
    // The list is static and outlives each fixture, so it is emptied before every test.
    void SetUp() override { seen.clear(); }
    bool answer(int button) {
        std::string why;
        return engine::answerDialog(e, button, why);
    }
};

TEST_F(Popups, EachButtonReportsItsResultCodeToThatKindsListenersOnly) {
    Dialogs::subscribe(Dialogs::Kind::Rate, object("A"), &record);
    Dialogs::subscribe(Dialogs::Kind::Dialog, object("B"), &record);
    struct Case {
        Dialogs::Kind kind;
        int button;
        std::vector<std::string> seen;
        std::vector<std::string> opened;
    };
    // The codes run on across the kinds: a dialog's two buttons give 1 and 2, the three of a rate
    // pop-up give 3, 4 and 5. Only the first button opens the link. The message row has no
    // listener, so nothing is recorded.
    const Case cases[] = {
        {Dialogs::Kind::Rate, 1, {"A=3"}, {"market://details?id=x.y"}},
        {Dialogs::Kind::Rate, 2, {"A=4"}, {}},
        {Dialogs::Kind::Rate, 3, {"A=5"}, {}},
        {Dialogs::Kind::Dialog, 1, {"B=1"}, {"https://maker.example/"}},
        {Dialogs::Kind::Dialog, 2, {"B=2"}, {}},
        {Dialogs::Kind::Message, 1, {}, {}},
    };
    for (const Case& c : cases) {
        seen.clear();
        e.app().openedUrls.clear();
        if (c.kind == Dialogs::Kind::Rate)
            Dialogs::showRate("Rate", "m", "Rate app", "Later", "No", "market://details?id=x.y");
        if (c.kind == Dialogs::Kind::Dialog) Dialogs::showDialog("Ask", "m", "Yes", "No", "https://maker.example/");
        if (c.kind == Dialogs::Kind::Message) Dialogs::showMessage("Hi", "m", "Ok");
        ASSERT_TRUE(Dialogs::isOpen());
        ASSERT_TRUE(answer(c.button));
        // The answer must close the pop-up, or the next round would begin with one still open.
        EXPECT_FALSE(Dialogs::isOpen());
        EXPECT_EQ(seen, c.seen) << "button " << c.button;
        EXPECT_EQ(e.app().openedUrls, c.opened) << "button " << c.button;
    }
}

TEST_F(Popups, AnAnswerWithoutAPopUpOrBeyondItsButtonsIsRefused) {
    EXPECT_FALSE(answer(1));
    Dialogs::showMessage("Hi", "m", "Ok");
    std::string why;
    // A message has one button, so 1 is the only number it takes and 2 is already past the end.
    EXPECT_FALSE(engine::answerDialog(e, 2, why));
    EXPECT_NE(why.find("1 button"), std::string::npos) << why;
    EXPECT_TRUE(Dialogs::isOpen()) << "a wrong answer leaves the pop-up up";
}

TEST_F(Popups, AnUnsubscribedOrDestroyedListenerHearsNothing) {
    Dialogs::subscribe(Dialogs::Kind::Message, object("A"), &record);
    Dialogs::subscribe(Dialogs::Kind::Message, object("B"), &record);
    Dialogs::unsubscribe(Dialogs::Kind::Message, object("A"));
    World::destroy(object("B"));
    // A frame passes before the pop-up is shown, so this covers a listener that is already gone,
    // not one destroyed in the same frame.
    frames(1);
    Dialogs::showMessage("Hi", "m", "Ok");
    ASSERT_TRUE(answer(1));
    EXPECT_TRUE(seen.empty());
}

// ---- The review flow's stand-in -----------------------------------------------------

TEST_F(Platform, TheReviewStandInEndsEachStepAFrameLaterWithTheChosenOutcome) {
    auto client = Review::createClient();
    auto request = client->requestReviewFlow();
    EXPECT_FALSE(request->isDone());
    frames(1);
    ASSERT_TRUE(request->isDone());
    EXPECT_FALSE(request->failed());
    // The outcome is chosen before the launch is asked for, and one frame later the operation ends
    // with it.
    e.app().platform.reviewLaunchError = "PlayStoreNotFound";
    auto launch = client->launchReviewFlow(*request);
    frames(1);
    EXPECT_TRUE(launch->failed());
    EXPECT_EQ(launch->error(), "PlayStoreNotFound");

    e.app().platform.reviewRequestError = "ErrorRequestingFlow";
    auto failing = client->requestReviewFlow();
    frames(1);
    EXPECT_EQ(failing->error(), "ErrorRequestingFlow");
    // No frame runs here, so the refusal is immediate. The launch error chosen earlier is still
    // set, yet InvalidRequest is what shows.
    EXPECT_EQ(client->launchReviewFlow(*failing)->error(), "InvalidRequest") << "a failed request cannot be launched";
}

TEST_F(Platform, ConsentFlagsAndAnalyticsEventsAreHandedOverAndLogged) {
    EXPECT_FALSE(AdConsent::consentWasSet());
    AdConsent::setHasUserConsent(true);
    AdConsent::setIsAgeRestrictedUser(false);
    EXPECT_TRUE(AdConsent::consentWasSet() && AdConsent::hasUserConsent());
    // Whether a flag was set is kept apart from its value, so an answer of false differs from no
    // answer at all.
    EXPECT_TRUE(AdConsent::ageRestrictionWasSet() && !AdConsent::isAgeRestrictedUser());
    Analytics::logEvent("UserInLevel", "MainMenu", 1);
    Analytics::logEvent(Analytics::kLevelStartEvent, "LevelSelection", 1);
    EXPECT_EQ(count("analytics: UserInLevel MainMenu=1"), 1);
    EXPECT_EQ(count("analytics: level_start LevelSelection=1"), 1);
}

}  // namespace
