// MapLoader: checking a map script against the records it applies, then carrying it out.
#include "maps/MapLoader.h"

#include "battle/TowerPath.h"
#include "battle/UnitPath.h"
#include "model/Data.h"
#include "model/DataGame.h"
#include "model/DataProfile.h"
#include "model/DataType.h"
#include "model/DataWalkerType.h"
#include "model/WaveSchedule.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <span>
#include <utility>

namespace {

using Records = std::vector<const MapRecord*>;

// The applied records of one section, in file order.
struct Sections {
    Records header, markers, paths, waves, slots, freestyle;
};

// Both the check and the loader select their records here, so what is checked is what is later
// carried out. The pointers lead into the script's own record list, which must stay alive and
// unchanged while the sections are in use.
Sections applied(const MapScript& script, const MapLoadContext& context)
{
    Sections out;
    for (const MapRecord& record : script.records()) {
        if (!context.holds(record))
            continue;
        switch (MapRecord::sectionOf(record.nKeyword)) {
        case MapRecord::SECTION_HEADER: out.header.push_back(&record); break;
        case MapRecord::SECTION_MARKERS: out.markers.push_back(&record); break;
        case MapRecord::SECTION_PATHS: out.paths.push_back(&record); break;
        case MapRecord::SECTION_WAVES: out.waves.push_back(&record); break;
        case MapRecord::SECTION_SLOTS: out.slots.push_back(&record); break;
        case MapRecord::SECTION_FREESTYLE: out.freestyle.push_back(&record); break;
        }
    }
    return out;
}

// Answers null when the keyword is absent; applyHeader omits the null test only for the four
// records that the check demands.
const MapRecord* findFirst(const Records& records, MapRecord::Keyword nKeyword)
{
    for (const MapRecord* p : records)
        if (p->nKeyword == nKeyword)
            return p;
    return nullptr;
}

constexpr int PATH_POINTS_MAX = UnitPath::PATH_LEN_MAX - 1; // one slot of a path stays free
constexpr int SHOWER_MARGIN = 60; // points a shower keeps from either end of its path
constexpr int BALLOON_PATHS = 2;  // balloon goblins fly paths 0 and 1 only

// Points a waypoint appends to a path of nLen points ending at (x0, y0).
int pointsAdded(int nLen, int nX0, int nY0, int nX, int nY)
{
    if (nLen == 0)
        return 1;
    // Mirrors rasteriseSegment, two points per pixel of the longer axis: from (10, 20) to (13, 15)
    // the distances are 3 and 5, so 10 points are added. A waypoint repeated on the spot adds
    // none.
    return 2 * std::max(std::abs(nX - nX0), std::abs(nY - nY0));
}

// The length the elevation effect gives a path, counted the way it re-samples.
int elevatedLength(const UnitPath& path)
{
    if (path.m_nLen == 0)
        return 0;
    int n = 0;
    int k = 0;
    // Bounds and step must stay those of UnitPath::giveElevationEffect, or the check would pass a
    // path that then overruns its arrays.
    for (; k + 8 < path.m_nLen; k += 4) {
        const int d = path.m_nY[k + 8] - path.m_nY[k];
        // The rows of elevationRow as a formula, for each group of four points: a climb with d =
        // -2 gives 4 + 2 = 6 points, level ground gives 4, d from 1 to 3 gives 3 and a steeper
        // descent gives 2.
        n += d >= 4 ? 2 : d >= 1 ? 3 : d <= -4 ? 8 : 4 - d;
    }
    // The tail of at most eight points is copied one for one. A level path of 20 points has three
    // groups (k = 0, 4, 8), which give 12, and 8 points of tail, so it stays at 20.
    return n + (path.m_nLen - k);
}

bool isBalloonGoblin(int nType)
{
    return nType == DataWalkerType::BALOON_GOBLIN || nType == DataWalkerType::BALOON_GOBLIN_ELITE;
}

const char* sideName(int nSide)
{
    return nSide == TowerPath::SIDE_LEFT ? "left" : "right";
}

// A dry run of one script in one context. It builds the paths and unit branches in scratch memory
// as the loader would, and notes the problems it meets instead of stopping at the first. It keeps
// references to the script, the context and the error list, so it must not outlive them.
class Checker {
public:
    Checker(const MapScript& script, const MapLoadContext& context, std::vector<MapScriptError>& errors)
        : m_Script(script), m_Context(context), m_Errors(errors), m_Sections(applied(script, context)),
          m_pPaths(std::make_unique<UnitPath[]>(Data::PATH_COUNT))
    {
    }

    void run()
    {
        header();
        // The paths come before the waves, whose checks read the finished lengths and waiting
        // limits from m_pPaths.
        paths();
        // In freestyle mode loadMap skips the script's own waves in favour of the generator's, so
        // their records are not judged here either.
        if (m_Context.nMode != Data::GAME_MODE_FREESTYLE)
            waves();
        slots();
    }

private:
    void add(int nLine, std::string strReason) { m_Errors.push_back({m_Script.fileName(), nLine, std::move(strReason)}); }

