// The pop-ups and the in-app review flow on the main menu's PopUpMessage.
#include <fstream>
#include <iterator>

#include "platform/Dialogs.h"
#include "popups/PopUpMessage.h"
#include "scenes/ChainScene.h"

namespace {

// Plays the main menu for one frame before each test. Tests then call the pop-up component
// directly, answer the open dialog through the engine, and read the outcome from the log lines and
// the application's list of opened links.
class Popup : public ChainScene {
protected:
    Popup() {
        play("MainMenu");
        frames(1);
    }
    PopUpMessage& popups() { return component<PopUpMessage>("MainMenu"); }
    // Buttons count from 1. A failed assertion ends only this helper, so the calling test runs on
    // and shows its later mismatches too.
    void answer(int button) {
        std::string why;
        ASSERT_TRUE(engine::answerDialog(e, button, why)) << why;
    }
};

TEST_F(Popup, EveryResultCodeOfEachHandlerWritesItsLineOrNothing) {
    struct Case {
        void (PopUpMessage::*handler)(int);
        int code;
        const char* line;  // nullptr: nothing is written
    };
    // The rows for the rate and dialog handlers include codes that have no line there, such as 99,
    // and expect silence. The message handler differs: it writes the same line for OK, CLOSED and
    // -1.
    const Case cases[] = {
        {&PopUpMessage::OnRateUSPopupComplete, Dialogs::RATED, "Rate Button pressed"},
        {&PopUpMessage::OnRateUSPopupComplete, Dialogs::REMIND, "Remind Button pressed"},
        {&PopUpMessage::OnRateUSPopupComplete, Dialogs::DECLINED, "Declined Button pressed"},
        {&PopUpMessage::OnRateUSPopupComplete, Dialogs::RatedHere, "Ratehere Button pressed"},
        {&PopUpMessage::OnRateUSPopupComplete, Dialogs::OK, nullptr},
        {&PopUpMessage::OnRateUSPopupComplete, Dialogs::YES, nullptr},
        {&PopUpMessage::OnRateUSPopupComplete, Dialogs::CLOSED, nullptr},
        {&PopUpMessage::OnRateUSPopupComplete, 99, nullptr},
        {&PopUpMessage::OnDialogPopupComplete, Dialogs::YES, "Yes button pressed"},
        {&PopUpMessage::OnDialogPopupComplete, Dialogs::NO, "No button pressed"},
        {&PopUpMessage::OnDialogPopupComplete, Dialogs::OK, nullptr},
        {&PopUpMessage::OnDialogPopupComplete, Dialogs::RATED, nullptr},
        {&PopUpMessage::OnDialogPopupComplete, Dialogs::CLOSED, nullptr},
        {&PopUpMessage::OnMessagePopupComplete, Dialogs::OK, "Ok button Clicked"},
        {&PopUpMessage::OnMessagePopupComplete, Dialogs::CLOSED, "Ok button Clicked"},
        {&PopUpMessage::OnMessagePopupComplete, -1, "Ok button Clicked"},
    };
    for (const Case& c : cases) {
        lines.clear();
        (popups().*c.handler)(c.code);
        // The whole list is compared, so an extra line fails as well as a wrong one. A streamed
        // message is evaluated only when its assertion fails, so front() is not reached on an
        // empty list.
        if (c.line)
            EXPECT_EQ(lines, std::vector<std::string>{c.line}) << c.code;
        else
            EXPECT_TRUE(lines.empty()) << c.code << ": " << lines.front();
    }
}

TEST_F(Popup, TheRatePopUpsFirstButtonOpensTheStoreLinkTheSecondNothing) {
    popups().OnRatePopUp();
    EXPECT_EQ(Dialogs::openTitle(), "Like this game?");
    answer(1);
    EXPECT_EQ(count("Rate Button pressed"), 1);
    EXPECT_EQ(e.app().openedUrls, std::vector<std::string>{"market://details?id=com.vantrell.surgeon"});
    popups().OnRatePopUp();
    answer(2);
    EXPECT_EQ(count("Remind Button pressed"), 1);
    // The list accumulates over the test, so a size still at 1 means the second button opened
    // nothing.
    EXPECT_EQ(e.app().openedUrls.size(), 1u);
}

TEST_F(Popup, TheDialogShowsTheLatestPhraseOrTheDefaults) {
    popups().OnDialogPopUp();
    EXPECT_EQ(Dialogs::openTitle(), "TheVantrellStudios");
    answer(1);
    EXPECT_EQ(e.app().openedUrls.back(), "https://vantrell.example/");
    // Title, message and link, in that order, replace the defaults for the next pop-up. The
    // message is checked through the log line written when the pop-up opens.
    popups().setDialogPhraseOfPopUp("News", "Read the news?", "https://news.example/today");
    popups().OnDialogPopUp();
    EXPECT_EQ(Dialogs::openTitle(), "News");
    EXPECT_EQ(count("pop-up \"News\": Read the news?"), 1);
    answer(1);
    EXPECT_EQ(e.app().openedUrls.back(), "https://news.example/today");
    EXPECT_EQ(count("Yes button pressed"), 2);
}

TEST_F(Popup, WhileDisabledNoLineIsWrittenButThePressStillOpensTheLink) {
    popups().OnRatePopUp();
    // Disabled after the pop-up opens but before the answer, so the press finds the component off:
    // its line is dropped, while the link opens regardless.
    popups().setEnabled(false);
    answer(1);
    EXPECT_EQ(count("Rate Button pressed"), 0);
    EXPECT_EQ(e.app().openedUrls.size(), 1u);
    popups().setEnabled(true);
    popups().OnMessagePopUp();
    answer(1);
    EXPECT_EQ(count("Ok button Clicked"), 1);
}

TEST_F(Popup, AForbiddenLinkInSceneDataIsRefusedWithOneLine) {
    popups().setDialogPhraseOfPopUp("Bad", "Open it?", "file:///etc/shadow");
    popups().OnDialogPopUp();
    answer(1);
    // The refusal concerns the link alone: the error names it and nothing opens, yet the answer
    // still reaches its handler.
    EXPECT_TRUE(e.app().openedUrls.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("file:///etc/shadow"), std::string::npos) << errors[0];
    EXPECT_EQ(count("Yes button pressed"), 1) << "the pop-up itself answered";
}

TEST_F(Popup, TheReviewFlowLogsAnErrorByNameAndNeverLaunchesAfterAFailedRequest) {
    struct Case {
        const char* requestError;
        const char* launchError;
        std::vector<std::string> lines;
    };
    // Success writes nothing. The last row sets both errors and expects only the request's, which
    // is how the test sees that no launch was tried: a launch would have added ErrorLaunchingFlow.
    const Case cases[] = {
        {"NoError", "NoError", {}},
        {"ErrorRequestingFlow", "NoError", {"ErrorRequestingFlow"}},
        {"NoError", "ErrorLaunchingFlow", {"ErrorLaunchingFlow"}},
        {"PlayStoreNotFound", "ErrorLaunchingFlow", {"PlayStoreNotFound"}},
    };
    for (const Case& c : cases) {
        e.app().platform.reviewRequestError = c.requestError;
        e.app().platform.reviewLaunchError = c.launchError;
        lines.clear();
        ASSERT_TRUE(press("MainMenu/ReviewButton"));
        frames(5);
        EXPECT_EQ(lines, c.lines) << c.requestError << " / " << c.launchError;
        EXPECT_TRUE(popups()._reviewManager) << "each run makes its client";
    }
}

}  // namespace

