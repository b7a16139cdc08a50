// The desktop loop: the headless runner's (options, the store, the first
// scene, then per frame the input file's commands, Engine::frame and the
// file's checks), with a window around it. Each frame also takes the
// keyboard and mouse, and draws. With an input file the step is fixed and
// the file alone drives the game, so a run replays exactly as headless.
#include "engine/desktop/WindowRun.h"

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
#include "engine/Internals.h"
#include "engine/desktop/Assets.h"
#include "engine/desktop/Desktop.h"
#include "engine/desktop/InputMap.h"
#include "engine/headless/InputScript.h"
#include "platform/Application.h"
#include "platform/Cursor.h"
#include "platform/Log.h"
#include "platform/ScreenOverlay.h"
#include "platform/Settings.h"
#include "platform/UI.h"

bool writePng(const std::string& path, int width, int height, const unsigned char* rgba);

namespace engine::desktop {
namespace {

// The labels' font, shipped under the content root.
std::string fontPath() { return fontFile().string(); }

template <class T>
bool number(std::string_view s, T& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool size(std::string_view s, int& w, int& h) {
    const auto x = s.find('x');
    return x != std::string_view::npos && number(s.substr(0, x), w) && number(s.substr(x + 1), h) && w >= 64 &&
           h >= 64 && w <= 8192 && h <= 8192;
}

}  // namespace

bool parseWindowOptions(int argc, char** argv, WindowOptions& o) {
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

const char* usage() {
    return "usage: surgeon --window [OPTION]...\n"
           "  every option of --headless but --dt, and:\n"
           "  --frames N         stops after N frames (default: when the window is closed)\n"
           "  --screenshot FILE.png  writes the last frame drawn as a PNG file\n"
           "  --size WxH         the window's first size in pixels (default 1280x720)\n"
           "  --overlay          starts with the developer overlay (F1) shown\n";
}

int run(int argc, char** argv, void (*registerGame)(TypeRegistry&)) {
    WindowOptions options;
    if (!parseWindowOptions(argc, argv, options)) {
        std::fputs(usage(), stderr);
        return kBadUsage;
    }
    WindowRun game(std::move(options));
    if (const int status = game.open(registerGame); status != kPlayed) return status;
    while (game.frame()) {
    }
    return game.close();
}

// ---- Open ----------------------------------------------------------------------

WindowRun::SinkRestore::~SinkRestore() {
    if (previous) setLogSink(std::move(*previous));
}
WindowRun::RendererStop::~RendererStop() {
    if (renderer) renderer->shutdown();
}

int WindowRun::open(void (*registerGame)(TypeRegistry&)) {
    if (!planRun(opt_, registerGame, usage(), plan_)) return kBadUsage;
    scripted_ = !opt_.inputPath.empty();
    for (const InputCommand& c : plan_.script.commands)
        (c.kind == InputCommand::Kind::Press || c.kind == InputCommand::Kind::Choose ? presses_ : commands_).push_back(c);
    if (const int status = openWindow(); status != kPlayed) return status;
    if (const int status = openSession(); status != kPlayed) return status;
    return loadFirstScene();
}

// The window, the run's output, the drawing and the developer overlay.
int WindowRun::openWindow() {
    std::string why;
    if (!win_.open(opt_.width, opt_.height, why)) {
        std::fprintf(stderr, "surgeon: no window: %s\n", why.c_str());
        return kBadUsage;
    }
    SDL_GL_SetSwapInterval(scripted_ ? 0 : 1);

    RunOutput& out = out_.emplace(opt_.logFrames, !plan_.script.expectations.empty());
    sink_.previous.emplace(setLogSink([&out](bool isError, std::string_view line) { out.logged(isError, line); }));

    if (!renderer_.init(win_.glsl, fontPath())) {
        out.say(true, "the window cannot draw: its shaders were refused");
        return kBadUsage;
    }
    rendererStop_.renderer = &renderer_;
    overlay_.init(win_.window, win_.context, win_.glsl, opt_.overlay);
    if (opt_.overlay && !overlay_.shown())
        out.say(false, Overlay::available() ? "developer overlay: not on this GL context" : "developer overlay: not in this build");
    return kPlayed;
}

// The engine and the session on the player's store, as the headless runner
// starts them, with the window's sound, settings and screen size.
int WindowRun::openSession() {
    const std::string& scene = plan_.scene;
    std::error_code ec;
    const auto sceneStatus = std::filesystem::status(scene, ec);
    if (std::filesystem::exists(sceneStatus) && !std::filesystem::is_regular_file(sceneStatus)) {
        out_->say(true, scene + ": not a regular file");
        return kSceneRefused;
    }
    services_.emplace(!scripted_, linux_desktop::libnotifySender());
    Engine& e = engine_.emplace();
    e.seed(opt_.seed);
    adLayer_.emplace(renderer_);
    FilePreferenceStore& prefs = prefs_.emplace(opt_.prefsPath.empty() ? FilePreferenceStore::defaultPath()
                                                                       : std::filesystem::path(opt_.prefsPath));
    prepareSession(e, {scene, opt_.settingsPath, opt_.stateDir, opt_.level}, plan_.script, prefs);
    sound_.open(content::root() / "audio", audio::clipNames());
    readAssetsOnEveryLoad(e, renderer_, sound_);
    readWindowSettings();
    renderer_.touch = &touch_;
    width_ = opt_.width;
    height_ = opt_.height;
    SDL_GL_GetDrawableSize(win_.window, &width_, &height_);
    e.app().screenWidth = width_;
    e.app().screenHeight = height_;
    return kPlayed;
}

void WindowRun::readWindowSettings() {
    if (std::string bad; !parseMouseSensitivity(Settings::get("mouseSensitivity"), sensitivity_, bad))
        Log::error("setting mouseSensitivity: " + bad + "; the mouse keeps 1");
    if (const std::string& shown = Settings::get("touchControls"); shown == "on" || shown == "off")
        touch_.shown = shown == "on";
    else
        Log::error("setting touchControls: \"" + shown + "\" is neither on nor off; the controls stay hidden");
}

int WindowRun::loadFirstScene() {
    if (!engine_->loadSceneNow(std::filesystem::path(plan_.scene))) {
        out_->say(true, plan_.scene + ": scene refused");
        engine_->setPreferences(nullptr);
        return kSceneRefused;
    }
    checks_.emplace(plan_.script, *out_);
    lastCounter_ = SDL_GetPerformanceCounter();
    ticksPerSecond_ = static_cast<double>(SDL_GetPerformanceFrequency());
    return kPlayed;
}

// ---- One frame -------------------------------------------------------------------

bool WindowRun::frame() {
    const long long frames = plan_.frames;  // -1: until the window is closed
    if (frames >= 0 && frameNumber_ >= frames) return false;
    const auto f = static_cast<std::uint64_t>(++frameNumber_);
    out_->frame = f;
    const FrameEvents events = pollEvents();
    if (events.closed || events.lost) {
        endByWindow(events.lost);
        return false;
    }
    const Canvas canvas = followWindowSize();
    // Taken before the input, which turns the mouse's motion over this
    // frame's time into the look axes.
    const float dt = stepSeconds();
    if (scripted_) scriptedInput(canvas, dt);
    else playedInput(events, canvas, dt);
    Engine& e = *engine_;
    if (const int esc = static_cast<int>(KeyCode::Escape); e.input().keys[esc] && !e.input().keysBefore[esc])
        pointer_.closeList();
    filePresses(canvas);
    step(dt);
    checks_->checkThrough(f);
    followCapture();
    const bool last = e.app().quitRequested || (frames >= 0 && frameNumber_ == frames);
    present(dt, last);
    return !e.app().quitRequested && !last;
}

FrameEvents WindowRun::pollEvents() {
    FrameEvents got;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        if (overlay_.handle(ev)) continue;
        if (ev.type == SDL_QUIT) got.closed = true;
        else if (ev.type == SDL_WINDOWEVENT) services_->windowEvent(*engine_, ev.window);
        else if (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_F11 && !ev.key.repeat) {
            fullscreen_ = !fullscreen_;
            SDL_SetWindowFullscreen(win_.window, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        } else if (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_F2 && !ev.key.repeat) {
            touch_.shown = !touch_.shown;
        } else if (ev.type == SDL_MOUSEMOTION) {
            got.motionX += static_cast<float>(ev.motion.xrel);
            got.motionY -= static_cast<float>(ev.motion.yrel);
        } else if (ev.type == SDL_MOUSEBUTTONDOWN && ev.button.button == SDL_BUTTON_LEFT) {
            got.clicked = true;
        }
    }
    // Read after the events: the error that tells it arrives with them.
    got.lost = win_.lost();
    return got;
}

// The game's own way out: the loop ends and close() flushes the store. A
// close request leaves the window there, so the screenshot asked for is of
// the state the last frame left, drawn again; a lost window has nothing
// left to draw on, and before the first frame there is no frame to show.
void WindowRun::endByWindow(bool lost) {
    if (lost) out_->say(false, "the window was destroyed from outside; the game ends as on a close");
    if (!opt_.screenshot.empty()) {
        if (lost) {
            out_->say(true, opt_.screenshot + ": screenshot not written: the window is gone");
        } else if (!drawn_) {
            out_->say(true, opt_.screenshot + ": screenshot not written: the run ended before its first frame");
        } else {
            renderer_.draw(width_, height_);
            screenshot();
        }
    }
    Application::quit();
}

Canvas WindowRun::followWindowSize() {
    SDL_GL_GetDrawableSize(win_.window, &width_, &height_);
    engine_->app().screenWidth = width_;
    engine_->app().screenHeight = height_;
    return canvasFor(width_, height_);
}

// Played by hand: the keyboard and the mouse feed both input sources, and the
// left button clicks through the hit test.
void WindowRun::playedInput(const FrameEvents& events, const Canvas& canvas, float dt) {
    Engine& e = *engine_;
    int mx = 0, my = 0;
    Uint32 buttons = SDL_GetMouseState(&mx, &my);
    if (overlay_.wantsMouse()) buttons = 0;  // a click on the overlay is not the game's
    heldKeys(SDL_GetKeyboardState(nullptr), keys_);
    float motionX = events.motionX, motionY = events.motionY;
    // With the touch controls shown the mouse is a finger: only a drag on
    // the look area looks.
    if (touch_.shown && !pointerCaptured_) motionX = motionY = 0;
    if (overlay_.wantsKeyboard()) std::fill(std::begin(keys_), std::end(keys_), false);
    mapDeviceInput(e.input(), keys_, buttons, motionX, motionY, dt, sensitivity_);
    // Window points to drawable pixels (they differ on high-density screens).
    int ww = 1, wh = 1;
    SDL_GetWindowSize(win_.window, &ww, &wh);
    const auto w = static_cast<float>(width_), h = static_cast<float>(height_);
    const Vec2 p{static_cast<float>(mx) * w / static_cast<float>(ww),
                 h - static_cast<float>(my) * h / static_cast<float>(wh)};
    e.input().pointer = p;
    // A captured pointer turns the view; it clicks nothing.
    if (pointerCaptured_) pointerStep({-1, -1}, false, false, canvas, dt);
    else pointerStep(p, buttons & SDL_BUTTON(SDL_BUTTON_LEFT), events.clicked, canvas, dt);
}

// The file's pointer is in reference pixels (1280x720), scaled to the
// window; its primary button clicks through the same hit test as the mouse.
void WindowRun::scriptedInput(const Canvas& canvas, float dt) {
    Engine& e = *engine_;
    InputState& in = e.input();
    in.pointer = scriptPointer_;
    applyInput(e, commands_, static_cast<std::uint64_t>(frameNumber_), commandCursor_);
    scriptPointer_ = in.pointer;
    in.pointer = {scriptPointer_.x * static_cast<float>(width_) / kReferenceWidth,
                  scriptPointer_.y * static_cast<float>(height_) / kReferenceHeight};
    pointerStep(in.pointer, in.mouse[0], in.mouse[0] && !in.mouseBefore[0], canvas, dt);
}

// The touch controls take a press before the widgets, unless a drop-down's
// list is open over everything.
void WindowRun::pointerStep(Vec2 p, bool down, bool pressed, const Canvas& canvas, float dt) {
    // The platform's layers (adverts) lie over everything else and take the
    // clicks that land on them.
    if (pressed && ScreenOverlays::takePress(p)) pressed = false;
    if (!pointer_.openDropdown() && touch_.step(p, down, pressed, widgetAt(p, canvas) != nullptr, canvas))
        down = pressed = false;
    touch_.feed(engine_->touchInput(), dt, sensitivity_);
    pointer_.step(p, down, pressed, canvas);
    renderer_.hovered = pointer_.hovered();
    renderer_.held = pointer_.held();
}

// The file's `press` and `choose` lines due by this frame, through the hit test.
void WindowRun::filePresses(const Canvas& canvas) {
    const auto f = static_cast<std::uint64_t>(frameNumber_);
    for (; pressCursor_ < presses_.size() && presses_[pressCursor_].frame <= f; ++pressCursor_)
        pressFromFile(presses_[pressCursor_], canvas);
}

void WindowRun::pressFromFile(const InputCommand& c, const Canvas& canvas) {
    auto refuse = [&](const std::string& text) { Log::error("input line " + std::to_string(c.line) + ": " + text); };
    SceneObject* o = findByPath(c.path, false);
    if (c.kind == InputCommand::Kind::Choose) {
        Ref<Dropdown> d = o ? o->getComponent<Dropdown>() : Ref<Dropdown>();
        std::string miss;
        if (!d) refuse("no drop-down \"" + c.path + "\"");
        else if (!pointer_.choose(*d, c.number, canvas, miss)) refuse("drop-down \"" + c.path + "\" " + miss);
        return;
    }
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

// A file's run steps a fixed 1/60 s; a played one the real time since the
// last frame, within bounds.
float WindowRun::stepSeconds() {
    float dt = 1.f / 60;
    const Uint64 now = SDL_GetPerformanceCounter();
    if (!scripted_) dt = std::clamp(static_cast<float>(static_cast<double>(now - lastCounter_) / ticksPerSecond_), 1e-4f, 0.1f);
    lastCounter_ = now;
    return dt;
}

// The frame itself and what runs after it, in the headless runner's order.
void WindowRun::step(float dt) {
    renderer_.openDropdown = pointer_.openDropdown() ? &pointer_.openDropdown()->object() : nullptr;
    renderer_.openRow = pointer_.hoveredRow();
    engine_->frame(dt);
    services_->afterFrame();
    sound_.follow();
}

// An input file drives no mouse, so only a played run takes the pointer.
void WindowRun::followCapture() {
    if (const bool capture = !scripted_ && Cursor::isCaptured(); capture != pointerCaptured_) {
        pointerCaptured_ = capture;
        SDL_SetRelativeMouseMode(capture ? SDL_TRUE : SDL_FALSE);
    }
}

void WindowRun::present(float dt, bool lastFrame) {
    renderer_.draw(width_, height_);
    overlay_.draw(dt);
    if (lastFrame && !opt_.screenshot.empty()) screenshot();
    SDL_GL_SwapWindow(win_.window);
    drawn_ = true;
}

// What is drawn now, before the buffers swap.
void WindowRun::screenshot() {
    std::vector<unsigned char> rgba;
    renderer_.readPixels(width_, height_, rgba);
    if (!writePng(opt_.screenshot, width_, height_, rgba.data())) out_->say(true, opt_.screenshot + ": screenshot not written");
}

// ---- Close -----------------------------------------------------------------------

int WindowRun::close() {
    checks_->finish();
    engine_->shutdown();
    engine_->setPreferences(nullptr);
    return checks_->failed() ? kExpectationFailed : kPlayed;
}

}  // namespace engine::desktop
