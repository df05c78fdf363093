// What the item tests share: a plain item, a seeded generator and a scripted list of draws.
#pragma once

#include "BXRandom.h"
#include "model/DataArtifact.h"

#include <deque>
#include <stdexcept>
#include <utility>
#include <vector>

// The item tables' short names of an item's target: the hero, or no one.
constexpr int H = DataArtifact::TARGET_HERO;
constexpr int N = DataArtifact::TARGET_NONE;

// An item of that slot kind, name, value and users, icon 2, with no enhancement.
inline DataArtifact plainItem(int nSlot, const char* pName, int nValue = 10, int nUsers = 15)
{
    DataArtifact item;
    item.reset();
    item.set(nSlot, pName, 2, nValue, nUsers);
    return item;
}

// Draws from the game's deterministic generator, so a seed fixes every item.
class SeededRandom : public DataArtifact::Random {
public:
    explicit SeededRandom(uint32_t nSeed) { m_Random.seed(nSeed); }
    int rand(int n) override
    {
        ++m_nDraws;
        // Two words make 32 bits, so ranges above 65536 stay uniform enough for the tests.
        unsigned v = static_cast<unsigned>(m_Random.generate()) << 16 | static_cast<unsigned>(m_Random.generate());
        return static_cast<int>(v % static_cast<unsigned>(n));
    }
    int m_nDraws = 0;

private:
    BXRandom m_Random;
};

// Answers each draw with the next scripted value (checked against the range asked for);
// once the script is used up every draw answers nFallback.
class ScriptedRandom : public DataArtifact::Random {
public:
    explicit ScriptedRandom(std::vector<int> values, int nFallback = 0)
        : m_Values(values.begin(), values.end()), m_nFallback(nFallback)
    {
    }
    int rand(int n) override
    {
        m_Asked.push_back(n);
        if (m_Values.empty())
            return m_nFallback % n;
        int v = m_Values.front();
        m_Values.pop_front();
        if (v < 0 || v >= n)
            throw std::out_of_range("scripted draw outside the range asked for");
        return v;
    }
    bool exhausted() const { return m_Values.empty(); }
    std::vector<int> m_Asked;   // the n of every draw, in order

private:
    std::deque<int> m_Values;
    int m_nFallback;
};
