// ObjectTower's units: the per-tick state machine, walking on the slot's branches, rally points,
// strolls, knock-back, the chase, the target searches, regeneration, rage, fast-forward and drawing.
#include "battle/ObjectTower.h"

#include "BXAssert.h"
#include "BXGraphics.h"
#include "battle/TowerPath.h"
#include "battle/TintColour.h"
#include "model/AbilityBits.h"
#include "model/Data.h"
#include "model/DataGame.h"
#include "model/DataTower.h"
#include "model/DataTowerType.h"
#include "model/DataTowerUnit.h"
#include "model/DataType.h"
#include "model/DataWalker.h"
#include "model/Res.h"

#include <algorithm>
#include <cstdlib>

namespace {
enum { SOUND_SWING = 50 };
enum { RES_PUSHED = 71, RES_POISONED = 68, RES_DEAD = 85, RES_SPELL = 79 };
// Counted in ticks: it goes into m_nHold, which onUpdateUnit lowers by one per call, and no target
// search runs until it reaches zero.
constexpr int STEP_OUT_HOLD = 50;
// Measured in path points, the same unit as m_nPathIdx, not in pixels.
constexpr int PUSH_DISTANCE = 100;
constexpr int PUSH_HOLD = 45;
constexpr int MELEE_REACH_X = 60;
constexpr int MELEE_REACH_Y = 10;
constexpr int CHASE_REACH_Y = 40;
// 1024 squared, compared with a squared distance so chase needs no square root.
constexpr long long CHASE_MAX_D2 = 1048576;

// A slot without a path reports every branch as empty, so callers treat "no path" and "no such
// branch" alike.
int branchLen(const DataTower& slot, int nSide, int nBranch)
{
    return slot.m_pPath != nullptr ? slot.m_pPath->m_Branch[nSide][nBranch].m_nLen : 0;
}
} // namespace

// Falls back to the tower's own position when there is no path, when the index is negative (a unit
// inside uses it as a countdown) or when it lies past the branch's end. Callers therefore get a
// usable point in each state.
BXPoint ObjectTower::getUnitPos(int nUnit) const
{
    BX_ASSERT(m_pType);
    const DataTowerUnit& u = unit(nUnit);
    if (m_pData->m_pPath != nullptr && u.m_nPathIdx >= 0) {
        const Branch& b = m_pData->m_pPath->m_Branch[u.m_nSide][u.m_nBranch];
        if (u.m_nPathIdx < b.m_nLen)
            return BXPoint(b.m_nX[u.m_nPathIdx], b.m_nY[u.m_nPathIdx]);
    }
    return m_pData->m_Pos;
}

// Takes the old X before the place is overwritten, then turns the unit by the sign of the change.
// A step straight up or down leaves the facing as it was. The index is stored unchecked.
void ObjectTower::moveTo(int n, int nSide, int nBranch, int nIdx)
{
    DataTowerUnit& u = unit(n);
    const int nOldX = getUnitPos(n).m_nX;
    u.m_nSide = nSide;
    u.m_nBranch = nBranch;
    u.m_nPathIdx = nIdx;
    const int nX = getUnitPos(n).m_nX;
    if (nX > nOldX)
        u.m_bFacing = 1;
    else if (nX < nOldX)
        u.m_bFacing = 0;
}

// Asking for the animation already running keeps its frame, so repeated calls don't make it
// stutter. The frame goes back to zero only on a change, or when it has run past the last frame,
// which drawUnit asserts against.
void ObjectTower::setAnim(int n, int nAnim)
{
    DataTowerUnit& u = unit(n);
    if (u.m_nAnim != nAnim) {
        u.m_nAnim = nAnim;
        u.m_nAnimFrame = 0;
    } else if (m_pType != nullptr && u.m_nAnimFrame >= m_pType->m_nFrameCount[nAnim]) {
        u.m_nAnimFrame = 0;
    }
}

namespace {
// A spot on the slot's path; the index counts points outward from the start of the branch.
struct Place {
    int nSide;
    int nBranch;
    int nIdx;
};
} // namespace

// Unit 2, or a lone unit, stands at the start of side 0. Units 0 and 1 take sides 0 and 1, fifty
// points out. If the main branch is too short, the rest is measured on the straight one: with 30
// main points the unit stands at index 20 there. If that is too short as well, the end of the main
// branch serves.
static Place defaultPlace(const DataTower& slot, const DataTowerType& type, int nLevel, int n)
{
    if (n == 2 || type.m_nUnitCount[nLevel] == 1)
        return {0, 0, 0};
    const int nSide = n == 0 ? 0 : 1;
    const int L = branchLen(slot, nSide, TowerPath::BRANCH_MAIN);
    if (L <= 50 && 50 - L < branchLen(slot, nSide, TowerPath::BRANCH_STRAIGHT))
        return {nSide, TowerPath::BRANCH_STRAIGHT, 50 - L};
    if (L <= 50)
        return {nSide, 0, std::max(0, L - 1)};
    return {nSide, 0, 50};
}

void ObjectTower::walkToDefaultPosition(int n)
{
    const Place p = defaultPlace(*m_pData, *m_pType, level(), n);
    walkTo(n, p.nSide, p.nBranch, p.nIdx);
}

void ObjectTower::walkTo(int n, int nSide, int nBranch, int nIdx)
{
    DataTowerUnit& u = unit(n);
    u.m_nTodo = DataTowerUnit::TODO_WALK_TO_POINT;
    u.m_nTodoParam1 = nSide;
    u.m_nTodoParam2 = nBranch;
    u.m_nTodoParam3 = nIdx;
    setAnim(n, DataTowerType::ANIM_WALK);
}