    void header()
    {
        for (const MapRecord* p : m_Sections.freestyle)
            add(p->nLine, std::string(MapRecord::keywordName(p->nKeyword)) +
                              " belongs in the freestyle table, not in a map script");
        // Holds the first record of each keyword and is not overwritten by a repeat, so a third
        // copy still names the first one's line.
        const MapRecord* pSeen[MapRecord::KW_COUNT] = {};
        for (const MapRecord* p : m_Sections.header) {
            // These three may repeat: available and animation carry one item per record, and a
            // second nosort changes nothing.
            const bool bSingle = p->nKeyword != MapRecord::KW_AVAILABLE && p->nKeyword != MapRecord::KW_ANIMATION &&
                                 p->nKeyword != MapRecord::KW_NOSORT;
            if (bSingle && pSeen[p->nKeyword] != nullptr)
                add(p->nLine, std::string(MapRecord::keywordName(p->nKeyword)) + " given twice (first on line " +
                                  std::to_string(pSeen[p->nKeyword]->nLine) + ")");
            if (pSeen[p->nKeyword] == nullptr)
                pSeen[p->nKeyword] = p;
        }
        // applyHeader uses these four records without a null test, so a script that lacks one has
        // to be stopped here.
        for (MapRecord::Keyword k :
             {MapRecord::KW_BACKGROUND, MapRecord::KW_HEIGHT, MapRecord::KW_HEROIC, MapRecord::KW_ENDTURN})
            if (pSeen[k] == nullptr)
                add(0, std::string("no ") + MapRecord::keywordName(k) + " record");
        // Looked up after the loop above has seen the whole header, so an animation may stand
        // before the background record in the file.
        const MapRecord* pBkg = pSeen[MapRecord::KW_BACKGROUND];
        for (const MapRecord* p : m_Sections.header)
            if (p->nKeyword == MapRecord::KW_ANIMATION && p->args[0] == MapRecord::SHEET_LOWER &&
                (pBkg == nullptr || pBkg->files.size() < 2))
                add(p->nLine, "animation on the lower sheet of a map with one background");
    }

    void paths()
    {
        // Marks a path that ran out of room: its later points are skipped, so the overflow is
        // reported once, and the elevation step leaves it alone.
        bool bOver[Data::PATH_COUNT] = {};
        int nPathLine[Data::PATH_COUNT] = {};
        for (int i = 0; i < Data::PATH_COUNT; ++i)
            m_pPaths[i].reset();
        int nPath = -1;
        for (const MapRecord* p : m_Sections.paths) {
            switch (p->nKeyword) {
            case MapRecord::KW_PATH:
                // A second record for the same path selects it again without clearing it, so its
                // points go on from the last one, here as in applyPaths.
                nPath = p->args[0];
                nPathLine[nPath] = p->nLine;
                break;
            case MapRecord::KW_POINT: {
                // Points before any applied path record go nowhere, as in the loader.
                if (nPath < 0 || bOver[nPath])
                    break;
                UnitPath& path = m_pPaths[nPath];
                const int nLen = path.m_nLen;
                const int n = pointsAdded(nLen, nLen ? path.m_nX[nLen - 1] : 0, nLen ? path.m_nY[nLen - 1] : 0,
                                          p->args[0], p->args[1]);
                // Tested before the points are appended, because UnitPath::add guards its arrays
                // with an assertion alone. At 14990 points a step of 4 pixels still fits (8
                // points, 14998), while one of 5 pixels does not (10 points, 15000 against a limit
                // of 14999).
                if (nLen + n > PATH_POINTS_MAX) {
                    add(p->nLine, "path " + std::to_string(nPath) + " over its capacity of " +
                                      std::to_string(PATH_POINTS_MAX) + " points");
                    bOver[nPath] = true;
                    break;
                }
                path.addAuto(p->args[0], p->args[1], p->args[2]);
                break;
            }
            case MapRecord::KW_WAIT:
                if (nPath >= 0)
                    m_pPaths[nPath].setWaitingLimit();
                break;
            case MapRecord::KW_DEST:
                if (nPath >= 0)
                    m_pPaths[nPath].setDestType(p->args[0], p->args[1]);
                // Kept for a second pass, since a dest may name a path whose points come further
                // down in the file.
                m_Dests.push_back(p);
                break;
            default:
                break;
            }
        }
        // The ground paths' elevation effect re-samples them and may lengthen them.
        for (int i = 0; i < 4; ++i) {
            if (bOver[i])
                continue;
            // Measured before the effect is applied, because giveElevationEffect asserts on the
            // size of its buffer. A path of 8000 points going straight up has 1998 groups of 8
            // points and a tail of 8, which makes 15992 and is refused.
            const int n = elevatedLength(m_pPaths[i]);
            if (n > PATH_POINTS_MAX) {
                add(nPathLine[i], "path " + std::to_string(i) + " over its capacity of " +
                                      std::to_string(PATH_POINTS_MAX) + " points after the elevation effect");
                // The wave checks then compare shower ranges with the longest path possible, so
                // this one problem need not set off others. They read the length and the waiting
                // limit but no coordinates, so the meaningless points past the old end do no harm.
                m_pPaths[i].m_nLen = PATH_POINTS_MAX;
                continue;
            }
            // Carried out and not just counted: the shower ranges and the lead-ins below are
            // judged by indexes on the re-sampled path.
            m_pPaths[i].giveElevationEffect();
        }
        for (const MapRecord* p : m_Dests)
            if (p->args[0] != UnitPath::DEST_GATE && m_pPaths[p->args[1]].m_nLen == 0)
                add(p->nLine, "dest to path " + std::to_string(p->args[1]) + ", which has no points");
    }

    // Reports the empty path itself, so a caller only has to skip its own test on false; a range
    // or a lead-in on a path without points would mean nothing.
    bool pathHasPoints(const MapRecord* p, int nPath)
    {
        if (m_pPaths[nPath].m_nLen > 0)
            return true;
        add(p->nLine, std::string(MapRecord::keywordName(p->nKeyword)) + " on path " + std::to_string(nPath) +
                          ", which has no points");
        return false;
    }

