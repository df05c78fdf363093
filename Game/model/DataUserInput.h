// The player's battle commands, each stamped with the turn at which the battle state carries it
// out; a game in progress is saved as this queue and restored by replaying it.
#pragma once

#include "BXVector.h"

class BXBuffer;

struct DataUserInput {
    enum { KIND_BUILD = 0, KIND_UPGRADE = 1, KIND_SELL = 2, KIND_POTION = 3, KIND_SPELL = 4, KIND_COUNT = 5 };

    int m_nTime;   // turn at which the command runs
    int m_nKind;   // KIND_*
    int m_nTower;  // guild slot number
    int m_nParam;  // build: unit type; potion: potion code; spell: spell code; else 0
    int m_nParam2; // spell: effect value of the item granting it; else 0

    // Bounds of what the game ever queues: a stored command outside them is damage.
    static constexpr int MAX_PARAM = 99999;     // unit type, potion or spell code, -1 for a sale
    static constexpr int MAX_PARAM2 = 1000000;  // an item's effect value
    bool isInRange() const
    {
        return m_nTime >= 0 && m_nKind >= 0 && m_nKind < KIND_COUNT && m_nTower >= 0 && m_nParam >= -1 &&
               m_nParam <= MAX_PARAM && m_nParam2 >= 0 && m_nParam2 <= MAX_PARAM2;
    }
};

// Owns its commands.
class DataUserInputVector {
public:
    DataUserInputVector() = default;
    ~DataUserInputVector();
    DataUserInputVector(const DataUserInputVector&) = delete;
    DataUserInputVector& operator=(const DataUserInputVector&) = delete;

    void queueAtTime(int nKind, int nTower, int nParam, int nTime, int nParam2);
    void removeAll();
    // Replaces this queue by a copy of the other's commands and its next index.
    void copy(const DataUserInputVector& other);
    // Swaps the commands and next indices of the two queues.
    void swap(DataUserInputVector& other);

    int size() const { return m_Inputs.size(); }
    DataUserInput* get(int nIndex) const { return m_Inputs.at<DataUserInput>(nIndex); }

    // The record: count, then five ints per command (time, slot, param, kind, param2). Reading
    // checks the whole record first and leaves this queue untouched when it is damaged: a count
    // beyond the bytes present or a command outside DataUserInput::isInRange.
    bool persist(BXBuffer& buffer, bool bReading);

    int m_nNextIdx = 0; // index of the next command to execute, 0..size()

    static constexpr int RECORD_BYTES = 20; // bytes of one stored command

private:
    BXVector m_Inputs; // DataUserInput*, owned
};
