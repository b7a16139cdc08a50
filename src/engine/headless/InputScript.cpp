// Parsing and applying the runner's input script.
#include "engine/headless/InputScript.h"

#include <algorithm>
#include <charconv>
#include <sstream>

#include "engine/Internals.h"
#include "platform/Log.h"
#include "platform/UI.h"

namespace engine {
namespace {

std::vector<std::string> splitWords(const std::string& line, bool& ok) {
    std::vector<std::string> words;
    ok = true;
    std::size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
            ++i;
            continue;
        }
        if (line[i] == '#') break;
        if (line[i] == '"') {
            std::size_t close = line.find('"', i + 1);
            if (close == std::string::npos) {
                ok = false;
                return words;
            }
            words.push_back(line.substr(i, close - i + 1));  // keeps the quotes: it is a string
            i = close + 1;
            continue;
        }
        std::size_t end = line.find_first_of(" \t\r", i);
        if (end == std::string::npos) end = line.size();
        words.push_back(line.substr(i, end - i));
        i = end;
    }
    return words;
}

bool parseFloat(const std::string& s, float& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}
bool parseInt(const std::string& s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// The runner presses what the player could see or not: it looks at inactive
// objects too, and lets the button decide whether it fires.
SceneObject* findAny(std::string_view path) { return findByPath(path, false); }

bool toValue(const InputCommand& c, const OpInfo& op, Value& v, std::string& why) {
    const std::string& a = c.arg;
    switch (op.arg) {
        case ArgKind::None:
            if (c.hasArg) return why = op.name + " takes no argument", false;
            return true;
        case ArgKind::Bool:
            v.kind = Value::Kind::Bool;
            if (a == "true" || a == "false") return v.b = a == "true", true;
            return why = op.name + " takes true or false", false;
        case ArgKind::Int:
            v.kind = Value::Kind::Int;
            if (parseInt(a, v.i)) return true;
            return why = op.name + " takes a whole number", false;
        case ArgKind::Float:
            v.kind = Value::Kind::Float;
            if (parseFloat(a, v.f)) return true;
            return why = op.name + " takes a number", false;
        case ArgKind::String:
            v.kind = Value::Kind::String;
            v.s = a.size() >= 2 && a.front() == '"' ? a.substr(1, a.size() - 2) : a;
            return true;
        case ArgKind::ObjectRef:
        case ArgKind::BehaviourRef: {
            v.kind = Value::Kind::Object;
            if (a.empty() || a == "null") return true;
            if (a[0] != '#') return why = op.name + " takes #PATH of an object", false;
            SceneObject* o = findAny(a.substr(1));
            if (!o) return why = "no object \"" + a.substr(1) + "\"", false;
            if (op.arg == ArgKind::ObjectRef) return v.h = o->handle(), true;
            Behaviour* b = o->findBehaviour(*op.argType);
            if (!b) return why = "object \"" + a.substr(1) + "\" lacks the behaviour " + op.name + " takes", false;
            v.h = b->handle();
            return true;
        }
    }
    return false;
}
}  // namespace

