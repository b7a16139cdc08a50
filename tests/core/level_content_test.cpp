// What every level of the game scene must carry, checked on the shipped
// content so that a level writer hears it from ctest, naming the level:
//
// - the game scene lists levels/level0.jsonc ... level19.jsonc, in order;
// - each level's Activity writes its levelName and parTime;
// - each level has its input file, content/input/levelN.txt, which plays it
//   on the game scene, sees it start and complete, sees "Level" and
//   "UnlockedLevels" advance, expects every instruction the level writes, and
//   hands out no cut: no line calls a controller's OrganEvents or a cut;
// - no instruction is empty; a level that fails says why (the failed panel's
//   reason) before it opens the panel; a level with a countdown (Timer) has a
//   levelN-timeout.txt that lets the time run out and expects that panel;
// - played, every cut marker carries a name its scissors cut and an action
//   button binder; a walking level's main camera rides on its walker; what
//   the centre ray picks up is tagged "lever", sits under a holder and its
//   animator has the state the ray plays; the self-filling bar's steps and the
//   heart and liver controller's follow-up are the children they must be.
//
// A level not written yet is a placeholder: its file starts "// PLACEHOLDER".
// While kPlaceholdersAllowed is true they pass; set it to false once all
// twenty levels are written, and each placeholder left fails.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ads/AdRequests.h"
#include "core/ActivityManager.h"
#include "engine/scene/Tree.h"
#include "platform/Animation.h"
#include "platform/Physics.h"
#include "player/EventWiring.h"
#include "player/PlayerMovement.h"
#include "surgery/InjectionFillerScript.h"
#include "surgery/OperationHandlerScript.h"
#include "surgery/Scissor.h"
#include "surgery/SyrgicalMovingTools.h"