bool ObjectTower::isAtDefaultPosition(int n) const
{
    const DataTowerUnit& u = unit(n);
    const Place p = defaultPlace(*m_pData, *m_pType, level(), n);
    return u.m_nSide == p.nSide && u.m_nBranch == p.nBranch && u.m_nPathIdx == p.nIdx;
}

void ObjectTower::walk(int n)
{
    DataTowerUnit& u = unit(n);
    const int ts = u.m_nTodoParam1;
    const int tb = u.m_nTodoParam2;
    const int ti = u.m_nTodoParam3;
    int nSide = u.m_nSide;
    int nBranch = u.m_nBranch;
    int nIdx = u.m_nPathIdx;
    // At least one step, so a type with speed 0 still arrives in the end.
    int s = std::max<int>(1, m_pType->m_nMoveSpeed);
    while (s > 0) {
        const int nMain = branchLen(*m_pData, nSide, 0);
        if (nSide != ts) {
            if (s <= nIdx) {
                nIdx -= s;
                s = 0;
            } else {
                s -= nIdx;
                if (nBranch == 0) {
                    nSide = ts;
                    nIdx = 0;
                } else {
                    nBranch = 0;
                    nIdx = std::max(0, nMain - 1);
                }
            }
        } else if (nBranch == tb) {
            // Clamped to the target index from either direction, so a fast unit can't overshoot
            // and swing back and forth around it.
            nIdx = nIdx < ti ? std::min(ti, nIdx + s) : std::max(ti, nIdx - s);
            s = 0;
        } else if (nBranch == 0) {
            if (nMain > nIdx + s) {
                nIdx += s;
                s = 0;
            } else {
                s -= nMain - nIdx;
                nBranch = tb;
                nIdx = 0;
            }
        } else if (s <= nIdx) {
            nIdx -= s;
            s = 0;
        } else {
            s -= nIdx;
            nBranch = 0;
            nIdx = std::max(0, nMain - 1);
        }
    }
    moveTo(n, nSide, nBranch, nIdx);
    if (nSide != ts || nBranch != tb || nIdx != ti)
        return;
    if (u.m_nTodo == DataTowerUnit::TODO_GO_INSIDE) {
        // The path index now becomes a negative countdown, which is why the fourth parameter must
        // still be below the fifth. onUpdateUnit raised the fourth on each tick of the way in, so
        // walking time counts toward the wait: 60 ticks walked out of 200 leave -140.
        BX_ASSERT(u.m_nTodoParam4 < u.m_nTodoParam5);
        u.m_nPathIdx = u.m_nTodoParam4 - u.m_nTodoParam5;
        u.m_nTodo = DataTowerUnit::TODO_INSIDE;
    } else {
        BX_ASSERT(u.m_nTodo == DataTowerUnit::TODO_WALK_TO_POINT);
        u.m_nTodo = DataTowerUnit::TODO_STAND;
        setAnim(n, DataTowerType::ANIM_STAND);
    }
}

// Looks for a place d points away and sends the unit there. Positive d leads outward, negative d
// back toward the tower and, past index 0, out on the other side. The search works on local
// copies, so a false return leaves the unit untouched and the caller can try another distance.
bool ObjectTower::setToWalkRandom(int n, int d)
{
    DataTowerUnit& u = unit(n);
    int nSide = u.m_nSide;
    int nBranch = u.m_nBranch;
    int nIdx = u.m_nPathIdx;
    // The pass limit ends the search even if the branch lengths keep d from reaching zero.
    for (int nGuard = 0; d != 0 && nGuard < 16; ++nGuard) {
        if (d > 0) {
            const int L = branchLen(*m_pData, nSide, nBranch);
            if (nIdx + d < L) {
                nIdx += d;
                d = 0;
                continue;
            }
            d -= L - nIdx;
            // Outer branches lead nowhere further, so a stroll that would run past the end of one
            // is refused.
            if (nBranch != 0)
                return false;
            int k = random(1, 3);
            int nTried = 0;
            // Starts from a random outer branch and steps round to the next when it is empty, 3
            // being followed by 1. Three misses mean that none of them has points.
            while (branchLen(*m_pData, nSide, k) == 0 && nTried < 3) {
                k = k == 3 ? 1 : k + 1;
                ++nTried;
            }
            if (nTried == 3)
                return false;
            nBranch = k;
            nIdx = 0;
        } else if (nIdx + d >= 0) {
            nIdx += d;
            d = 0;
        } else if (nBranch == 0) {
            // The sign flips because the rest of the way leads outward on the other side: from
            // index 10 with d = -24, 14 points remain to be walked there.
            d = -(nIdx + d);
            nSide = 1 - nSide;
            nIdx = 0;
        } else {
            d = nIdx + d;
            nBranch = 0;
            nIdx = std::max(0, branchLen(*m_pData, nSide, 0) - 1);
        }
    }
    if (d != 0)
        return false;
    walkTo(n, nSide, nBranch, nIdx);
    return true;
}

