// What the shipped content asks of the sound: every subtitle has its voice,
// and every clip a scene names is one the audio build makes. Each text a
// scene, level or template file passes to the subtitle manager's AddSubtitle
// is a line of content/audio/voices.jsonc, and each line of that table has its
// clip, a sound file the clip table knows; each clip an audio source or a
// tool's list of clips names is in the clip table, which tools/audio/build
// writes with the clips. A subtitle added without its voice, or a clip no
// script makes, fails here naming its file and line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/scene/Tree.h"

namespace {

namespace fs = std::filesystem;
using engine::scenefile::Node;
using engine::scenefile::NodeKind;
using engine::scenefile::Tree;

const fs::path kContent = fs::path(SURGEON_SOURCE_DIR) / "content";

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A member of an object node, or null.
const Node* member(const Tree& t, const Node& object, std::string_view key) {
    for (const Node& kid : t.kids(object))
        if (t.key(kid) == key) return &kid;
    return nullptr;
}

std::string stringOf(const Tree& t, const Node* n) { return n && n->kind == NodeKind::String ? std::string(t.str(*n)) : ""; }

struct Said {
    std::string where;  // FILE:LINE
    std::string text;
};

// The texts of every binding { "type": "SubtitleManager", "op": "AddSubtitle",
// "arg": TEXT } anywhere in the file: an event of a component, of a record
// inside it, of a delayed trigger, of an animation clip. The instruction
// line's AddSubtitle is no one speaking and has no voice.
std::vector<Said> subtitlesIn(std::string_view text, const std::string& name, std::string& error) {
    Tree t;
    std::uint32_t line = 0;
    if (!engine::scenefile::parseTree(text, t, error, line)) {
        error = name + ":" + std::to_string(line) + ": " + error;
        return {};
    }
    std::vector<Said> said;
    for (const Node& n : t.nodes) {
        if (n.kind != NodeKind::Object) continue;
        if (stringOf(t, member(t, n, "type")) != "SubtitleManager" || stringOf(t, member(t, n, "op")) != "AddSubtitle")
            continue;
        const Node* arg = member(t, n, "arg");
        said.push_back({name + ":" + std::to_string(arg ? arg->line : n.line), arg ? stringOf(t, arg) : ""});
    }
    return said;
}

// The clips a file names: an audio source's "clip" (an empty one plays
// nothing) and the strings of any "audioClips" list (the surgery tools').
std::vector<Said> clipsIn(std::string_view text, const std::string& name) {
    Tree t;
    std::string error;
    std::uint32_t line = 0;
    if (!engine::scenefile::parseTree(text, t, error, line)) return {};
    std::vector<Said> named;
    for (const Node& n : t.nodes) {
        if (n.kind != NodeKind::Object) continue;
        if (const Node* source = member(t, n, "AudioSource"); source && source->kind == NodeKind::Object)
            if (const Node* clip = member(t, *source, "clip"); clip && !stringOf(t, clip).empty())
                named.push_back({name + ":" + std::to_string(clip->line), stringOf(t, clip)});
        if (const Node* list = member(t, n, "audioClips"); list && list->kind == NodeKind::Array)
            for (const Node& clip : t.kids(*list))
                named.push_back({name + ":" + std::to_string(clip.line), stringOf(t, &clip)});
    }
    return named;
}

std::vector<fs::path> contentFiles() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(kContent))
        if (entry.is_regular_file() && entry.path().extension() == ".jsonc") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string shown(const fs::path& f) { return fs::relative(f, kContent.parent_path()).string(); }

struct Voices {
    std::map<std::string, std::string> textOfClip;
    std::set<std::string> speakers;
    std::map<std::string, std::string> speakerOfClip;
};

Voices readVoices(const fs::path& file) {
    Voices v;
    Tree t;
    std::string error;
    std::uint32_t line = 0;
    if (!engine::scenefile::parseTree(readAll(file), t, error, line)) {
        ADD_FAILURE() << file << ":" << line << ": " << error;
        return v;
    }
    const Node& root = t.nodes[t.root];
    const Node* speakers = member(t, root, "speakers");
    const Node* lines = member(t, root, "lines");
    if (!speakers || !lines || speakers->kind != NodeKind::Object || lines->kind != NodeKind::Object) {
        ADD_FAILURE() << file << ": expected \"speakers\" and \"lines\" objects";
        return v;
    }
    for (const Node& s : t.kids(*speakers)) {
        v.speakers.emplace(t.key(s));
        EXPECT_NE(stringOf(t, s.kind == NodeKind::Object ? member(t, s, "voice") : nullptr), "")
            << file.filename().string() << ":" << s.line << ": speaker \"" << t.key(s) << "\" has no voice";
    }
    for (const Node& l : t.kids(*lines)) {
        const std::string clip(t.key(l));
        if (l.kind != NodeKind::Object) {
            ADD_FAILURE() << file.filename().string() << ":" << l.line << ": line \"" << clip << "\" is no object";
            continue;
        }
        v.textOfClip[clip] = stringOf(t, member(t, l, "text"));
        v.speakerOfClip[clip] = stringOf(t, member(t, l, "speaker"));
    }
    return v;
}

