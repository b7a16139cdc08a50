// The desktop loop: the headless runner's (options, the store, the first
// scene, then per frame the input file's commands, Engine::frame and the
// file's checks), with a window around it. Each frame also takes the
// keyboard and mouse, and draws. With an input file the step is fixed and
// the file alone drives the game, so a run replays exactly as headless.
// A recording (engine/record/) keeps what each frame brought as an input
// file, so a played run replays exactly too.
#include "engine/desktop/WindowRun.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Audio.h"
#include "engine/ContentRoot.h"
#include "engine/Internals.h"
#include "engine/ads/HouseAds.h"
#include "engine/desktop/Assets.h"
#include "engine/desktop/Desktop.h"
#include "engine/desktop/InputMap.h"
#include "engine/headless/InputScript.h"
#include "platform/Application.h"
#include "platform/Cursor.h"
#include "platform/Log.h"
#include "platform/Notifications.h"
#include "platform/PlayerSettings.h"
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
            if (a == "--record" && v && v[0] != '\0') {
                o.record = v;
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
           "  --overlay          starts with the developer overlay (F1) shown\n"
           "  --record FILE      writes what the player did as an input file that replays the run\n";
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
    using K = InputCommand::Kind;
    for (const InputCommand& c : plan_.script.commands)
        (c.kind == K::Press || c.kind == K::Choose ? presses_ : c.kind == K::Screen ? screens_ : commands_).push_back(c);
    if (plan_.script.screenWidth > 0) {
        fileWidth_ = plan_.script.screenWidth;
        fileHeight_ = plan_.script.screenHeight;
    }
    fileClicks_ = plan_.script.pointerClicks;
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
    e.seed(plan_.seed);
    adLayer_.emplace(renderer_);
    FilePreferenceStore& prefs = prefs_.emplace(opt_.prefsPath.empty() ? FilePreferenceStore::defaultPath()
                                                                       : std::filesystem::path(opt_.prefsPath));
    prepareSession(e, {scene, opt_.settingsPath, opt_.stateDir, opt_.configDir, opt_.level, !scripted_}, plan_.script,
                   prefs);
    sound_.open(content::root() / "audio", audio::clipNames());
    readAssetsOnEveryLoad(e, renderer_, sound_);
    readWindowSettings();
    renderer_.touch = &touch_;
    width_ = opt_.width;
    height_ = opt_.height;
    SDL_GL_GetDrawableSize(win_.window, &width_, &height_);
    e.app().screenWidth = width_;
    e.app().screenHeight = height_;
    startRecording();
    return kPlayed;
}

// --record's file, and played by hand the state folder's last run: what the
// run starts from, as the store holds it before the first scene loads.
void WindowRun::startRecording() {
    std::vector<record::RecordTarget> targets;
    if (!opt_.record.empty()) targets.push_back({opt_.record, 0});
    if (!scripted_)
        for (record::RecordTarget& t : record::lastRunTarget()) targets.push_back(std::move(t));
    if (targets.empty()) return;
    record::RecordFiles& files = recordFiles_.emplace(std::move(targets));
    if (!files.writing()) return;
    record::Recorder& r = recorder_.emplace(files);
    recordedActs_.recorder = &r;
    pointer_.acts = &recordedActs_;

    namespace fs = std::filesystem;
    record::RecordingStart start;
    std::error_code ec;
    const fs::path scene = fs::weakly_canonical(plan_.scene, ec).lexically_relative(fs::weakly_canonical(content::root(), ec));
    if (!scene.empty() && *scene.begin() != "..") start.scene = scene.generic_string();
    else start.notes.push_back("the scene lies outside the content root: replay with --scene " + plan_.scene);
    if (!opt_.contentDir.empty()) start.notes.push_back("played from --content " + opt_.contentDir + ": replay with it");
    if (!opt_.settingsPath.empty())
        start.notes.push_back("played with --settings " + opt_.settingsPath + ": replay with them");
    start.seed = plan_.seed;
    start.screenWidth = width_;
    start.screenHeight = height_;
    start.clockStart = Notifications::now();
    start.analyticsFirst = plan_.script.analyticsFirst;
    start.analyticsRecheck = plan_.script.analyticsRecheck;
    start.settings = plan_.script.settings;
    start.player = engine_->app().player.values;
    for (const auto& [key, value] : prefs_->entries()) start.prefs.emplace_back(key, value);
    r.start(start);
}