// Moves the unit up to PUSH_DISTANCE points at once, without walking. On the side facing the push
// it is first brought back to index 0 and over to the other side, where the rest carries it
// outward. From index 30 on side 1's main branch, a push to the left uses 30 points to reach the
// start and 70 beyond it.
void ObjectTower::pushUnitBack(int n, bool bToLeft)
{
    DataTowerUnit& u = unit(n);
    const int nAway = bToLeft ? 1 : 0;
    int nSide = u.m_nSide;
    int nBranch = u.m_nBranch;
    // A negative index is a countdown and not a place, so it counts as the start of the branch.
    int nIdx = std::max(0, u.m_nPathIdx);
    int nRest = PUSH_DISTANCE;
    while (nSide == nAway && nRest > 0) {
        if (nIdx - nRest >= 0) {
            nIdx -= nRest;
            nRest = 0;
            break;
        }
        nRest -= nIdx;
        nIdx = 0;
        if (nBranch == 0) {
            nSide = 1 - nAway;
        } else {
            nBranch = 0;
            nIdx = std::max(0, branchLen(*m_pData, nSide, 0) - 1);
        }
    }
    if (nSide != nAway && nRest > 0) {
        const int L = branchLen(*m_pData, nSide, nBranch);
        const int nStraight = branchLen(*m_pData, nSide, TowerPath::BRANCH_STRAIGHT);
        if (nIdx + 1 < L - 1) {
            // Stops one point short of the branch's last point, however much of the push is left.
            nIdx = std::min(nIdx + nRest, L - 2);
        } else if (nBranch == 0 && nIdx >= L - 2 && nStraight > 0) {
            nBranch = TowerPath::BRANCH_STRAIGHT;
            nIdx = nStraight - 1;
        }
    }
    moveTo(n, nSide, nBranch, nIdx);
    u.m_nTodo = DataTowerUnit::TODO_STAND;
    // While the hold runs the unit neither searches for enemies nor strolls. onUpdateUnit clears
    // m_nPushed when the hold reaches zero, so the two have to be set together.
    u.m_nHold = PUSH_HOLD;
    u.m_nPushed = PUSH_HOLD;
    setAnim(n, DataTowerType::ANIM_STAND);
}

// Sends the unit to the path point best suited for reaching the walker where it stands now. The
// aim isn't updated on the way; onUpdateUnit searches again every fourth tick and calls this anew.
// If no point qualifies, the unit's orders stay as they are.
void ObjectTower::chase(int n, DataWalker* pWalker)
{
    if (m_pData->m_pPath == nullptr || pWalker->m_pObject == nullptr)
        return;
    const BXPoint w = pWalker->m_pObject->getPos();
    bool bFound = false;
    bool bRow = false;
    long long nBest = CHASE_MAX_D2;
    Place best{0, 0, 0};
    for (int nSide = 0; nSide < TowerPath::SIDE_COUNT; ++nSide)
        for (int nBranch = 0; nBranch < TowerPath::BRANCH_COUNT; ++nBranch) {
            const Branch& b = m_pData->m_pPath->m_Branch[nSide][nBranch];
            // Tests every fourth point, counted from the end so that the last point of each branch
            // is included.
            for (int i = b.m_nLen - 1; i >= 0; i -= 4) {
                const long long dx = b.m_nX[i] - w.m_nX;
                const long long dy = b.m_nY[i] - w.m_nY;
                const long long d = dx * dx + dy * dy;
                const bool bInRow = std::abs(b.m_nY[i] - w.m_nY) <= MELEE_REACH_Y;
                // A point level with the walker beats any other, even a nearer one, because a
                // melee blow reaches only MELEE_REACH_Y up or down. The first such point replaces
                // the best so far whatever its distance; from then on only level points compete.
                if (bInRow && !bRow) {
                    bRow = true;
                    bFound = true;
                    nBest = d;
                    best = {nSide, nBranch, i};
                } else if (bInRow == bRow && d < nBest) {
                    bFound = true;
                    nBest = d;
                    best = {nSide, nBranch, i};
                }
            }
        }
    if (!bFound)
        return;
    walkTo(n, best.nSide, best.nBranch, best.nIdx);
}

// Walkers going forward come before those doing anything else, then the one nearer the gate wins.
// On a tie the candidate wins, and since the searches run from the last walker to the first, that
// favours the lower index. Both walkers need a live m_pObject.
bool ObjectTower::better(const DataWalker* pCandidate, const DataWalker* pBest)
{
    if (pBest == nullptr)
        return true;
    const bool bCandidateForward = pCandidate->m_nTodo == DataWalker::TODO_WALK_FORWARD;
    const bool bBestForward = pBest->m_nTodo == DataWalker::TODO_WALK_FORWARD;
    if (bCandidateForward != bBestForward)
        return bCandidateForward;
    return pCandidate->m_pObject->distanceToGate() <= pBest->m_pObject->distanceToGate();
}

// Armour decides first, either the least or the most; equal armour is settled by better().
bool ObjectTower::betterByArmour(const DataWalker* pCandidate, const DataWalker* pBest, bool bLeast)
{
    if (pBest == nullptr)
        return true;
    const int a = pCandidate->m_nArmor;
    const int b = pBest->m_nArmor;
    return (bLeast ? a < b : a > b) || (a == b && better(pCandidate, pBest));
}

// Says whether a walker may be targeted at all. Distance isn't looked at, so callers combine this
// with a box or ring test.
bool ObjectTower::searchable(const DataWalker* w) const
{
    return w->m_pObject != nullptr && w->m_nTodo != DataWalker::TODO_NOT_SPAWNED &&
           !w->m_pObject->isInWaitingPlace() && !w->m_pObject->isDying();
}

namespace {
const DataWalkerType& typeOf(const DataGame& game, const DataWalker* w)
{
    return game.getData()->getTypes().m_WalkerTypes[w->m_nType];
}
} // namespace