namespace {

namespace fs = std::filesystem;
using engine::scenefile::Node;
using engine::scenefile::NodeKind;
using engine::scenefile::Tree;

// The flag decides only whether a placeholder is a failure in itself. A placeholder still goes
// through the other checks in ShippedLevel, played ones included.
constexpr bool kPlaceholdersAllowed = true;
// Also sets the range of the ShippedLevel tests and the file list the scene must match. The last
// level's "UnlockedLevels 20" in levelFileFaults is written out, so it has to change together with
// this number.
constexpr int kLevels = 20;

const fs::path kContent = fs::path(SURGEON_SOURCE_DIR) / "content";

// A file that cannot be opened gives an empty string, the same as an empty file. ShippedLevel
// relies on this to report a level file that is not there.
std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns null for a node that is not an object as well as for an absent key, so callers can probe
// any node. The pointer leads into the tree and is good only as long as the tree is; with a
// repeated key the first one wins.
const Node* member(const Tree& t, const Node& object, std::string_view key) {
    if (object.kind != NodeKind::Object) return nullptr;
    for (const Node& kid : t.kids(object))
        if (t.key(kid) == key) return &kid;
    return nullptr;
}

// An absent member, one of another kind and an empty string all come back as "", so a levelName of
// "" counts as not written.
std::string stringOf(const Tree& t, const Node* n) { return n && n->kind == NodeKind::String ? std::string(t.str(*n)) : ""; }

// Floats are read again from their source text, integers from the parsed value. Anything else
// gives 0, which is how an absent or misspelt parTime fails the "above 0" check.
double numberOf(const Tree& t, const Node* n) {
    if (!n) return 0;
    switch (n->kind) {
        case NodeKind::Int: return static_cast<double>(n->num.i);
        case NodeKind::UInt: return static_cast<double>(n->num.u);
        case NodeKind::Float: return std::stod(std::string(t.text(n->span)));
        default: return 0;
    }
}

// rfind from position 0 tests the start only, so the mark must be the very first characters of the
// file; a blank line before it makes the file an ordinary level.
bool isPlaceholder(std::string_view levelText) { return levelText.rfind("// PLACEHOLDER", 0) == 0; }

// One event binding of the level file, wherever it is written.
struct Binding {
    // Kept as the file writes them, with references unresolved, as in "#/failedPanel/reason". A
    // member that is not a string is stored as "".
    std::string target, type, op;
    std::string arg;  // a text argument; "" for any other
};

// What the file's own text says of the level; the faults, each one line.
struct LevelFile {
    std::vector<Binding> bindings;
    bool namesLevel = false, setsPar = false, hasTimer = false;
    std::vector<std::string> faults;
};

// Looks at the file as text structure, without loading it into the engine. A parse error is
// returned at once as the first fault with nothing else filled in, so levelFileFaults will then
// find no instructions either.
LevelFile readLevelFile(std::string_view text, const std::string& name) {
    LevelFile f;
    Tree t;
    std::string error;
    std::uint32_t line = 0;
    if (!engine::scenefile::parseTree(text, t, error, line)) {
        f.faults.push_back(name + ":" + std::to_string(line) + ": " + error);
        return f;
    }
    // The tree's nodes are walked as one flat list, so a binding or component is found however
    // deeply it is nested.
    for (const Node& n : t.nodes) {
        if (n.kind != NodeKind::Object) continue;
        if (member(t, n, "Timer")) f.hasTimer = true;
        if (const Node* activity = member(t, n, "Activity")) {
            const Node* levelName = member(t, *activity, "levelName");
            const Node* par = member(t, *activity, "parTime");
            // Both flags only ever turn on, so one Activity with a name and one with a par above 0
            // are enough, whatever other objects say.
            f.namesLevel = f.namesLevel || !stringOf(t, levelName).empty();
            f.setsPar = f.setsPar || numberOf(t, par) > 0;
        }
        const Node* type = member(t, n, "type");
        const Node* op = member(t, n, "op");
        // An object counts as a binding when it has target, type and op together; arg may be
        // absent and is then stored as "".
        if (!type || !op || !member(t, n, "target")) continue;
        f.bindings.push_back({stringOf(t, member(t, n, "target")), stringOf(t, type), stringOf(t, op),
                              stringOf(t, member(t, n, "arg"))});
    }
    if (!f.namesLevel) f.faults.push_back(name + ": the level's Activity writes no levelName");
    if (!f.setsPar) f.faults.push_back(name + ": the level's Activity writes no parTime above 0");
    return f;
}

bool binds(const LevelFile& f, std::string_view type, std::string_view op) {
    for (const Binding& b : f.bindings)
        if (b.type == type && b.op == op) return true;
    return false;
}

// Writes a text the way the input file quotes it, with a backslash before each quote and
// backslash: Say "go" becomes "Say \"go\"".
std::string inQuotes(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Whether the input file has a line "FRAME REST" (REST after the frame
// number, with any run of blanks between the words).
bool hasLine(const std::string& input, const std::string& rest) {
    // The text of REST is taken as it is, apart from the blanks.
    std::string pattern;
    // Each blank becomes one or more blanks or tabs and special characters are escaped. Without
    // the escape, the full stop in "Cut the mark." would match any character, and "Cut the mark!"
    // would pass.
    for (char c : rest) {
        if (c == ' ') pattern += "[ \\t]+";
        else if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += std::string("\\") + c;
        else pattern += c;
    }
    // The pattern must fill the line from the frame number to its end, apart from a trailing #
    // comment. So "expect pref Level 1" is not satisfied by a line that expects Level 10.
    return std::regex_search(input, std::regex("(^|\\n)[ \\t]*\\d+[ \\t]+" + pattern + "[ \\t]*(#[^\\n]*)?(\\n|$)"));
}

// The faults of level `level`'s file and its input files (empty: none, or no
// timeout file).
std::vector<std::string> levelFileFaults(int level, std::string_view levelText, const std::string& input,
                                         const std::string* timeout) {
    const std::string file = "levels/level" + std::to_string(level) + ".jsonc";
    const std::string in = "input/level" + std::to_string(level) + ".txt";
    LevelFile f = readLevelFile(levelText, file);
    // A reference into f, so the faults of the input files are added behind those already found in
    // the level file.
    std::vector<std::string>& faults = f.faults;
    // Stops here because each later check of the input would fail too and bury the real cause.
    // Faults found in the level file so far are still returned.
    if (input.empty()) {
        faults.push_back(in + " is missing: every level has an input file that plays it through");
        return faults;
    }
    const std::string n = std::to_string(level);
    auto need = [&](bool ok, const std::string& what) {
        if (!ok) faults.push_back(in + ": " + what);
    };
    // The scene and pref lines carry no frame number, so hasLine cannot find them. These patterns
    // are also stricter: no blanks before the word and no comment after the value.
    need(std::regex_search(input, std::regex("(^|\\n)scene[ \\t]+scenes/Gameplay\\.jsonc[ \\t]*(\\n|$)")),
         "no line \"scene scenes/Gameplay.jsonc\"");
    need(std::regex_search(input, std::regex("(^|\\n)pref[ \\t]+Level[ \\t]+" + n + "[ \\t]*(\\n|$)")), "no line \"pref Level " + n + "\"");
    need(hasLine(input, "expect log \"level " + n + "\""), "does not expect the level to start (expect log \"level " + n + "\")");
    need(hasLine(input, "expect active LevelComplete"), "does not expect the complete panel (expect active LevelComplete)");
    // Level 3 must expect both "Level" and "UnlockedLevels" to become 4. The last level has no
    // next one to move on to, so only its unlock count of 20 is asked for.
    if (level + 1 < kLevels) {
        need(hasLine(input, "expect pref Level " + std::to_string(level + 1)), "does not expect \"Level\" to advance");
        need(hasLine(input, "expect pref UnlockedLevels " + std::to_string(level + 1)),
             "does not expect \"UnlockedLevels\" to advance");
    } else {
        need(hasLine(input, "expect pref UnlockedLevels 20"), "does not expect \"UnlockedLevels\" 20 after the last level");
    }
    // The name must stand as a word of its own somewhere after `call`, so "70 call
    // Levels/Level3/Ops OperationHandlerScript OrganEvents 2" is caught while a longer name that
    // merely begins the same is not.
    for (const char* op : {"OrganEvents", "CutOtherVain", "useThisTool"})
        need(!std::regex_search(input, std::regex("(^|\\n)[ \\t]*\\d+[ \\t]+call[ \\t][^\\n]*[ \\t]" + std::string(op) + "([ \\t]|\\n|$)")),
             std::string("hands a cut out (a call of ") + op + "): the player cuts every marker");
    // A set, because several bindings may write the same text and one expectation in the input
    // file covers them. A level whose sole instruction is empty gets two faults: the empty one,
    // and no instruction at all.
    std::set<std::string> instructions;
    for (const Binding& b : f.bindings)
        if (b.type == "InstructionManager" && b.op == "AddSubtitle") {
            if (b.arg.empty()) faults.push_back(file + ": an empty instruction; say what the player does next");
            else instructions.insert(b.arg);
        }
    if (instructions.empty()) faults.push_back(file + ": writes no instruction (#/instructions, InstructionManager, AddSubtitle)");
    for (const std::string& text : instructions)
        need(hasLine(input, "expect text Hud/InstructionText " + inQuotes(text)),
             "does not expect the instruction " + inQuotes(text));
    // Asks only that some binding in the file sets the reason text; where it stands relative to
    // MissionFailed is not looked at here.
    if (binds(f, "UIManager", "MissionFailed")) {
        bool says = false;
        for (const Binding& b : f.bindings) says = says || (b.target == "#/failedPanel/reason" && b.op == "SetText");
        if (!says) faults.push_back(file + ": fails without a reason (SetText on #/failedPanel/reason before MissionFailed)");
    }
    // A null timeout means there is no such file. A file that exists but is empty arrives as a
    // pointer to "" and gets the other fault, that it does not expect the failed panel.
    if (f.hasTimer) {
        const std::string t = "input/level" + n + "-timeout.txt";
        if (!timeout) faults.push_back(file + ": has a countdown but no " + t + " that lets it run out");
        else if (!hasLine(*timeout, "expect active LevelFailed")) faults.push_back(t + ": does not expect the failed panel");
    }
    return faults;
}

// The walk begins with the object itself, so an object counts as under itself and a camera placed
// directly on the walker is accepted. A null object is under nothing.
bool under(const SceneObject* o, const SceneObject& ancestor) {
    for (; o; o = o->parent())
        if (o == &ancestor) return true;
    return false;
}

// Visits the object first and then its children, depth first. The visitor is copied at each step,
// so whatever it collects must be held by reference, as the fault list is below.
template <class Visit>
void eachBelow(SceneObject& o, Visit visit) {
    visit(o);
    for (SceneObject* c : o.children()) eachBelow(*c, visit);
}

// The faults of a level as it plays: `root` is its activity object, switched
// on and a few frames in.
std::vector<std::string> playedLevelFaults(SceneObject& root, const LevelFile& file) {
    std::vector<std::string> faults;
    // Callers test the reference before asking for its name, so an empty marker arrives as not
    // accepted. It is reported and left at once, because the lines after it need the object. A
    // real marker can earn both of the other faults.
    auto marker = [&](const Ref<SceneObject>& m, bool accepted, const std::string& list) {
        if (!m) return faults.push_back(list + ": an empty marker");
        if (!accepted) faults.push_back(m->path() + " (" + list + "): its scissors cut no marker of that name");
        if (!m->getComponent<ButtonEventsAssign>()) faults.push_back(m->path() + ": no ButtonEventsAssign to offer the cut");
    };
    eachBelow(root, [&](SceneObject& o) {
        // The two controllers are checked against different scissors: these markers against
        // NewScissor, the heart and liver ones against Scissor. A name that suits one need not
        // suit the other.
        if (Ref<OperationHandlerScript> ops = o.getComponent<OperationHandlerScript>())
            for (std::size_t k = 0; k < ops->organType.size(); ++k)
                for (const Ref<SceneObject>& m : ops->organType[k].organSprites)
                    marker(m, m && NewScissor::accepts(m->name()), o.path() + " organType[" + std::to_string(k) + "]");
        if (Ref<SyrgicalMovingTools> ops = o.getComponent<SyrgicalMovingTools>()) {
            for (const Ref<SceneObject>& m : ops->HeartSprites) marker(m, m && Scissor::accepts(m->name()), o.path() + " HeartSprites");
            for (const Ref<SceneObject>& m : ops->LiverSprites) marker(m, m && Scissor::accepts(m->name()), o.path() + " LiverSprites");
            // The child count is tested first so that child 0 is asked for only when it exists.
            // The fault concerns the level object, not the controller that led to it.
            if (root.childCount() == 0 || !root.child(0).getComponent<DelayTriggerEvent>())
                faults.push_back(root.path() + ": the heart and liver controller completes by child 0, which has no DelayTriggerEvent");
        }
        // A walker that is switched off is passed over, since another camera may rightly be the
        // main one until it comes on. For an active one, the main camera must both lie under the
        // walker and be the one its FPSCamera names.
        if (Ref<PlayerMovement> walker = o.getComponent<PlayerMovement>(); walker && o.activeInHierarchy()) {
            Camera* seen = Camera::main();
            if (!seen || !under(&seen->object(), o) || seen != walker->FPSCamera.get())
                faults.push_back(o.path() + ": the main camera (" + (seen ? seen->object().path() : std::string("none")) +
                                 ") is not the walker's camera rig: walking would move nothing on screen");
        }
        // The tag alone makes an object a lever here. One clip with exactly the state "LiverJugle"
        // is enough, and an object without an Animator fails the same test.
        if (o.compareTag("lever")) {
            bool plays = false;
            if (Ref<Animator> a = o.getComponent<Animator>())
                for (const AnimationClip& c : a->clips) plays = plays || c.state == "LiverJugle";
            if (!plays) faults.push_back(o.path() + ": a lever's animator has no \"LiverJugle\" state");
            if (!o.getComponent<SphereCollider>()) faults.push_back(o.path() + ": a lever has no SphereCollider");
            if (o.parent() == &root) faults.push_back(o.path() + ": a lever sits under no holder of its own");
        }
    });
    // The position in the list is the child's number, and the empty first entry keeps the two in
    // step. "SawActivater" stands at 2, so a level that binds it needs at least three children and
    // a ButtonEventsAssign on child 2.
    const char* steps[] = {"", "InjectionActivter", "SawActivater", "CutterActivater"};
    for (std::size_t i = 1; i < 4; ++i)
        if (binds(file, "InjectionFillerScript", steps[i]) &&
            (root.childCount() <= i || !root.child(i).getComponent<ButtonEventsAssign>()))
            faults.push_back(root.path() + ": the self-filling bar's " + steps[i] + " step offers child " + std::to_string(i) +
                             " of the level, which has no ButtonEventsAssign");
    return faults;
}

// No faults give "", so tests compare with the empty string and a failing one prints the complete
// list, one fault a line.
std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// ---- The checks themselves, on small levels that break one rule each -----------

const char* kGoodLevel = R"({ "objects": [
  { "id": "level", "name": "Level3", "components": { "Activity": { "levelName": "Eye", "parTime": 30,
      "OnStart": [ { "target": "#/instructions", "type": "InstructionManager", "op": "AddSubtitle", "arg": "Cut the mark." } ],
      "OnFailed": [ { "target": "#/failedPanel/reason", "type": "Text", "op": "SetText", "arg": "Too late." },
                    { "target": "#/manager", "type": "UIManager", "op": "MissionFailed" } ] } } } ] })";