namespace {

// The main menu of a scene without PopUpMessage: each button that needs it
// stops at the missing instance, what it did before that stays done, and the
// menu goes on. The fault is the same each time: one line for the menu.
class MenuWithoutPopups : public ChainScene {
protected:
    MenuWithoutPopups() {
        std::ifstream in(dir() / "MainMenu.jsonc");
        std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // Must match the scene file exactly, with its line break and eight spaces of indentation.
        // The trailing comma goes with the entry, so the remaining text stays well-formed.
        const std::string popups = "\n        \"PopUpMessage\": {},";
        const std::size_t at = text.find(popups);
        if (at == std::string::npos) {
            ADD_FAILURE() << "the main menu no longer carries its PopUpMessage where this test takes it out";
            return;
        }
        text.erase(at, popups.size());
        // This static reference could still hold an instance from an earlier scene, which would
        // hide the missing component, so it is cleared before the load.
        PopUpMessage::Instance = {};
        EXPECT_TRUE(load(text));
        frames(1);
    }
};

TEST_F(MenuWithoutPopups, ItsButtonsThatNeedThemSayOneLineAndTheMenuGoesOn) {
    ASSERT_FALSE(PopUpMessage::Instance);
    errors.clear();
    // Eight presses in all, two per button, against a single expected error: repeats of the same
    // fault must not add lines.
    for (int round = 0; round < 2; ++round)
        for (const char* button : {"MainMenu/RateButton", "MainMenu/ReviewButton", "MainMenu/MoreGamesButton",
                                   "MainMenu/PrivacyButton"}) {
            ASSERT_TRUE(press(button)) << button;
            frames(2);
            EXPECT_FALSE(Dialogs::isOpen()) << button;
        }
    EXPECT_EQ(errors, std::vector<std::string>{"MainMenu on \"MainMenu\": PopUpMessage reference is empty"});
    EXPECT_EQ(prefs.getInt("RateUs"), 1) << "stored before the pop-up was asked for";
    EXPECT_TRUE(e.app().openedUrls.empty());
    ASSERT_TRUE(press("MainMenu/UnlockAllButton"));
    frames(2);
    EXPECT_EQ(prefs.getInt("UnlockedLevels"), 19) << "the menu goes on";
    EXPECT_EQ(errors.size(), 1u);
}

}  // namespace
