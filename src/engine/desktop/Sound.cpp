// SDL2_mixer under the audio sources (Sound.h). One mixer channel per playing
// source, bound by the source's handle; a source seen starting over (its start
// count moved on) restarts its channel, so replaying a clip inside the frame
// loop costs a channel restart and nothing else.
#include "engine/desktop/Sound.h"

#ifdef SURGEON_SOUND
#include <SDL.h>
#include <SDL_mixer.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "engine/Audio.h"
#include "engine/ContentRoot.h"
#include "engine/Engine.h"
#include "engine/audio/SoundFile.h"
#include "platform/Audio.h"
#include "platform/Log.h"

namespace engine::desktop {

#ifdef SURGEON_SOUND
namespace {

Mix_Chunk* chunkOf(const void* c) { return static_cast<Mix_Chunk*>(const_cast<void*>(c)); }

bool openDevice(std::string& why) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return why = SDL_GetError(), false;
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        why = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

// Whether this machine looks as if it has somewhere to play sound: a sound
// server of the session, or a sound card. Probing for a device where there is
// none makes the audio libraries write their complaints to standard error,
// which would mix into the game's own output.
bool mayHaveDevice() {
    std::error_code ec;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        const std::filesystem::path r(runtime);
        if (std::filesystem::exists(r / "pulse" / "native", ec) || std::filesystem::exists(r / "pipewire-0", ec)) return true;
    }
    if (std::getenv("PULSE_SERVER")) return true;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", ec))
        if (entry.path().filename().string().rfind("pcm", 0) == 0) return true;
    return false;
}

}  // namespace

bool Sound::open(const std::filesystem::path& folder, const std::vector<std::string>& clips) {
    close();
    folder_ = folder;
    std::string why = "none found";
    // A driver chosen in the environment is tried whatever the machine looks like.
    const bool chosen = std::getenv("SDL_AUDIODRIVER") != nullptr;
    if (!((chosen || mayHaveDevice()) && openDevice(why))) {
        // No device (a machine without sound, a test display): SDL's dummy
        // driver takes the sound and throws it away, and the game goes on.
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string dummyWhy;
        if (!openDevice(dummyWhy)) {
            Log::error("sound: no audio device (" + why + ") and no stand-in (" + dummyWhy + "); the game is silent");
            return false;
        }
    }
    Mix_AllocateChannels(kChannels);
    open_ = true;
    for (const std::string& name : clips) load(name);
    return true;
}

void Sound::close() {
    if (!open_) return;
    Mix_HaltChannel(-1);
    for (auto& [name, clip] : clips_)
        if (clip.chunk) Mix_FreeChunk(chunkOf(clip.chunk));
    clips_.clear();
    slots_ = {};
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    open_ = false;
}

const char* Sound::driver() const {
    const char* d = open_ ? SDL_GetCurrentAudioDriver() : nullptr;
    return d ? d : "";
}

Sound::Clip& Sound::load(const std::string& name) {
    Clip& clip = clips_[name];
    if (clip.chunk || !clip.file.empty()) return clip;
    std::error_code ec;
    // A clip's name is a file name under the sound folder, never a way out of it.
    if (!content::checkPath(name, clip.why)) {
        clip.file = name;
        return clip;
    }
    for (const char* ext : {".wav", ".ogg"}) {
        const std::filesystem::path p = folder_ / (name + ext);
        if (!std::filesystem::exists(p, ec)) continue;
        clip.file = p.string();
        // Checked before the mixer sees it: the mixer would play an Opus
        // stream, or a file cut short up to its cut, without a word.
        clip.why = audio::checkSoundFile(p, audio::clipLength(name), audio::clipTableName());
        if (!clip.why.empty()) return clip;
        clip.chunk = Mix_LoadWAV(clip.file.c_str());
        if (!clip.chunk) clip.why = std::string("cannot be read as a sound: ") + Mix_GetError();
        return clip;
    }
    clip.file = (folder_ / (name + ".wav")).string();
    clip.why = "no such file (nor a .ogg)";
    return clip;
}

