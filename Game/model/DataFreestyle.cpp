// DataFreestyle: drawing a freestyle game and its stored form.
#include "model/DataFreestyle.h"

#include "BXBuffer.h"
#include "BXSystem.h"
#include "model/DataProfile.h"

// Each choice is drawn again until it lands on something the profile has opened. The types that go
// with a choice are enabled alongside it, so the result passes isValid.
void DataFreestyle::startNewFreestyle(int nMap, const DataProfile& profile, BXSystem& system)
{
    auto r = [&](int n) { return system.rand(n); };
    auto enable = [this](int nType) { m_bEnabled[nType] = true; };

    m_nSeed = r(65536);
    for (bool& b : m_bEnabled)
        b = false;

    m_nChampion = -1;
    // A case whose condition fails leaves -1 and the loop draws again. The other three cases need
    // no stars, so the loop can end for any profile.
    while (m_nChampion == -1) {
        switch (r(4)) {
        case 0: m_nChampion = 4; enable(3); break;
        case 1: m_nChampion = 1; enable(0); break;
        case 2:
            if (profile.bestMapStars(3) > 0) {
                m_nChampion = 6;
                enable(5);
            }
            break;
        default: m_nChampion = 11; enable(10); break;
        }
    }
    enable(m_nChampion);

    // Horde 2 is redrawn until map 3 has a star, the same condition as for champion 6.
    do {
        m_nHorde = r(4);
    } while (m_nHorde == 2 && profile.bestMapStars(3) == 0);
    // Each either-or pair here matches a group that isValid tests, so a new choice must be added
    // there too.
    enable(r(3) > 0 ? 3 : 21);
    enable(m_nHorde == 2 ? 5 : 0);
    enable(8);
    enable(m_nHorde == 3 ? 36 : 10);

    // Of eight faces, two give 15 and three give 25, whatever the profile holds. The other three
    // give 31, 34 and 27 once their map has stars; map 3 itself never gets 31 or 34.
    m_nMidBoss = -1;
    while (m_nMidBoss == -1) {
        switch (r(8)) {
        case 0:
        case 1: m_nMidBoss = 15; enable(10); break;
        case 2:
        case 3:
        case 4: m_nMidBoss = 25; break;
        case 5:
            if (nMap != 3 && profile.bestMapStars(4) > 0)
                m_nMidBoss = 31;
            break;
        case 6:
            if (nMap != 3 && profile.bestMapStars(6) > 0)
                m_nMidBoss = 34;
            break;
        default:
            if (profile.bestMapStars(8) > 0)
                m_nMidBoss = 27;
            break;
        }
    }
    enable(m_nMidBoss);

    // -1 is a real result here, meaning no ally, so -99 marks "not drawn yet".
    m_nAllyGuild = -99;
    while (m_nAllyGuild == -99) {
        switch (r(6)) {
        case 0: m_nAllyGuild = 11; break;
        case 1: m_nAllyGuild = 4; break;
        case 2:
            if (profile.m_nUnitUnlocked[21] != 0)
                m_nAllyGuild = 21;
            break;
        case 3:
            if (profile.m_nUnitUnlocked[15] != 0)
                m_nAllyGuild = 15;
            break;
        default: m_nAllyGuild = -1; break;
        }
    }
}

bool DataFreestyle::isValid() const
{
    const bool bChampion = m_nChampion == 4 || m_nChampion == 1 || m_nChampion == 6 || m_nChampion == 11;
    const bool bMidBoss =
        m_nMidBoss == 15 || m_nMidBoss == 25 || m_nMidBoss == 27 || m_nMidBoss == 31 || m_nMidBoss == 34;
    const bool bAlly = m_nAllyGuild == -1 || m_nAllyGuild == 11 || m_nAllyGuild == 4 || m_nAllyGuild == 21 ||
                       m_nAllyGuild == 15;
    if (!(m_nSeed >= 0 && m_nSeed <= 65535 && bChampion && m_nHorde >= 0 && m_nHorde <= 3 && bMidBoss && bAlly))
        return false;
    // The types startNewFreestyle always enables; with one of these groups missing, the wave
    // generator may find no pattern row that applies.
    const bool* e = m_bEnabled;
    return e[m_nChampion] && e[m_nMidBoss] && (e[3] || e[21]) && (e[0] || e[5]) && e[8] && (e[36] || e[10]);
}

bool DataFreestyle::persistData(BXBuffer& buffer, bool bReading)
{
    if (!bReading) {
        bool bOk = buffer.writeInt(m_nSeed) && buffer.writeInt(m_nChampion) && buffer.writeInt(m_nHorde) &&
                   buffer.writeInt(m_nMidBoss) && buffer.writeInt(m_nAllyGuild) && buffer.writeInt(m_nWaveCount);
        // The write stands before bOk, so every flag is still written after a failure; the reading
        // loop below stops at the first one.
        for (bool b : m_bEnabled)
            bOk = buffer.writeBool(b) && bOk;
        return bOk;
    }
    // Everything is read into a temporary, so a short or invalid record leaves the current game
    // untouched.
    DataFreestyle read;
    bool bOk = buffer.readInt(read.m_nSeed) && buffer.readInt(read.m_nChampion) && buffer.readInt(read.m_nHorde) &&
               buffer.readInt(read.m_nMidBoss) && buffer.readInt(read.m_nAllyGuild) &&
               buffer.readInt(read.m_nWaveCount);
    for (bool& b : read.m_bEnabled)
        bOk = bOk && buffer.readBool(b);
    if (!bOk || !read.isValid())
        return false;
    *this = read;
    return true;
}