    // Points nMin..nMax of a shower on nPath, with room for the level stretch at both ends.
    void showerRange(const MapRecord* p, int nPath, int nMin, int nMax)
    {
        if (!pathHasPoints(p, nPath))
            return;
        const int nLen = m_pPaths[nPath].m_nLen;
        // On a path of 500 points the range may span 60 to 439, since 439 + 60 = 499 is the last
        // index. A path of fewer than 121 points has no room for a shower at all.
        if (nMin > nMax || nMin < SHOWER_MARGIN || nMax + SHOWER_MARGIN >= nLen)
            add(p->nLine, "shower points " + std::to_string(nMin) + "-" + std::to_string(nMax) + " not inside path " +
                              std::to_string(nPath) + " (" + std::to_string(SHOWER_MARGIN) + ".." +
                              std::to_string(nLen - SHOWER_MARGIN - 1) + ")");
    }

    // A wave's attack time and its groups' lead-ins, as the schedule will place them.
    struct WaveTiming {
        const MapRecord* pRecord = nullptr;
        long long nLeadIn = 0; // of the group that needs the longest
        int nGroupLine = 0;    // the record of that group (or of its delay)
    };

    // Ticks a group of an enemy type needs before its attack on a path, at the slower of the
    // type and the type the high-quality option puts in its place.
    long long leadIn(int nType, int nPath, int nSpawnDelay) const
    {
        // Built on first use and shared by later checkers, which matters because checkAllContexts
        // creates one for each context.
        static const DataType types;
        int nSpeed = types.m_WalkerTypes[nType].m_nMoveSpeed;
        if (nType == 31 || nType == 34)
            nSpeed = std::min<int>(nSpeed, types.m_WalkerTypes[nType + 1].m_nMoveSpeed);
        return WaveSchedule::groupLeadIn(nSpeed, m_pPaths[nPath].m_nWaitingLimit, nSpawnDelay);
    }

    // Every wave after the first must come late enough for its enemies to be created before it
    // (the first is created at once): its attack, stretched by the difficulty, at least the
    // spawn margin and its slowest group's lead-in past turn 0.
    void waveTimes(const std::vector<WaveTiming>& timings)
    {
        if (timings.empty())
            return;
        const WaveSchedule::Stretch k = WaveSchedule::stretchOf(m_Context.nDifficulty);
        // The first wave's attack turn is handed to the stretch as its reference, so moving that
        // wave in the script can change the verdict on the later ones.
        const int t0 = timings.front().pRecord->args[0];
        for (size_t i = 1; i < timings.size(); ++i) {
            const WaveTiming& w = timings[i];
            const int nTime = w.pRecord->args[0];
            const long long nAttack = k.nNum == k.nDen ? nTime : WaveSchedule::stretch(nTime, k.nNum, k.nDen, t0);
            // Equality passes: with a lead-in of 300 ticks an attack at exactly SPAWN_MARGIN + 300
            // is accepted, and one turn earlier is reported.
            if (nAttack - WaveSchedule::SPAWN_MARGIN - w.nLeadIn >= 0)
                continue;
            add(w.pRecord->nLine, "wave " + std::to_string(i) + " attacks at turn " + std::to_string(nAttack) +
                                      " at difficulty " + std::to_string(m_Context.nDifficulty) +
                                      ", before its enemies can be created: its lead-in (" +
                                      std::to_string(WaveSchedule::SPAWN_MARGIN) + " + " +
                                      std::to_string(w.nLeadIn) + " ticks, group on line " +
                                      std::to_string(w.nGroupLine) + ") needs turn " +
                                      std::to_string(WaveSchedule::SPAWN_MARGIN + w.nLeadIn) + " or later");
        }
    }

