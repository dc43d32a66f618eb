#pragma once
// SoundOutput: the window's audio device, playing the game's sounds (SoundSamples) as they are asked for.
//
// The samples are made once, when the device opens. SDL's audio thread pulls them from SDL's own queue,
// so the frame thread only hands them over and never waits. A sound that starts while another is still
// playing is mixed into what is left of it, not queued behind it.
//
// There may be no sound at all (no audio driver, no device, a device that refuses): open says why, and
// the game carries on silent.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Sound.h"

namespace engine::sdl {

class SoundOutput {
public:
    // The default audio device; none, and the reason in `whyNot`, when it cannot be opened. Starts SDL's
    // audio, and stops it again on failure.
    static std::unique_ptr<SoundOutput> open(std::string& whyNot);
    ~SoundOutput();
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    void play(Sound sound);

private:
    SoundOutput(std::uint32_t device, int sampleRate);

    std::uint32_t device;  // SDL_AudioDeviceID
    std::array<std::vector<float>, 3> samples;  // by Sound
    std::vector<float> lastQueued;  // what was handed over last: its unplayed end is what a new sound joins
};

}  // namespace engine::sdl
