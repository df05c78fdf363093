// Data: the root's set-up, map geometry, scores by difficulty and the stored games in progress.
#include "model/Data.h"

#include "BXAssert.h"
#include "BXBuffer.h"
#include "BXRandom.h"
#include "BXSystem.h"
#include "model/ClampToInt.h"
#include "model/DataProfileStore.h"
#include "model/DataType.h"

#include <algorithm>
#include <climits>
#include <string>

// Holds the state both battles share and carries it through set-up, play and storage. init creates
// the paths and power tables, then loads the profile before the tower data; restart empties both
// battles before the new mode and map are set. Ticks and inputs go to the player's battle, and to
// the opponent's as well in a duel. A game in progress is stored under one of two keys as a
// has-game flag followed by the body that persistData writes and later checks and applies.
Data::Data(const DataType& types, BXSystem* pSystem) : m_Types(types), m_pSystem(pSystem)
{
}

Data::~Data()
{
    removeAllTowerTemplates();
}

void Data::init()
{
    m_Game.init(this);
    m_GameOpponent.init(this);
    m_nDifficulty = DIFFICULTY_CASUAL;
    m_ViewRect.set(0, 0, 960, 640);
    // A second init keeps the paths that exist, so pointers handed out by getPathPtr stay good.
    for (auto& pPath : m_pPaths)
        if (pPath == nullptr)
            pPath = std::make_unique<UnitPath>(); // value-initialised: zero-filled
    m_nPow3[0] = 1;
    m_nPow2[0] = 1;
    // Entries run from k = 0 to 9, ending at 19683 and 512; calcScore takes the level as index.
    for (int k = 1; k < 10; ++k) {
        m_nPow3[k] = m_nPow3[k - 1] * 3;
        m_nPow2[k] = m_nPow2[k - 1] * 2;
    }
    loadProfile();
    m_Game.loadTowerData();
    m_Profile.m_Tracker.setProfile(&m_Profile);
    m_Profile.m_Tracker.enable();
}

void Data::loadProfile()
{
    if (m_pSystem == nullptr) {
        m_Profile.reset();
        return;
    }
    // A profile of another record version: the games in progress stored beside it belong to the
    // old layout and are emptied, whether the old record could be read or not. A damaged record's
    // first int is no version to go by, though, and the games beside it may well be sound: they
    // are kept aside with it before they are emptied.
    const DataProfileStore::Result eResult = DataProfileStore(*m_pSystem).load(m_Profile);
    if (eResult == DataProfileStore::Result::Converted || eResult == DataProfileStore::Result::UnreadableOtherVersion) {
        for (bool bCampaign : {false, true}) {
            // gameExists is true only for an entry whose has-game flag is set, so an empty entry
            // is not kept aside. The copy must come before removeGame, which overwrites the entry.
            if (eResult == DataProfileStore::Result::UnreadableOtherVersion && gameExists(bCampaign)) {
                m_pSystem->log("game: the profile cannot be read; the game in progress beside it is kept aside");
                m_pSystem->keepDamagedData(keyOf(bCampaign));
            }
            removeGame(bCampaign);
        }
    }
}

bool Data::saveProfile()
{
    if (m_pSystem == nullptr)
        return false;
    return DataProfileStore(*m_pSystem).save(m_Profile);
}

void Data::restart(int nMode, bool bEndless, int nMap, int nDifficulty)
{
    removeAllTowerTemplates();
    // Both battles are emptied whatever the new mode is, so nothing of an earlier duel stays in
    // the opponent's battle.
    for (DataGame* pGame : {&m_Game, &m_GameOpponent}) {
        pGame->removeAllWaves();
        pGame->removeAllWalkers();
        pGame->removeAllTowers();
        pGame->m_UserInputs.removeAll();
        pGame->removeAllArrows();
        pGame->removeAllStaticImages();
        pGame->removeAllSpawnObjects();
    }
    m_nMap = nMap;
    m_nDifficulty = nDifficulty;
    m_nGameMode = nMode;
    m_bEndless = bEndless;
    m_ViewRect.set(0, 0, 960, 640);
}

bool Data::useHeroProfile(int nMode) const
{
    if (nMode == -1)
        nMode = m_nGameMode;
    return nMode != GAME_MODE_CLASSIC;
}

void Data::tick()
{
    m_Game.tick();
    if (m_nGameMode == GAME_MODE_DUEL)
        m_GameOpponent.tick();
}

void Data::processUserInputs()
{
    m_Game.processUserInputs();
    if (m_nGameMode == GAME_MODE_DUEL)
        m_GameOpponent.processUserInputs();
}