    void waves()
    {
        bool bWave = false;
        int nGroups = 0;
        int nWaves = 0;
        std::vector<WaveTiming> timings;
        const MapRecord* pGroup = nullptr; // the wave's last group
        const WaveSchedule::Stretch k = WaveSchedule::stretchOf(m_Context.nDifficulty);
        // Times the wave's last group with the given delay and keeps the wave's longest lead-in;
        // on a tie the earlier line stays. It needs an open wave and a non-null pGroup, which its
        // callers make sure of. pLine may be a delay record, so that the message points at the
        // line that made the group slow.
        auto time = [&](const MapRecord* pLine, int nSpawnDelay) {
            const long long L = leadIn(pGroup->args[0], pGroup->args[4], WaveSchedule::scale(nSpawnDelay, k.nNum, k.nDen));
            if (L > timings.back().nLeadIn) {
                timings.back().nLeadIn = L;
                timings.back().nGroupLine = pLine->nLine;
            }
        };
        for (const MapRecord* p : m_Sections.waves) {
            const char* pName = MapRecord::keywordName(p->nKeyword);
            const std::vector<int>& a = p->args;
            switch (p->nKeyword) {
            case MapRecord::KW_WAVE:
                bWave = true;
                nGroups = 0;
                ++nWaves;
                // Cleared together with the count, so a delay in the new wave cannot be timed
                // against a group of the previous one.
                pGroup = nullptr;
                timings.push_back({p, 0, 0});
                break;
            case MapRecord::KW_SPAWN:
                if (!bWave) {
                    add(p->nLine, "spawn before any wave");
                    break;
                }
                // The refused group is neither counted nor made the last group, so modifiers that
                // follow it are checked against the fourth.
                if (nGroups == DataWave::MAX_SPAWNS_PER_WAVE) {
                    add(p->nLine, "a fifth group in one wave: a wave holds at most " +
                                      std::to_string(DataWave::MAX_SPAWNS_PER_WAVE));
                    break;
                }
                ++nGroups;
                if (isBalloonGoblin(a[0]) && a[4] >= BALLOON_PATHS)
                    add(p->nLine, "balloon goblins (types 23, 24) fly paths 0 and 1 only, not path " + std::to_string(a[4]));
                // Set even when the path turns out empty, so that a following delay refers to this
                // group and not to the one before.
                pGroup = p;
                if (pathHasPoints(p, a[4]))
                    time(p, 0);
                break;
            case MapRecord::KW_DELAY:
                // The count is tested first because pGroup is null until the wave has a group. A
                // group on an empty path was reported at its spawn and is not timed again.
                if (nGroups == 0)
                    add(p->nLine, std::string(pName) + " before any group of its wave");
                else if (m_pPaths[pGroup->args[4]].m_nLen > 0)
                    time(p, a[0]);
                break;
            // These alter a group that is already there, so the only demand made here is that the
            // wave has one; their values are not judged.
            case MapRecord::KW_HP:
            case MapRecord::KW_PRIORITY:
            case MapRecord::KW_SPAWNHP:
            case MapRecord::KW_FEATURE:
            case MapRecord::KW_SPACING_IF:
            case MapRecord::KW_LEVEL_UNLESS_HEROIC:
                if (nGroups == 0)
                    add(p->nLine, std::string(pName) + " before any group of its wave");
                break;
            // They need a wave but no group, and they do not count towards the wave's limit of
            // groups.
            default: // the special spawns
                if (!bWave) {
                    add(p->nLine, std::string(pName) + " before any wave");
                    break;
                }
                if (p->nKeyword == MapRecord::KW_RISE_SHOWER) {
                    showerRange(p, a[2], a[3], a[4]);
                } else if (p->nKeyword == MapRecord::KW_RISE_SHOWER2) {
                    // The two ranges lie on paths of their own, and both are tested so that one
                    // run reports both.
                    showerRange(p, a[2], a[3], a[4]);
                    showerRange(p, a[5], a[6], a[7]);
                } else if (p->nKeyword == MapRecord::KW_APPEAR_SHOWER) {
                    if (a[0] != DataWalkerType::BANSHEE && a[0] != DataWalkerType::BANSHEE_ELITE)
                        add(p->nLine, "appearing enemies are banshees (types 38, 39), not type " + std::to_string(a[0]));
                    showerRange(p, a[2], a[3], a[4]);
                }
                break;
            }
        }
        // Only applied records count: a script whose waves all ask for difficulty 3 or more is
        // reported here at difficulty 2.
        if (nWaves == 0)
            add(0, "no wave: the schedule needs at least one");
        waveTimes(timings);
    }

    // Branches gather in one scratch TowerPath until a slot record, a shift record or the end of
    // the section shows that the slot has no more of them; complete can judge the lengths only
    // then.
    void slots()
    {
        const MapRecord* pSlot = nullptr;
        auto pPath = std::make_unique<TowerPath>();
        for (const MapRecord* p : m_Sections.slots) {
            if (p->nKeyword == MapRecord::KW_SLOT || p->nKeyword == MapRecord::KW_SHIFT) {
                if (pSlot != nullptr)
                    complete(*pSlot, *pPath);
                // A shift closes the slot before it, so branches between the shift and the next
                // slot belong to none and are skipped.
                pSlot = p->nKeyword == MapRecord::KW_SLOT ? p : nullptr;
                pPath->reset();
                continue;
            }
            if (pSlot == nullptr)
                continue; // before any applied slot record: the loader skips it too
            branch(*pSlot, *p, *pPath);
        }
        if (pSlot != nullptr)
            complete(*pSlot, *pPath);
    }

    // The direction checks of a checked waypoint, made before the call instead of in it.
    void branch(const MapRecord& slot, const MapRecord& record, TowerPath& path)
    {
        const int nSide = record.args[0];
        const int nBranch = record.args[1];
        const int nX = record.args[2];
        const int nY = record.args[3];
        // The fifth number is optional and its absence means a checked waypoint; applySlots reads
        // it by the same rule, and the two must agree.
        const bool bCheck = record.args.size() < 5 || record.args[4] != 0;
        const int nTowerX = slot.args[0];
        const int nTowerY = slot.args[1];
        const Branch& main = path.m_Branch[nSide][TowerPath::BRANCH_MAIN];
        if (nBranch == TowerPath::BRANCH_MAIN) {
            if (bCheck) {
                // The first waypoint is compared with the slot and later ones with the branch's
                // last point. On the left of a slot at x 200, waypoints at 180 and 150 pass, and a
                // further one at 160 or again at 150 is reported.
                const int nFrom = main.m_nLen == 0 ? nTowerX : main.m_nX[main.m_nLen - 1];
                const bool bAway = nSide == TowerPath::SIDE_LEFT ? nX < nFrom : nX > nFrom;
                if (!bAway)
                    add(record.nLine, std::string("main branch on the ") + sideName(nSide) + " must lead " +
                                          sideName(nSide) + " of the slot and of its last point, not to x " +
                                          std::to_string(nX));
            }
        } else if (main.m_nLen == 0) {
            add(record.nLine, std::string("side branch before the main branch on the ") + sideName(nSide));
            // The one problem that skips addPath: without a main branch there is no junction for
            // the side branch to start from.
            return;
        } else if (bCheck) {
            // The junction is the main branch's last point so far. Map y grows downwards, so a
            // branch that goes up must end at a smaller y.
            const int nJunctionY = main.m_nY[main.m_nLen - 1];
            if (nBranch == TowerPath::BRANCH_UP && !(nJunctionY > nY))
                add(record.nLine, "branch 1 must end above its junction at y " + std::to_string(nJunctionY));
            if (nBranch == TowerPath::BRANCH_DOWN && !(nJunctionY < nY))
                add(record.nLine, "branch 3 must end below its junction at y " + std::to_string(nJunctionY));
        }
        // Passed as unchecked because the direction has been judged above. A waypoint in the wrong
        // direction is added as well, so that complete still measures the branch with all its
        // waypoints.
        path.addPath(nSide, nBranch, nTowerX, nTowerY, nX, nY, false);
    }

