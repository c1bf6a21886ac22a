#pragma once
// Seeded random numbers that give the same sequence on every platform: values
// are derived from raw 32-bit mt19937 outputs here, never through the standard
// distributions (whose results differ between standard libraries).
#include <cstdint>
#include <random>

namespace fb {

class RandomSource {
public:
    explicit RandomSource(uint32_t seed) : engine_(seed) {}

    /// Uniform in [0, 1], both ends possible (24-bit steps).
    float value();
    /// Uniform in [a, b], either end possible; the bounds may come in either order.
    float range(float a, float b);
    /// Uniform integer in [a, b): never b. When a >= b, returns a.
    int range(int a, int b);
    /// A coin toss is a uniform float in [0, 1] (compare with 0.5 for heads).
    float coinToss() { return value(); }
    /// Restarts the sequence as if just built with `seed`.
    void reseed(uint32_t seed) { engine_.seed(seed); }
    /// Next raw 32-bit output.
    uint32_t next() { return static_cast<uint32_t>(engine_()); }

private:
    std::mt19937 engine_;
};

/// Process-wide random numbers for game code (main thread).
class Random {
public:
    static float value();
    static float range(float a, float b);
    static int range(int a, int b);
    static float coinToss();
    static void reseed(uint32_t seed);
    /// Makes `source` the generator for everyone (not owned). nullptr restores the process-wide
    /// source, seeded once from std::random_device.
    static void install(RandomSource* source);
    static RandomSource& current();
};

}  // namespace fb