// Picks the best walker, as judged by better(), within a box around p rather than a circle. The
// walker whose serial is in the unit's m_nKillerSerial is passed over. The accept test runs after
// searchable(), so it can use m_pObject without checking it.
template <typename Accept>
DataWalker* ObjectTower::getWalkerInReach(int n, const BXPoint& p, int nReachX, int nReachY, Accept accept) const
{
    DataWalker* pBest = nullptr;
    for (int i = m_pDataGame->m_Walkers.size() - 1; i >= 0; --i) {
        DataWalker* w = m_pDataGame->getWalker(i);
        // Where it stands first: the reach leaves out most enemies at the cost of one look.
        if (w->m_pObject == nullptr)
            continue;
        const BXPoint e = w->m_pObject->getPos();
        if (std::abs(p.m_nY - e.m_nY) > nReachY || std::abs(p.m_nX - e.m_nX) > nReachX)
            continue;
        if (searchable(w) && w->m_nSerial != unit(n).m_nKillerSerial && accept(w) && better(w, pBest))
            pBest = w;
    }
    return pBest;
}

// Leaves out flying and physically immune walkers and, for a tower with COWARDICE, those of rank 2
// and above.
DataWalker* ObjectTower::getMeleeWalkerNear(int n, const BXPoint& p, int nReachX, int nReachY) const
{
    const bool bCoward = (m_pData->m_nSpecial & Special::COWARDICE) != 0;
    return getWalkerInReach(n, p, nReachX, nReachY, [&](const DataWalker* w) {
        const DataWalkerType& t = typeOf(*m_pDataGame, w);
        return !w->m_pObject->isFlying() && !(bCoward && t.m_nRank >= 2) &&
               (t.m_nSpecial & Special::PHYSICAL_IMMUNITY) == 0;
    });
}

// The ring is centred on the tower, not on the unit, and both edges count as inside. Distances are
// compared squared in 64 bits, which avoids the root and overflow. The walker must have an
// m_pObject; callers test that first.
bool ObjectTower::isInRing(const DataWalker* w) const
{
    const long long m = m_pType->m_nMinRadius;
    const long long M = m_pType->m_nRadius[level()];
    const BXPoint e = w->m_pObject->getPos();
    const long long dx = e.m_nX - m_pData->m_Pos.m_nX;
    const long long dy = e.m_nY - m_pData->m_Pos.m_nY;
    return dx * dx + dy * dy >= m * m && dx * dx + dy * dy <= M * M;
}

DataWalker* ObjectTower::getWalkerToAttackMelee(int n) const
{
    return getMeleeWalkerNear(n, getUnitPos(n), MELEE_REACH_X, MELEE_REACH_Y);
}

// Measured from the tower and not from the unit, so a chase doesn't draw the unit further and
// further away from its post.
DataWalker* ObjectTower::getWalkerToChaseMelee(int n) const
{
    return getMeleeWalkerNear(n, m_pData->m_Pos, m_pType->m_nRadius[level()], CHASE_REACH_Y);
}

void ObjectTower::face(int n, int nX)
{
    const int x = getUnitPos(n).m_nX;
    if (nX > x)
        unit(n).m_bFacing = 1;
    else if (nX < x)
        unit(n).m_bFacing = 0;
}

// Fills all three target slots, so nothing from an earlier attack remains. A unit already in the
// attack animation keeps its current frame, as setAnim doesn't restart it.
void ObjectTower::startAttack(int n, DataWalker* pTarget)
{
    DataTowerUnit& u = unit(n);
    u.m_nTodo = DataTowerUnit::TODO_ATTACK;
    u.m_pTarget[0] = pTarget;
    u.m_pTarget[1] = u.m_pTarget[2] = nullptr;
    setAnim(n, DataTowerType::ANIM_ATTACK);
    face(n, pTarget->m_pObject->getPos().m_nX);
}

// Starts the swing three quarters through, so the first blow comes early: with 20 frames it starts
// at 15 and lands five ticks later. The hold only blocks searches and strolls; the attack
// animation runs on meanwhile.
void ObjectTower::holdFirstBlow(int n)
{
    DataTowerUnit& u = unit(n);
    const int c = m_pType->m_nFrameCount[DataTowerType::ANIM_ATTACK];
    u.m_nAnimFrame = 3 * c / 4;
    u.m_nHold = c;
}

// An enemy within reach of the unit is attacked at once; otherwise one within the tower's reach is
// chased. True means that an enemy was found, not that a fight has begun: after a chase the unit
// is still walking.
bool ObjectTower::findEnemyToAttackMelee(int n)
{
    DataTowerUnit& u = unit(n);
    BX_ASSERT(u.m_nTodo != DataTowerUnit::TODO_NOT_USED);
    if (DataWalker* w = getWalkerToAttackMelee(n)) {
        const BXPoint p = getUnitPos(n);
        w->m_pObject->notifyIntentToAttack(m_pData, n, *m_pType, level(), p.m_nX);
        startAttack(n, w);
        holdFirstBlow(n);
        // Played here because the first swing starts at the three-quarter frame and is advanced
        // before onUpdateUnit compares it, so the sound there is skipped for this blow.
        host().playSound3D(p.m_nX, p.m_nY, SOUND_SWING);
        return true;
    }
    if (DataWalker* w = getWalkerToChaseMelee(n)) {
        chase(n, w);
        return true;
    }
    return false;
}

