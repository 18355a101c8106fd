#pragma once

#include <cstdint>

// The pending two-operand operation of the keypad.
enum class commandType : std::int32_t {
    none = 0, cm, division, ee, loga, minus, plus, pr, pwr, rt, rnd, times, band, bor, bxor, bnot
};
