// DataProfile's saved record: the version 9 layout and the readers of versions 3 to 8.
#include "model/DataProfile.h"

#include "BXAssert.h"
#include "BXBuffer.h"

namespace {

// Writes and reads the whole profile as one sequence of fields without names or offsets, so order
// alone gives each value its meaning. persistData writes the current layout in one run; on reading
// it takes the version first and picks a reader. The readers share readBody and
// readScoresToEvents, and differ in the hero form, the tracker and the number of storage slots.
// Many values are read in a row before the buffer's failure flag is checked. After an older record
// is read, persistData fills in what it did not hold, then checks the active hero and the heroes.
bool persistInts(BXBuffer& buffer, int* pValues, int nCount, bool bReading)
{
    for (int i = 0; i < nCount; ++i)
        buffer.persist(pValues[i], bReading);
    return !buffer.isFailed();
}

// Options 5-7 that records before version 8 lacked: flipping and animations on, and the memory
// notice shown once.
void setMigratedOptions(int* pOptions)
{
    pOptions[DataProfile::OPT_AUTO_FLIP] = DataProfile::OPTION_ON;
    pOptions[DataProfile::OPT_EXTRA_ANIM] = DataProfile::OPTION_ON;
    pOptions[DataProfile::OPT_NOTICES] = 1;
}

} // namespace

bool DataProfile::persistEvents(BXBuffer& buffer, bool bReading)
{
    int nCount = getEventCount();
    buffer.persist(nCount, bReading);
    if (!bReading) {
        for (auto& pEvent : m_Events)
            pEvent->persistData(buffer, false);
        return true;
    }
    // The count is checked before the log is cleared or anything is created, so a damaged count
    // such as 5000 ends the read here.
    if (buffer.isFailed() || nCount < 0 || nCount > EVENT_LIMIT)
        return false;
    removeAllEvents();
    for (int i = 0; i < nCount; ++i) {
        auto pEvent = std::make_unique<DataEvent>();
        if (!pEvent->persistData(buffer, true))
            return false;
        m_Events.push_back(std::move(pEvent));
    }
    return true;
}

bool DataProfile::persistData(BXBuffer& buffer, bool bReading)
{
    if (!bReading) {
        // The order from here to the events must match readVersion9, readBody and
        // readScoresToEvents exactly; a field added on one side only would shift everything after
        // it.
        int nVersion = VERSION;
        buffer.persist(nVersion, false);
        buffer.persist(m_bNewProfile, false);
        m_Tracker.persistData(buffer, false);
        buffer.persist(m_nTokens, false);
        buffer.persist(m_Text, false);
        persistInts(buffer, m_nOptions, OPTION_COUNT, false);
        buffer.persist(m_nActiveHero, false);
        for (DataHero& hero : m_Heroes)
            hero.persistData(buffer, false);
        persistInts(buffer, m_nUnitUnlocked, UNIT_SLOTS, false);
        persistInts(buffer, m_nHighscores, HIGHSCORE_COUNT, false);
        persistInts(buffer, m_nGoodies, GOODIES_COUNT, false);
        for (DataArtifact& item : m_Inventory)
            item.persistData(buffer, false);
        for (DataArtifact& item : m_Storage)
            item.persistData(buffer, false);
        persistEvents(buffer, false);
        return true;
    }

    int nVersion = 0;
    // Starts at zero because the hero, artifact and star readers below add to it as they mend
    // values.
    m_nRepairs = 0;
    buffer.persist(nVersion, true);
    if (buffer.isFailed())
        return false;
    m_nReadVersion = nVersion;
    bool bRead = false;
    if (nVersion >= VERSION) {
        // A later version is read as this one; whatever it added at the end is left unread.
        bRead = readVersion9(buffer);
    } else if (nVersion <= 3) {
        // A version 3 record holds only options 0 to 2 and no active hero, so the rest is set
        // here. Otherwise the values of the profile held before would remain.
        m_nOptions[OPT_VIBRATE] = 0;
        m_nOptions[OPT_HQ_GRAPHICS] = 0;
        m_nOptions[OPT_AUTO_FLIP] = OPTION_ON;
        m_nOptions[OPT_EXTRA_ANIM] = OPTION_ON;
        m_nOptions[OPT_NOTICES] = 1;
        m_nOptions[OPT_PURCHASES] = 0;
        m_nOptions[OPT_RESERVED] = 0;
        m_nActiveHero = DataHero::GENERAL;
        m_Tracker.reset();
        bRead = persistData3(buffer, true);
    } else if (nVersion == 4) {
        // Version 4 has no tracker data, so the counters are cleared instead of being carried over
        // from the earlier profile.
        m_Tracker.reset();
        bRead = persistData4(buffer, true);
    } else if (nVersion <= 6) {
        bRead = persistData5or6(buffer, true);
    } else {
        bRead = persistData7or8(buffer, true);
    }
    if (nVersion < VERSION && bRead) {
        // Done after the read, because the body overwrites all ten options. Version 8 keeps its
        // stored ones, and version 3 was given its values before reading.
        if (nVersion >= 4 && nVersion <= 7)
            setMigratedOptions(m_nOptions);
        // Older records fill at most slots 0 to 47; the upper half is reset so that no items from
        // the profile held before stay in it.
        for (int i = OLD_STORAGE_COUNT; i < STORAGE_COUNT; ++i)
            m_Storage[i].reset();
    }
    if (!bRead || buffer.isFailed())
        return false;
    // Must run before isValid, which would refuse the whole record for this one value.
    // getActiveHero uses the number as an array index without checking it.
    if (m_nActiveHero != DataHero::GENERAL && m_nActiveHero != DataHero::DIDORA) {
        m_nActiveHero = DataHero::GENERAL;
        ++m_nRepairs;
    }
    return isValid();
}

