// The platform services every back-end shares: link rules, build settings,
// the pop-ups' state and results, and the advert SDK's privacy flags.
#include "engine/Platform.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/Engine.h"
#include "engine/scene/Tree.h"
#include "platform/AdConsent.h"
#include "platform/Application.h"
#include "platform/Log.h"
#include "platform/Settings.h"

namespace engine {

namespace {

// Holds the link rules, the build settings, the pop-ups and the advert SDK's privacy flags, with
// all lasting state in the current engine's PlatformState. The settings start as a copy of the
// built-in table; loadSettings lays the file over it one key at a time, setSetting changes single
// keys after that, and Settings::get reads the result. A pop-up is put up by one of the Dialogs
// calls and stays until answerDialog turns a button number into a code, opens the link if the
// answer asks for it and calls the listeners of that kind. Links are judged by resolveLink, which
// checkLink reuses.
std::string lowered(std::string_view s) {
    std::string out(s);
    // The cast comes first because std::tolower is undefined for negative values, which a plain
    // char above 0x7F can be.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The colon is let through for a port. Since '@', '%' and square brackets are not in the set,
// links with a user name, an escaped host or a bracketed IPv6 address are refused.
bool hostChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == ':'; }
bool storeIdChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_'; }

// Kept in lower case because it is compared with lowered text. Its length is also where the
// application id starts.
constexpr std::string_view kStorePrefix = "market://details?id=";

}  // namespace

// Runs the full rules of resolveLink with a placeholder store page and drops the address, so the
// two can't disagree about which links pass.
bool checkLink(std::string_view url, std::string& why) {
    std::string ignored;
    return resolveLink(url, "https://store.invalid/?id=", ignored, why);
}

bool resolveLink(std::string_view url, std::string_view storeWebPage, std::string& address, std::string& why) {
    // The comma form sets the reason and then returns false. On each refusal `address` is left as
    // it was, and on success `why` is.
    if (url.empty()) return why = "an empty link", false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return why = "a blank or control character", false;
    // A separator at position 0 means an empty scheme, which is refused just like a missing
    // separator.
    const std::size_t sep = url.find("://");
    if (sep == std::string_view::npos || sep == 0) return why = "no scheme", false;
    const std::string scheme = lowered(url.substr(0, sep));
    if (scheme == "http" || scheme == "https") {
        // For "http", sep is 4 and the rest starts at 7, just past the "://". The host runs to the
        // first '/', '?' or '#', or to the end when there is none, as substr accepts npos as a
        // length.
        std::string_view rest = url.substr(sep + 3);
        const std::size_t end = rest.find_first_of("/?#");
        std::string_view host = rest.substr(0, end);
        if (host.empty()) return why = "no host", false;
        for (char c : host)
            if (!hostChar(c)) return why = "a host with \"" + std::string(1, c) + "\" in it", false;
        address = std::string(url);
        return true;
    }
    if (scheme == "market") {
        // A link shorter than the prefix gives a shorter substr and so fails to match; past this
        // test the substr below can't start beyond the end. Only the prefix is compared without
        // regard to case; the id keeps its own.
        if (lowered(url.substr(0, kStorePrefix.size())) != kStorePrefix)
            return why = "a store link is market://details?id=APPLICATION", false;
        std::string_view id = url.substr(kStorePrefix.size());
        if (id.empty()) return why = "a store link without an application id", false;
        // As '&' and '=' are not id characters, a link with further parameters after the id is
        // refused, and nothing but the id is appended to the store page.
        for (char c : id)
            if (!storeIdChar(c)) return why = "an application id with \"" + std::string(1, c) + "\" in it", false;
        address = std::string(storeWebPage) + std::string(id);
        return true;
    }
    return why = "the scheme \"" + scheme + "\" is not opened", false;
}

// ---- Settings ------------------------------------------------------------------

namespace {
// The advert SDK's key is masked before the file is even parsed: a parse error
// quotes the text around it, and a broken file may still hold the real key.
void registerSecretSettings(std::string_view text) {
    // The quotes are part of the search, so a longer key that merely contains this name doesn't
    // match.
    constexpr std::string_view kKey = "\"adsSdkKey\"";
    for (std::size_t at = text.find(kKey); at != std::string_view::npos; at = text.find(kKey, at + 1)) {
        std::size_t p = at + kKey.size();
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == ':')) ++p;
        // No quote here means the value isn't a text, or that the name stood somewhere other than
        // before a value; the search goes on behind it.
        if (p >= text.size() || text[p] != '"') continue;
        // Stops at a line end too, so a value whose closing quote is missing is still registered
        // up to there. In a text starting "adsSdkKey": "k", the name takes 11 characters, p stops
        // at the quote at 13, end is 15, and the value is the one character at 14.
        const std::size_t end = text.find_first_of("\"\n", p + 1);
        const std::string_view value = text.substr(p + 1, (end == std::string_view::npos ? text.size() : end) - p - 1);
        if (!value.empty()) Log::registerSecret(value);
    }
}

