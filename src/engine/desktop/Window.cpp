// The desktop loop: the headless runner's (options, the store, the first
// scene, then per frame the input file's commands, Engine::frame and the
// file's checks), with a window around it. Each frame also takes the
// keyboard and mouse, and draws. With an input file the step is fixed and
// the file alone drives the game, so a run replays exactly as headless.
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Audio.h"
#include "engine/ContentRoot.h"
#include "engine/Engine.h"
#include "engine/Internals.h"
#include "engine/LogSink.h"
#include "engine/Session.h"
#include "engine/desktop/AdOverlay.h"
#include "engine/desktop/Assets.h"
#include "engine/desktop/Desktop.h"
#include "engine/desktop/InputMap.h"
#include "engine/desktop/Layout.h"
#include "engine/desktop/Pointer.h"
#include "engine/desktop/Overlay.h"
#include "engine/desktop/Renderer.h"
#include "engine/desktop/TouchControls.h"
#include "engine/desktop/Services.h"
#include "engine/desktop/Sound.h"
#include "engine/desktop/Window.h"
#include "engine/headless/InputScript.h"
#include "engine/prefs/FilePreferenceStore.h"
#include "platform/Application.h"
#include "platform/Cursor.h"
#include "platform/Log.h"
#include "platform/Settings.h"
#include "platform/UI.h"

bool writePng(const std::string& path, int width, int height, const unsigned char* rgba);

namespace engine::desktop {
namespace {

template <class T>
bool number(std::string_view s, T& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

struct Options : RunOptions {
    std::string screenshot;
    int width = 1280, height = 720;
    bool overlay = false;
};
bool size(std::string_view s, int& w, int& h) {
    const auto x = s.find('x');
    return x != std::string_view::npos && number(s.substr(0, x), w) && number(s.substr(x + 1), h) && w >= 64 &&
           h >= 64 && w <= 8192 && h <= 8192;
}

bool parseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const OptionRead shared = readRunOption(argc, argv, i, o);
        if (shared == OptionRead::Taken) continue;
        if (shared == OptionRead::NotShared) {
            if (a == "--window") continue;
            if (a == "--overlay") {
                o.overlay = true;
                continue;
            }
            const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
            if (a == "--screenshot" && v) {
                o.screenshot = v;
                ++i;
                continue;
            }
            if (a == "--size" && v && size(v, o.width, o.height)) {
                ++i;
                continue;
            }
        }
        std::fprintf(stderr, "surgeon: bad or incomplete option \"%s\"\n", Log::masked(a).c_str());
        return false;
    }
    return true;
}

}  // namespace

const char* usage() {
    return "usage: surgeon --window [--scene FILE] [--input FILE] [--frames N] [--prefs FILE] [--screenshot FILE.png]\n"
           "                [--size WxH] [--seed N] [--level N] [--settings FILE] [--state DIR] [--log-frames]\n"
           "                [--content DIR] [--overlay]\n";
}

