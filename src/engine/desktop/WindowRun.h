// One run of the game in the window, in the three parts every back-end has
// (docs/backend.md): open (the window, the drawing, the session and the
// first scene), one frame (the window's events and the input in,
// Engine::frame and what follows it, the drawing out) and close (the input
// file's last checks, the engine's shutdown and the store's last flush, the
// status). run() in Desktop.h drives them: open, frames until one says the
// run is over, close. Whatever starts at open has its member here, in the
// order it starts, so that every path out ends them in reverse.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/LogSink.h"
#include "engine/Session.h"
#include "engine/desktop/AdOverlay.h"
#include "engine/desktop/Layout.h"
#include "engine/desktop/Overlay.h"
#include "engine/desktop/Pointer.h"
#include "engine/desktop/Renderer.h"
#include "engine/desktop/Services.h"
#include "engine/desktop/Sound.h"
#include "engine/desktop/TouchControls.h"
#include "engine/desktop/Window.h"
#include "engine/prefs/FilePreferenceStore.h"
#include "engine/record/RecordFiles.h"
#include "engine/record/Recorder.h"

class TypeRegistry;

namespace engine::desktop {

// The window's command line: the options every back-end takes, and its own.
struct WindowOptions : RunOptions {
    std::string screenshot;
    std::string record;  // --record FILE: the run as an input file
    int width = 1280, height = 720;
    bool overlay = false;
};
// Reads the command line; on a bad option, says so on standard error.
bool parseWindowOptions(int argc, char** argv, WindowOptions& o);

// What the window's events brought since the last frame.
struct FrameEvents {
    bool closed = false;  // a close was asked for: the window manager, SIGTERM or SIGINT
    bool lost = false;    // the window was destroyed from outside
    bool clicked = false;            // the left mouse button went down
    float motionX = 0, motionY = 0;  // mouse motion in pixels, y up
};

class WindowRun {
public:
    explicit WindowRun(WindowOptions options) : opt_(std::move(options)) {}
    WindowRun(const WindowRun&) = delete;
    WindowRun& operator=(const WindowRun&) = delete;

    // kPlayed when the first frame may run; otherwise the status to end with.
    int open(void (*registerGame)(TypeRegistry&));
    // One frame; false once the run is over (the last frame, a quit, a close
    // or a lost window), and then nothing more is drawn.
    bool frame();
    // The status of the whole run; call once, after the last frame.
    int close();

private:
    // ---- open
    int openWindow();
    int openSession();
    int loadFirstScene();
    void readWindowSettings();
    void startRecording();
    // ---- one frame
    FrameEvents pollEvents();
    void endByWindow(bool lost);
    Canvas followWindowSize();
    float playedStep(const FrameEvents& events, const Canvas& canvas);
    void playedInput(const FrameEvents& events, const Canvas& canvas, float dt);
    // Applies the file's commands of this frame; returns the frame's step.
    float scriptedInput(const Canvas& canvas);
    void recordFileCommands(std::size_t from);
    void pointerStep(Vec2 p, bool down, bool pressed, const Canvas& canvas, float dt);
    bool screenLayersTake(Vec2 p);
    void filePresses(const Canvas& canvas);
    void pressFromFile(const InputCommand& c, const Canvas& canvas);
    float stepSeconds();
    void step(float dt);
    void followCapture();
    void present(float dt, bool lastFrame);
    void screenshot();

    WindowOptions opt_;
    RunPlan plan_;
    bool scripted_ = false;
    // The file's presses go through the hit test, its screen sizes scale its
    // pointer, the rest is applied as headless applies it.
    std::vector<InputCommand> commands_, presses_, screens_;

    Window win_;
    std::optional<RunOutput> out_;
    // The log's sink from before the run, put back once nothing of the run
    // writes to `out_` any more.
    struct SinkRestore {
        std::optional<LogSink> previous;
        ~SinkRestore();
    } sink_;
    Renderer renderer_;
    // Ends the drawing after everything that draws with it, the overlay too.
    struct RendererStop {
        Renderer* renderer = nullptr;
        ~RendererStop();
    } rendererStop_;
    Overlay overlay_;
    std::optional<DesktopServices> services_;
    std::optional<Engine> engine_;
    // The layers this back-end draws over the game and lets take presses first.
    std::optional<AdLayer> adLayer_;
    std::optional<FilePreferenceStore> prefs_;
    // What this run's recording goes to, and what writes it: --record's file,
    // and played by hand the state folder's recording of the last run.
    std::optional<record::RecordFiles> recordFiles_;
    std::optional<record::Recorder> recorder_;
    // Tells the recording what the pointer did to the widgets.
    struct RecordedActs final : WidgetActs {
        record::Recorder* recorder = nullptr;
        void pressing(Button& button) override;
        void pressed(bool fired) override;
        void choosing(Dropdown& dropdown, int option) override;
        void sliding(Slider& slider, float value) override;
    } recordedActs_;
    Sound sound_;
    TouchControls touch_;
    std::optional<ExpectationRun> checks_;
    // The primary button, from the mouse or the file, over the widgets.
    WidgetPointer pointer_;

    long long frameNumber_ = 0;
    bool drawn_ = false;  // a frame has been drawn and shown
    int width_ = 0, height_ = 0;  // the drawable's pixels
    bool fullscreen_ = false, pointerCaptured_ = false;
    std::size_t commandCursor_ = 0, pressCursor_ = 0, screenCursor_ = 0;
    float fileStep_ = 1.f / 60;               // the file's frame time (its `dt` lines)
    int fileWidth_ = 1280, fileHeight_ = 720;  // the screen the file's pointer is in
    bool fileClicks_ = true;                   // false: the file's pointer only points
    long long lastStepped_ = 0;                // the last frame that ran
    Uint64 lastCounter_ = 0;
    double ticksPerSecond_ = 1;
    Vec2 scriptPointer_{};
    bool keys_[InputSource::kKeys] = {};
};

}  // namespace engine::desktop