// What a value of the wrong kind is, for its error line.
const char* kindName(scenefile::NodeKind kind) {
    switch (kind) {
        case scenefile::NodeKind::Null: return "null";
        case scenefile::NodeKind::Bool: return "true or false";
        case scenefile::NodeKind::Int:
        case scenefile::NodeKind::UInt:
        case scenefile::NodeKind::Float: return "a number";
        case scenefile::NodeKind::String: return "a text";
        case scenefile::NodeKind::Array: return "a list";
        case scenefile::NodeKind::Object: return "an object";
    }
    return "something else";
}

// The settings that hold a number in their text: the house network's fill,
// latency, close delay and refresh, per format, and its pacing. A text that is no such
// number would silently become the reader's fallback, so it is refused here,
// where the file and the line are known.
struct NumberRule {
    // `suffix` is matched against the end of the key, `most` is an inclusive upper limit, and
    // `what` completes an error line after the word "not".
    std::string_view suffix;
    double most;
    const char* what;
};
// Only the Fill settings have a real upper limit; for the others HUGE_VAL leaves withinRule's
// finite test as the bound.
constexpr NumberRule kNumberRules[] = {
    {"Fill", 1, "a number from 0 to 1"},
    {"Latency", HUGE_VAL, "a number of seconds of at least 0"},
    {"CloseAfter", HUGE_VAL, "a number of seconds of at least 0"},
    {"Refresh", HUGE_VAL, "a number of seconds of at least 0"},
    {"Interval", HUGE_VAL, "a number of seconds of at least 0"},
    {"Seconds", HUGE_VAL, "a number of seconds of at least 0"},
};

// Null means the setting is free text and any value will do. The key must be longer than the
// suffix, and the match is case-sensitive.
const NumberRule* numberRule(std::string_view key) {
    if (key.substr(0, 3) != "ads") return nullptr;
    for (const NumberRule& r : kNumberRules)
        if (key.size() > r.suffix.size() && key.substr(key.size() - r.suffix.size()) == r.suffix) return &r;
    return nullptr;
}

std::string builtIn(std::string_view key) {
    for (const Settings::Default& d : Settings::kDefaults)
        if (d.key == key) return std::string(d.value);
    return {};
}

// The whole text must be the number: "0.5s" stops at the 's' and is refused, as is an empty text
// or one with a leading blank. std::from_chars also reads "inf" and "nan", hence the finite test.
// For a Fill setting "1" passes and "1.5" does not.
bool withinRule(std::string_view text, const NumberRule& rule) {
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(v) && v >= 0 && v <= rule.most;
}

}  // namespace

// Fills the table with every known key, which loadSettings relies on to tell an unknown key from a
// known one. Settings::get reads the current engine, so `e` has to be that engine for the review
// error to be copied from the right table.
void resetSettings(Engine& e) {
    auto& s = e.app().platform.settings;
    s.clear();
    for (const Settings::Default& d : Settings::kDefaults) s.emplace_back(d.key, d.value);
    e.app().platform.reviewRequestError = Settings::get("reviewError");
}

