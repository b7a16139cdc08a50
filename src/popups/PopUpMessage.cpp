/*
 * Shows native rate, yes/no and message dialogs from texts and links held in fields, and runs the
 * in-app review as a sequence. Awake fills empty link fields from the settings; while the
 * component is enabled, the dialog results come back through subscriptions to handlers that log
 * the choice. The yes/no and message texts are set first by the setters or by scene data, then
 * shown by a separate call.
 */
#include "popups/PopUpMessage.h"

#include "platform/Dialogs.h"
#include "platform/Log.h"
#include "platform/Settings.h"

namespace {
// A value already set by scene data wins; the setting is just the fallback for an empty field.
void fill(std::string& field, const char* setting) {
    if (field.empty()) field = Settings::get(setting);
}
}  // namespace

void PopUpMessage::awake() {
    // The first one to wake keeps the shared Instance; a later one leaves it alone but still fills
    // its own fields.
    if (!Instance) Instance = Ref<PopUpMessage>(this);
    fill(gameLink, "storeLink");
    fill(appleId, "appleId");
    fill(privacyPolicy, "privacyPolicy");
    fill(moreGames, "moreGames");
    // Default link of the yes/no dialog, until setDialogPhraseOfPopUp replaces it. An empty link
    // passed there stays empty, as the fill runs in awake alone.
    fill(NativeDialogURL, "makerWebPage");
}

void PopUpMessage::onEnable() {
    // The lambdas capture nothing and get the object back as an argument. The unchecked cast holds
    // because the object subscribed is this PopUpMessage.
    Dialogs::subscribe(Dialogs::Kind::Rate, *this,
                       [](EngineObject& o, int code) { static_cast<PopUpMessage&>(o).OnRateUSPopupComplete(code); });
    Dialogs::subscribe(Dialogs::Kind::Dialog, *this,
                       [](EngineObject& o, int code) { static_cast<PopUpMessage&>(o).OnDialogPopupComplete(code); });
    Dialogs::subscribe(Dialogs::Kind::Message, *this,
                       [](EngineObject& o, int code) { static_cast<PopUpMessage&>(o).OnMessagePopupComplete(code); });
}

// Mirrors onEnable kind by kind: a kind subscribed there needs its line here too.
void PopUpMessage::onDisable() {
    Dialogs::unsubscribe(Dialogs::Kind::Rate, *this);
    Dialogs::unsubscribe(Dialogs::Kind::Dialog, *this);
    Dialogs::unsubscribe(Dialogs::Kind::Message, *this);
}

void PopUpMessage::OnRatePopUp() {
    Dialogs::showRate("Like this game?", "Please rate to support future updates!", "Rate app", "Later", "No, thanks",
                      gameLink);
}

void PopUpMessage::setDialogPhraseOfPopUp(std::string header, std::string sentance, std::string urlToOpen) {
    NativeDialogHeader = std::move(header);
    NativeDialogSentance = std::move(sentance);
    NativeDialogURL = std::move(urlToOpen);
}

void PopUpMessage::OnDialogPopUp() {
    Dialogs::showDialog(NativeDialogHeader, NativeDialogSentance, "Yes", "No", NativeDialogURL);
}

void PopUpMessage::setMessagePhraseOfPopUp(std::string header, std::string message) {
    messageHeader = std::move(header);
    messageTodisplay = std::move(message);
}

void PopUpMessage::OnMessagePopUp() { Dialogs::showMessage(messageHeader, messageTodisplay, "Ok"); }

// Just logs the choice, since the link was already handed over in showRate; other codes are
// ignored.
void PopUpMessage::OnRateUSPopupComplete(int code) {
    switch (code) {
        case Dialogs::RATED:
            Log::info("Rate Button pressed");
            break;
        case Dialogs::REMIND:
            Log::info("Remind Button pressed");
            break;
        case Dialogs::DECLINED:
            Log::info("Declined Button pressed");
            break;
        case Dialogs::RatedHere:
            Log::info("Ratehere Button pressed");
            break;
        default:
            break;
    }
}

void PopUpMessage::OnDialogPopupComplete(int code) {
    if (code == Dialogs::YES)
        Log::info("Yes button pressed");
    else if (code == Dialogs::NO)
        Log::info("No button pressed");
}

void PopUpMessage::OnMessagePopupComplete(int) { Log::info("Ok button Clicked"); }

void PopUpMessage::InAppReviewAndroid() { startSequence(AndroidInAppReview(), "AndroidInAppReview"); }

Task PopUpMessage::AndroidInAppReview() {
    _reviewManager = Review::createClient();
    // The local copy keeps this run's client alive across the waits, even if a second call puts a
    // new one in _reviewManager.
    std::shared_ptr<Review::Client> client = _reviewManager;
    std::shared_ptr<Review::Operation> request = client->requestReviewFlow();
    while (!request->isDone()) co_await nextFrame();
    // The launch needs the finished request, so a failed one ends the sequence here.
    if (request->failed()) {
        Log::info(request->error());
        co_return;
    }
    std::shared_ptr<Review::Operation> launch = client->launchReviewFlow(*request);
    while (!launch->isDone()) co_await nextFrame();
    if (launch->failed()) Log::info(launch->error());
}

void PopUpMessage::reflect(Reflect<PopUpMessage>& r) {
    r.field("gameLink", &PopUpMessage::gameLink)
        .field("appleId", &PopUpMessage::appleId)
        .field("privacyPolicy", &PopUpMessage::privacyPolicy)
        .field("moreGames", &PopUpMessage::moreGames)
        .field("NativeDialogHeader", &PopUpMessage::NativeDialogHeader)
        .field("NativeDialogSentance", &PopUpMessage::NativeDialogSentance)
        .field("NativeDialogURL", &PopUpMessage::NativeDialogURL)
        .field("messageHeader", &PopUpMessage::messageHeader)
        .field("messageTodisplay", &PopUpMessage::messageTodisplay);
    // The two phrase setters are not among these operations; scene data sets the same texts
    // through the fields above.
    r.op("OnRatePopUp", &PopUpMessage::OnRatePopUp)
        .op("OnDialogPopUp", &PopUpMessage::OnDialogPopUp)
        .op("OnMessagePopUp", &PopUpMessage::OnMessagePopUp)
        .op("InAppReviewAndroid", &PopUpMessage::InAppReviewAndroid)
        .op("OnRateUSPopupComplete", &PopUpMessage::OnRateUSPopupComplete)
        .op("OnDialogPopupComplete", &PopUpMessage::OnDialogPopupComplete)
        .op("OnMessagePopupComplete", &PopUpMessage::OnMessagePopupComplete);
}