void WindowRun::RecordedActs::pressing(Button& button) { recorder->pressing(button.object()); }
void WindowRun::RecordedActs::pressed(bool fired) { recorder->pressed(fired); }
void WindowRun::RecordedActs::choosing(Dropdown& dropdown, int option) { recorder->choose(dropdown.object(), option); }
void WindowRun::RecordedActs::sliding(Slider& slider, float value) { recorder->slide(slider.object(), value); }

void WindowRun::readWindowSettings() {
    // The look reads PlayerSettings::mouseSensitivity(), which stands on this
    // setting until the player chooses one; a bad one is told once, here.
    float sensitivity = 1;
    if (std::string bad; !parseMouseSensitivity(Settings::get("mouseSensitivity"), sensitivity, bad))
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
    if (recorder_) recorder_->frame(f);
    if (const std::int64_t moved = services_->followClock(); moved != 0 && recorder_) recorder_->clock(moved);
    const FrameEvents events = pollEvents();
    if (events.closed || events.lost) {
        endByWindow(events.lost);
        return false;
    }
    const Canvas canvas = followWindowSize();
    if (recorder_) recorder_->screen(width_, height_);
    // A played frame's time is taken before its input, which turns the
    // mouse's motion over that time into the look axes; a file's run takes
    // its step after the file's commands, which may set it (`dt`).
    const float dt = scripted_ ? scriptedInput(canvas) : playedStep(events, canvas);
    Engine& e = *engine_;
    if (recorder_) recorder_->input(e.input(), e.app().networkReachable);
    if (const int esc = static_cast<int>(KeyCode::Escape); e.input().keys[esc] && !e.input().keysBefore[esc])
        pointer_.closeList();
    filePresses(canvas);
    if (recorder_) recorder_->step(dt);
    step(dt);
    lastStepped_ = frameNumber_;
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
        else if (ev.type == SDL_WINDOWEVENT) {
            const bool paused = engine_->app().paused;
            services_->windowEvent(*engine_, ev.window);
            if (recorder_ && engine_->app().paused != paused) recorder_->app(!paused);
        }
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
float WindowRun::playedStep(const FrameEvents& events, const Canvas& canvas) {
    const float dt = stepSeconds();
    playedInput(events, canvas, dt);
    return dt;
}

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
    mapDeviceInput(e.input(), keys_, buttons, motionX, motionY, dt, PlayerSettings::mouseSensitivity(),
                   PlayerSettings::invertLook());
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

// The file's pointer is in pixels of its screen (1280x720 unless it says),
// scaled to the window; its primary button clicks through the same hit test
// as the mouse, unless the file says its presses are written out
// (`pointer-clicks off`, as a recording does): then it only points.
float WindowRun::scriptedInput(const Canvas& canvas) {
    Engine& e = *engine_;
    InputState& in = e.input();
    const auto f = static_cast<std::uint64_t>(frameNumber_);
    for (; screenCursor_ < screens_.size() && screens_[screenCursor_].frame <= f; ++screenCursor_) {
        fileWidth_ = static_cast<int>(screens_[screenCursor_].x);
        fileHeight_ = static_cast<int>(screens_[screenCursor_].y);
    }
    in.pointer = scriptPointer_;
    const std::size_t from = commandCursor_;
    applyInput(e, commands_, f, commandCursor_, &fileStep_);
    if (recorder_) recordFileCommands(from);
    scriptPointer_ = in.pointer;
    in.pointer = {scriptPointer_.x * static_cast<float>(width_) / static_cast<float>(fileWidth_),
                  scriptPointer_.y * static_cast<float>(height_) / static_cast<float>(fileHeight_)};
    const float dt = stepSeconds();
    if (fileClicks_) pointerStep(in.pointer, in.mouse[0], in.mouse[0] && !in.mouseBefore[0], canvas, dt);
    else pointerStep(in.pointer, false, false, canvas, dt);
    return dt;
}

// The file's commands that no held state shows go into the recording as they are.
void WindowRun::recordFileCommands(std::size_t from) {
    using K = InputCommand::Kind;
    for (std::size_t i = from; i < commandCursor_; ++i) {
        const InputCommand& c = commands_[i];
        switch (c.kind) {
            case K::Call: case K::App: case K::Clock: case K::DialogAnswer: case K::ReviewOutcome:
            case K::AdFail: case K::AdClose: case K::AdClick: case K::AdWatchToEnd:
                recorder_->command(c);
                break;
            default: break;  // held state, the frame time, the end: written as the window sees them
        }
    }
}

// The touch controls take a press before the widgets, unless a drop-down's
// list is open over everything.
void WindowRun::pointerStep(Vec2 p, bool down, bool pressed, const Canvas& canvas, float dt) {
    // The platform's layers (adverts) lie over everything else and take the
    // clicks that land on them.
    if (pressed && screenLayersTake(p)) pressed = false;
    if (!pointer_.openDropdown() && touch_.step(p, down, pressed, widgetAt(p, canvas) != nullptr, canvas))
        down = pressed = false;
    touch_.feed(engine_->touchInput(), dt, PlayerSettings::mouseSensitivity(), PlayerSettings::invertLook());
    pointer_.step(p, down, pressed, canvas);
    renderer_.hovered = pointer_.hovered();
    renderer_.held = pointer_.held();
}

// The layers over the game take a press first; what it did to an advert goes
// into the recording as the command that does it.
bool WindowRun::screenLayersTake(Vec2 p) {
    const HouseAds* ads = engine_->app().platform.ads.get();
    const bool covering = ads && ads->covering.on;
    const std::size_t told = ads ? ads->pending.size() : 0;
    if (!ScreenOverlays::takePress(p)) return false;
    ads = engine_->app().platform.ads.get();
    if (!recorder_ || !ads) return true;
    if (covering && !ads->covering.on) recorder_->adClose();
    for (std::size_t i = told; i < ads->pending.size(); ++i) {
        if (ads->pending[i].event != Ads::Event::Clicked) continue;
        const Ads::Format f = ads->pending[i].format;
        recorder_->adClick(f == Ads::Format::Banner ? "banner" : f == Ads::Format::MRec ? "mrec" : "");
    }
    return true;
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
    if (!b) {
        refuse("no button \"" + c.path + "\"");
        return;
    }
    if (!layoutRect(*o, canvas, r)) {
        refuse("button \"" + c.path + "\" has no place on screen");
        return;
    }
    // A recorded press lands where the player's did, under the pointer, when
    // the button is still there; any other at the button's centre.
    const Vec2 pointer = engine_->input().pointer;
    const Vec2 at = !fileClicks_ && buttonAt(pointer, canvas) == b.get() ? pointer : r.centre();
    if (buttonAt(at, canvas) != b.get()) {
        // Inactive, covered or off-screen: what a click there would not reach.
        if (!o->activeInHierarchy() || !b->isActiveAndEnabled()) refuse("button \"" + c.path + "\" is not live");
        else refuse("button \"" + c.path + "\" is covered or off screen");
        return;
    }
    if (recorder_) recorder_->pressing(*o);
    const bool fired = b->click();
    if (recorder_) recorder_->pressed(fired);
    if (!fired) refuse("button \"" + c.path + "\" is not live");
}

// A file's run steps its fixed time (1/60 s, or its `dt` lines); a played one
// the real time since the last frame, within bounds, in whole microseconds
// (all a frame needs, in the few digits a recording writes).
float WindowRun::stepSeconds() {
    float dt = fileStep_;
    const Uint64 now = SDL_GetPerformanceCounter();
    if (!scripted_) {
        const double real = std::round(static_cast<double>(now - lastCounter_) / ticksPerSecond_ * 1e6) / 1e6;
        dt = std::clamp(static_cast<float>(real), 1e-4f, 0.1f);
    }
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
    overlay_.draw(dt, renderer_.stats());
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
    if (recorder_) recorder_->end(static_cast<std::uint64_t>(lastStepped_));
    if (recordFiles_) recordFiles_->close();
    checks_->finish();
    engine_->shutdown();
    savePlayerSettings(*engine_);  // a change that waited for its panel to close
    engine_->setPreferences(nullptr);
    return checks_->failed() ? kExpectationFailed : kPlayed;
}

}  // namespace engine::desktop