    // Each side: a main branch, and every side branch reaching the full length with it, or a
    // full-length main branch without side branches.
    void complete(const MapRecord& slot, const TowerPath& path)
    {
        for (int nSide = 0; nSide < TowerPath::SIDE_COUNT; ++nSide) {
            const int nMain = path.m_Branch[nSide][TowerPath::BRANCH_MAIN].m_nLen;
            if (nMain == 0) {
                add(slot.nLine, std::string("slot has no main branch on the ") + sideName(nSide));
                continue;
            }
            bool bSideBranch = false;
            for (int b = 1; b < TowerPath::BRANCH_COUNT; ++b) {
                const int nLen = path.m_Branch[nSide][b].m_nLen;
                if (nLen == 0)
                    continue;
                bSideBranch = true;
                // Each side branch is matched with the main branch alone, not with the other side
                // branch: behind a main branch of 40 points, branches 1 and 3 must each bring
                // PATH_LEN_MAX - 40.
                if (nMain + nLen != Branch::PATH_LEN_MAX)
                    add(slot.nLine, std::string("branch ") + std::to_string(b) + " on the " + sideName(nSide) +
                                        " stops short: " + std::to_string(nMain + nLen) + " of " +
                                        std::to_string(Branch::PATH_LEN_MAX) + " points with the main branch");
            }
            if (!bSideBranch && nMain != Branch::PATH_LEN_MAX)
                add(slot.nLine, std::string("main branch on the ") + sideName(nSide) + " stops short: " +
                                    std::to_string(nMain) + " of " + std::to_string(Branch::PATH_LEN_MAX) + " points");
        }
    }

    const MapScript& m_Script;
    const MapLoadContext& m_Context;
    std::vector<MapScriptError>& m_Errors;
    Sections m_Sections;
    // On the heap because of their size: the point arrays of a single UnitPath take 15000 * (2 + 2
    // + 1) = 75000 bytes.
    std::unique_ptr<UnitPath[]> m_pPaths;
    Records m_Dests;
};

} // namespace

MapLoadContext MapLoadContext::of(const Data& data)
{
    MapLoadContext context;
    context.nMode = data.m_nGameMode;
    context.nDifficulty = data.m_nDifficulty;
    context.bExtraAnim = (data.m_Profile.m_nOptions[DataProfile::OPT_EXTRA_ANIM] & DataProfile::OPTION_ON) != 0;
    // Not a condition for records: holds ignores it, and applyPreset alone compares it with a
    // slot's hero.
    context.nActiveHero = data.m_Profile.m_nActiveHero;
    return context;
}

bool MapLoadContext::holds(const MapRecord& record) const
{
    switch (record.nCondition) {
    case MapRecord::COND_NONE: return true;
    case MapRecord::COND_EXTRA_ANIM: return bExtraAnim;
    case MapRecord::COND_NOT_FREESTYLE: return nMode != Data::GAME_MODE_FREESTYLE;
    // Both bounds are inclusive, so "at most 3" and "at least 4" split the difficulties without
    // gap or overlap, while "at most 3" and "at least 3" would both apply at 3.
    case MapRecord::COND_DIFFICULTY_AT_MOST: return nDifficulty <= record.nConditionValue;
    case MapRecord::COND_DIFFICULTY_AT_LEAST: return nDifficulty >= record.nConditionValue;
    }
    return false;
}

bool MapLoader::check(const MapScript& script, const MapLoadContext& context, std::vector<MapScriptError>& errors)
{
    const size_t nBefore = errors.size();
    Checker(script, context, errors).run();
    return errors.size() == nBefore;
}

// A condition can hide a faulty record in one context and a needed one in another, so a script
// that loads in one mode proves nothing about the rest. This runs the check for each mix of mode,
// difficulty and extra animation.
bool MapLoader::checkAllContexts(const MapScript& script, std::vector<MapScriptError>& errors)
{
    // The same fault tends to return in many contexts and is kept once per line and text. Messages
    // that name the difficulty, such as a wave attacking too early, stay apart for each
    // difficulty.
    std::set<std::pair<int, std::string>> seen;
    bool bOk = true;
    // Relies on the modes being consecutive numbers; a mode added outside this range would go
    // unchecked.
    for (int nMode = Data::GAME_MODE_CAMPAIGN; nMode <= Data::GAME_MODE_DUEL; ++nMode)
        for (int nDifficulty = 0; nDifficulty < Data::DIFFICULTY_COUNT; ++nDifficulty)
            for (bool bExtraAnim : {false, true}) {
                // The active hero keeps its default, because no check depends on it.
                MapLoadContext context;
                context.nMode = nMode;
                context.nDifficulty = nDifficulty;
                context.bExtraAnim = bExtraAnim;
                std::vector<MapScriptError> found;
                if (check(script, context, found))
                    continue;
                bOk = false;
                for (MapScriptError& e : found)
                    if (seen.insert({e.nLine, e.strReason}).second)
                        errors.push_back(std::move(e));
            }
    std::stable_sort(errors.begin(), errors.end(),
                     [](const MapScriptError& a, const MapScriptError& b) { return a.nLine < b.nLine; });
    return bOk;
}