// Each subtitle without a voice, as "FILE:LINE: TEXT".
std::vector<std::string> unvoiced(const std::vector<Said>& said, const Voices& voices) {
    std::set<std::string> texts;
    for (const auto& [clip, text] : voices.textOfClip) texts.insert(text);
    std::vector<std::string> missing;
    for (const Said& s : said)
        if (!texts.count(s.text)) missing.push_back(s.where + ": \"" + s.text + "\"");
    return missing;
}

TEST(VoiceLines, TheScanFindsEverySpokenSubtitleAndOnlyThose) {
    const std::string scene = R"({ "objects": [
      { "id": "a", "components": { "Activity": { "OnStart": [
          { "target": "#s", "type": "SubtitleManager", "op": "AddSubtitle", "arg": "Voiced." },
          { "target": "#s", "type": "SubtitleManager", "op": "ChildIndexSet", "arg": 2 },
          { "target": "#i", "type": "InstructionManager", "op": "AddSubtitle", "arg": "Press the button." } ] } } },
      { "id": "b", "components": { "DelayTriggerEvent": { "Events": [
          { "type": "SubtitleManager", "target": "#s",
            "arg": "Not \"voiced\".", "op": "AddSubtitle" } ] } } },
      { "id": "c", "components": { "Animator": { "clips": [ { "events": [ { "event": [
          { "target": "#s", "type": "SubtitleManager", "op": "AddSubtitle", "arg": "Deep inside." } ] } ] } ] } } }
    ] })";
    std::string error;
    const std::vector<Said> said = subtitlesIn(scene, "x.jsonc", error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(said.size(), 3u);
    Voices voices;
    voices.textOfClip = {{"voice_voiced", "Voiced."}, {"voice_near", "Deep inside"}};
    EXPECT_EQ(unvoiced(said, voices),
              (std::vector<std::string>{"x.jsonc:8: \"Not \"voiced\".\"", "x.jsonc:10: \"Deep inside.\""}));
    // A broken file is said, not skipped.
    subtitlesIn("{ \"objects\": [ }", "y.jsonc", error);
    EXPECT_EQ(error.rfind("y.jsonc:1: ", 0), 0u) << error;
}

TEST(VoiceLines, EverySubtitleOfTheShippedContentHasItsVoice) {
    const Voices voices = readVoices(kContent / "audio" / "voices.jsonc");
    ASSERT_FALSE(voices.textOfClip.empty());
    std::vector<Said> said;
    for (const fs::path& f : contentFiles()) {
        std::string error;
        const std::vector<Said> inFile = subtitlesIn(readAll(f), shown(f), error);
        EXPECT_EQ(error, "");
        said.insert(said.end(), inFile.begin(), inFile.end());
    }
    ASSERT_FALSE(said.empty()) << "no subtitles found: has the content moved?";
    for (const std::string& line : unvoiced(said, voices))
        ADD_FAILURE() << line << " has no voice in content/audio/voices.jsonc";
}

TEST(VoiceLines, EveryLineOfTheTableHasASpeakerAndItsClip) {
    const Voices voices = readVoices(kContent / "audio" / "voices.jsonc");
    ASSERT_TRUE(engine::audio::loadClipLengths(kContent / "audio" / "clips.jsonc"));
    for (const auto& [clip, text] : voices.textOfClip) {
        EXPECT_NE(text, "") << clip << " has no text";
        EXPECT_TRUE(voices.speakers.count(voices.speakerOfClip.at(clip)))
            << clip << ": no speaker \"" << voices.speakerOfClip.at(clip) << "\"";
        EXPECT_TRUE(fs::is_regular_file(kContent / "audio" / (clip + ".ogg")))
            << "content/audio/" << clip << ".ogg is missing: run tools/audio/build";
        EXPECT_GE(engine::audio::clipLength(clip), 0) << clip << " is not in clips.jsonc";
    }
    engine::audio::setClipLengths("{}", "clips.jsonc");
}

TEST(ContentClips, TheScanFindsSourcesAndToolListsAndTheContentsClipsAreAllMade) {
    const std::vector<Said> fixture = clipsIn(R"({ "objects": [
      { "id": "a", "components": { "AudioSource": { "clip": "saw_loop", "loop": true } } },
      { "id": "b", "components": { "AudioSource": { "clip": "" } } },
      { "id": "c", "components": { "SyrgicalMovingTools": {
          "audioClips": [ "marker_appear",
                          "no_such_clip" ] } } } ] })", "x.jsonc");
    ASSERT_EQ(fixture.size(), 3u);
    EXPECT_EQ(fixture[2].where, "x.jsonc:6");
    EXPECT_EQ(fixture[2].text, "no_such_clip");

    ASSERT_TRUE(engine::audio::loadClipLengths(kContent / "audio" / "clips.jsonc"));
    EXPECT_LT(engine::audio::clipLength(fixture[2].text), 0);
    std::size_t named = 0;
    for (const fs::path& f : contentFiles())
        for (const Said& clip : clipsIn(readAll(f), shown(f))) {
            ++named;
            EXPECT_GE(engine::audio::clipLength(clip.text), 0)
                << clip.where << ": clip \"" << clip.text << "\" is made by no script (not in content/audio/clips.jsonc)";
        }
    EXPECT_GT(named, 0u) << "no clips found: has the content moved?";
    engine::audio::setClipLengths("{}", "clips.jsonc");
}

}  // namespace