bool Data::checkForWave(int nXOffset)
{
    // The opponent goes first and its result is dropped: only the player's battle decides the
    // return value, and it is called with offset 0 in either case.
    if (nXOffset != 0)
        m_GameOpponent.checkForWave(nXOffset);
    return m_Game.checkForWave(0);
}

UnitPath* Data::getPathPtr(int nPath) const
{
    BX_ASSERT(nPath >= 0 && nPath < PATH_COUNT);
    return m_pPaths[nPath].get();
}

int Data::getPath(const UnitPath* pPath) const
{
    // Compares addresses, not contents, so the pointer must be one that getPathPtr returned.
    for (int i = PATH_COUNT - 1; i >= 0; --i)
        if (m_pPaths[i].get() == pPath)
            return i;
    BX_ASSERT(!"Path not found!");
    return -1;
}

void Data::prepare()
{
    // Paths 4 and 5 are left as they are. init must have created the paths before this runs.
    for (int i = 0; i < 4; ++i)
        m_pPaths[i]->giveElevationEffect();
}

TowerTemplate* Data::addTowerTemplate()
{
    // The list owns the template. The returned pointer is good until removeAllTowerTemplates,
    // which restart and the destructor also call.
    auto* pTemplate = new TowerTemplate();
    pTemplate->m_Path.reset();
    m_TowerTemplates.add(pTemplate);
    return pTemplate;
}

void Data::setTowerTemplatePos(int nX, int nY)
{
    BX_ASSERT(m_TowerTemplates.size() > 0);
    // Applies to the template added last, so addTowerTemplate has to come first.
    m_TowerTemplates.at<TowerTemplate>(m_TowerTemplates.size() - 1)->m_Pos.set(nX, nY);
}

void Data::setTowerTemplateType(int nType, int nSlot, int nLevel, BXRandom* pRand)
{
    const int n = m_TowerTemplates.size();
    TowerTemplate* pTemplate = nullptr;
    if (nSlot == -1) {
        if (n == 0)
            return;
        pTemplate = getTowerTemplate(n - 1);
    } else if (nSlot == -2) {
        BX_ASSERT(pRand);
        // Draw only when an empty template exists, so the search always ends.
        bool bAnyEmpty = false;
        for (int i = 0; i < n; ++i)
            bAnyEmpty = bAnyEmpty || getTowerTemplate(i)->m_nType == -1;
        if (!bAnyEmpty)
            return;
        // Each occupied template drawn costs another draw, so the count of numbers taken from
        // pRand varies with the templates already filled.
        do {
            pTemplate = getTowerTemplate(pRand->generate(n));
        } while (pTemplate->m_nType != -1);
    } else {
        if (nSlot < 0 || nSlot >= n)
            return;
        pTemplate = getTowerTemplate(nSlot);
    }
    // With slot -1 or an index, a template that already has a type is overwritten; only the random
    // choice insists on an empty one. Level -1 keeps the level it had.
    pTemplate->m_nType = nType;
    if (nLevel != -1)
        pTemplate->m_nLevel = nLevel;
}

void Data::setTowerTemplateTypeToHero()
{
    // The active hero's index serves directly as the type, since types 0-3 are the heroes. It goes
    // to the last template and leaves the level alone.
    setTowerTemplateType(m_Profile.m_nActiveHero, -1, -1, nullptr);
}

void Data::setAllTowerTemplatePosDown(int nDY)
{
    for (int i = m_TowerTemplates.size() - 1; i >= 0; --i) {
        TowerTemplate* pTemplate = getTowerTemplate(i);
        // Position and branches move by the same amount, so the units' paths stay in line with
        // their slot.
        pTemplate->m_Pos.m_nY += nDY;
        pTemplate->m_Path.moveDown(nDY);
    }
}

void Data::removeAllTowerTemplates()
{
    // The list holds bare pointers, so each template is deleted here before the list is cleared.
    for (int i = m_TowerTemplates.size() - 1; i >= 0; --i)
        delete getTowerTemplate(i);
    m_TowerTemplates.removeAll();
}

int Data::getUltimateLevel() const
{
    // A map index outside the hero's table counts as level 0 instead of reading past its end.
    if (m_nMap < 0 || m_nMap >= DataHero::MAP_COUNT)
        return 0;
    return m_Profile.getActiveHero().m_nUltimate[m_nMap];
}

int Data::getCappedUltimateLevel() const
{
    int U = getUltimateLevel();
    const int L = m_Profile.lowestUltimateLevel();
    // The cap is the next multiple of 20 above the lowest level: with a lowest level of 25 it is
    // 20 * (1 + 1) = 40, so level 55 counts as 40. From 60 on there is no cap.
    if (L < 60)
        U = std::min(U, 20 * (L / 20 + 1));
    return U;
}

