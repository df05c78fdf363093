// One wave of a battle's schedule: up to four spawn groups of enemies sharing a base attack time.
#pragma once

struct DataWave {
    enum { MAX_SPAWNS_PER_WAVE = 4 };
    // Feature bits of a group, copied to each of its enemies.
    enum { FEATURE_GIANT_POTION = 0x1, FEATURE_HEAL_POTIONS = 0x1E, FEATURE_CREW = 0x60 };

    int m_nWalkerType[MAX_SPAWNS_PER_WAVE] = {}; // enemy type 0-39
    int m_nCount[MAX_SPAWNS_PER_WAVE] = {};      // enemies in the group
    int m_nSpacing[MAX_SPAWNS_PER_WAVE] = {};    // path points between consecutive enemies
    int m_nLevel[MAX_SPAWNS_PER_WAVE] = {};      // 0-9
    int m_nPath[MAX_SPAWNS_PER_WAVE] = {};       // enemy path 0-5
    int m_nSpawnDelay[MAX_SPAWNS_PER_WAVE] = {}; // ticks by which creation is later
    int m_nAttackDelay[MAX_SPAWNS_PER_WAVE] = {};// ticks by which attack times are later
    bool m_bPriority[MAX_SPAWNS_PER_WAVE] = {};  // drawn on the upper draw level
    int m_nHP[MAX_SPAWNS_PER_WAVE] = {};         // tenths, before the HP formula
    int m_nSpawnCount = 0;                       // groups in use, 0..4
    int m_nSpawnTime = 0;                        // turn at which its enemies are created
    int m_nAttackTime = 0;                       // base attack turn
    int m_nSpawnHP[MAX_SPAWNS_PER_WAVE] = {};    // HP delta handed to released enemies
    int m_nFeatures[MAX_SPAWNS_PER_WAVE] = {};   // FEATURE_* bits
};