// Answers false so that a caller can store the reason and leave in one statement.
bool MapLoader::fail(const std::string& strFile, int nLine, std::string strReason)
{
    m_Error = {strFile, nLine, std::move(strReason)};
    return false;
}

bool MapLoader::loadMap(int nMap)
{
    const char* pFile = MapScript::scriptFileName(nMap);
    if (pFile == nullptr)
        return fail("map " + std::to_string(nMap), 0, "no map with this index (maps are 0-8)");
    MapScript script;
    std::vector<MapScriptError> errors;
    if (!script.read(pFile, errors)) {
        // Only the first problem is kept for the caller. Taking the front relies on a failed read
        // having added at least one entry.
        m_Error = errors.front();
        return false;
    }
    return loadMap(nMap, script);
}

// Whatever can be refused from the script and the settings is refused before Data or the host is
// touched, so such a failure leaves the earlier map's paths, waves and slots in place. Only a
// failing freestyle generator is noticed later, and discardMap then clears the partial load.
bool MapLoader::loadMap(int nMap, const MapScript& script)
{
    m_nEndTurn = -1;
    m_nMapHeight = 0;
    if (MapScript::scriptFileName(nMap) == nullptr)
        return fail("map " + std::to_string(nMap), 0, "no map with this index (maps are 0-8)");
    // The script may come straight from a caller here, so its own reading errors are looked at
    // before its records are used.
    if (!script.isValid()) {
        m_Error = script.firstError();
        return false;
    }
    const MapLoadContext context = MapLoadContext::of(m_Data);
    std::vector<MapScriptError> errors;
    if (!check(script, context, errors)) {
        m_Error = errors.front();
        return false;
    }
    // Tested before the first change, since the generator itself is called only after paths and
    // slots have been rebuilt.
    if (context.nMode == Data::GAME_MODE_FREESTYLE && m_pFreestyle == nullptr)
        return fail(script.fileName(), 0, "freestyle mode needs a wave generator and none is set");
    const Sections sections = applied(script, context);

    m_Host.regenerateShops();
    m_Host.resetScreenFields();
    Locals locals;
    // addAuto continues from a path's last point, so a path left uncleared would run on from the
    // previous map's end.
    for (int i = 0; i < Data::PATH_COUNT; ++i)
        m_Data.getPathPtr(i)->reset();
    m_Data.m_Game.removeAllWaves();
    if (context.nMode == Data::GAME_MODE_DUEL)
        m_Data.m_GameOpponent.removeAllWaves();
    m_Host.resetScreenResources();

    applyHeader(sections.header, context, locals);
    for (const MapRecord* p : sections.markers)
        m_Host.addMarker(p->args[0], p->args[1], p->args[2]);
    applyPaths(sections.paths);
    if (context.nMode != Data::GAME_MODE_FREESTYLE)
        applyWaves(sections.waves, context);
    // The slots follow the paths because a shift record among them moves the paths too; run
    // earlier, it would find only empty ones.
    applySlots(sections.slots, context);

    if (context.nMode == Data::GAME_MODE_FREESTYLE) {
        // Runs after the slots: the generator may put an ally into one of their templates, and it
        // compares a path's first y, shifted by then, with the map height. Its answer replaces the
        // script's end turn.
        locals.nEndTurn = m_pFreestyle->generateWaves(m_Data, m_Host, nMap, locals.nMapHeight);
        // Both results are tested, as a positive end turn without any wave is no schedule either.
        if (m_Data.m_Game.m_Waves.size() == 0 || locals.nEndTurn <= 0) {
            discardMap();
            const std::string& strWhy = m_pFreestyle->failure();
            return fail(script.fileName(), 0,
                        "the freestyle generator built no schedule" + (strWhy.empty() ? "" : ": " + strWhy));
        }
    }
    finish(context, locals);
    // Set only on success; after a failure past the reset at the top they stay at -1 and 0.
    m_nEndTurn = locals.nEndTurn;
    m_nMapHeight = locals.nMapHeight;
    return true;
}