// Runs one full pass per target, each skipping those already chosen, so the slots hold different
// walkers with the best in front. When fewer are in the ring, the remaining slots stay null.
bool ObjectTower::findEnemyToAttackRange(int n, int nKind)
{
    BX_ASSERT(nKind == ATTACK_TYPE_REGULAR || nKind == ATTACK_TYPE_FIRST);
    DataTowerUnit& u = unit(n);
    BX_ASSERT(u.m_nTodo != DataTowerUnit::TODO_NOT_USED);
    const int nTargets = m_pData->m_nType == DataTowerType::RANGER || m_pData->m_nType == 13 ? 3 : 1;
    DataWalker* chosen[3] = {nullptr, nullptr, nullptr};
    for (int k = 0; k < nTargets; ++k) {
        DataWalker* pBest = nullptr;
        for (int i = m_pDataGame->m_Walkers.size() - 1; i >= 0; --i) {
            DataWalker* w = m_pDataGame->getWalker(i);
            // The null test must come first, since isInRing and searchable's later checks go
            // through m_pObject.
            if (w->m_pObject == nullptr || !isInRing(w) || !searchable(w) || w == chosen[0] || w == chosen[1] ||
                (typeOf(*m_pDataGame, w).m_nSpecial & Special::PHYSICAL_IMMUNITY) != 0)
                continue;
            if (better(w, pBest))
                pBest = w;
        }
        if (pBest == nullptr)
            break;
        chosen[k] = pBest;
    }
    if (chosen[0] == nullptr)
        return false;
    startAttack(n, chosen[0]);
    u.m_pTarget[1] = chosen[1];
    u.m_pTarget[2] = chosen[2];
    if (nKind == ATTACK_TYPE_FIRST)
        holdFirstBlow(n);
    return true;
}

// Prefers the most heavily armoured walker in the ring. Unlike the ranged search, it doesn't turn
// down physically immune ones.
bool ObjectTower::findEnemyToAttackMagic(int n, int nKind)
{
    DataTowerUnit& u = unit(n);
    BX_ASSERT(u.m_nTodo != DataTowerUnit::TODO_NOT_USED);
    DataWalker* pBest = nullptr;
    for (int i = m_pDataGame->m_Walkers.size() - 1; i >= 0; --i) {
        DataWalker* w = m_pDataGame->getWalker(i);
        if (w->m_pObject != nullptr && isInRing(w) && searchable(w) && betterByArmour(w, pBest, false))
            pBest = w;
    }
    if (pBest == nullptr)
        return false;
    startAttack(n, pBest);
    const int c = m_pType->m_nFrameCount[DataTowerType::ANIM_ATTACK];
    if (nKind == ATTACK_TYPE_FIRST) {
        holdFirstBlow(n);
    } else if (nKind == ATTACK_TYPE_AGAIN) {
        // A repeated attack skips most of the animation: with 20 frames it resumes at 17, and the
        // blow falls after three more advances.
        u.m_nAnimFrame = std::max(0, c - 3);
        u.m_nHold = c;
    }
    return true;
}

// Lets a mage in mid-attack turn to a MAGE_ENEMY walker close to the tower. A current target that
// is already fighting this tower is kept. Only the target changes; the animation frame runs on, so
// the blow falls when it would have anyway.
bool ObjectTower::findEnemyThatAttackMage(int n)
{
    DataTowerUnit& u = unit(n);
    BX_ASSERT(u.m_nTodo != DataTowerUnit::TODO_NOT_USED);
    BX_ASSERT(u.m_nTodo == DataTowerUnit::TODO_ATTACK);
    const DataWalker* t = u.m_pTarget[0];
    if (t != nullptr && t->m_nTodo == DataWalker::TODO_FIGHT && t->m_pTargetTower == m_pData)
        return false;
    DataWalker* pBest = getWalkerInReach(n, m_pData->m_Pos, MELEE_REACH_X, MELEE_REACH_Y, [&](const DataWalker* w) {
        return (typeOf(*m_pDataGame, w).m_nSpecial & Special::MAGE_ENEMY) != 0;
    });
    if (pBest == nullptr)
        return false;
    // The magic search fills only the first slot, so replacing that one is enough.
    BX_ASSERT(u.m_pTarget[1] == nullptr && u.m_pTarget[2] == nullptr);
    u.m_pTarget[0] = pBest;
    pBest->m_pObject->notifyIntentToAttack(m_pData, n, *m_pType, level(), getUnitPos(n).m_nX);
    face(n, pBest->m_pObject->getPos().m_nX);
    return true;
}

// Clears the pointer but lets the attack go on, so code that reads m_pTarget during an attack must
// expect null, even in the first slot. Units in other states are skipped; startAttack refills the
// slots before the next use.
void ObjectTower::notifyWalkerIsGone(const DataWalker* pWalker)
{
    for (int i = 0; i < UNITS; ++i) {
        DataTowerUnit& u = unit(i);
        if (u.m_nTodo != DataTowerUnit::TODO_ATTACK)
            continue;
        for (DataWalker*& p : u.m_pTarget)
            if (p == pWalker) {
                p = nullptr;
                break;
            }
    }
}

void ObjectTower::takePoison(int n, int r)
{
    DataTowerUnit& u = unit(n);
    if (u.m_nTodo >= DataTowerUnit::TODO_WALK_TO_POINT && r == 0 && u.m_nPoison > 0) {
        dealDamageToUnit(n, 15, -1);
        --u.m_nPoison;
    }
}

void ObjectTower::regenerate(int n)
{
    DataTowerUnit& u = unit(n);
    const int nMax = m_pType->m_nHP[level()];
    if (u.m_nHP < nMax)
        u.m_nHP = std::min(nMax, u.m_nHP + 10);
}

// Eternal rage sinks no lower than 1000, because 999 is lifted straight back. Rage already at zero
// isn't raised here, which is why stepOut has to set the starting value.
void ObjectTower::decayRage(int n)
{
    DataTowerUnit& u = unit(n);
    if ((m_pData->m_nSpecial & Special::RAGE_MASK) == 0 || u.m_nRage <= 0)
        return;
    --u.m_nRage;
    if ((m_pData->m_nSpecial & Special::ETERNAL_RAGE) != 0 && u.m_nRage <= 999)
        u.m_nRage = 1000;
}