// The double blank after 60 and the comment on the last line are deliberate: they put hasLine's
// tolerance for both to the test. Frame lines and numbers belong to level 3, as the calls below
// do.
const char* kGoodInput = "scene scenes/Gameplay.jsonc\npref Level 3\n5 expect log \"level 3\"\n"
                         "60  expect text Hud/InstructionText \"Cut the mark.\"\n90 expect active LevelComplete\n"
                         "95 expect pref Level 4\n95 expect pref UnlockedLevels 4   # advanced\n";

// First the good pair must give no fault at all. Each row then changes one thing in it and looks
// for the matching message, so a check that stopped working would show up here.
TEST(LevelContentCheck, AWellFormedLevelPassesAndEachBrokenRuleIsNamed) {
    EXPECT_EQ(joined(levelFileFaults(3, kGoodLevel, kGoodInput, nullptr)), "");
    // Replaces the first match only. A text that is not found is itself a failure, so a row cannot
    // go on testing an unchanged level after the good text has been reworded.
    auto edit = [](std::string s, const std::string& from, const std::string& to) {
        const auto at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? s : s.replace(at, from.size(), to);
    };
    // Closes the level object early with a Timer as its component and opens a second object, "x",
    // that takes over the Activity. The JSON stays valid and the level gains a countdown.
    const std::string timer = edit(kGoodLevel, "\"name\": \"Level3\",", "\"name\": \"Level3\", \"components\": { \"Timer\": {} } }, { \"id\": \"x\",");
    struct Row {
        const char* name;
        std::string level, input;
        const std::string* timeout;
        std::string fault;  // a part of the faults
    };
    // Held in a named string because the row keeps a pointer to it. The word "inactive" must not
    // pass for the "active" that the check looks for.
    const std::string noFailedPanel = "1 expect inactive LevelFailed\n";
    const Row rows[] = {
        {"no level name", edit(kGoodLevel, "\"levelName\": \"Eye\", ", ""), kGoodInput, nullptr, "writes no levelName"},
        {"no par time", edit(kGoodLevel, "\"parTime\": 30", "\"parTime\": 0"), kGoodInput, nullptr, "no parTime above 0"},
        {"no input file", kGoodLevel, "", nullptr, "input/level3.txt is missing"},
        {"another scene", kGoodLevel, edit(kGoodInput, "scenes/Gameplay", "scenes/Surgery"), nullptr, "no line \"scene scenes/Gameplay.jsonc\""},
        {"never completes", kGoodLevel, edit(kGoodInput, "expect active LevelComplete", "expect inactive LevelComplete"), nullptr,
         "does not expect the complete panel"},
        {"the store does not advance", kGoodLevel, edit(kGoodInput, "UnlockedLevels 4", "UnlockedLevels 3"), nullptr,
         "does not expect \"UnlockedLevels\" to advance"},
        {"an instruction not expected", kGoodLevel, edit(kGoodInput, "\"Cut the mark.\"", "\"Cut the mark\""), nullptr,
         "does not expect the instruction \"Cut the mark.\""},
        {"an empty instruction", edit(kGoodLevel, "\"Cut the mark.\"", "\"\""), kGoodInput, nullptr, "an empty instruction"},
        {"a cut handed out", kGoodLevel, std::string(kGoodInput) + "70 call Levels/Level3/Ops OperationHandlerScript OrganEvents 2\n", nullptr,
         "hands a cut out (a call of OrganEvents)"},
        {"a failure without its reason", edit(kGoodLevel, "#/failedPanel/reason", "#/failedPanel/title"), kGoodInput, nullptr,
         "fails without a reason"},
        {"a countdown without its timeout file", timer, kGoodInput, nullptr, "has a countdown but no input/level3-timeout.txt"},
        {"a timeout file that expects no failure", timer, kGoodInput, &noFailedPanel, "level3-timeout.txt: does not expect the failed panel"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string faults = joined(levelFileFaults(3, r.level, r.input, r.timeout));
        // Looks for the fault anywhere in the list, since one edit may cause more than one. The
        // empty instruction, for example, is also reported as no instruction written.
        EXPECT_NE(faults.find(r.fault), std::string::npos) << faults;
    }
    // Turns the level 3 input into one for level 19. Its "Level 0" line is allowed but not
    // required, while "UnlockedLevels 20" is what the check asks for.
    const std::string last = edit(edit(kGoodInput, "Level 4", "Level 0"), "UnlockedLevels 4", "UnlockedLevels 20");
    EXPECT_EQ(joined(levelFileFaults(19, edit(kGoodLevel, "Level3", "Level19"),
                                     edit(edit(last, "pref Level 3", "pref Level 19"), "\"level 3\"", "\"level 19\""), nullptr)),
              "")
        << "the last level wraps";
}

class PlayedLevelCheck : public EngineTest {
protected:
    // A scene holding one level whose objects are `objects`, switched on and
    // three frames in; the faults found in it.
    std::string faultsOf(const std::string& objects, const std::string& levelText = "{ \"objects\": [] }") {
        // The extra objects are pasted in right after the tool, so their text has to begin with a
        // comma. The hall camera carries the MainCamera tag and competes with a walker's own
        // camera.
        const std::string scene = R"({ "objects": [
  { "id": "hall", "name": "HallCamera", "tag": "MainCamera", "components": { "Camera": {} } },
  { "id": "level", "name": "Level0" },
  { "id": "tool", "name": "Tool", "components": { "AudioSource": {} } } )" + objects + "] }";
        // Any text that is not empty will do: a scene that fails to load then cannot pass for a
        // level without faults.
        if (!load(scene)) return "not loaded";
        frames(3);
        // Only the bindings of the level text matter here. The faults readLevelFile finds, such as
        // the absent levelName in the default text, are not passed on.
        return joined(playedLevelFaults(object("Level0"), readLevelFile(levelText, "x.jsonc")));
    }
};

