// More harnesses in the manner of FuzzHarness.h, for the smaller readers of
// outside data: the reminders' schedule, the advert catalogue, the adverts'
// pacing times, the settings file, the player's settings file, the table of clip lengths, the
// client-id file, sound files, the JSON-lines records and (in builds that read them) glTF models.
// Each returns the first broken rule, or an empty string.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzHarness.h"
#include "engine/Audio.h"
#include "engine/Platform.h"
#include "engine/PlayerSettings.h"
#include "engine/StateFolderSetting.h"
#include "engine/ads/HouseAds.h"
#include "engine/ads/Pacing.h"
#include "engine/audio/SoundFile.h"
#include "engine/fs/Files.h"
#include "engine/fs/JsonLines.h"
#include "engine/services/Identity.h"
#include "engine/services/NotificationSchedule.h"
#include "platform/Identity.h"
#include "platform/Log.h"
#include "platform/Controls.h"
#include "platform/Notifications.h"
#include "platform/PlayerSettings.h"
#include "platform/Settings.h"
#if SURGEON_GLTF
#include "engine/desktop/Model.h"
#endif

namespace fuzz {

// Keeps the error lines logged while it lives (the rest is dropped), and puts
// the previous sink back.
class ErrorLines {
public:
    ErrorLines()
        : previous_(engine::setLogSink([this](bool isError, std::string_view line) {
              std::lock_guard lock(m_);
              if (isError) lines_.emplace_back(line);
          })) {}
    ~ErrorLines() { engine::setLogSink(std::move(previous_)); }
    ErrorLines(const ErrorLines&) = delete;
    ErrorLines& operator=(const ErrorLines&) = delete;

