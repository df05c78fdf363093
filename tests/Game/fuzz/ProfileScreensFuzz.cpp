// Fuzz target over the screens that read the profile: a profile record taken from the input (raw
// bytes, or a record full of items, events, scores, stars and secrets edited by the input) is,
// when the record reader accepts it, shown on three of the screens that read it (the input chooses
// which: the world map, the hero and skill screens, the three shops, the stronghold, the hero
// switch, the library, the unit pages, the log book and the high-score tables) for a frame of the
// real game, headless. Nothing may crash or abort.
#include "BXBuffer.h"
#include "HeadlessGame.h"
#include "ProfileRecordEdits.h"
#include "SeasonedProfile.h"
#include "model/DataProfile.h"
#include "screens/FormHighscores.h"
#include "screens/FormText.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <vector>

namespace {

using gametest::editPosition;
using gametest::putInt;
using Bytes = gametest::RecordBytes;

// The seasoned profile of the tour, as a record.
const Bytes& baseRecord()
{
    static const Bytes record = [] {
        DataProfile profile;
        gametest::makeSeasonedProfile(profile);
        return gametest::profileRecord(profile);
    }();
    return record;
}

// Each group of four bytes: an operation, a position within the record and a value.
void edit(Bytes& record, const uint8_t* pData, size_t nSize)
{
    for (size_t i = 0; i / 4 < 6 && i + 4 <= nSize && !record.empty(); i += 4) {
        const size_t nAt = editPosition(pData + i + 1, record.size());
        const uint8_t nValue = pData[i + 3];
        switch (pData[i] % 4) {
        case 0: record[nAt] ^= nValue; break;
        case 1: {
            // A small int, as counts, indices, map numbers and types are.
            const int n = static_cast<int>(nValue) - 128;
            putInt(record, nAt, static_cast<unsigned>(n));
            break;
        }
        case 2: {
            // A large one, as scores and prices are.
            const unsigned n = 0x80000000u | static_cast<unsigned>(nValue) << 16;
            putInt(record, nAt, n);
            break;
        }
        default: record[nAt] = nValue; break;
        }
    }
}

// One game for every input (making it is the slow part), destroyed at exit before the statics it
// was made after, so that its sound engine's thread stops while the clock it reads still exists.
HeadlessGame& headlessGame()
{
    static const std::unique_ptr<HeadlessGame> pGame = [] {
        auto p = std::make_unique<HeadlessGame>(true, "", 7);
        if (!p->ok()) {
            std::fprintf(stderr, "no headless game: %s\n", p->error().c_str());
            std::abort();
        }
        p->initializeData();
        return p;
    }();
    return *pGame;
}

bool accepts(const Bytes& record)
{
    DataProfile profile;
    BXBuffer in = BXBuffer::copyOf(record.data(), static_cast<int>(record.size()));
    return profile.persistData(in, true);
}

void show(const Bytes& record, uint8_t nChoice)
{
    HeadlessGame& h = headlessGame();
    BXBuffer in = BXBuffer::copyOf(record.data(), static_cast<int>(record.size()));
    if (!h.data().m_Profile.persistData(in, true))
        std::abort(); // the same bytes were accepted a moment ago
    static const int forms[] = {Game::FORM_WORLD_MAP, Game::FORM_HERO,       Game::FORM_HERO_STATUS,
                                Game::FORM_TRADE_SHOP, Game::FORM_ELF_HUT,   Game::FORM_IAP_SHOP,
                                Game::FORM_STRONGHOLD, Game::FORM_SWITCH_HERO, Game::FORM_LIBRARY,
                                Game::FORM_TEXT,       Game::FORM_LOG_BOOK,  Game::FORM_HIGHSCORES};
    // Three screens an input, the first chosen by it, one drawn frame each once shown: showing
    // all twelve for three frames made a run take a tenth of a second.
    constexpr int FORM_COUNT = static_cast<int>(std::size(forms));
    for (int i = 0; i < 3; ++i) {
        const int nForm = forms[(nChoice + 4 * i) % FORM_COUNT];
        if (nForm == Game::FORM_TEXT) {
            auto* pText = static_cast<FormText*>(h.game().getForm(Game::FORM_TEXT));
            pText->loadResources();
            pText->update(1);
            pText->setInfo(nChoice % 2 == 0 ? 0 : 8, "Bestiary");
        } else if (nForm == Game::FORM_HIGHSCORES) {
            static_cast<FormHighscores*>(h.game().getForm(Game::FORM_HIGHSCORES))
                ->setScoreToShow(nChoice % 5, nChoice / 5 % 2 == 1, -1);
        }
        h.showForm(nForm);
        h.frames(1);
    }
}

} // namespace

// The game is made before the first input under libFuzzer, so that its start (seconds under the
// sanitizers) is not taken for a slow input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    headlessGame();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    if (nSize == 0)
        return 0;
    const Bytes record = gametest::inputRecord(pData, nSize, baseRecord(), edit);
    if (accepts(record))
        show(record, pData[0] / 4);
    return 0;
}