TEST_F(PlayedLevelCheck, MarkersCamerasLeversAndStepsThatBreakTheRulesAreNamed) {
    // The "%s" stands for the marker's name. Of the seven organ types only number 2 is filled, so
    // the fault must name organType[2] and not simply the first entry.
    const std::string marker = R"(, { "id": "m", "name": "%s", "parent": "level", "components": { "ButtonEventsAssign": {} } },
  { "id": "ops", "name": "Ops", "parent": "level", "components": { "AudioSource": {}, "OperationHandlerScript": {
      "organType": { "length": 7, "at": { "2": { "organSprites": ["#m"] } } }, "MovingTools": ["#tool"],
      "audioClips": ["a", "b"] } } })";
    // Takes the template by value and fills in its first "%s". A template without one would throw,
    // because replace does not accept the position of a failed search.
    auto with = [](std::string s, const std::string& name) { return s.replace(s.find("%s"), 2, name); };
    EXPECT_EQ(faultsOf(with(marker, "EyeCutterSprite")), "");
    EXPECT_NE(faultsOf(with(marker, "LungCutterSprite")).find("Level0/LungCutterSprite (Level0/Ops organType[2]): its scissors cut no marker"),
              std::string::npos);
    const std::string heart = R"(, { "id": "m", "name": "%s", "parent": "level", "components": { "ButtonEventsAssign": {} } },
  { "id": "ops", "name": "Ops", "parent": "level", "components": { "AudioSource": {}, "SyrgicalMovingTools": {
      "MovingTools": ["#tool"], "HeartSprites": ["#m"], "audioClips": ["a", "b"] } } })";
    // EyeCutterSprite passed under the other controller above but is refused here, which shows
    // that each list is held to its own scissors. The same scene also has no DelayTriggerEvent on
    // child 0, so both faults are expected.
    const std::string heartFaults = faultsOf(with(heart, "EyeCutterSprite"));
    EXPECT_NE(heartFaults.find("HeartSprites): its scissors cut no marker"), std::string::npos) << heartFaults;
    EXPECT_NE(heartFaults.find("completes by child 0, which has no DelayTriggerEvent"), std::string::npos) << heartFaults;

    // The walker's rig is not the main camera while the hall's stays on.
    const std::string walker = R"(, { "id": "player", "name": "Player", "parent": "level", "components": {
      "CharacterController": {}, "PlayerMovement": { "FPSCamera": "#eyes" } } },
  { "id": "eyes", "name": "Eyes", "parent": "player", "tag": "%s", "components": { "Camera": {} } })";
    EXPECT_NE(faultsOf(with(walker, "MainCamera")).find("Level0/Player: the main camera (HallCamera) is not the walker's"),
              std::string::npos);
    // The added object switches the hall camera off as it is enabled, which leaves the walker's
    // camera as the main one; the same walker then has no fault.
    const std::string riding = with(walker, "MainCamera") +
                               R"(, { "id": "off", "name": "Off", "components": { "EventTriggers": { "OnEnableEvent": [
      { "target": "#hall", "type": "SceneObject", "op": "SetActive", "arg": false } ] } } })";
    EXPECT_EQ(faultsOf(riding), "");

    // The lever sits under a shelf and has its collider, so the state's name is the one thing that
    // differs between the two runs below.
    const std::string lever = R"(, { "id": "holder", "name": "Shelf", "parent": "level" },
  { "id": "lever", "name": "Lever", "parent": "holder", "tag": "lever", "components": {
      "SphereCollider": {}, "Animator": { "clips": [ { "state": "%s" } ] } } })";
    EXPECT_EQ(faultsOf(with(lever, "LiverJugle")), "");
    EXPECT_NE(faultsOf(with(lever, "Jiggle")).find("Level0/Shelf/Lever: a lever's animator has no \"LiverJugle\" state"),
              std::string::npos);

    // This text is only read for its bindings and never loaded as a scene, so the made-up
    // component "X" and event "e" do no harm.
    const std::string steps = R"({ "objects": [ { "id": "a", "components": { "X": { "e": [
      { "target": "#/bar", "type": "InjectionFillerScript", "op": "SawActivater" } ] } } } ] })";
    // With c0 as the only child, child 2 does not exist, and the check has to report that without
    // asking for it.
    EXPECT_NE(faultsOf(", { \"id\": \"c0\", \"parent\": \"level\" }", steps).find("SawActivater step offers child 2"),
              std::string::npos);
    // Children 0 and 1 carry nothing and still pass, because a child is checked only when the
    // level binds the step that offers it.
    EXPECT_EQ(faultsOf(R"(, { "id": "c0", "parent": "level" }, { "id": "c1", "parent": "level" },
  { "id": "c2", "parent": "level", "components": { "ButtonEventsAssign": {} } })", steps), "");
}