void loadSettings(Engine& e, const std::string& path) {
    resetSettings(e);
    auto fail = [&](std::uint32_t line, const std::string& why) {
        Log::error(path + (line ? ":" + std::to_string(line) : std::string()) + ": " + why);
    };
    // With an error code the check returns false instead of throwing, so a missing file and a
    // folder end in the same error line.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        fail(0, "cannot read the settings file; the built-in settings stand");
        return;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // An open that failed leaves the stream failed without end of file, which is what this
    // catches.
    if (!in && !in.eof()) {
        fail(0, "cannot read the settings file; the built-in settings stand");
        return;
    }
    registerSecretSettings(text.str());
    scenefile::Tree tree;
    std::string error;
    std::uint32_t errorLine = 0;
    if (!scenefile::parseTree(text.str(), tree, error, errorLine)) {
        fail(errorLine, error + "; the built-in settings stand");
        return;
    }
    const scenefile::Node& root = tree.nodes[tree.root];
    if (root.kind != scenefile::NodeKind::Object) {
        fail(root.line, "the settings are one object of \"key\": \"text\"; the built-in settings stand");
        return;
    }
    auto& settings = e.app().platform.settings;
    for (const scenefile::Node& member : tree.kids(root)) {
        const std::string key(tree.key(member));
        // The table was just filled with all the defaults, so a key not found in it is one the
        // program doesn't know. Such a key is reported and skipped, and the rest of the file still
        // counts.
        auto it = std::find_if(settings.begin(), settings.end(), [&](const auto& kv) { return kv.first == key; });
        if (it == settings.end()) {
            fail(member.keyLine, "unknown setting \"" + key + "\"");
            continue;
        }
        if (member.kind != scenefile::NodeKind::String) {
            fail(member.line, "setting \"" + key + "\" is " + kindName(member.kind) +
                                  ", not a text in quotes; its built-in value stands");
            continue;
        }
        const std::string value(tree.str(member));
        if (const NumberRule* rule = numberRule(key); rule && !withinRule(value, *rule)) {
            // Written back before the message is built, as the message quotes the default from the
            // table.
            it->second = builtIn(key);
            fail(member.line, "setting \"" + key + "\" is \"" + value + "\", not " + rule->what +
                                  "; its built-in value " + it->second + " stands");
            continue;
        }
        it->second = value;
        // The scan before parsing registered the characters as they stand in the file; this
        // registers the value as the parser returned it, the form used from here on.
        if (key == "adsSdkKey" && !it->second.empty()) Log::registerSecret(it->second);
    }
    // The review error is a copy, not a view of the table, so each path that changes settings has
    // to refresh it.
    e.app().platform.reviewRequestError = Settings::get("reviewError");
}

bool checkSetting(std::string_view key, std::string_view value, std::string& why) {
    // Looks in the built-in table rather than the loaded one, so this works without an engine.
    const bool known = std::any_of(std::begin(Settings::kDefaults), std::end(Settings::kDefaults),
                                   [&](const Settings::Default& d) { return d.key == key; });
    if (!known) return why = "unknown setting \"" + std::string(key) + "\"", false;
    if (const NumberRule* rule = numberRule(key); rule && !withinRule(value, *rule))
        return why = "setting \"" + std::string(key) + "\" is \"" + std::string(value) + "\", not " + rule->what, false;
    return true;
}

// Does not check the number rules, and a key that isn't in the table changes nothing without a
// word; checkSetting has to come first.
void setSetting(Engine& e, std::string_view key, std::string_view value) {
    if (key == "adsSdkKey" && !value.empty()) Log::registerSecret(value);
    auto& settings = e.app().platform.settings;
    // While the table is empty Settings::get answers from the defaults, but there is no entry to
    // overwrite, so it is filled first.
    if (settings.empty()) resetSettings(e);
    for (auto& [k, v] : settings)
        if (k == key) v = std::string(value);
    e.app().platform.reviewRequestError = Settings::get("reviewError");
}

// ---- Pop-ups -------------------------------------------------------------------

bool answerDialog(Engine& e, int button, std::string& why) {
    DialogState& d = e.app().platform.dialog;
    if (!d.open) return why = "no pop-up is open", false;
    // Buttons count from 1, so with three labels 1 to 3 are valid. The pop-up stays open after a
    // refused press.
    if (button < 1 || static_cast<std::size_t>(button) > d.shown.labels.size())
        return why = "the pop-up \"" + d.shown.title + "\" has " + std::to_string(d.shown.labels.size()) +
                     (d.shown.labels.size() == 1 ? " button" : " buttons"),
               false;
    // The pop-up is taken out and closed before the link is opened or a listener called, so a
    // listener can show a new pop-up without having it wiped here.
    const DialogState::Open shown = std::move(d.shown);
    d.open = false;
    d.shown = {};
    int code = Dialogs::OK;
    switch (shown.kind) {
        case Dialogs::Kind::Rate:
            // The numbers follow the order in which showRate lists its labels: 1 rates and opens
            // the store link, 2 asks to be reminded, 3 declines.
            code = button == 1 ? Dialogs::RATED : button == 2 ? Dialogs::REMIND : Dialogs::DECLINED;
            if (code == Dialogs::RATED) Application::openURL(shown.link);
            break;
        case Dialogs::Kind::Dialog:
            code = button == 1 ? Dialogs::YES : Dialogs::NO;
            if (code == Dialogs::YES) Application::openURL(shown.link);
            break;
        case Dialogs::Kind::Message:
            code = Dialogs::OK;
            break;
    }
    // A listener may subscribe or unsubscribe others: walk a copy.
    const std::vector<DialogState::Listener> listeners = d.listeners;
    for (const auto& l : listeners) {
        if (l.kind != shown.kind) continue;
        // The owner is held as a handle and looked up only now; a listener whose owner no longer
        // resolves is passed over.
        if (EngineObject* owner = detail::resolve(l.owner)) l.fn(*owner, code);
    }
    return true;
}

}  // namespace engine

