// The game's one place for the system's pop-ups and store rating: rate-us,
// yes/no and message pop-ups through the dialog facility, the in-app review
// flow, and the store and web links the main menu opens. The buttons' results
// only come back as log lines; opening the store or the browser is the
// facility's own doing.
#pragma once

#include <memory>
#include <string>

#include "platform/Reflect.h"
#include "platform/Review.h"

class PopUpMessage : public Behaviour {
public:
    // Empty in scene data: the build setting of the same meaning is used.
    std::string gameLink;       // setting "storeLink"
    std::string appleId;        // setting "appleId"
    std::string privacyPolicy;  // setting "privacyPolicy"
    std::string moreGames;      // setting "moreGames"
    static inline Ref<PopUpMessage> Instance;
    std::string NativeDialogHeader = "TheVantrellStudios";
    std::string NativeDialogSentance = "Do you wants to know about Vantrell";
    std::string NativeDialogURL;  // setting "makerWebPage"
    std::string messageHeader = "Welcome";
    std::string messageTodisplay = "Hello World the first Display";
    std::shared_ptr<Review::Client> _reviewManager;

    void OnRatePopUp();
    void setDialogPhraseOfPopUp(std::string header, std::string sentance, std::string urlToOpen);
    void OnDialogPopUp();
    void setMessagePhraseOfPopUp(std::string header, std::string message);
    void OnMessagePopUp();
    void InAppReviewAndroid();
    // A fresh run of the review flow; the main menu starts it on Instance.
    Task AndroidInAppReview();

    void OnRateUSPopupComplete(int code);
    void OnDialogPopupComplete(int code);
    void OnMessagePopupComplete(int code);

    static void reflect(Reflect<PopUpMessage>& r);

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
};