int Data::calcScore(int nScore) const
{
    // Widened so that the products below are formed without wrapping and clampToInt sees their
    // true size.
    const long long s = nScore;
    switch (m_nDifficulty) {
    // Halving drops the remainder: 7 gives 3.
    case DIFFICULTY_NOVICE: return nScore >> 1;
    case DIFFICULTY_CASUAL: return nScore;
    case DIFFICULTY_VETERAN: return clampToInt(s * 2);
    case DIFFICULTY_MASTER: return clampToInt(s * 4);
    case DIFFICULTY_HEROIC: return clampToInt(s * 5);
    case DIFFICULTY_LEGEND: return clampToInt(s * 10);
    // The factor starts just above legend's 10 and grows by a tenth per ultimate level: a score of
    // 1000 gives 10100 at level 0 and 15000 at level 49. Multiplying before dividing by 100 keeps
    // the fraction.
    case DIFFICULTY_ULTIMATE: return clampToInt(s * 5 * (2LL * getUltimateLevel() + 202) / 100);
    default: return 0;
    }
}

int Data::calcScore(int nValue, int nLevel) const
{
    const int walkerLevel = nLevel;
    BX_ASSERT(walkerLevel < DataWalkerType::MAX_LEVEL);
    BX_ASSERT(walkerLevel >= 0);
    // Each level multiplies the value by 1.5, rounded down once at the end: 100 at level 3 is 100
    // * 27 / 8 = 337. The difficulty factor is then applied to that rounded number.
    return calcScore(clampToInt(static_cast<long long>(nValue) * m_nPow3[nLevel] / m_nPow2[nLevel]));
}

bool Data::storeBlock(bool bCampaign, BXBuffer& buffer)
{
    if (m_pSystem == nullptr)
        return false;
    return m_pSystem->saveData(keyOf(bCampaign), buffer.getData(), buffer.getSize(), true);
}

bool Data::saveGame(bool bCampaign)
{
    BXBuffer buffer;
    // A battle still at turn 0 is stored as a lone false flag, which also replaces any older game
    // under the same key.
    bool bHasGame = m_Game.m_nTurnCounter > 0;
    buffer.writeBool(bHasGame);
    if (bHasGame) {
        // Must precede persistData, which writes m_ViewRect and not the battle screen's own
        // rectangle.
        if (m_pBattleView != nullptr)
            m_ViewRect = *m_pBattleView;
        persistData(buffer, false);
    }
    if (storeBlock(bCampaign, buffer))
        return true;
    // Kept quiet, the player would meet an older battle at the next start and never know why. A
    // save the store keeps for later is not lost yet: the store says at its end what became of it.
    if (m_pSystem != nullptr && !m_pSystem->isSaveKept(keyOf(bCampaign))) {
        const std::string text = "game: the battle in progress (turn " + std::to_string(m_Game.m_nTurnCounter) +
                                 ", " + std::to_string(buffer.getSize()) + " bytes) was not saved under \"" +
                                 keyOf(bCampaign) + "\"";
        m_pSystem->warn(text.c_str());
    }
    return false;
}

bool Data::openStoredGame(bool bCampaign, BXBuffer& buffer, bool* pUnreadable) const
{
    // *pUnreadable is not written on this path, so callers set it to false beforehand.
    if (m_pSystem == nullptr)
        return false;
    int nSize = 0;
    bool bFailed = false;
    std::unique_ptr<uint8_t[]> pBytes = m_pSystem->loadData(keyOf(bCampaign), nSize, true, bFailed);
    if (pUnreadable != nullptr)
        *pUnreadable = bFailed;
    if (bFailed) {
        // Not offered this time; the store writes no game of this run over it.
        m_pSystem->warn((std::string("game: the game in progress under \"") + keyOf(bCampaign) +
                         "\" could not be read; it is not offered now, nor replaced").c_str());
        return false;
    }
    // No bytes and no failure means that nothing is stored under the key.
    if (pBytes == nullptr)
        return false;
    // The buffer takes over the bytes. A negative size becomes 0, and reading the flag then fails
    // as for an empty entry.
    buffer = BXBuffer(std::move(pBytes), std::max(0, nSize));
    bool bHasGame = false;
    return buffer.readBool(bHasGame) && bHasGame;
}