// ---- The shipped levels ---------------------------------------------------------

TEST(GameSceneLevels, TheSceneListsTwentyLevelFilesInOrder) {
    Tree t;
    std::string error;
    std::uint32_t line = 0;
    ASSERT_TRUE(engine::scenefile::parseTree(readAll(kContent / "scenes" / "Gameplay.jsonc"), t, error, line)) << error;
    const Node* levels = member(t, t.nodes[t.root], "levels");
    ASSERT_TRUE(levels);
    const Node* files = member(t, *levels, "files");
    // Asserted rather than expected, because the loop below goes through this node and would have
    // nothing to read without it.
    ASSERT_TRUE(files && files->kind == NodeKind::Array);
    std::vector<std::string> listed, wanted;
    // An entry that is not a string becomes "" and so shows up as a mismatch at its place in the
    // list.
    for (const Node& f : t.kids(*files)) listed.push_back(stringOf(t, &f));
    for (int i = 0; i < kLevels; ++i) wanted.push_back("levels/level" + std::to_string(i) + ".jsonc");
    // Comparing whole lists catches a swapped, doubled, absent or extra file alike, and the
    // failure prints both lists.
    EXPECT_EQ(listed, wanted);
}

// The parameter is the level's number, from 0 to 19; each level becomes a test of its own.
class ShippedLevel : public EngineTest, public ::testing::WithParamInterface<int> {};