// Counts finished animation cycles of all the tower's units together, not ticks. Blows and battle
// cries reset the count, so chatter waits for a quiet spell.
void ObjectTower::countVoiceCycle()
{
    if (++m_nVoiceCycles > m_nNextChatter) {
        m_nVoiceCycles = 0;
        m_nNextChatter = random(120, 480);
        playVoice(VOICE_CHATTER);
    }
}

// Brings a unit out at the start of its side with full health and no poison, targets or running
// effects. The path index must leave its countdown before the unit can walk or be drawn. If both
// rage abilities are present, the later test wins and rage starts at 2000.
void ObjectTower::stepOut(int n)
{
    DataTowerUnit& u = unit(n);
    u.m_nRage = 0;
    if ((m_pData->m_nSpecial & Special::ETERNAL_RAGE) != 0)
        u.m_nRage = 1000;
    if ((m_pData->m_nSpecial & Special::RAGE_MASTERY) != 0)
        u.m_nRage = 2000;
    u.m_nBranch = 0;
    u.m_nPathIdx = 0;
    u.m_nHP = m_pType->m_nHP[level()];
    u.m_nHold = STEP_OUT_HOLD;
    m_nVoiceCycles = 0;
    m_nShowDrinkPotionAnimation[n] = -1;
    m_nShowCastedSpellAnimation[n] = -1;
    u.m_nPoison = 0;
    u.m_nPushed = 0;
    u.m_pTarget[0] = u.m_pTarget[1] = u.m_pTarget[2] = nullptr;
    u.m_nSide = n == 1 ? 1 : 0;
    walkToDefaultPosition(n);
    // Shared by all units, so the first one out speaks and the others stay quiet; -1 means that
    // nothing is waiting.
    if (m_nPendingVoice != -1) {
        playVoice(m_nPendingVoice);
        m_nPendingVoice = -1;
    }
    u.m_bFacing = u.m_nSide == 1 ? 1 : 0;
}

// One tick for one unit: hold or search, then poison, then the current state, then the display
// timers. The state is read after the search, so an attack begun there already advances its
// animation in this same tick.
void ObjectTower::onUpdateUnit(int n)
{
    DataTowerUnit& u = unit(n);
    BX_ASSERT(u.m_nTodo != DataTowerUnit::TODO_NOT_USED);
    const int r = m_pDataGame->m_nTurnCounter & 3;
    if (u.m_nHold > 0) {
        // Searching is spread out: each unit gets one tick in four, the one whose remainder equals
        // its number, so no two units of a tower search on the same tick.
        if (--u.m_nHold == 0)
            u.m_nPushed = 0;
    } else if ((u.m_nTodo == DataTowerUnit::TODO_WALK_TO_POINT || u.m_nTodo == DataTowerUnit::TODO_STAND) && r == n) {
        bool bFound = false;
        switch (m_nAttackClass) {
        case ATTACK_MELEE:
        case ATTACK_MOUNTED: bFound = findEnemyToAttackMelee(n); break;
        case ATTACK_RANGED: bFound = findEnemyToAttackRange(n, ATTACK_TYPE_FIRST); break;
        case ATTACK_MAGIC: bFound = findEnemyToAttackMagic(n, ATTACK_TYPE_FIRST); break;
        default: break;
        }
        if (bFound && m_nVoiceCycles > 59) {
            playVoice(VOICE_BATTLE);
            m_nVoiceCycles = 0;
        }
        if (u.m_nTodo != DataTowerUnit::TODO_ATTACK)
            checkIndustrious();
    }
    takePoison(n, r);
    switch (u.m_nTodo) {
    case DataTowerUnit::TODO_INSIDE:
        // Counts up from a negative value; the unit steps out on the tick it reaches zero.
        if (++u.m_nPathIdx >= 0)
            stepOut(n);
        break;
    case DataTowerUnit::TODO_GO_INSIDE:
    case DataTowerUnit::TODO_WALK_TO_POINT:
        BX_ASSERT(u.m_nPathIdx >= 0);
        BX_ASSERT(u.m_nAnim == DataTowerType::ANIM_WALK);
        if (++u.m_nAnimFrame >= m_pType->m_nFrameCount[u.m_nAnim]) {
            u.m_nAnimFrame = 0;
            countVoiceCycle();
        }
        // Records the time spent walking in, which walk() takes off the wait inside.
        if (u.m_nTodo == DataTowerUnit::TODO_GO_INSIDE)
            ++u.m_nTodoParam4;
        if (r == 0) {
            if (u.m_nTodo == DataTowerUnit::TODO_WALK_TO_POINT && u.m_nPoison == 0)
                regenerate(n);
            decayRage(n);
        }
        // Comes after the frame has advanced, because arriving may switch to the standing
        // animation and restart its frames.
        walk(n);
        break;
    case DataTowerUnit::TODO_STAND:
        BX_ASSERT(u.m_nPathIdx >= 0);
        if (r == 0) {
            regenerate(n);
            decayRage(n);
        }
        if (++u.m_nAnimFrame >= m_pType->m_nFrameCount[u.m_nAnim]) {
            u.m_nAnimFrame = 0;
            countVoiceCycle();
            // Decisions are made only when an animation cycle ends. A held unit keeps standing;
            // one that doesn't wander goes back to its post, which is also how it returns from a
            // chase.
            if (u.m_nHold > 0) {
                setAnim(n, DataTowerType::ANIM_STAND);
            } else if (!m_pType->m_bWander && !isAtDefaultPosition(n)) {
                walkToDefaultPosition(n);
            } else {
                const int q = host().randBit(15);
                if (q == 0) {
                    setAnim(n, DataTowerType::ANIM_IDLE);
                } else if (q >= 7 || !m_pType->m_bWander) {
                    setAnim(n, DataTowerType::ANIM_STAND);
                } else {
                    // With q from 1 to 6 this gives 24 to 64 points. For q = 3 it is 40, tried
                    // inward first. Trying the same distance twice can help, since setToWalkRandom
                    // may draw a different branch.
                    const int d = 8 * q + 16;
                    const bool bInFirst = (q & 2) != 0;
                    const bool bOk = bInFirst ? setToWalkRandom(n, -d) || setToWalkRandom(n, d) || setToWalkRandom(n, -d)
                                              : setToWalkRandom(n, d) || setToWalkRandom(n, -d);
                    if (!bOk)
                        setAnim(n, DataTowerType::ANIM_STAND);
                }
            }
        }
        break;
    case DataTowerUnit::TODO_ATTACK: {
        BX_ASSERT(u.m_nPathIdx >= 0);
        if (r == 0 && m_nAttackClass == ATTACK_MAGIC)
            findEnemyThatAttackMage(n);
        const int c = m_pType->m_nFrameCount[DataTowerType::ANIM_ATTACK];
        if (++u.m_nAnimFrame >= c) {
            // Reset before the damage call, so that a start frame set during that call isn't
            // overwritten.
            u.m_nAnimFrame = 0;
            m_nVoiceCycles = 0;
            bool bEnd = true;
            switch (m_nAttackClass) {
            case ATTACK_RANGED: bEnd = unitDealDamageRange(n); break;
            case ATTACK_MAGIC: bEnd = unitDealDamageMagic(n); break;
            default: bEnd = unitDealDamageMelee(n); break;
            }
            // The damage call may itself have changed the state, and that change must stand.
            // Otherwise the unit rests before it searches again: 15 ticks for a 20-frame attack.
            if (bEnd && u.m_nTodo == DataTowerUnit::TODO_ATTACK) {
                u.m_nHold = 3 * c / 4;
                u.m_nTodo = DataTowerUnit::TODO_STAND;
                u.m_pTarget[0] = u.m_pTarget[1] = u.m_pTarget[2] = nullptr;
                setAnim(n, DataTowerType::ANIM_STAND);
            }
        } else if (m_nAttackClass == ATTACK_MELEE && u.m_nAnimFrame == 3 * c / 4) {
            const BXPoint p = getUnitPos(n);
            host().playSound3D(p.m_nX, p.m_nY, SOUND_SWING);
        }
        break;
    }
    default:
        break;
    }
    // These timers run in every state. The two effect counters use -1 for "not shown", and their
    // last values, 34 and 29, must stay within the limits asserted in drawUnit.
    if (m_nShowUnitHP[n] > 0)
        --m_nShowUnitHP[n];
    if (m_nShowDrinkPotionAnimation[n] >= 0 && ++m_nShowDrinkPotionAnimation[n] > 34)
        m_nShowDrinkPotionAnimation[n] = -1;
    if (m_nShowCastedSpellAnimation[n] >= 0 && ++m_nShowCastedSpellAnimation[n] > 29)
        m_nShowCastedSpellAnimation[n] = -1;
}