bool DataProfile::readVersion9(BXBuffer& buffer)
{
    buffer.persist(m_bNewProfile, true);
    if (!m_Tracker.persistData(buffer, true))
        return false;
    // The tracker has to be read in full first, since the body starts right where it ends.
    return readBody(buffer, HeroForm::Version9, STORAGE_COUNT);
}

bool DataProfile::readBody(BXBuffer& buffer, HeroForm eHeroForm, int nStorage)
{
    buffer.persist(m_nTokens, true);
    buffer.persist(m_Text, true);
    persistInts(buffer, m_nOptions, OPTION_COUNT, true);
    buffer.persist(m_nActiveHero, true);
    if (buffer.isFailed())
        return false;
    for (DataHero& hero : m_Heroes) {
        // The form decides which fields a hero record holds, and so where the next one begins.
        // Both readers add their repairs to the same count.
        bool bHero = eHeroForm == HeroForm::Version5 ? hero.persistData5or6(buffer, true, &m_nRepairs)
                                                     : hero.persistData(buffer, true, &m_nRepairs);
        if (!bHero)
            return false;
    }
    persistInts(buffer, m_nUnitUnlocked, UNIT_SLOTS, true);
    return readScoresToEvents(buffer, nStorage);
}

bool DataProfile::readScoresToEvents(BXBuffer& buffer, int nStorage)
{
    persistInts(buffer, m_nHighscores, HIGHSCORE_COUNT, true);
    if (!persistInts(buffer, m_nGoodies, GOODIES_COUNT, true))
        return false;
    for (DataArtifact& item : m_Inventory)
        if (!item.persistData(buffer, true, &m_nRepairs))
            return false;
    // With nStorage 0 the loop reads nothing and leaves the slots untouched; the version 3 reader
    // relies on this and clears them itself.
    for (int i = 0; i < nStorage; ++i)
        if (!m_Storage[i].persistData(buffer, true, &m_nRepairs))
            return false;
    return persistEvents(buffer, true);
}

bool DataProfile::readTrackedBody(BXBuffer& buffer, HeroForm eHeroForm)
{
    buffer.persist(m_bNewProfile, true);
    if (!m_Tracker.persistData(buffer, true))
        return false;
    return readBody(buffer, eHeroForm, OLD_STORAGE_COUNT);
}

bool DataProfile::persistData7or8(BXBuffer& buffer, bool bReading)
{
    BX_ASSERT(bReading);
    // The heroes already have the version 9 form here, so only the storage is shorter than in the
    // current record.
    return readTrackedBody(buffer, HeroForm::Version9);
}

bool DataProfile::persistData5or6(BXBuffer& buffer, bool bReading)
{
    BX_ASSERT(bReading);
    return readTrackedBody(buffer, HeroForm::Version5);
}

bool DataProfile::persistData4(BXBuffer& buffer, bool bReading)
{
    BX_ASSERT(bReading);
    buffer.persist(m_bNewProfile, true);
    // No tracker stands between the flag and the body in this version, so readTrackedBody cannot
    // be used.
    return readBody(buffer, HeroForm::Version5, OLD_STORAGE_COUNT);
}

bool DataProfile::persistData3(BXBuffer& buffer, bool bReading)
{
    BX_ASSERT(bReading);
    int nIgnored = 0;
    // Read only to step over it; without this the flag and everything after it would be taken from
    // the wrong place.
    buffer.persist(nIgnored, true);
    buffer.persist(m_bNewProfile, true);
    buffer.persist(m_nTokens, true);
    buffer.persist(m_Text, true);
    if (!persistInts(buffer, m_nOptions, 3, true))
        return false;
    for (DataHero& hero : m_Heroes)
        if (!hero.persistData3(buffer, true, &m_nRepairs))
            return false;
    persistInts(buffer, m_nUnitUnlocked, UNIT_SLOTS, true);
    int nStars[56] = {};
    // The stars stand in one table outside the hero records. All 56 values must be read to reach
    // the high scores, though only the first 20 are used below.
    persistInts(buffer, nStars, 56, true);
    if (!readScoresToEvents(buffer, 0))
        return false;

    static const char* const kNames[HERO_COUNT] = {"General", "Elwin", "Lovell", "Didora"};
    for (int i = 0; i < HERO_COUNT; ++i)
        m_Heroes[i].m_Name.set(kNames[i]);
    // Didora starts over; the level reset takes no random levels from a hero put back to 0.
    DataHero& didora = m_Heroes[DataHero::DIDORA];
    didora.m_nLevel = 0;
    didora.m_nSkillPoints = 0;
    didora.m_nExp = 100;
    std::fill(std::begin(didora.m_nSkills), std::end(didora.m_nSkills), 0);
    didora.m_nSkills[6] = 3;
    didora.m_nSkills[7] = 1;
    for (int i = 0; i < DataHero::MAP_COUNT; ++i) {
        int nStar = nStars[i];
        // A count of 7 is kept, while 8 or -1 becomes 0 and adds one repair.
        if (nStar < 0 || nStar > DataHero::MAX_STARS) {
            nStar = 0;
            ++m_nRepairs;
        }
        // The whole table goes to the General, the hero persistData made active for this version.
        m_Heroes[DataHero::GENERAL].m_nStars[i] = nStar;
    }
    // This version has no storage block, so the slots still hold what was there before the read.
    removeAllStorage();
    return true;
}

// The last check of a read. The active hero has been mended by then, so what can still fail here
// is a hero record.
bool DataProfile::isValid() const
{
    if (m_nActiveHero != DataHero::GENERAL && m_nActiveHero != DataHero::DIDORA)
        return false;
    for (const DataHero& hero : m_Heroes)
        if (!hero.isValid())
            return false;
    return true;
}
