#pragma once
// Small value types of the runtime: positions, sizes and colours.

#include <cmath>

namespace engine {

struct Vec2 {
    float x = 0;
    float y = 0;
};

// x and y lie in the plane of the screen; z is depth, and smaller z lies nearer the viewer.
struct Vec3 {
    float x = 0;
    float y = 0;
    float z = 0;

    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend bool operator==(Vec3 a, Vec3 b) = default;
    float length() const { return std::sqrt(x * x + y * y + z * z); }
};

inline float distance(Vec3 a, Vec3 b) { return (a - b).length(); }

// Moves from `current` toward `target` by at most `maxStep`, landing exactly on the target when it is
// within reach, never passing it.
inline Vec3 moveTowards(Vec3 current, Vec3 target, float maxStep) {
    const Vec3 delta = target - current;
    const float dist = delta.length();
    if (dist <= maxStep || dist == 0.0f) return target;
    return current + delta * (maxStep / dist);
}

// A tint: red, green, blue and alpha. Components are nominally 0 to 1; a renderer clamps larger values.
struct Color {
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;
    friend bool operator==(Color, Color) = default;
};

}  // namespace engine