void MapLoader::applyHeader(const Records& records, const MapLoadContext& context, Locals& locals)
{
    DataGame& player = m_Data.m_Game;
    const MapRecord* pBkg = findFirst(records, MapRecord::KW_BACKGROUND);
    // A map with one background passes null for the lower sheet, and the check has refused
    // animations on that sheet.
    m_Host.setBackgrounds(pBkg->files[0].c_str(), pBkg->files.size() > 1 ? pBkg->files[1].c_str() : nullptr);
    locals.nMapHeight = findFirst(records, MapRecord::KW_HEIGHT)->args[0];
    m_Host.setMapHeight(locals.nMapHeight);
    m_Host.setHeroicScore(findFirst(records, MapRecord::KW_HEROIC)->args[0]);
    if (const MapRecord* p = findFirst(records, MapRecord::KW_INTRO))
        m_Host.setIntro(p->args[0], p->args[1] != 0);

    if (context.nMode == Data::GAME_MODE_CLASSIC) {
        const MapRecord* pClassic = findFirst(records, MapRecord::KW_CLASSIC);
        if (pClassic != nullptr)
            player.m_TowerTypes[0].applyCombatSkill(pClassic->args[0]);
        if (findFirst(records, MapRecord::KW_CLASSIC_TAHLASEL) != nullptr)
            player.m_TowerTypes[0].addTahlAsel(std::span<DataTowerType, DataTowerType::TYPE_COUNT>(player.m_TowerTypes));
        // Tested a second time so that the step between runs after the skill and before the types
        // are made available.
        if (pClassic != nullptr) {
            // The bonuses wait in locals until finish hands them to prepareMapData, for both sides
            // of a duel alike.
            locals.nGoldBonus = pClassic->args[1];
            locals.nLivesBonus = pClassic->args[2];
            // The numbers from the fourth on are unit types: 2, 50, 5, 7, 9 applies skill 2, adds
            // bonuses of 50 gold and 5 lives, and makes types 7 and 9 available.
            for (size_t i = 3; i < pClassic->args.size(); ++i)
                player.m_TowerTypes[pClassic->args[i]].m_bAvailable = true;
        }
    }

    if (const MapRecord* p = findFirst(records, MapRecord::KW_UNLOCK))
        m_Host.setUnlockUnitType(p->args[0]);
    // Flags are only set here, so a type that is available already stays so without a record.
    for (const MapRecord* p : records)
        if (p->nKeyword == MapRecord::KW_AVAILABLE)
            player.m_TowerTypes[p->args[0]].m_bAvailable = true;
    // With the option off no animation is added, even from a record that carries no condition of
    // its own.
    if (context.bExtraAnim) {
        for (const MapRecord* p : records) {
            if (p->nKeyword != MapRecord::KW_ANIMATION)
                continue;
            const std::vector<int>& a = p->args;
            m_Host.addDecoration({a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]});
        }
    }
    locals.nEndTurn = findFirst(records, MapRecord::KW_ENDTURN)->args[0];
    if (const MapRecord* p = findFirst(records, MapRecord::KW_SNOW))
        locals.bSnow = p->args[0] != 0;
    if (findFirst(records, MapRecord::KW_NOSORT) != nullptr)
        m_Host.setSortByY(false);
}

void MapLoader::applyPaths(const Records& records)
{
    // The selected path carries over from record to record and is null until the first path record
    // that applies, the same rule as in Checker::paths.
    UnitPath* pPath = nullptr;
    for (const MapRecord* p : records) {
        const std::vector<int>& a = p->args;
        switch (p->nKeyword) {
        case MapRecord::KW_PATH: pPath = m_Data.getPathPtr(a[0]); break;
        case MapRecord::KW_POINT:
            if (pPath != nullptr)
                pPath->addAuto(a[0], a[1], a[2]);
            break;
        case MapRecord::KW_WAIT:
            if (pPath != nullptr)
                pPath->setWaitingLimit();
            break;
        case MapRecord::KW_DEST:
            if (pPath != nullptr)
                pPath->setDestType(a[0], a[1]);
            break;
        default: break;
        }
    }
    m_Data.prepare();
}

void MapLoader::applyWaves(const Records& records, const MapLoadContext& context)
{
    DataGame* pStates[2] = {&m_Data.m_Game, &m_Data.m_GameOpponent};
    // In a duel both states receive each record in turn, so the two schedules are built alike.
    const int nStates = context.nMode == Data::GAME_MODE_DUEL ? 2 : 1;
    for (const MapRecord* p : records) {
        const std::vector<int>& a = p->args;
        // The enemy type of a group or special spawn: checked once, marked, the same on both states.
        int t = 0;
        // Special spawns are recognised by their place in the enum, KW_FALL and everything after
        // it. A keyword added behind KW_FALL has its first number treated as an enemy type, so a
        // new group modifier belongs before it.
        if (p->nKeyword == MapRecord::KW_SPAWN || p->nKeyword >= MapRecord::KW_FALL) {
            t = m_Host.checkWalkerType(a[0]);
            m_Host.markWalkerTypeUsed(t);
        }
        for (int s = 0; s < nStates; ++s) {
            DataGame& g = *pStates[s];
            switch (p->nKeyword) {
            case MapRecord::KW_WAVE: g.addWave(a[0]); break;
            case MapRecord::KW_SPAWN: g.addSpawnToWave(t, a[1], a[2], a[3], a[4], -1); break;
            case MapRecord::KW_HP: g.setSpawnModHP(a[0], -1); break;
            case MapRecord::KW_DELAY: g.setSpawnExtraDelay(a[0], a[1], -1); break;
            case MapRecord::KW_PRIORITY: g.setSpawnPriority(-1); break;
            case MapRecord::KW_SPAWNHP: g.setSpawnModSpawnHP(a[0], -1); break;
            case MapRecord::KW_FEATURE: g.setSpawnFeature(a[0]); break;
            case MapRecord::KW_SPACING_IF: g.setSpawnDistanceIf(a[0], a[1]); break;
            case MapRecord::KW_LEVEL_UNLESS_HEROIC: g.setSpawnLevelIfNotHeroic(a[0]); break;
            case MapRecord::KW_FALL: g.addFallingToWave(t, a[1], a[2], a[3], a[4], a[5] != 0, a[6]); break;
            // The two forms are overloads told apart by the number of arguments, 7 above and 8
            // here. As int and bool convert into each other, a dropped argument would compile and
            // pick the other form.
            case MapRecord::KW_FALL_SHOWER: g.addFallingToWave(t, a[1], a[2], a[3], a[4], a[5], a[6] != 0, a[7]); break;
            case MapRecord::KW_RISE_SHOWER:
                g.addRisingToWave(t, a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10] != 0, a[11]);
                break;
            // Overloaded like the falling spawns: 12 arguments for one path and 15 for two.
            case MapRecord::KW_RISE_SHOWER2:
                g.addRisingToWave(t, a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12],
                                  a[13] != 0, a[14]);
                break;
            case MapRecord::KW_APPEAR_SHOWER:
                g.addAppearToWave(t, a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9] != 0, a[10]);
                break;
            default: break;
            }
        }
    }
}

