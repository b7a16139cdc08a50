// Allocations of the window's sound per frame: Sound::follow() over a scene
// whose sources loop, replay a clip every few frames, pause and resume, and
// change their volume, on SDL's dummy audio driver. Counts operator new calls
// inside follow() over frames 10 to 609 and prints
// "figure: sound_follow_allocs V allocs" (the worst frame).
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>

#if defined(SURGEON_DESKTOP) && defined(SURGEON_SOUND)
#include "core/RegisterBehaviours.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/LogSink.h"
#include "engine/desktop/Sound.h"
#include "engine/prefs/FilePreferenceStore.h"
#include "platform/Audio.h"
#include "platform/Scenes.h"
#endif

#include "CountingNew.h"

// The loop drives the scene by frame number alone, so each run issues the same plays, pauses and
// volume changes. A build without desktop or sound support prints a note and still returns 0,
// while a failed start or a logged error returns 1.
int main() {
#if defined(SURGEON_DESKTOP) && defined(SURGEON_SOUND)
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    int faults = 0;
    // The sink holds a reference to the local faults, so the previous sink has to be put back
    // before main returns.
    engine::LogSink previous = engine::setLogSink([&faults](bool isError, std::string_view line) {
        if (isError) {
            ++faults;
            std::fprintf(stderr, "  error: %.*s\n", static_cast<int>(line.size()), line.data());
        }
    });
    engine::registerTypes(&registerGameBehaviours);
    const auto audio = std::filesystem::path(SURGEON_SOURCE_DIR) / "content" / "audio";
    engine::audio::loadClipLengths(audio / "clips.jsonc");
    std::uint64_t worst = 0;
    {
        // Declared before the engine, so it is destroyed after it; the engine is given only its
        // address.
        engine::InMemoryPreferenceStore store;
        engine::Engine e;
        e.setPreferences(&store);
        engine::desktop::Sound sound;
        if (!sound.open(engine::audio::clipFolder(), engine::audio::clipNames()) ||
            !e.loadSceneText(R"({ "name": "Sounds", "objects": [
                { "id": "a", "name": "Loop", "components": { "AudioSource": { "clip": "saw_loop", "loop": true, "playOnAwake": true } } },
                { "id": "b", "name": "Replay", "components": { "AudioSource": { "clip": "marker_appear" } } },
                { "id": "c", "name": "Pausing", "components": { "AudioSource": { "clip": "organ_event", "loop": true, "playOnAwake": true } } },
                { "id": "d", "name": "Fading", "components": { "AudioSource": { "clip": "saw", "loop": true, "playOnAwake": true } } } ] })",
                             "sounds.jsonc")) {
            std::printf("sound_follow: no sound or no scene; no figure\n");
            return 1;
        }
        // Looks up by the object's "name" in the scene text, not its "id", and dereferences the
        // result at once, so the names here and there must match.
        auto source = [&](const char* name) { return World::find(name)->getComponent<AudioSource>(); };
        Ref<AudioSource> replay = source("Replay"), pausing = source("Pausing"), fading = source("Fading");
        for (int f = 1; f < 610; ++f) {
            if (f % 10 == 0) replay->play();
            // At frame 30, for example, this replay and the pause below fall together; the paused
            // source then resumes at frame 45.
            if (f % 30 == 0) pausing->pause();
            if (f % 30 == 15) pausing->play();
            // Climbs from 0 to 0.99 and drops back to 0 at frame 100, so follow() meets a
            // different volume on every frame.
            fading->volume = static_cast<float>(f % 100) / 100.f;
            e.frame(1.f / 60);
            // The engine's own frame has already run, so its allocations stay out of the
            // difference.
            const std::uint64_t before = bench::newCalls();
            {
                const bench::CountNewHere counting;
                sound.follow();
            }
            const std::uint64_t used = bench::newCalls() - before;
            // Keeps the maximum, so a single frame with 3 calls gives 3 even if all the others
            // make none.
            if (f >= 10 && used > worst) worst = used;
        }
        sound.close();
        e.setPreferences(nullptr);
    }
    engine::setLogSink(std::move(previous));
    if (faults) {
        std::printf("sound_follow: the scene did not play cleanly; no figure\n");
        return 1;
    }
    std::printf("figure: sound_follow_allocs %llu allocs\n", static_cast<unsigned long long>(worst));
#else
    std::printf("sound_follow: this build has no sound; no figure\n");
#endif
    return 0;
}