using engine::Engine;

// Before any file was read (tests, tools) the built-in values answer.
const std::string& Settings::get(std::string_view key) {
    // The function returns a reference, so even the empty answer for an unknown key has to outlive
    // the call.
    static const std::string none;
    static const auto defaults = [] {
        std::vector<std::pair<std::string, std::string>> d;
        for (const Default& x : kDefaults) d.emplace_back(x.key, x.value);
        return d;
    }();
    const auto& loaded = Engine::current().app().platform.settings;
    // Both sides are const vectors of one type, so the choice is a reference and not a copy; a
    // copy would leave the returned reference dangling. The reference points into the table, so it
    // must not be held across resetSettings.
    for (const auto& [k, v] : loaded.empty() ? defaults : loaded)
        if (k == key) return v;
    return none;
}

namespace {
void show(engine::DialogState::Open open) {
    engine::DialogState& d = Engine::current().app().platform.dialog;
    // One pop-up at a time: a newer one takes the place of the one shown.
    Log::info("pop-up \"" + open.title + "\": " + open.message);
    // The move comes after the log line, which still needs the title and message. The listeners of
    // a pop-up replaced this way get no answer for it.
    d.shown = std::move(open);
    d.open = true;
}
}  // namespace

// The order of the labels is the order answerDialog decodes, so swapping two here would swap their
// meaning.
void Dialogs::showRate(std::string_view title, std::string_view message, std::string_view rate, std::string_view later,
                       std::string_view no, std::string_view storeLink) {
    show({Kind::Rate,
          std::string(title),
          std::string(message),
          std::string(storeLink),
          {std::string(rate), std::string(later), std::string(no)}});
}
void Dialogs::showDialog(std::string_view title, std::string_view message, std::string_view yes, std::string_view no,
                         std::string_view url) {
    show({Kind::Dialog,
          std::string(title),
          std::string(message),
          std::string(url),
          {std::string(yes), std::string(no)}});
}
void Dialogs::showMessage(std::string_view title, std::string_view message, std::string_view ok) {
    show({Kind::Message, std::string(title), std::string(message), {}, {std::string(ok)}});
}

// There is at most one listener for a kind and owner: subscribing again replaces the function and
// keeps its place in the calling order.
void Dialogs::subscribe(Kind kind, const EngineObject& owner, Completion fn) {
    auto& ls = Engine::current().app().platform.dialog.listeners;
    for (auto& l : ls)
        if (l.kind == kind && l.owner == owner.handle()) {
            l.fn = fn;
            return;
        }
    ls.push_back({kind, owner.handle(), fn});
}
void Dialogs::unsubscribe(Kind kind, const EngineObject& owner) {
    auto& ls = Engine::current().app().platform.dialog.listeners;
    std::erase_if(ls, [&](const auto& l) { return l.kind == kind && l.owner == owner.handle(); });
}
bool Dialogs::isOpen() { return Engine::current().app().platform.dialog.open; }
// The view points into the stored title, so it is good only until the pop-up is answered or
// replaced.
std::string_view Dialogs::openTitle() {
    const auto& d = Engine::current().app().platform.dialog;
    return d.open ? std::string_view(d.shown.title) : std::string_view();
}

// ---- The advert SDK's privacy flags ---------------------------------------------------

void AdConsent::setHasUserConsent(bool consent) {
    auto& p = Engine::current().app().platform;
    p.consentSet = true;
    p.consent = consent;
    Log::info(std::string("ad consent: has user consent ") + (consent ? "true" : "false"));
}
void AdConsent::setIsAgeRestrictedUser(bool restricted) {
    auto& p = Engine::current().app().platform;
    p.ageSet = true;
    p.ageRestricted = restricted;
    Log::info(std::string("ad consent: age restricted ") + (restricted ? "true" : "false"));
}
bool AdConsent::hasUserConsent() { return Engine::current().app().platform.consent; }
bool AdConsent::isAgeRestrictedUser() { return Engine::current().app().platform.ageRestricted; }
bool AdConsent::consentWasSet() { return Engine::current().app().platform.consentSet; }
bool AdConsent::ageRestrictionWasSet() { return Engine::current().app().platform.ageSet; }