bool Data::loadGame(bool bCampaign, bool* pUnreadable)
{
    BXBuffer buffer;
    if (!openStoredGame(bCampaign, buffer, pUnreadable))
        return false;
    // Only a record that was fetched but refused is discarded; when the store itself could not be
    // read, the return above leaves the entry alone.
    if (!persistData(buffer, true)) {
        discardStoredGame(bCampaign);
        return false;
    }
    return true;
}

void Data::discardStoredGame(bool bCampaign)
{
    if (m_pSystem == nullptr)
        return;
    m_pSystem->log("game: the stored game in progress cannot be read; a copy is kept aside");
    m_pSystem->keepDamagedData(keyOf(bCampaign));
    // Left under its key the record would still be offered, and refused, at every tap.
    removeGame(bCampaign);
}

bool Data::gameExists(bool bCampaign, bool* pUnreadable) const
{
    BXBuffer buffer;
    // Only the flag is examined, not the body, so loadGame may still refuse a game reported here.
    return openStoredGame(bCampaign, buffer, pUnreadable);
}

bool Data::isStoredGameUnreadable() const
{
    for (bool bCampaign : {true, false}) {
        bool bUnreadable = false;
        gameExists(bCampaign, &bUnreadable);
        if (bUnreadable)
            return true;
    }
    return false;
}

void Data::removeGame(bool bCampaign)
{
    BXBuffer buffer;
    // The entry is overwritten with a false flag, not deleted; openStoredGame reads that as no
    // game.
    buffer.writeBool(false);
    if (!storeBlock(bCampaign, buffer) && m_pSystem != nullptr && !m_pSystem->isSaveKept(keyOf(bCampaign)))
        m_pSystem->warn((std::string("game: the game in progress under \"") + keyOf(bCampaign) +
                         "\" could not be emptied; it may be offered again").c_str());
}

bool Data::persistData(BXBuffer& buffer, bool bReading)
{
    if (!bReading) {
        int nVersion = GAME_VERSION;
        // The order of fields is the record's format and must match the reads below. The mode
        // comes before the parts that depend on it, as the reader needs it to know whether
        // freestyle state and an opponent follow.
        bool bOk = buffer.persist(nVersion, false) && buffer.persist(m_nMap, false) &&
                   buffer.persist(m_nDifficulty, false) && buffer.persist(m_bEndless, false) &&
                   buffer.persist(m_nGameMode, false) && buffer.persist(m_ViewRect, false);
        // The call stands left of bOk here and below, so each part is still written after an
        // earlier failure.
        if (m_nGameMode == GAME_MODE_FREESTYLE)
            bOk = m_Freestyle.persistData(buffer, false) && bOk;
        bOk = m_Game.persist(buffer, false) && bOk;
        if (m_nGameMode == GAME_MODE_DUEL)
            bOk = m_GameOpponent.persist(buffer, false) && bOk;
        return bOk;
    }

    // Everything is read and checked before anything is changed.
    int nVersion = 0;
    int nMap = 0;
    int nDifficulty = 0;
    bool bEndless = false;
    int nMode = 0;
    BXRect view;
    if (!buffer.readInt(nVersion) || nVersion <= 0)
        return false;
    if (!buffer.readInt(nMap) || !buffer.readInt(nDifficulty) || !buffer.readBool(bEndless) ||
        !buffer.readInt(nMode) || !buffer.readRect(view))
        return false;
    // These values come from storage and later serve as indexes and switch cases, so out-of-range
    // ones refuse the whole record.
    if (nMap < 0 || nMap >= MAP_COUNT || nDifficulty < 0 || nDifficulty >= DIFFICULTY_COUNT || nMode < 0 ||
        nMode >= GAME_MODE_COUNT)
        return false;
    // Read into a copy so that a later failure leaves m_Freestyle untouched; in other modes the
    // copy is assigned back unchanged.
    DataFreestyle freestyle = m_Freestyle;
    if (nMode == GAME_MODE_FREESTYLE && !freestyle.persistData(buffer, true))
        return false;
    // Both battles are read into separate records first: a damaged opponent must not leave the
    // player's battle already replaced.
    DataGame::SavedBattle player;
    DataGame::SavedBattle opponent;
    if (!DataGame::readRecord(buffer, player))
        return false;
    if (nMode == GAME_MODE_DUEL && !DataGame::readRecord(buffer, opponent))
        return false;

    m_nMap = nMap;
    m_nDifficulty = nDifficulty;
    m_bEndless = bEndless;
    m_nGameMode = nMode;
    m_ViewRect = view;
    m_Freestyle = freestyle;
    m_Game.applyRecord(player);
    if (nMode == GAME_MODE_DUEL)
        m_GameOpponent.applyRecord(opponent);
    return true;
}
