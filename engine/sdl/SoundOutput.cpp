#include "engine/sdl/SoundOutput.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "engine/sdl/SoundSamples.h"

namespace engine::sdl {
namespace {

// The audio libraries that SDL tries print their own complaints on standard error when the machine has
// no sound card (ALSA, eight lines); the one line that the game logs says it instead.
class StandardErrorSilenced {
public:
    StandardErrorSilenced() : saved(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0)) {
        std::fflush(stderr);
        const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved >= 0 && nowhere >= 0) ::dup2(nowhere, STDERR_FILENO);
        if (nowhere >= 0) ::close(nowhere);
    }
    ~StandardErrorSilenced() {
        if (saved < 0) return;
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
    }
    StandardErrorSilenced(const StandardErrorSilenced&) = delete;
    StandardErrorSilenced& operator=(const StandardErrorSilenced&) = delete;

private:
    int saved;
};

}  // namespace

std::unique_ptr<SoundOutput> SoundOutput::open(std::string& whyNot) {
    const StandardErrorSilenced quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        whyNot = std::string("no audio driver (") + SDL_GetError() + ")";
        return nullptr;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = 1024;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the device takes, so the samples stay mono floats.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        whyNot = std::string("no audio device (") + SDL_GetError() + ")";
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SDL_PauseAudioDevice(device, 0);
    return std::unique_ptr<SoundOutput>(new SoundOutput(device, wanted.freq));
}

SoundOutput::SoundOutput(std::uint32_t id, int sampleRate) : device(id) {
    for (const Sound sound : {Sound::cardPlaced, Sound::roundEnd, Sound::gameEnd})
        samples[static_cast<std::size_t>(sound)] = synthesise(sound, sampleRate);
}

SoundOutput::~SoundOutput() {
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SoundOutput::play(Sound sound) {
    const std::size_t index = static_cast<std::size_t>(sound);
    if (index >= samples.size()) return;
    const std::vector<float>& clip = samples[index];
    // Locked, so that the audio thread takes nothing between the look at the queue and its refill.
    SDL_LockAudioDevice(device);
    const std::size_t unplayed = std::min<std::size_t>(SDL_GetQueuedAudioSize(device) / sizeof(float), lastQueued.size());
    std::vector<float> mixed(lastQueued.end() - static_cast<std::ptrdiff_t>(unplayed), lastQueued.end());
    if (mixed.size() < clip.size()) mixed.resize(clip.size(), 0.0f);
    for (std::size_t i = 0; i < clip.size(); ++i) mixed[i] = std::clamp(mixed[i] + clip[i], -1.0f, 1.0f);
    SDL_ClearQueuedAudio(device);
    if (SDL_QueueAudio(device, mixed.data(), static_cast<Uint32>(mixed.size() * sizeof(float))) != 0) mixed.clear();
    SDL_UnlockAudioDevice(device);
    lastQueued = std::move(mixed);
}

}  // namespace engine::sdl