// None of these calls names a slot; they act for the template added last, so this has to run
// before the next addTowerTemplate. A type of -1 leaves the slot without a guild.
void MapLoader::applyPreset(const MapRecord& slot, const MapLoadContext& context)
{
    const std::vector<int>& a = slot.args;
    switch (a[2]) {
    case MapRecord::PRESET_TYPE: m_Data.setTowerTemplateType(a[3], -1, -1, nullptr); return;
    case MapRecord::PRESET_HERO:
        if (context.nActiveHero == a[3])
            m_Data.setTowerTemplateTypeToHero();
        else
            m_Data.setTowerTemplateType(-1, -1, -1, nullptr);
        return;
    case MapRecord::PRESET_HERO_ELSE_TYPE: {
        // Take a record with hero 2 and type 7. With another active hero the slot stays empty.
        // With hero 2 in the campaign, difficulty 5 gives type 7 and difficulty 6 gives the hero;
        // Extended and Freestyle give the hero at any difficulty.
        const bool bHeroStands = context.nMode == Data::GAME_MODE_EXTENDED ||
                                 context.nMode == Data::GAME_MODE_FREESTYLE || context.nDifficulty > 5;
        if (context.nActiveHero != a[3])
            m_Data.setTowerTemplateType(-1, -1, -1, nullptr);
        else if (bHeroStands)
            m_Data.setTowerTemplateTypeToHero();
        else
            m_Data.setTowerTemplateType(a[4], -1, -1, nullptr);
        return;
    }
    default: m_Data.setTowerTemplateType(-1, -1, -1, nullptr); return;
    }
}

void MapLoader::applySlots(const Records& records, const MapLoadContext& context)
{
    const MapRecord* pSlot = nullptr;
    TowerTemplate* pTemplate = nullptr;
    for (const MapRecord* p : records) {
        const std::vector<int>& a = p->args;
        // A branch goes to the slot read last. Before the first slot and after a shift both
        // pointers are null, and it is dropped.
        if (p->nKeyword == MapRecord::KW_BRANCH) {
            if (pTemplate != nullptr)
                pTemplate->m_Path.addPath(a[0], a[1], pSlot->args[0], pSlot->args[1], a[2], a[3],
                                          a.size() < 5 || a[4] != 0);
            continue;
        }
        // A slot's preset comes after its last branch.
        if (pSlot != nullptr)
            applyPreset(*pSlot, context);
        pSlot = nullptr;
        pTemplate = nullptr;
        if (p->nKeyword == MapRecord::KW_SLOT) {
            pSlot = p;
            // The pointer is used only until the next slot record, where a new template is added
            // and the pointer is taken afresh.
            pTemplate = m_Data.addTowerTemplate();
            m_Data.setTowerTemplatePos(a[0], a[1]);
        } else if (p->nKeyword == MapRecord::KW_SHIFT) {
            // A shift moves all paths and the slots placed so far, so its place in the file
            // matters: after two slots a shift of 40 moves those two down, and a third slot keeps
            // the y it is given.
            for (int i = 0; i < Data::PATH_COUNT; ++i)
                m_Data.getPathPtr(i)->moveDown(a[0]);
            m_Data.setAllTowerTemplatePosDown(a[0]);
        }
    }
    // The last slot has no following record to trigger its preset.
    if (pSlot != nullptr)
        applyPreset(*pSlot, context);
}

void MapLoader::finish(const MapLoadContext& context, Locals& locals)
{
    m_Host.setInGameSnow(locals.bSnow);
    DataGame& player = m_Data.m_Game;
    m_Host.preparePlayerData(player);
    // Classic mode leaves the profile out and goes by the bonuses of the header's classic record.
    if (context.nMode != Data::GAME_MODE_CLASSIC)
        m_Host.applyProfile(player, locals.nGoldBonus, locals.nLivesBonus, locals.bDoubleLives);
    BXImage* pSoldiers = m_Host.getImageSoldiers();
    m_Host.prepareMapData(player, locals.nGoldBonus, locals.nLivesBonus, locals.nEndTurn, pSoldiers, 0,
                          locals.bDoubleLives);
    // The opponent gets the same bonuses and end turn as the player, but the map's last column
    // where the player gets 0: 479 on a map 480 wide.
    if (context.nMode == Data::GAME_MODE_DUEL)
        m_Host.prepareMapData(m_Data.m_GameOpponent, locals.nGoldBonus, locals.nLivesBonus, locals.nEndTurn, pSoldiers,
                              m_Host.getMapWidth() - 1, locals.bDoubleLives);
}

// Empties what a load puts into Data, so that a failed freestyle build leaves no paths, waves or
// slots of a half-built battle. What the host was told, such as backgrounds and decorations, is
// not taken back here.
void MapLoader::discardMap()
{
    for (int i = 0; i < Data::PATH_COUNT; ++i)
        m_Data.getPathPtr(i)->reset();
    m_Data.m_Game.removeAllWaves();
    m_Data.m_GameOpponent.removeAllWaves();
    m_Data.removeAllTowerTemplates();
}