// Checks the files as text first and then loads the game scene with this level. The text faults do
// not stop the test, so a single run can report both kinds.
TEST_P(ShippedLevel, CarriesWhatEveryLevelNeeds) {
    const int n = GetParam();
    const fs::path file = kContent / "levels" / ("level" + std::to_string(n) + ".jsonc");
    const std::string text = readAll(file);
    ASSERT_FALSE(text.empty()) << file << " is missing";
    if (isPlaceholder(text) && !kPlaceholdersAllowed) ADD_FAILURE() << "level " << n << " is still a placeholder";
    const fs::path input = kContent / "input" / ("level" + std::to_string(n) + ".txt");
    const fs::path timeout = kContent / "input" / ("level" + std::to_string(n) + "-timeout.txt");
    // Kept in a variable of its own because the check receives its address. Whether the file
    // exists is asked again below, so that an empty file is not taken for an absent one.
    const std::string timeoutText = fs::exists(timeout) ? readAll(timeout) : "";
    EXPECT_EQ(joined(levelFileFaults(n, text, fs::exists(input) ? readAll(input) : "",
                                     fs::exists(timeout) ? &timeoutText : nullptr)),
              "");

    placeQuietAdManager(e);
    e.addSceneDirectory(kContent / "scenes");
    // Written before the scene is loaded, since the stored number decides which level the scene
    // starts.
    prefs.setInt("Level", n);
    ASSERT_TRUE(e.loadSceneNow(kContent / "scenes" / "Gameplay.jsonc"));
    frames(3);
    // The path finds the level by name and the next check compares its place among its siblings,
    // so name, file number and position must all agree.
    Ref<SceneObject> root = World::find("Levels/Level" + std::to_string(n));
    ASSERT_TRUE(root) << "child " << n << " of Levels is not named Level" << n << ", or is not on";
    EXPECT_EQ(root->siblingIndex(), static_cast<std::size_t>(n));
    EXPECT_EQ(joined(playedLevelFaults(*root, readLevelFile(text, file.string()))), "");
    // The message after << is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Range leaves out its end, giving 0 to 19. The name function ends each test's name in Level0,
// Level1 and so on, so a failure in ctest names the level directly.
INSTANTIATE_TEST_SUITE_P(GameScene, ShippedLevel, ::testing::Range(0, kLevels),
                         [](const ::testing::TestParamInfo<int>& p) { return "Level" + std::to_string(p.param); });

}  // namespace
