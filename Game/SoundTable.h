// Every sound, piece of music and voice line the game registers with its sound engine, by index.
// The application registers the rows at start-up; the bundle generator makes one file per row.
#pragma once

struct SoundTableRow {
    int nIndex;         // 0..SoundTable::COUNT - 1, the number every play operation uses
    const char* szFile; // file name in the application bundle
    int nType;          // SoundTable::TYPE_*; also the sound's default channel priority
    bool bLoop;         // repeats until stopped
    bool bStream;       // read from the file while it plays instead of loaded whole
    int nMinDistance;   // positional types only: full volume within this distance; 0 otherwise
};

namespace SoundTable {

enum {
    COUNT = 133,

    TYPE_MUSIC = 1,      // music and narration: streamed, played through the music operations
    TYPE_EFFECT = 5,     // plain effect, not positional
    TYPE_VOICE = 10,     // positional voice
    TYPE_EFFECT_3D = 15, // positional effect

    FIRST_VOICE = 59,       // unit voices: row FIRST_VOICE + 7 * family + line, families 0-7
    VOICE_LINES = 7,        // lines per unit voice family
    FIRST_HERO_VOICE = 115, // two hero families of four lines each
    HERO_VOICE_LINES = 4,
    FIRST_DEATH = 123, // enemy death sounds, 123-132
};

// Row i has nIndex i.
extern const SoundTableRow ROWS[COUNT];

} // namespace SoundTable
