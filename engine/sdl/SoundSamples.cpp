#include "engine/sdl/SoundSamples.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace engine::sdl {
namespace {

constexpr double pi = 3.14159265358979323846;

// A short fade at both ends, so that neither edge of a sound is a step.
void fadeEdges(std::vector<float>& samples, int sampleRate) {
    const std::size_t fade = std::min(samples.size() / 2, static_cast<std::size_t>(sampleRate / 200));
    for (std::size_t i = 0; i < fade; ++i) {
        const auto gain = static_cast<float>(i) / static_cast<float>(fade);
        samples[i] *= gain;
        samples[samples.size() - 1 - i] *= gain;
    }
}

void scaleToPeak(std::vector<float>& samples, float peak) {
    float largest = 0;
    for (const float s : samples) largest = std::max(largest, std::abs(s));
    if (largest <= 0) return;
    for (float& s : samples) s *= peak / largest;
}

std::vector<float> tap(int sampleRate) {
    const auto rate = static_cast<double>(sampleRate);
    std::vector<float> out(static_cast<std::size_t>(rate * 0.09));
    std::uint32_t noise = 0x9E3779B9u;  // xorshift: the same grain every time
    double low = 0;                     // the noise through a one-pole low-pass filter: a felt, not a hiss
    const double smoothing = 1 - std::exp(-2 * pi * 1400 / rate);
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        const double white = static_cast<double>(noise) / 2147483648.0 - 1;
        low += smoothing * (white - low);
        const double attack = std::min(1.0, t / 0.002);
        // The tone falls from 190 to 140 Hz, as a card's body does when it settles.
        phase += 2 * pi * (140 + 50 * std::exp(-t / 0.02)) / rate;
        const double body = std::sin(phase) * std::exp(-t / 0.025);
        out[i] = static_cast<float>(attack * (1.6 * low * std::exp(-t / 0.012) + 0.5 * body));
    }
    scaleToPeak(out, 0.35f);
    fadeEdges(out, sampleRate);
    return out;
}

// Notes of one chord, each a soft piano-like tone (the fundamental, a little of the next two
// harmonics), entering `strum` seconds apart and dying away over `decay` seconds.
std::vector<float> chord(int sampleRate, std::initializer_list<double> notes, double strum, double decay, double length) {
    const auto rate = static_cast<double>(sampleRate);
    std::vector<float> out(static_cast<std::size_t>(rate * length));
    double entry = 0;
    for (const double frequency : notes) {
        const auto first = static_cast<std::size_t>(entry * rate);
        for (std::size_t i = first; i < out.size(); ++i) {
            const double t = static_cast<double>(i - first) / rate;
            const double envelope = std::min(1.0, t / 0.008) * std::exp(-t / decay);
            const double w = 2 * pi * frequency * t;
            const double tone = std::sin(w) + 0.3 * std::sin(2 * w) * std::exp(-t / 0.15) + 0.1 * std::sin(3 * w) * std::exp(-t / 0.08);
            out[i] += static_cast<float>(envelope * tone);
        }
        entry += strum;
    }
    // The tail fades to nothing over its last fifth, wherever the decay has got to.
    const std::size_t tail = out.size() / 5;
    for (std::size_t i = 0; i < tail; ++i) out[out.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(tail);
    scaleToPeak(out, 0.5f);
    fadeEdges(out, sampleRate);
    return out;
}

constexpr double c5 = 523.25, e5 = 659.26, g5 = 783.99, c6 = 1046.50;

}  // namespace

std::vector<float> synthesise(Sound sound, int sampleRate) {
    sampleRate = std::clamp(sampleRate, 8000, 192000);
    switch (sound) {
        case Sound::cardPlaced: return tap(sampleRate);
        case Sound::roundEnd: return chord(sampleRate, {c5, e5, g5}, 0.03, 0.25, 0.9);
        case Sound::gameEnd: return chord(sampleRate, {c5, e5, g5, c6}, 0.07, 0.45, 1.6);
    }
    return {};
}

}  // namespace engine::sdl