// A reduced tick for fast-forward: poison, healing, rage and the wait inside go on, while walking,
// searching, fighting and animation stand still.
void ObjectTower::quickUpdate()
{
    if (m_pType == nullptr)
        return;
    const int r = m_pDataGame->m_nTurnCounter & 3;
    for (int n = 0; n < unitCount(); ++n) {
        DataTowerUnit& u = unit(n);
        BX_ASSERT(u.m_nTodo != DataTowerUnit::TODO_NOT_USED);
        takePoison(n, r);
        if ((u.m_nTodo == DataTowerUnit::TODO_WALK_TO_POINT || u.m_nTodo == DataTowerUnit::TODO_STAND) && r == 0) {
            if (u.m_nPoison == 0)
                regenerate(n);
            decayRage(n);
        }
        // Stops at -1, so nobody steps out during fast-forward; the next onUpdateUnit call brings
        // the unit out.
        if (u.m_nTodo == DataTowerUnit::TODO_INSIDE && u.m_nPathIdx < -1)
            ++u.m_nPathIdx;
    }
}

// Scales health to 32 steps and draws one pixel more, so a sliver shows even at zero: 50 of 200
// gives 8 steps and 9 pixels. At full health the whole fill image is used. Negative health counts
// as zero.
void ObjectTower::drawBar(BXGraphics* pGraphics, int x, int y, int nHP, int nMaxHP)
{
    const Res& res = host().getRes();
    pGraphics->drawImage(m_pUIImage, x, y, res.getRect(Res::RES_HP_FRAME));
    const BXRect& fill = res.getRect(Res::RES_HP_FILL);
    const int f = nMaxHP > 0 ? static_cast<int>(32LL * std::max(0, nHP) / nMaxHP) : 0;
    pGraphics->drawImage(m_pUIImage, x, y, fill.m_nX, fill.m_nY, f >= 32 ? fill.m_nWidth : f + 1, fill.m_nHeight);
}

