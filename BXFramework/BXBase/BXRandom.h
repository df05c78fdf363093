// The game's deterministic random generator: the 624-word twister recurrence carried out on 16-bit
// words with 16-bit constants. Its sequence is part of every replayed battle and of the save-data
// scrambling, so it must never change. Every user owns its own instance.
#pragma once

#include <cstdint>

struct BXRandom {
    static constexpr int STATE_WORDS = 624;
    static constexpr int SHIFT = 397;                  // the word combined with the current one
    static constexpr int UNSEEDED = STATE_WORDS + 1;   // m_nIndex before the first seed
    static constexpr uint32_t DEFAULT_SEED = 4357;

    // Seeds the state from the 69069 linear congruential sequence.
    void seed(uint32_t nSeed);
    // The next value, 0..65535; an unseeded generator first seeds itself with 4357.
    int generate();
    // 0..n - 1, for n > 0.
    int generate(int n);
    // generate() AND mask.
    int generateBit(int nMask);
    // lo..hi inclusive, for 0 <= lo <= hi <= 65535.
    int generate(int nLow, int nHigh);

    uint16_t m_nState[STATE_WORDS] = {};
    int m_nIndex = UNSEEDED; // next word to temper; 624 = regenerate first, 625 = never seeded

private:
    void regenerate();
};
