// The ability bits of unit and enemy types: two 32-bit sets with one meaning per bit, shared by both.
#pragma once

#include <cstdint>

// First set (m_nSpecial).
struct Special {
    enum : uint32_t {
        RAGE = 0x1,
        GREED = 0x2,
        POISON = 0x4,
        POISON_IMMUNITY = 0x8,
        BUILD_TRAP = 0x10,
        PROVIDE_POISON = 0x20, // gives Poison to nearby guilds
        ARROW_RESISTANCE = 0x40,
        COWARDICE = 0x80, // attacks rank-1 enemies only
        KNOCKBACK = 0x100,
        INVISIBILITY = 0x200,
        GOLEM_SLAYER = 0x400,
        SLOW_IMMUNITY = 0x1000,
        SPECTRAL = 0x2000,
        PHYSICAL_IMMUNITY = 0x4000,
        MAGE_ENEMY = 0x8000,
        RESIST_PIERCING = 0x10000, // the attacked unit defends with its armour plus its resistance
        ULTIMATE = 0x20000,        // the hero carries the Tahl-Asel mark
        GOLEM = 0x40000,
        UNDEAD = 0x80000,
        NON_LIVING = 0x100000,
        TRUE_RAGE = 0x200000,
        ETERNAL_RAGE = 0x400000,
        RAGE_MASTERY = 0x800000,
        INDUSTRIOUS = 0x1000000,
        HALFLING_LORD = 0x2000000,  // the hero's mark that gives Halfling guilds FREE_HALFLINGS
        FREE_HALFLINGS = 0x4000000, // a newly built guild grants free Halfling guilds
        LIGHTNING_RESISTANCE = 0x8000000,
        ALPHA_RAGE = 0x10000000,

        // Enemies with any of these cannot be poisoned.
        POISON_IMMUNE_MASK = POISON_IMMUNITY | UNDEAD | NON_LIVING,
        RAGE_MASK = RAGE | TRUE_RAGE | ETERNAL_RAGE | ALPHA_RAGE,
    };
};

// Second set (m_nSpecial2).
struct Special2 {
    enum : uint32_t {
        MELEE = 0x1,
        ARCHERY = 0x2,
        RAIN_OF_ARROWS = 0x4,
        LIGHTNING = 0x8,
        CHAIN_LIGHTNING = 0x10,
        INTELLIGENCE = 0x20,
        DOUBLE_TROUBLE = 0x40,
        MULTIPLY = 0x80,
        BOUNCING = 0x100,
        FLYING = 0x200, // shown only; airborne behaviour comes from DataWalkerType::m_bFlying
        FIRE_MAGIC = 0x400,
        BOMBER = 0x800,
        CHARGE = 0x1000,
        DOUBLE_TOKENS = 0x2000,     // a victory pays twice the tokens
        DOUBLE_EXPERIENCE = 0x4000, // a victory pays twice the experience
        VAMPIRIC = 0x10000,
        BLOCKING = 0x20000, // a unit at full health takes 1 point of a blow
    };
};
