#pragma once

#include <cstdint>
#include <random>

namespace velmira {

// The engine's random generator, shared by the `var` tag, the Lua API and the text tween
// tags: a 32-bit Mersenne Twister whose draws are its tempered outputs modulo 65536.
//
// The generator is seeded with the standard 624-word initialisation. Some implementations
// then rewrite the low 31 bits of the first state word; those bits never take part in
// generating output (the first twist reads only the top bit of word 0 and overwrites it
// before any other step reads it), so std::mt19937 yields the same sequence.
class CRandomGenerator {
public:
    // Seeded with the current time in whole seconds since 1970.
    CRandomGenerator();
    explicit CRandomGenerator(std::uint32_t seed) : engine_(seed) {}

    void seed(std::uint32_t value) { engine_.seed(value); }
    // One draw, 0 to 65535.
    std::int32_t draw() { return static_cast<std::int32_t>(engine_() % 65536u); }

private:
    std::mt19937 engine_;
};

}  // namespace velmira