bool parseInputScript(const std::string& text, const std::string& fileName, std::vector<InputCommand>& out,
                      std::string& error) {
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = fileName + ":" + std::to_string(lineNo) + ": " + why;
        return false;
    };
    using K = InputCommand::Kind;
    while (std::getline(in, line)) {
        ++lineNo;
        bool ok;
        std::vector<std::string> w = splitWords(line, ok);
        if (!ok) return fail("unclosed quote");
        if (w.empty()) continue;
        InputCommand c;
        c.line = lineNo;
        int frame;
        if (!parseInt(w[0], frame) || frame < 1) return fail("expected a frame number from 1, got \"" + w[0] + "\"");
        c.frame = static_cast<std::uint64_t>(frame);
        if (w.size() < 2) return fail("expected a command after the frame number");
        const std::string& cmd = w[1];
        auto want = [&](std::size_t n, const char* usage) {
            if (w.size() != n) return fail(std::string("usage: FRAME ") + usage);
            return true;
        };
        if (cmd == "press") {
            if (!want(3, "press PATH")) return false;
            c.kind = K::Press;
            c.path = w[2];
        } else if (cmd == "call") {
            if (w.size() != 5 && w.size() != 6) return fail("usage: FRAME call PATH TYPE OP [ARG]");
            c.kind = K::Call;
            c.path = w[2];
            c.type = w[3];
            c.op = w[4];
            c.hasArg = w.size() == 6;
            if (c.hasArg) c.arg = w[5];
        } else if (cmd == "axis") {
            if (!want(4, "axis NAME VALUE")) return false;
            c.kind = K::Axis;
            c.path = w[2];
            if (!parseFloat(w[3], c.x)) return fail("axis value must be a number");
        } else if (cmd == "button") {
            if (!want(4, "button NAME down|up")) return false;
            if (w[3] != "down" && w[3] != "up") return fail("button state must be down or up");
            c.kind = K::Button;
            c.path = w[2];
            c.on = w[3] == "down";
        } else if (cmd == "pointer") {
            if (!want(4, "pointer X Y")) return false;
            c.kind = K::Pointer;
            if (!parseFloat(w[2], c.x) || !parseFloat(w[3], c.y)) return fail("pointer position must be two numbers");
        } else if (cmd == "pointer-down" || cmd == "pointer-up") {
            if (!want(3, "pointer-down|pointer-up BUTTON")) return false;
            c.kind = cmd == "pointer-down" ? K::PointerDown : K::PointerUp;
            if (!parseInt(w[2], c.number) || c.number < 0 || c.number > 2) return fail("pointer button must be 0, 1 or 2");
        } else if (cmd == "key-down" || cmd == "key-up") {
            if (!want(3, "key-down|key-up KEY")) return false;
            c.kind = cmd == "key-down" ? K::KeyDown : K::KeyUp;
            KeyCode k = keyCodeFromName(w[2]);
            if (k == KeyCode::None) return fail("unknown key \"" + w[2] + "\"");
            c.number = static_cast<int>(k);
        } else if (cmd == "network") {
            if (!want(3, "network on|off")) return false;
            if (w[2] != "on" && w[2] != "off") return fail("network must be on or off");
            c.kind = K::Network;
            c.on = w[2] == "on";
        } else if (cmd == "app") {
            if (!want(3, "app pause|resume")) return false;
            if (w[2] != "pause" && w[2] != "resume") return fail("app takes pause or resume");
            c.kind = K::App;
            c.on = w[2] == "pause";
        } else if (cmd == "quit") {
            if (!want(2, "quit")) return false;
            c.kind = K::Quit;
        } else {
            return fail("unknown command \"" + cmd + "\"");
        }
        out.push_back(std::move(c));
    }
    std::stable_sort(out.begin(), out.end(), [](const InputCommand& a, const InputCommand& b) { return a.frame < b.frame; });
    return true;
}

void applyInput(Engine& e, const std::vector<InputCommand>& commands, std::uint64_t frame, std::size_t& cursor) {
    using K = InputCommand::Kind;
    InputState& in = e.input();
    for (; cursor < commands.size() && commands[cursor].frame <= frame; ++cursor) {
        const InputCommand& c = commands[cursor];
        auto refuse = [&](const std::string& why) { Log::error("input line " + std::to_string(c.line) + ": " + why); };
        switch (c.kind) {
            case K::Press: {
                SceneObject* o = findAny(c.path);
                Ref<Button> b = o ? o->getComponent<Button>() : Ref<Button>();
                if (!b) {
                    refuse("no button \"" + c.path + "\"");
                } else if (!b->click()) {
                    refuse("button \"" + c.path + "\" is not live");
                }
                break;
            }
            case K::Call: {
                SceneObject* o = findAny(c.path);
                if (!o) {
                    refuse("no object \"" + c.path + "\"");
                    break;
                }
                const TypeInfo* t = typeRegistry().find(c.type);
                EngineObject* target = nullptr;
                if (c.type == "SceneObject") target = o;
                else if (t) target = o->findBehaviour(t);
                if (!t || !target) {
                    refuse("object \"" + c.path + "\" has no " + c.type);
                    break;
                }
                const OpInfo* op = t->op(c.op);
                if (!op) {
                    refuse(c.type + " has no operation \"" + c.op + "\"");
                    break;
                }
                Value v;
                std::string why;
                if (!toValue(c, *op, v, why)) {
                    refuse(why);
                    break;
                }
                auto* asBehaviour = dynamic_cast<Behaviour*>(target);
                guardedStep(asBehaviour, [&] { op->call(*target, v); });
                break;
            }
            case K::Axis: in.setAxis(c.path, c.x); break;
            case K::Button: in.setButton(c.path, c.on); break;
            case K::Pointer: in.pointer = {c.x, c.y}; break;
            case K::PointerDown: in.mouse[c.number] = true; break;
            case K::PointerUp: in.mouse[c.number] = false; break;
            case K::KeyDown: in.keys[c.number] = true; break;
            case K::KeyUp: in.keys[c.number] = false; break;
            case K::Network: e.app().networkReachable = c.on; break;
            case K::App: e.setApplicationPaused(c.on); break;
            case K::Quit: e.app().quitRequested = true; break;
        }
    }
}

}  // namespace engine