    std::vector<std::string> take() {
        std::lock_guard lock(m_);
        return std::exchange(lines_, {});
    }

private:
    std::mutex m_;
    std::vector<std::string> lines_;
    engine::LogSink previous_;
};

inline bool mentions(const std::string& line, const std::string& what) { return line.find(what) != std::string::npos; }

// A file's name as the log writes it. The log masks every secret registered
// so far in the process (an advert key read by an earlier settings file, a
// client id), and a scratch folder's random name may hold one.
inline std::string logged(const std::string& path) { return Log::masked(path); }

// ---- The reminders' schedule ------------------------------------------------------

// The bytes as the schedule file in a fresh state folder: read, time moved on
// past every reminder, one more scheduled. Whatever was there, a refusal
// names the file, and what the schedule wrote back reads cleanly.
inline std::string scheduleFile(std::string_view bytes) {
    ScratchDir dir;
    if (dir.path().empty()) return {};
    const std::string path = (dir.path() / "notifications.json").string();
    if (!writeFile(path, bytes)) return {};
    ErrorLines log;
    struct Restore {
        ~Restore() {
            engine::notifications::reset();
            engine::setStateFolder("");
        }
    } restore;
    engine::setStateFolder(dir.path().string());
    engine::notifications::reset();

    Notifications::status(1);  // the first use reads the file
    for (const std::string& e : log.take())
        if (!mentions(e, logged(path))) return "a schedule fault does not name the file: " + e;
    engine::notifications::advanceClock(3600);
    engine::notifications::advanceClock(400LL * 24 * 3600);
    Notifications::Notification n;
    n.title = "Fuzz";
    n.text = "again";
    n.fireTime = Notifications::now() + 60;
    const int id = Notifications::send(n, "fuzz");
    for (const std::string& e : log.take()) return "scheduling in a writable folder failed: " + e;

    engine::notifications::reset();  // the clock goes back: the new one is pending
    engine::setStateFolder(dir.path().string());
    if (Notifications::status(id) != Notifications::Status::Scheduled)
        return "a reminder just scheduled is not in the schedule read back";
    for (const std::string& e : log.take()) return "the schedule written back does not read cleanly: " + e;
    return {};
}

// ---- The advert catalogue ---------------------------------------------------------

// The bytes as the catalogue, beside one image "a.png" (and a folder
// "dir.png"): every fault is a line naming the file, and every creative kept
// can be served.
inline std::string catalogueFile(std::string_view bytes) {
    ScratchDir dir;
    if (dir.path().empty()) return {};
    const std::string path = (dir.path() / "catalogue.jsonc").string();
    std::error_code ec;
    std::filesystem::create_directory(dir.path() / "dir.png", ec);
    if (!writeFile(path, bytes) || !writeFile(dir.path() / "a.png", "not decoded here")) return {};
    ErrorLines log;
    engine::HouseAds h;
    engine::readCatalogueFile(h, path);
    const std::vector<std::string> errors = log.take();
    if (!errors.empty())
        if (std::string fault = checkErrorsNameFile(errors, logged(path), "catalogue"); !fault.empty()) return fault;
    if (h.catalogueOk == h.catalogue.empty()) return "catalogueOk disagrees with the creatives kept";
    if (h.catalogue.empty() && errors.empty()) return "a catalogue without creatives is taken in silence";
    for (const engine::HouseCreative& c : h.catalogue) {
        std::string why;
        if (!engine::checkLink(c.link, why)) return "creative \"" + c.name + "\" kept with a bad link: " + why;
        if (!std::filesystem::is_regular_file(c.file, ec)) return "creative \"" + c.name + "\" kept without its image";
        if (!std::isfinite(c.revenue) || c.revenue < 0) return "creative \"" + c.name + "\" kept with a bad revenue";
    }
    return {};
}

// ---- The adverts' pacing times -----------------------------------------------------

// The bytes as "ads-pacing.json" in a fresh state folder, pacing on: at most
// one line, naming the file; the adverts are held back no longer than the
// longer of the two settings; and the file left behind is a record that
// reads back as what pacing holds.
inline std::string pacingFile(std::string_view bytes) {
    ScratchDir dir;
    if (dir.path().empty()) return {};
    const std::string path = (dir.path() / "ads-pacing.json").string();
    if (!writeFile(path, bytes)) return {};
    struct Restore {
        ~Restore() { engine::setStateFolder(""); }
    } restore;
    engine::setStateFolder(dir.path().string());
    Stage stage;
    engine::resetSettings(stage.e);
    engine::setSetting(stage.e, "adsGraceSeconds", "30");
    engine::setSetting(stage.e, "adsFullscreenInterval", "60");
    std::vector<std::string> said;
    engine::LogSink previous = engine::setLogSink([&](bool, std::string_view line) { said.emplace_back(line); });
    constexpr double kNow = 1767258000;
    engine::Pacing pacing;
    pacing.start(kNow);
    engine::setLogSink(std::move(previous));
    if (said.size() > 1) return "the state file took " + std::to_string(said.size()) + " lines to say";
    if (!said.empty() && !mentions(said[0], logged(path))) return "a pacing line does not name the file: " + said[0];
    const double held = pacing.heldFor(kNow);
    if (!(held >= 0 && held <= 60)) return "adverts held back for " + std::to_string(held) + " s";
    std::ifstream in(path, std::ios::binary);
    const std::string now{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    engine::PacingTimes back;
    std::string why;
    if (!engine::parsePacing(now, back, why)) return "the file left behind is no record (" + why + "): " + now;
    if (back.firstRun != pacing.times().firstRun || back.hasLast != pacing.times().hasLast ||
        (back.hasLast && back.lastFullscreen != pacing.times().lastFullscreen))
        return "the file left behind is not what pacing holds";
    return {};
}

// ---- The settings file ----------------------------------------------------------

// Whether `key` is one of the house network's numbers, and `value` one it can
// use: a plain decimal of at least 0, at most 1 for a fill.
inline bool advertNumberOk(std::string_view key, const std::string& value) {
    if (key.substr(0, 3) != "ads") return true;
    double most = -1;
    for (auto [suffix, limit] : {std::pair<std::string_view, double>{"Fill", 1}, {"Latency", HUGE_VAL},
                                 {"CloseAfter", HUGE_VAL}, {"Refresh", HUGE_VAL}, {"Interval", HUGE_VAL},
                                 {"Seconds", HUGE_VAL}})
        if (key.size() > suffix.size() && key.substr(key.size() - suffix.size()) == suffix) most = limit;
    if (most < 0) return true;
    double v = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    return ec == std::errc() && end == value.data() + value.size() && std::isfinite(v) && v >= 0 && v <= most;
}

// The bytes as the settings file: every fault names the file, the table
// keeps exactly the known keys, each once, in their order, and every advert
// number in it is one the house network can use.
inline std::string settingsFile(std::string_view bytes) {
    ScratchDir dir;
    if (dir.path().empty()) return {};
    const std::string path = (dir.path() / "settings.jsonc").string();
    if (!writeFile(path, bytes)) return {};
    ErrorLines log;
    Stage stage;
    engine::loadSettings(stage.e, path);
    const std::vector<std::string> errors = log.take();
    if (!errors.empty())
        if (std::string fault = checkErrorsNameFile(errors, logged(path), "settings"); !fault.empty()) return fault;
    const auto& table = stage.e.app().platform.settings;
    constexpr std::size_t kKnown = std::size(Settings::kDefaults);
    if (table.size() != kKnown) return "the settings table has " + std::to_string(table.size()) + " keys";
    for (std::size_t i = 0; i < kKnown; ++i)
        if (table[i].first != Settings::kDefaults[i].key) return "setting " + table[i].first + " out of its place";
    for (const auto& [key, value] : table)
        if (!advertNumberOk(key, value)) return "setting " + key + " kept as \"" + value + "\", no number it can use";
    return {};
}

// ---- The player's settings file -------------------------------------------------

// Whether the settings are ones the game can stand on: every choice one it
// has, a sensitivity it takes, and no key held twice.
inline std::string checkPlayerValues(const engine::PlayerValues& v) {
    if (static_cast<int>(v.textSize) < 0 || static_cast<int>(v.textSize) >= PlayerSettings::kTextSizes)
        return "a text size outside the sizes";
    if (static_cast<int>(v.subtitleSpeed) < 0 || static_cast<int>(v.subtitleSpeed) >= PlayerSettings::kSubtitleSpeeds)
        return "a subtitle speed outside the speeds";
    if (v.mouseSensitivity && !(*v.mouseSensitivity > 0 && *v.mouseSensitivity <= 100))
        return "a mouse sensitivity kept outside (0, 100]";
    KeyCode twice;
    Control a, b;
    if (engine::firstDuplicate(v.bindings, twice, a, b))
        return std::string(keyCodeName(twice)) + " kept bound twice";
    for (int c = 0; c < kControlCount; ++c)
        for (int slot = 0; slot < kKeysPerControl; ++slot)
            if (static_cast<int>(v.bindings.keys[c][slot]) < 0 || v.bindings.keys[c][slot] >= KeyCode::Count)
                return "a key that is no key";
    return {};
}

// The bytes as "settings.json" in a fresh config folder, read as a run that
// keeps its changes: every fault is a line naming the file; a file refused
// whole is one line and is set aside as it was; what is kept is usable;
// after a change the file written back reads cleanly as what is in force,
// and the text the writer makes reads back as the values it was made from.
inline std::string playerSettingsFile(std::string_view bytes) {
    ScratchDir dir;
    if (dir.path().empty()) return {};
    const std::string path = (dir.path() / "settings.json").string();
    if (!writeFile(path, bytes)) return {};
    ErrorLines log;
    engine::PlayerValues inForce;
    {
        Stage stage;
        engine::loadPlayerSettings(stage.e, path, true);
        std::vector<std::string> errors = log.take();
        if (!errors.empty())
            if (std::string fault = checkErrorsNameFile(errors, logged(path), "player settings"); !fault.empty())
                return fault;
        for (const std::string& e : errors)
            if (e.find('\n') != std::string::npos) return "a fault runs over lines: " + e;
        const engine::PlayerValues& kept = stage.e.app().player.values;
        if (std::string fault = checkPlayerValues(kept); !fault.empty()) return fault;
        std::error_code ec;
        if (std::filesystem::exists(path + ".bad", ec)) {
            if (errors.size() != 1) return "a file set aside took " + std::to_string(errors.size()) + " lines to say";
            if (!(kept == engine::PlayerValues{})) return "a file set aside left settings other than the defaults";
            std::ifstream aside(path + ".bad", std::ios::binary);
            const std::string was{std::istreambuf_iterator<char>(aside), std::istreambuf_iterator<char>()};
            if (was != bytes) return "the file set aside is not the file as it was";
        }
        // A change is written, and a fresh read takes it in silence.
        PlayerSettings::setTextSize(kept.textSize == PlayerSettings::TextSize::Large ? PlayerSettings::TextSize::Small
                                                                                     : PlayerSettings::TextSize::Large);
        inForce = stage.e.app().player.values;
        for (const std::string& e : log.take()) return "saving in a writable folder failed: " + e;
    }
    {
        Stage again;
        engine::loadPlayerSettings(again.e, path, true);
        for (const std::string& e : log.take()) return "the file written back does not read cleanly: " + e;
        if (!(again.e.app().player.values == inForce)) return "the file written back reads as other settings";
    }

    // What the reader takes from the bytes, written and read again, is the same.
    engine::PlayerValues parsed, back;
    std::vector<std::string> faults;
    if (engine::parsePlayerSettings(bytes, parsed, faults)) {
        faults.clear();
        if (!engine::parsePlayerSettings(engine::playerSettingsText(parsed), back, faults) || !faults.empty())
            return "the writer's text does not read cleanly: " + (faults.empty() ? std::string() : faults.front());
        if (!(back == parsed)) return "the writer's text reads as other settings";
    }
    return {};
}

// ---- The table of clip lengths ------------------------------------------------------

// The bytes as the clip table: a refusal is one line naming the file and
// leaves the table empty; a table taken holds lengths only.
inline std::string clipsFile(std::string_view bytes) {
    static const std::string kName = "clips.jsonc";
    ErrorLines log;
    const bool ok = engine::audio::setClipLengths(bytes, kName);
    const std::vector<std::string> errors = log.take();
    std::string fault;
    if (!ok) {
        fault = checkErrorsNameFile(errors, kName, "clip table");
        if (fault.empty() && errors.size() != 1) fault = "a refused clip table says so in more than one line";
        if (fault.empty() && !engine::audio::clipNames().empty()) fault = "a refused clip table leaves clips behind";
    } else {
        for (const std::string& clip : engine::audio::clipNames()) {
            const float length = engine::audio::clipLength(clip);
            if (!std::isfinite(length) || length < 0) fault = "clip \"" + clip + "\" taken with a bad length";
        }
    }
    engine::audio::setClipLengths("{}", kName);
    return fault;
}

// ---- The client-id file ---------------------------------------------------------------

// The bytes as the client-id file: the id used is a well-formed one, the
// file's own when its first line is one, and the same again at the next run.
inline std::string clientIdFile(std::string_view bytes) {
    ScratchDir dir;
    if (dir.path().empty()) return {};
    const std::filesystem::path file = dir.path() / "client-id";
    if (!writeFile(file, bytes)) return {};
    QuietLog quiet;
    struct Restore {
        ~Restore() {
            engine::setClientIdOverride("");
            engine::setStateFolder("");
        }
    } restore;
    engine::setStateFolder(dir.path().string());
    engine::setClientIdOverride("");  // forget the one of the last run
    const std::string first = Identity::clientId();
    if (!engine::isClientId(first)) return "client id \"" + first + "\" is not one";
    const std::string given(bytes.substr(0, bytes.find('\n')));
    if (engine::isClientId(given) && first != given) return "the file's own client id was not used";
    engine::setClientIdOverride("");
    if (Identity::clientId() != first) return "the client id changed from one run to the next";
    return {};
}

// ---- Sound files ---------------------------------------------------------------------

// The bytes as a clip's sound file, read as Ogg Vorbis and as WAV, and checked
// from a file against a table entry: a refusal is one line with a reason; a
// sound taken has channels, a rate and a length, and one taken from the file
// is as long as its entry.
inline std::string soundFile(std::string_view bytes) {
    using engine::audio::SoundFileInfo;
    for (const SoundFileInfo& info : {engine::audio::readOggVorbis(bytes), engine::audio::readWave(bytes)}) {
        if (!info.ok()) {
            if (info.why.find('\n') != std::string::npos) return "a sound's reason runs over lines: " + info.why;
            continue;
        }
        if (info.channels == 0 || info.rate == 0) return "a sound taken without channels or a rate";
        if (!std::isfinite(info.seconds()) || info.seconds() < 0) return "a sound taken with a bad length";
    }
    ScratchDir dir;
    if (dir.path().empty()) return {};
    const std::filesystem::path file = dir.path() / "clip.ogg";
    if (!writeFile(file.string(), bytes)) return {};
    const std::string why = engine::audio::checkSoundFile(file, 1.0, "clips.jsonc");
    const SoundFileInfo info = engine::audio::readOggVorbis(bytes);
    if (why.empty() != (info.ok() && std::fabs(info.seconds() - 1.0) <= engine::audio::kLengthTolerance))
        return "the file's check and the reading of its bytes disagree: " + (why.empty() ? info.why : why);
    if (why.find('\n') != std::string::npos) return "a sound file's line runs over lines: " + why;
    return {};
}

// ---- The JSON-lines records -------------------------------------------------------------

// The bytes as a file of records (analytics.jsonl, attribution.jsonl): the
// reader takes only whole JSON objects and says in one line naming the file
// what it skipped; the appender keeps every whole line byte for byte, cuts a
// cut-off end away, adds whole records only, and a record that fails to be
// written part way leaves the file as it was.
inline std::string jsonLinesFile(std::string_view bytes) {
    ScratchDir dir;
    if (dir.path().empty()) return {};
    const std::string path = (dir.path() / "analytics.jsonl").string();
    if (!writeFile(path, bytes)) return {};
    struct Restore {
        ~Restore() { engine::files::clearFailures(); }
    } restore;
    ErrorLines log;

    const std::vector<nlohmann::json> records = engine::files::readJsonLines(path);
    const engine::files::JsonLines parsed = engine::files::parseJsonLines(bytes);
    std::vector<std::string> errors = log.take();
    for (const nlohmann::json& r : records)
        if (!r.is_object()) return "a record that is not an object: " + r.dump();
    if (records.size() != parsed.records.size()) return "the file and its bytes read differently";
    const bool skipped = parsed.cutOff || parsed.badLines > 0;
    if (skipped != !errors.empty()) return skipped ? "lines skipped without a word" : "a line said of a whole file";
    if (errors.size() > 1) return "what was skipped took " + std::to_string(errors.size()) + " lines to say";
    if (!errors.empty() && errors[0].rfind(logged(path) + ": ", 0) != 0)
        return "the line does not name the file: " + errors[0];

    const std::size_t whole = bytes.rfind('\n') == std::string_view::npos ? 0 : bytes.rfind('\n') + 1;
    const std::string kept(bytes.substr(0, whole));
    engine::files::LineAppender out;
    std::size_t cut = 0;
    if (engine::files::Problem problem = out.open(path, &cut)) return "a file of records would not open: " + *problem;
    if (cut != bytes.size() - whole) return "cut " + std::to_string(cut) + " bytes of a cut-off end of " +
                                            std::to_string(bytes.size() - whole);
    const std::string record = R"({"event":"Fuzz","params":{"n":1}})";
    if (engine::files::Problem problem = out.append(record)) return "an append failed: " + *problem;
    engine::files::failStep(engine::files::Step::Write, 1, ENOSPC, 1);
    if (!out.append(record + record)) return "an append that could not be written said it was";
    engine::files::clearFailures();
    out.close();
    std::ifstream in(path, std::ios::binary);
    const std::string now{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (now != kept + record + "\n") return "the file is not its whole lines and the one record appended";

    const std::vector<nlohmann::json> after = engine::files::readJsonLines(path);
    errors = log.take();
    if (parsed.badLines == 0 && !errors.empty()) return "a file of whole records read with a line: " + errors[0];
    if (after.size() != records.size() + 1 || after.back() != nlohmann::json::parse(record))
        return "the record appended is not the last one read back";
    return {};
}

// ---- glTF models -----------------------------------------------------------------------

#if SURGEON_GLTF
// The bytes as a .glb file: a refusal is one line; a model taken is one the
// renderer can draw without reading past its vertices or its joints.
inline std::string modelFile(std::string_view bytes) {
    using engine::desktop::ModelCache;
    ScratchDir dir;  // where buffers named outside the file are looked for: empty
    ModelCache::Data data;
    ModelCache::Model model;
    std::string why;
    if (!ModelCache::readBytes(bytes, dir.path().string(), data, model, why)) {
        if (why.empty()) return "a model refused without a reason";
        if (why.find('\n') != std::string::npos) return "a model's reason runs over lines: " + why;
        return {};
    }
    const std::size_t count = data.vertices.size();
    if (data.indices.empty()) return "a model without triangles";
    for (unsigned i : data.indices)
        if (i >= count) return "index " + std::to_string(i) + " past " + std::to_string(count) + " vertices";
    for (const ModelCache::Part& p : model.parts)
        if (p.first < 0 || p.count <= 0 || static_cast<std::size_t>(p.first) + static_cast<std::size_t>(p.count) >
                                               data.indices.size())
            return "a part outside the indices";
    if (model.morphCount < 0 || model.morphCount > ModelCache::kMaxMorphs) return "too many morph targets";
    if (model.morphNames.size() > static_cast<std::size_t>(model.morphCount)) return "more morph names than targets";
    // The morph texture is read by vertex number: every vertex needs its offsets.
    if (data.morphs.size() != count * static_cast<std::size_t>(model.morphCount) * ModelCache::kMorphFloats)
        return "morph offsets for " + std::to_string(data.morphs.size()) + " floats, not for every vertex";
    if (model.joints.size() > static_cast<std::size_t>(ModelCache::kMaxJoints)) return "too many joints";
    if (model.fault.find('\n') != std::string::npos) return "a model's fault runs over lines: " + model.fault;
    for (const ModelCache::Part& p : model.parts) {
        if (p.image < -2 || p.image >= static_cast<int>(data.images.size())) return "a part's image that is none";
        if (p.image == -2 && model.fault.empty()) return "a part on the placeholder without a fault said";
        if (p.image < 0) continue;
        const engine::desktop::DecodedImage& im = data.images[static_cast<std::size_t>(p.image)];
        if (im.width <= 0 || im.height <= 0 || im.width > ModelCache::kMaxImageSide ||
            im.height > ModelCache::kMaxImageSide ||
            im.rgba.size() != static_cast<std::size_t>(im.width) * static_cast<std::size_t>(im.height) * 4)
            return "a part's image of " + std::to_string(im.width) + "x" + std::to_string(im.height) + " in " +
                   std::to_string(im.rgba.size()) + " bytes";
    }
    for (std::size_t v = 0; v < count; ++v) {
        const engine::desktop::MeshVertex& m = data.vertices[v];
        for (int c = 0; c < 4 && !model.joints.empty(); ++c)
            if (m.joints[c] >= model.joints.size())
                return "vertex " + std::to_string(v) + " on joint " + std::to_string(m.joints[c]) + " of " +
                       std::to_string(model.joints.size());
        // The box that culling trusts holds every vertex the file places.
        const Vec3 p{m.position[0], m.position[1], m.position[2]};
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) &&
            (p.x < model.bounds.min.x || p.y < model.bounds.min.y || p.z < model.bounds.min.z ||
             p.x > model.bounds.max.x || p.y > model.bounds.max.y || p.z > model.bounds.max.z))
            return "vertex " + std::to_string(v) + " outside the model's box";
    }
    return {};
}
#endif

}  // namespace fuzz