void ObjectTower::drawUnit(BXGraphics* pGraphics, int n)
{
    const DataTowerUnit& u = unit(n);
    if (u.m_nPathIdx < 0 || u.m_nTodo == DataTowerUnit::TODO_NOT_USED || u.m_nTodo == DataTowerUnit::TODO_INSIDE)
        return;
    BX_ASSERT(u.m_nAnimFrame < m_pType->m_nFrameCount[u.m_nAnim]);
    const int idx = m_pType->m_nFrame[u.m_nAnim][u.m_nAnimFrame];
    BX_ASSERT(idx < m_pType->m_nRectCount);
    const BXRect& R = m_pType->m_Rect[idx];
    const BXPoint& O = m_pType->m_Offset[idx];
    const BXPoint p = getUnitPos(n);
    bool bRight = u.m_bFacing != 0;
    // The frames are stored for a unit facing left. Facing right they are drawn mirrored, so the
    // offset is taken from the opposite edge.
    int x = bRight ? p.m_nX - R.m_nWidth - O.m_nX : p.m_nX + O.m_nX;
    const int y = p.m_nY + O.m_nY;
    if (m_pData->m_nMirrorX != 0) {
        bRight = !bRight;
        // Reflects the rectangle about the mirror axis; the width is subtracted because x must
        // again name the left edge.
        x = m_pData->m_nMirrorX - x - R.m_nWidth;
    }
    if (!pGraphics->isVisible(x, y, R.m_nWidth, R.m_nHeight))
        return;
    // Invisibility hides only the body. The icons, health bar and effects below are still drawn.
    if ((m_pData->m_nSpecial & Special::INVISIBILITY) == 0) {
        unsigned nTint = tintColour(m_pType->m_nColor);
        if (u.m_nRage > 0) {
            // Blue grows first, then red joins in: rage 1000 gives blue 220 and no red, rage 2000
            // gives blue 255 and red 185. Rage replaces the type's own colour.
            const int v = u.m_nRage / 10;
            const int B = v + 120 < 256 ? v + 120 : 255;
            const int Rd = v + 120 < 256 ? 0 : std::min(v - 15, 255);
            nTint = tintColour((Rd << 16) | B);
        }
        if (nTint != 0) {
            if (bRight)
                pGraphics->drawImageMirrorBlend(m_pUnitImage, x, y, R.m_nWidth, R.m_nHeight, R.m_nX, R.m_nY,
                                                R.m_nWidth, R.m_nHeight, nTint, 64);
            else
                pGraphics->drawImageBlend(m_pUnitImage, x, y, R.m_nWidth, R.m_nHeight, R.m_nX, R.m_nY, R.m_nWidth,
                                          R.m_nHeight, nTint, 64);
        } else if (bRight) {
            pGraphics->drawImageMirror(m_pUnitImage, x, y, R.m_nX, R.m_nY, R.m_nWidth, R.m_nHeight);
        } else {
            pGraphics->drawImage(m_pUnitImage, x, y, R);
        }
    }
    const Res& res = host().getRes();
    const int cx = x + m_pType->m_HeadOffset.m_nX + R.m_nWidth / 2;
    const int hy = y + m_pType->m_HeadOffset.m_nY;
    bool bIcon = false;
    // Being pushed takes precedence over poison, and its icon is drawn at half size.
    if (u.m_nPushed > 0 || u.m_nPoison > 0) {
        bIcon = true;
        const BXRect& r = res.getRect(u.m_nPushed > 0 ? RES_PUSHED : RES_POISONED);
        const int w = u.m_nPushed > 0 ? r.m_nWidth / 2 : r.m_nWidth;
        const int h = u.m_nPushed > 0 ? r.m_nHeight / 2 : r.m_nHeight;
        // Folds the frame number into a rise and fall between 0 and 7, so frame 12 gives 3 and the
        // last argument becomes 96.
        int q = u.m_nAnimFrame & 15;
        if (q > 7)
            q = 15 - q;
        pGraphics->drawSpecial(m_pUIImage, cx - w / 2, hy - 8 - h, w, h, r.m_nX, r.m_nY, r.m_nWidth, r.m_nHeight, 32 * q);
    }
    const int nMax = m_pType->m_nHP[level()];
    if (nMax > 0) {
        // The dead marker appears only with no health left and no icon showing. A full bar stays
        // hidden unless its timer runs or the tower is in focus, and a unit going inside shows
        // none.
        if (u.m_nHP > 0 || bIcon) {
            if (u.m_nTodo != DataTowerUnit::TODO_GO_INSIDE &&
                (u.m_nHP < nMax || m_nShowUnitHP[n] > 0 || isInFocus()))
                drawBar(pGraphics, cx - 17, hy - 7, u.m_nHP, nMax);
        } else {
            const BXRect& r = res.getRect(RES_DEAD);
            pGraphics->drawImage(m_pUIImage, cx - r.m_nWidth / 2, hy - r.m_nHeight, r);
        }
    }
    if (m_nShowDrinkPotionAnimation[n] >= 0) {
        BX_ASSERT(m_nShowDrinkPotionAnimation[n] < 7*DRINK_DURATION);
        const BXRect& r = res.getRect(Res::RES_POTION_DRINK + m_nShowDrinkPotionAnimation[n] / DRINK_DURATION);
        pGraphics->drawImage(m_pUIImage, cx - r.m_nWidth / 2, hy - 23 - r.m_nHeight, r);
    }
    if (m_nShowCastedSpellAnimation[n] >= 0) {
        BX_ASSERT(m_nShowCastedSpellAnimation[n] < 6*SPELL_DURATION);
        const BXRect& r = res.getRect(RES_SPELL + m_nShowCastedSpellAnimation[n] / SPELL_DURATION);
        pGraphics->drawImage(m_pUIImage, cx - r.m_nWidth / 2, hy - 8 - r.m_nHeight, r);
    }
}