int run(int argc, char** argv, void (*registerGame)(TypeRegistry&)) {
    Options opt;
    if (!parseOptions(argc, argv, opt)) {
        std::fputs(usage(), stderr);
        return kBadUsage;
    }
    RunPlan plan;
    if (!planRun(opt, registerGame, usage(), plan)) return kBadUsage;
    const InputScript& script = plan.script;
    const std::string& scene = plan.scene;
    const bool scripted = !opt.inputPath.empty();
    const long long frames = plan.frames;  // -1: until the window is closed
    // The window presses buttons where they are drawn: the file's presses go
    // through the hit test, everything else as the headless runner applies it.
    std::vector<InputCommand> commands, presses;
    for (const InputCommand& c : script.commands)
        (c.kind == InputCommand::Kind::Press || c.kind == InputCommand::Kind::Choose ? presses : commands).push_back(c);

    Window win;
    std::string why;
    if (!win.open(opt.width, opt.height, why)) {
        std::fprintf(stderr, "surgeon: no window: %s\n", why.c_str());
        return kBadUsage;
    }
    SDL_GL_SetSwapInterval(scripted ? 0 : 1);

    RunOutput out(opt.logFrames, !script.expectations.empty());
    LogSink previousSink = setLogSink([&out](bool isError, std::string_view line) { out.logged(isError, line); });
    struct RestoreSink {
        LogSink& previous;
        ~RestoreSink() { setLogSink(std::move(previous)); }
    } restoreSink{previousSink};

    Renderer renderer;
    if (!renderer.init(win.glsl, fontFile().string())) {
        out.say(true, "the window cannot draw: its shaders were refused");
        return kBadUsage;
    }
    struct StopRenderer {
        Renderer& r;
        ~StopRenderer() { r.shutdown(); }
    } stopRenderer{renderer};
    Overlay overlay;
    overlay.init(win.window, win.context, win.glsl, opt.overlay);
    if (opt.overlay && !overlay.shown())
        out.say(false, Overlay::available() ? "developer overlay: not on this GL context" : "developer overlay: not in this build");

    std::error_code ec;
    const auto sceneStatus = std::filesystem::status(scene, ec);
    if (std::filesystem::exists(sceneStatus) && !std::filesystem::is_regular_file(sceneStatus)) {
        out.say(true, scene + ": not a regular file");
        return kSceneRefused;
    }

    DesktopServices services(!scripted, linux_desktop::libnotifySender());
    Engine e;
    e.seed(opt.seed);
    FilePreferenceStore prefs(opt.prefsPath.empty() ? FilePreferenceStore::defaultPath()
                                                    : std::filesystem::path(opt.prefsPath));
    prepareSession(e, {scene, opt.settingsPath, opt.stateDir, opt.level}, script, prefs);
    Sound sound;
    sound.open(content::root() / "audio", audio::clipNames());
    readAssetsOnEveryLoad(e, renderer, sound);

    float sensitivity = 1;
    if (std::string bad; !parseMouseSensitivity(Settings::get("mouseSensitivity"), sensitivity, bad))
        Log::error("setting mouseSensitivity: " + bad + "; the mouse keeps 1");

    TouchControls touch;
    if (const std::string& shown = Settings::get("touchControls"); shown == "on" || shown == "off")
        touch.shown = shown == "on";
    else
        Log::error("setting touchControls: \"" + shown + "\" is neither on nor off; the controls stay hidden");
    renderer.touch = &touch;

    int w = opt.width, h = opt.height;
    SDL_GL_GetDrawableSize(win.window, &w, &h);
    e.app().screenWidth = w;
    e.app().screenHeight = h;

    const std::filesystem::path scenePath(scene);
    if (!e.loadSceneNow(scenePath)) {
        out.say(true, scene + ": scene refused");
        e.setPreferences(nullptr);
        return kSceneRefused;
    }

    bool fullscreen = false, closed = false, pointerCaptured = false;
    ExpectationRun checks(script, out);
    std::size_t commandCursor = 0, pressCursor = 0;
    Uint64 last = SDL_GetPerformanceCounter();
    const double ticks = static_cast<double>(SDL_GetPerformanceFrequency());
    // The primary button, from the mouse or the file, over the widgets.
    WidgetPointer pointer;
    // The touch controls take a press before the widgets, unless a drop-down's
    // list is open over everything.
    auto pointerStep = [&](Vec2 p, bool down, bool pressed, const Canvas& canvas) {
        // Adverts lie over everything else and take the clicks that land on them.
        if (pressed && clickAdOverlay(renderer, p, canvas)) pressed = false;
        if (!pointer.openDropdown() && touch.step(p, down, pressed, widgetAt(p, canvas) != nullptr, canvas))
            down = pressed = false;
        touch.feed(e.touchInput(), sensitivity);
        pointer.step(p, down, pressed, canvas);
        renderer.hovered = pointer.hovered();
        renderer.held = pointer.held();
    };
    Vec2 scriptPointer{};
    bool keys[InputSource::kKeys] = {};
    for (long long f = 1; frames < 0 || f <= frames; ++f) {
        const auto frame = static_cast<std::uint64_t>(f);
        out.frame = frame;
        float motionX = 0, motionY = 0;
        bool clicked = false;
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) {
            if (overlay.handle(ev)) continue;
            if (ev.type == SDL_QUIT) closed = true;
            else if (ev.type == SDL_WINDOWEVENT) services.windowEvent(e, ev.window);
            else if (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_F11 && !ev.key.repeat) {
                fullscreen = !fullscreen;
                SDL_SetWindowFullscreen(win.window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            } else if (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_F2 && !ev.key.repeat) {
                touch.shown = !touch.shown;
            } else if (ev.type == SDL_MOUSEMOTION) {
                motionX += static_cast<float>(ev.motion.xrel);
                motionY -= static_cast<float>(ev.motion.yrel);
            } else if (ev.type == SDL_MOUSEBUTTONDOWN && ev.button.button == SDL_BUTTON_LEFT) {
                clicked = true;
            }
        }
        if (closed) {
            // The game's own way out: the loop ends and the store is flushed below.
            Application::quit();
            break;
        }
        SDL_GL_GetDrawableSize(win.window, &w, &h);
        e.app().screenWidth = w;
        e.app().screenHeight = h;
        const Canvas canvas = canvasFor(w, h);
        int mx = 0, my = 0;
        Uint32 buttons = SDL_GetMouseState(&mx, &my);
        if (overlay.wantsMouse()) buttons = 0;  // a click on the overlay is not the game's
        if (!scripted) {
            heldKeys(SDL_GetKeyboardState(nullptr), keys);
            // With the touch controls shown the mouse is a finger: only a drag on
            // the look area looks.
            if (touch.shown && !pointerCaptured) motionX = motionY = 0;
            if (overlay.wantsKeyboard()) std::fill(std::begin(keys), std::end(keys), false);
            mapDeviceInput(e.input(), keys, buttons, motionX, motionY, sensitivity);
            // Window points to drawable pixels (they differ on high-density screens).
            int ww = 1, wh = 1;
            SDL_GetWindowSize(win.window, &ww, &wh);
            const Vec2 p{static_cast<float>(mx) * static_cast<float>(w) / static_cast<float>(ww),
                         static_cast<float>(h) - static_cast<float>(my) * static_cast<float>(h) / static_cast<float>(wh)};
            e.input().pointer = p;
            // A captured pointer turns the view; it clicks nothing.
            if (pointerCaptured) pointerStep({-1, -1}, false, false, canvas);
            else pointerStep(p, buttons & SDL_BUTTON(SDL_BUTTON_LEFT), clicked, canvas);
        }
        if (scripted) {
            // The file's pointer is in reference pixels (1280x720), scaled to
            // the window; its primary button clicks through the same hit test
            // as the mouse.
            InputState& in = e.input();
            in.pointer = scriptPointer;
            applyInput(e, commands, frame, commandCursor);
            scriptPointer = in.pointer;
            in.pointer = {scriptPointer.x * static_cast<float>(w) / kReferenceWidth,
                          scriptPointer.y * static_cast<float>(h) / kReferenceHeight};
            pointerStep(in.pointer, in.mouse[0], in.mouse[0] && !in.mouseBefore[0], canvas);
        }
        if (const int esc = static_cast<int>(KeyCode::Escape); e.input().keys[esc] && !e.input().keysBefore[esc])
            pointer.closeList();
        for (; pressCursor < presses.size() && presses[pressCursor].frame <= frame; ++pressCursor) {
            const InputCommand& c = presses[pressCursor];
            auto refuse = [&](const std::string& text) { Log::error("input line " + std::to_string(c.line) + ": " + text); };
            if (c.kind == InputCommand::Kind::Choose) {
                SceneObject* o = findByPath(c.path, false);
                Ref<Dropdown> d = o ? o->getComponent<Dropdown>() : Ref<Dropdown>();
                std::string miss;
                if (!d) refuse("no drop-down \"" + c.path + "\"");
                else if (!pointer.choose(*d, c.number, canvas, miss)) refuse("drop-down \"" + c.path + "\" " + miss);
                continue;
            }
            SceneObject* o = findByPath(c.path, false);
            Ref<Button> b = o ? o->getComponent<Button>() : Ref<Button>();
            ScreenRect r;
            if (!b) refuse("no button \"" + c.path + "\"");
            else if (!layoutRect(*o, canvas, r)) refuse("button \"" + c.path + "\" has no place on screen");
            else if (buttonAt(r.centre(), canvas) != b.get()) {
                // Inactive, covered or off-screen: what a click there would not reach.
                if (!o->activeInHierarchy() || !b->isActiveAndEnabled()) refuse("button \"" + c.path + "\" is not live");
                else refuse("button \"" + c.path + "\" is covered or off screen");
            } else if (!b->click()) {
                refuse("button \"" + c.path + "\" is not live");
            }
        }
        float dt = 1.f / 60;
        const Uint64 now = SDL_GetPerformanceCounter();
        if (!scripted) dt = std::clamp(static_cast<float>(static_cast<double>(now - last) / ticks), 1e-4f, 0.1f);
        last = now;
        renderer.openDropdown = pointer.openDropdown() ? &pointer.openDropdown()->object() : nullptr;
        renderer.openRow = pointer.hoveredRow();
        e.frame(dt);
        services.afterFrame();
        sound.follow();
        checks.checkThrough(frame);
        // An input file drives no mouse, so only a played run takes the pointer.
        if (const bool capture = !scripted && Cursor::isCaptured(); capture != pointerCaptured) {
            pointerCaptured = capture;
            SDL_SetRelativeMouseMode(capture ? SDL_TRUE : SDL_FALSE);
        }
        renderer.draw(w, h);
        overlay.draw(dt);
        const bool lastFrame = e.app().quitRequested || (frames >= 0 && f == frames);
        if (lastFrame && !opt.screenshot.empty()) {
            std::vector<unsigned char> rgba;
            renderer.readPixels(w, h, rgba);
            if (!writePng(opt.screenshot, w, h, rgba.data())) out.say(true, opt.screenshot + ": screenshot not written");
        }
        SDL_GL_SwapWindow(win.window);
        if (e.app().quitRequested) break;
    }
    checks.finish();
    e.shutdown();
    e.setPreferences(nullptr);
    return checks.failed() ? kExpectationFailed : kPlayed;
}

}  // namespace engine::desktop