void Sound::preload(std::string_view clip) {
    if (open_ && !clip.empty() && clips_.find(clip) == clips_.end()) load(std::string(clip));
}

const Sound::Clip* Sound::clipFor(std::string_view name, std::string_view object) {
    if (name.empty()) return nullptr;  // a source without a clip plays nothing, silently
    auto it = clips_.find(name);
    // A clip the table does not name is read the first time it plays.
    Clip& clip = it != clips_.end() ? it->second : load(std::string(name));
    if (!clip.chunk && !clip.said) {
        clip.said = true;
        Log::error("sound: " + clip.file + ": " + clip.why + "; \"" + std::string(object) + "\" plays silent");
    }
    return &clip;
}

void Sound::follow() {
    if (!open_) return;
    for (Slot& s : slots_) s.seen = false;
    const float listener = Engine::current().app().listenerVolume;
    for (SceneObject* o : Engine::current().objects()) {
        for (Behaviour* b : o->behaviours()) {
            auto* source = dynamic_cast<AudioSource*>(b);
            if (!source) continue;
            const AudioSource::State state = source->state();
            const bool playing = state == AudioSource::State::Playing && source->isPlaying();
            int ch = channelOf(source->handle());
            if (!playing && state != AudioSource::State::Paused) continue;  // halted below, unseen
            if (ch < 0) {
                if (!playing) continue;  // paused before it was ever heard
                const auto free = std::find_if(slots_.begin(), slots_.end(), [](const Slot& s) { return !s.source; });
                if (free == slots_.end()) continue;  // every channel busy: this one is not heard
                ch = static_cast<int>(free - slots_.begin());
            }
            Slot& slot = slots_[static_cast<std::size_t>(ch)];
            slot.seen = true;
            if (slot.source != source->handle() || slot.starts != source->starts()) {
                Mix_HaltChannel(ch);
                slot.source = source->handle();
                slot.starts = source->starts();
                slot.paused = false;
                slot.clip = clipFor(source->playingClip(), o->name());
                if (slot.clip && slot.clip->chunk) Mix_PlayChannel(ch, chunkOf(slot.clip->chunk), source->loop ? -1 : 0);
            }
            if (state == AudioSource::State::Paused && !slot.paused) {
                Mix_Pause(ch);
                slot.paused = true;
            } else if (state == AudioSource::State::Playing && slot.paused) {
                Mix_Resume(ch);
                slot.paused = false;
            }
            const float v = source->mute ? 0.f : std::clamp(source->volume, 0.f, 1.f) * std::clamp(listener, 0.f, 1.f);
            Mix_Volume(ch, static_cast<int>(std::lround(v * MIX_MAX_VOLUME)));
        }
    }
    // Sources stopped, switched off or gone.
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].source && !slots_[i].seen) {
            Mix_HaltChannel(static_cast<int>(i));
            slots_[i] = {};
        }
}

Sound::ChannelView Sound::channel(int i) const {
    if (!open_ || i < 0 || i >= kChannels) return {};
    return {slots_[static_cast<std::size_t>(i)].source, Mix_Playing(i) != 0, Mix_Paused(i) != 0, Mix_Volume(i, -1)};
}

#else

bool Sound::open(const std::filesystem::path&, const std::vector<std::string>&) {
    Log::info("sound: this build has no SDL2_mixer; the game is silent");
    return false;
}
void Sound::close() {}
const char* Sound::driver() const { return ""; }
void Sound::follow() {}
void Sound::preload(std::string_view) {}
Sound::ChannelView Sound::channel(int) const { return {}; }
Sound::Clip& Sound::load(const std::string& name) { return clips_[name]; }
const Sound::Clip* Sound::clipFor(std::string_view, std::string_view) { return nullptr; }

#endif

int Sound::channelOf(Handle source) const {
    for (std::size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].source == source) return static_cast<int>(i);
    return -1;
}

}  // namespace engine::desktop
