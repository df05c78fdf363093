// ObjectWalker: walking, wandering, fighting, hits, death and drawing of one enemy.
#include "battle/ObjectWalker.h"

#include "BXAssert.h"
#include "BXForm.h"
#include "BXGraphics.h"
#include "battle/TintColour.h"
#include "battle/UnitPath.h"
#include "model/AbilityBits.h"
#include "model/ClampToInt.h"
#include "model/Data.h"
#include "model/DataArrow.h"
#include "model/DataGame.h"
#include "model/DataTower.h"
#include "model/DataTowerType.h"
#include "model/DataType.h"
#include "model/DataWalker.h"
#include "model/DataWalkerType.h"
#include "model/Res.h"

#include <algorithm>
#include <cstdlib>

namespace {
// Drives one enemy from its spawn countdown through the waiting area and the attack to its death
// or its arrival at the end of a path. onUpdate() is the hub: it runs the timers, poison and
// slowing, acts on m_nTodo, moves the enemy with moveTo(), and calls decide() when a leg or a
// standing animation has ended. Blows from arrows, magic, units and traps arrive through the
// receive methods and meet in dealDamageToUnit(), which only switches the enemy to dying. The
// record m_pData is shared with the game and is given up at one place, the end of onUpdate(),
// after which the actor must not be used again.
enum { SOUND_GATE = 39, SOUND_ARROW_HIT = 44, SOUND_ARROW_HARD_HIT = 45, SOUND_ATTACK = 50, SOUND_BANSHEE_ATTACK = 51,
       SOUND_GOLEM_STEP = 52, SOUND_POTION = 53, SOUND_MAGIC_HIT = 55 };
enum { RES_STATUS_GIANT = 67, RES_STATUS_POISON = 68, RES_STATUS_SLOW = 69 };
enum { KILL_BY_POISON = 49, KILL_BY_RAGE = 50, KILL_BY_ARMAGEDDON = 52 };
// Added to the counter by each poisoning hit. One unit is used up every fourth turn, so a single
// hit lasts 160 turns and costs up to 40 * 15 = 600 hit points, without regard to armour.
constexpr int POISON_TICKS = 40;
constexpr int POISON_DAMAGE = 15;
constexpr int POTION_HP = 5000;
constexpr int GIANT_MARK = 32000;
// In 256ths: 320 draws a picture at 1.25 times its size, so 40 pixels become 50.
constexpr int GIANT_SCALE = 320;
// Counted in moves, not path points: at speed 3 a leg covers 48 points. decide() relies on a leg
// taking 16 ticks.
constexpr int LEG = 16;            // moves planned per wandering leg
constexpr int FLYER_LIFT = 20;     // pixels a flyer is drawn above its point

// Both types pass over falls and are left out by meteors, as flyers are, and they have an attack
// sound of their own.
bool isBanshee(int nType)
{
    return nType == DataWalkerType::BANSHEE || nType == DataWalkerType::BANSHEE_ELITE;
}
} // namespace

// Clears the effects left in the record and picks this enemy's own wandering limits from the
// length of the waiting area. With a limit of 100 the lower bound falls in 10 to 25 and the upper
// in 70 to 90, so the two cannot cross. The type, record and path are kept as pointers and must
// outlive the actor.
ObjectWalker::ObjectWalker(BXForm* pForm, DataGame* pDataGame, const DataWalkerType* pType, DataWalker* pWalker,
                           UnitPath* pPath, BXImage* pUIImage)
    : Object(pForm, pType->m_pImage)
    , m_pData(pWalker)
    , m_pDataGame(pDataGame)
    , m_pType(pType)
    , m_pPath(pPath)
    , m_pUIImage(pUIImage)
{
    m_pData->m_nPoison = 0;
    m_pData->m_nGiantMark = 0;
    m_pData->m_nSlow = 0;
    addToDrawLayer(1, true);
    // Holds until the first moveTo() with a valid index. A path that starts to the right of this
    // point makes the enemy face right on that first step.
    m_Pos.set(-100, -100);
    // A record created already on its path stands on its point until it first moves.
    if (m_pData->m_nTodo != DataWalker::TODO_NOT_SPAWNED && m_pData->m_nPathIdx >= 0 &&
        m_pData->m_nPathIdx < m_pPath->m_nLen)
        m_Pos.set(m_pPath->m_nX[m_pData->m_nPathIdx], m_pPath->m_nY[m_pData->m_nPathIdx]);
    const int w = m_pPath->m_nWaitingLimit;
    m_nWanderMin = random(w / 10, w / 4);
    m_nWanderMax = random(7 * w / 10, 9 * w / 10);
    BX_ASSERT(m_pType->m_nFrameCount[DataWalkerType::ANIM_STANDBY] == STANDBY_DURATION);
}

// Builds the actor for an existing record; the caller receives the raw pointer from new. The type
// is taken by address from the table in Data, so the record's type number must be a valid index
// and the table must stay in place.
ObjectWalker* ObjectWalker::create(BXForm* pForm, DataGame& game, DataWalker& walker, int nDrawLevel,
                                   BXImage* pUIImage)
{
    Data* pData = game.getData();
    BX_ASSERT(pData != nullptr);
    const DataWalkerType* pType = &pData->getTypes().m_WalkerTypes[walker.m_nType];
    auto* pActor = new ObjectWalker(pForm, &game, pType, &walker, pData->getPathPtr(walker.m_nPath), pUIImage);
    if (nDrawLevel != 1)
        pActor->setDrawLevel(nDrawLevel);
    return pActor;
}

BattleHost& ObjectWalker::host() const { return m_pDataGame->host(); }
Data& ObjectWalker::data() const { return m_pDataGame->data(); }
int ObjectWalker::random(int nLow, int nHigh) const { return m_pDataGame->randomIn(nLow, nHigh); }

int ObjectWalker::pathLen() const
{
    return m_pPath->m_nLen;
}

int ObjectWalker::waitingLimit() const
{
    return m_pPath->m_nWaitingLimit;
}

// Gives the speed of the type, not the current w.m_nSpeed, so planning ignores slowing. The floor
// of 1 matters because callers divide by the result.
int ObjectWalker::moveSpeed() const
{
    return std::max<int>(1, m_pType->m_nMoveSpeed);
}

void ObjectWalker::setDrawLevel(int nLayer)
{
    removeFromDrawLayer(m_nDrawLevel);
    m_nDrawLevel = nLayer;
    addToDrawLayer(nLayer, false);
}

// Asking for the animation already running changes nothing, so a walk carries on without a jump. A
// real change restarts at frame 0, because the old frame number could lie beyond the end of the
// new animation.
void ObjectWalker::setAnim(int nAnim)
{
    if (m_pData->m_nAnim == nAnim)
        return;
    m_pData->m_nAnim = nAnim;
    m_pData->m_nAnimFrame = 0;
}

// Also true for a living enemy whose booked damage already covers its hit points: with 300 left
// and 320 booked it counts as dying before the blow lands.
bool ObjectWalker::isDying() const
{
    return m_pData->m_nTodo == DataWalker::TODO_DIE || m_pData->m_nHP <= m_pData->m_nDamageBooked;
}

bool ObjectWalker::isFlying() const
{
    return m_pType->m_bFlying;
}

// Includes enemies that have not yet entered, since their index is negative.
bool ObjectWalker::isInWaitingPlace() const
{
    return m_pData->m_nPathIdx <= waitingLimit();
}

// Counts the points still ahead: on a path of 200 points, index 199 gives 0.
int ObjectWalker::distanceToGate() const
{
    return pathLen() - m_pData->m_nPathIdx - 1;
}

int ObjectWalker::calcMeleeDamageReceived(int nAttack) const
{
    return DataGame::calcDamage(nAttack, m_pData->m_nArmor);
}

int ObjectWalker::calcMagicDamageReceived(int nAttack) const
{
    return DataGame::calcDamage(nAttack, m_pData->m_nArmor);
}

// Resistance leaves one part in 64: 640 becomes 10, and anything below 64 becomes 0, which
// receiveArrowAttack() treats as a hit without damage.
int ObjectWalker::calcArrowDamageReceived(int nAttack) const
{
    const int d = DataGame::calcDamage(nAttack, m_pData->m_nArmor);
    return (m_pType->m_nSpecial & Special::ARROW_RESISTANCE) != 0 ? d >> 6 : d;
}

// Picks a random aim offset above the enemy's point; y grows downwards, so negative values lie
// higher. Flyers get a larger lift because they are drawn above their point.
BXPoint ObjectWalker::getDeltaTargetArrow()
{
    const int dx = random(-15, 15);
    const int dy = isFlying() ? random(-90, -65) : random(-25, -15);
    return BXPoint(dx, dy);
}

BXPoint ObjectWalker::getDeltaTargetMagic()
{
    const int dx = random(-5, 5);
    const int dy = isFlying() ? random(-60, -52) : random(-35, -17);
    return BXPoint(dx, dy);
}

// Converts the surplus of the maximum hit points over this turn's usual value F back to the scale
// of the type's base value B. The ratio B / F is held with 7 fraction bits. With B 1000, F 2000
// and a maximum of 2400, the ratio is 64 and the result 400 * 64 >> 7 = 200. F is kept at 1 or
// more because it divides; a maximum below F gives a negative result.
int ObjectWalker::reentryHPDelta() const
{
    const long long B = m_pType->m_nHP[m_pData->m_nLevel];
    const long long F = std::max(1, m_pDataGame->calcMonsterHP(static_cast<int>(B), m_pDataGame->m_nTurnCounter, true));
    // Hit points reach the tens of millions in endless passes: the product is formed in 64 bits.
    return clampToInt(((m_pData->m_nMaxHP - F) * ((B << 7) / F)) >> 7);
}

// Puts the enemy on a path point and carries out what that point or the path's end demands.
// Several outcomes replace the enemy with a new one and set m_bFinished, so callers must check
// that flag afterwards. The record stays valid until onUpdate() cleans up.
void ObjectWalker::moveTo(int nIdx)
{
    DataWalker& w = *m_pData;
    w.m_nPathIdx = nIdx;
    const int nLen = pathLen();
    if (nIdx >= nLen) {
        switch (m_pPath->m_nDestType) {
        case UnitPath::DEST_RESPAWN: {
            const UnitPath* pDest = data().getPathPtr(m_pPath->m_nDestParam);
            // The gap between the two paths is the larger of its x and y distances, and stays 0 if
            // either path is empty.
            int nDistance = 0;
            if (pDest->m_nLen > 0 && nLen > 0)
                nDistance = std::max(std::abs(pDest->m_nY[0] - m_pPath->m_nY[nLen - 1]),
                                     std::abs(pDest->m_nX[0] - m_pPath->m_nX[nLen - 1]));
            // Lost hit points and the gap both lengthen the wait. With 600 lost, a gap of 90 and
            // speed 3 the delay is 60 + 1 + 30 = 91, unless the cap is lower.
            const int nDelay = std::min(MAX_REENTRY_DELAY, (w.m_nMaxHP - w.m_nHP) / 10 + 1 + nDistance / moveSpeed());
            // The features go along, so the successor has only the potions still left.
            m_pDataGame->addSpawnWalker(m_pPath->m_nDestParam, 0, w.m_nType, w.m_nLevel, reentryHPDelta(), false,
                                        nDelay, w.m_nFeatures);
            m_bFinished = true;
            break;
        }
        case UnitPath::DEST_CONTINUE: {
            w.m_nPath = m_pPath->m_nDestParam;
            // The overshoot is kept: index 203 on a path of 200 points becomes index 3 on the next
            // one. The same actor and record go on.
            w.m_nPathIdx -= nLen;
            m_pPath = data().getPathPtr(w.m_nPath);
            if (w.m_nPathIdx >= 0 && w.m_nPathIdx < m_pPath->m_nLen) {
                m_Pos.set(m_pPath->m_nX[w.m_nPathIdx], m_pPath->m_nY[w.m_nPathIdx]);
            }
            // The old target was an index on the previous path. It is replaced by the new end if
            // it lies behind the enemy or if the attack has begun.
            if (w.m_nTarget < w.m_nPathIdx || w.m_nAttackTimeDelay == 0)
                w.m_nTarget = m_pPath->m_nLen;
            break;
        }
        default: {
            // Below heroic difficulty an enemy costs one life whatever its type says.
            const int nLives = data().m_nDifficulty < Data::DIFFICULTY_HEROIC ? 1 : m_pType->m_nLives;
            m_pDataGame->reduceLive(nLives);
            host().playSoundNoRestart(SOUND_GATE);
            host().vibrate();
            m_bFinished = true;
            break;
        }
        }
        return;
    }
    // Before entry only the index is recorded; there is no point to stand on yet.
    if (nIdx < 0)
        return;
    const int nPointType = m_pPath->m_nType[nIdx];
    if (nPointType == UnitPath::TYPE_TUNNEL) {
        // Finds where the enemy comes out again. For a tunnel over points 100 to 111 entered at
        // 100, j goes 101, 106, 111, 116 and n ends at 16, so the exit can lie a few points past
        // the tunnel's end. At speed 3 the way through adds 16 / 3 = 5 to the delay.
        int j = nIdx + 1;
        int n = 1;
        // Only every fifth point of a tunnel is looked at.
        while (j < nLen && m_pPath->m_nType[j] == UnitPath::TYPE_TUNNEL) {
            j += 5;
            n += 5;
        }
        const int nDelay = std::min(MAX_REENTRY_DELAY, (w.m_nMaxHP - w.m_nHP) / 10 + 1 + n / moveSpeed());
        m_pDataGame->addSpawnWalker(data().getPath(m_pPath), j, w.m_nType, w.m_nLevel, reentryHPDelta(), false, nDelay,
                                    w.m_nFeatures);
        m_bFinished = true;
        return;
    }
    const int nX = m_pPath->m_nX[nIdx];
    const int nY = m_pPath->m_nY[nIdx];
    if (nPointType != UnitPath::TYPE_WALK) {
        BX_ASSERT(m_pPath->m_nType[nIdx] == UnitPath::TYPE_FALL);
        // Flyers and banshees go on along the path as if this were ordinary ground; for others a
        // falling enemy takes over and this actor ends.
        if (!isFlying() && !isBanshee(w.m_nType)) {
            m_pDataGame->addFallingWalker(nX, nY, w.m_nType, w.m_nLevel, w.m_bFacing, reentryHPDelta(), false, false, -3,
                                          0, -1);
            m_bFinished = true;
            return;
        }
    }
    // Equal x values keep the old facing, so an enemy does not turn on a vertical stretch.
    if (nX > m_Pos.m_nX)
        w.m_bFacing = true;
    else if (nX < m_Pos.m_nX)
        w.m_bFacing = false;
    m_Pos.set(nX, nY);
}

// Moves the current animation on by one picture and returns true on the tick it wraps to 0. With 8
// pictures that is the step from 7. The frame thus stays in the range that onDraw() asserts.
bool ObjectWalker::advanceFrame()
{
    DataWalker& w = *m_pData;
    const int n = m_pType->m_nFrameCount[w.m_nAnim];
    if (++w.m_nAnimFrame >= n) {
        w.m_nAnimFrame = 0;
        return true;
    }
    return false;
}

// Called when the countdown in the path index reaches 0. The first target is a random point
// between the wandering limits; once it is reached, decide() takes over.
void ObjectWalker::enterPath()
{
    DataWalker& w = *m_pData;
    w.m_nTodo = DataWalker::TODO_WALK_FORWARD;
    setAnim(DataWalkerType::ANIM_WALK);
    w.m_nTarget = random(m_nWanderMin, m_nWanderMax);
    m_nShowHP = 0;
    moveTo(0);
}

// Starts the attack from the waiting point, wherever the enemy had wandered to, and sends it to
// the end of the path. onUpdate() has already set the delay to 0, which moveTo() reads when it
// continues on another path.
void ObjectWalker::beginAttack()
{
    DataWalker& w = *m_pData;
    m_pDataGame->incAttackingWalkerCount(m_pData);
    moveTo(waitingLimit());
    w.m_nTodo = DataWalker::TODO_WALK_FORWARD;
    setAnim(DataWalkerType::ANIM_WALK);
    w.m_nTarget = pathLen();
    const int nWalkFrames = m_pType->m_nFrameCount[DataWalkerType::ANIM_WALK];
    // Chosen after setAnim(), which may reset the frame to 0. A random start puts enemies that set
    // off together out of step. The test avoids asking for a random number out of 0.
    w.m_nAnimFrame = nWalkFrames > 0 ? host().rand(nWalkFrames) : 0;
    // Bit 0 is cleared as it is used, so a successor that inherits the features does not go
    // through this again.
    if ((w.m_nFeatures & 0x1) != 0) {
        w.m_nFeatures &= ~0x1;
        m_nShowDrinkPotionAnimation = 0;
        w.m_nGiantMark = GIANT_MARK;
        host().playSound3D(m_Pos.m_nX, m_Pos.m_nY, SOUND_POTION);
    }
}

// Ends a fight and sends the enemy on to the end of the path. Clearing the target tower keeps a
// later poison kill from being credited to a guild it no longer fights.
void ObjectWalker::walkOn()
{
    DataWalker& w = *m_pData;
    w.m_nTodo = DataWalker::TODO_WALK_FORWARD;
    setAnim(DataWalkerType::ANIM_WALK);
    w.m_nTarget = pathLen();
    w.m_pTargetTower = nullptr;
}

// Runs one tick and returns false once the enemy has left the game. The first part handles one of
// three cases: still waiting to enter, the tick its attack starts, or ordinary life. Whenever that
// part sets m_bFinished, control falls through to the clean-up, also on the tick of entry or
// attack.
bool ObjectWalker::onUpdate(int /*nElapsed*/)
{
    DataWalker& w = *m_pData;
    bool bReached = false;
    if (!m_bFinished) {
        if (w.m_nTodo == DataWalker::TODO_NOT_SPAWNED) {
            BX_ASSERT(m_pData->m_nPathIdx < 0);
            // A negative index is the countdown to entry: an enemy at -30 enters on the 30th tick.
            if (++w.m_nPathIdx >= 0)
                enterPath();
            if (!m_bFinished)
                return true;
        } else if (w.m_nAttackTimeDelay == 1 && w.m_nTodo != DataWalker::TODO_DIE) {
            // Must come before beginAttack(): if the move in there ends the enemy, the clean-up
            // below would otherwise take it for one whose attack had not begun.
            w.m_nAttackTimeDelay = 0;
            beginAttack();
            if (!m_bFinished)
                return true;
        } else {
            // While its attack delay runs the enemy paces its waiting area (the wandering of
            // decide()); only the tick that ends the delay does nothing else.
            if (w.m_nAttackTimeDelay > 0 && w.m_nTodo != DataWalker::TODO_DIE)
                --w.m_nAttackTimeDelay;
            if (m_nShowHP > 0)
                --m_nShowHP;
            // -1 means that no potion is being drunk. From 0 the counter runs through seven
            // pictures of DRINK_DURATION ticks each.
            if (m_nShowDrinkPotionAnimation >= 0 && ++m_nShowDrinkPotionAnimation >= 7 * DRINK_DURATION)
                m_nShowDrinkPotionAnimation = -1;

            // Poison and slowing act on every fourth turn, and only on enemies that are in play
            // and not dying.
            if (w.m_nTodo >= DataWalker::TODO_WALK_FORWARD && w.m_nTodo <= DataWalker::TODO_FIGHT &&
                m_pDataGame->m_nTurnCounter % 4 == 0) {
                if (w.m_nPoison > 0) {
                    const bool bFighting = w.m_nTodo == DataWalker::TODO_FIGHT;
                    DataTower* pSlot = w.m_pTargetTower;
                    const int nHP = w.m_nHP;
                    if (dealDamageToUnit(POISON_DAMAGE)) {
                        // Poison pays a coin only if the enemy dies while fighting a unit of a
                        // guild with the greed ability.
                        if (bFighting && pSlot != nullptr && (pSlot->m_nSpecial & Special::GREED) != 0 &&
                            nHP <= POISON_DAMAGE) {
                            m_pDataGame->addGold(1);
                            dropCoin(pSlot, m_Pos.m_nX + m_pType->m_HeadOffset.m_nX, m_Pos.m_nY - 50);
                        }
                        m_pDataGame->tracker().trackKill(KILL_BY_POISON);
                    }
                    --w.m_nPoison;
                }
                if (w.m_nSlow > 0) {
                    // The counter is in turns, so each step takes off 4: a value of 10 goes to 6,
                    // 2 and then 0, and the type's full speed returns.
                    w.m_nSlow -= 4;
                    if (w.m_nSlow <= 0) {
                        w.m_nSlow = 0;
                        w.m_nSpeed = m_pType->m_nMoveSpeed;
                    }
                }
            }

            // The state is read afresh here, so an enemy just killed by poison starts on its death
            // animation in this same tick.
            switch (w.m_nTodo) {
            case DataWalker::TODO_WALK_FORWARD: {
                advanceFrame();
                if ((m_pType->m_nSpecial & Special::GOLEM) != 0 && (w.m_nAnimFrame == 16 || w.m_nAnimFrame == 64))
                    host().playSound3D(m_Pos.m_nX, m_Pos.m_nY, SOUND_GOLEM_STEP);
                int nNext = w.m_nPathIdx + w.m_nSpeed;
                // A target counts as reached only when the step would go past it. From 97 at speed
                // 3 with target 100, the enemy lands on 100 first and reports it on the next tick.
                bReached = nNext > w.m_nTarget;
                if (bReached)
                    nNext = w.m_nTarget;
                // Until the delay has run out nobody passes the waiting point: from 98 at speed 3
                // with the limit at 100, the step is cut to 100 and the enemy stands.
                if (w.m_nAttackTimeDelay > 0 && nNext > waitingLimit()) {
                    w.m_nTodo = DataWalker::TODO_FREE;
                    setAnim(DataWalkerType::ANIM_STANDBY);
                    nNext = waitingLimit();
                }
                moveTo(nNext);
                break;
            }
            case DataWalker::TODO_WALK_BACK: {
                advanceFrame();
                if ((m_pType->m_nSpecial & Special::GOLEM) != 0 && (w.m_nAnimFrame == 16 || w.m_nAnimFrame == 64))
                    host().playSound3D(m_Pos.m_nX, m_Pos.m_nY, SOUND_GOLEM_STEP);
                int nNext = w.m_nPathIdx - w.m_nSpeed;
                bReached = nNext < w.m_nTarget;
                if (bReached)
                    nNext = w.m_nTarget;
                // A leg back may be planned past the start of the path; the enemy then stops at
                // point 0, as a negative index would mean not yet entered.
                if (nNext < 0) {
                    w.m_nTodo = DataWalker::TODO_FREE;
                    setAnim(DataWalkerType::ANIM_STANDBY);
                    nNext = 0;
                }
                moveTo(nNext);
                break;
            }
            case DataWalker::TODO_FREE:
                // Standing lasts for one run of the animation, after which decide() chooses again.
                bReached = advanceFrame();
                break;
            case DataWalker::TODO_FIGHT:
                fight();
                break;
            case DataWalker::TODO_DIE:
                if (++w.m_nAnimFrame >= m_pType->m_nFrameCount[DataWalkerType::ANIM_DEATH]) {
                    // Goes back to the last picture so that the frame stays a valid index. Gold
                    // and score are paid here, when the animation ends, not when the fatal blow
                    // falls.
                    w.m_nAnimFrame = std::max(0, m_pType->m_nFrameCount[DataWalkerType::ANIM_DEATH] - 1);
                    m_pDataGame->addGoldForKillingEnemy(m_pType->m_nGold);
                    m_pDataGame->addScore(data().calcScore(m_pType->m_nScore, w.m_nLevel));
                    m_bFinished = true;
                }
                break;
            default:
                break;
            }
        }
    }

    if (m_bFinished) {
        // Corpse and crew are made before the record is removed, since both read it. The attack
        // delay does not run while an enemy dies, so a value above 0 still shows here that it
        // never attacked.
        if (w.m_nTodo == DataWalker::TODO_DIE) {
            leaveCorpse();
            if (w.m_nType == TYPE_WAR_MACHINE)
                releaseCrew();
        }
        // An enemy that leaves before its attack began (killed in the waiting area) is counted as
        // attacking, so that the state's count of attackers stays balanced.
        if (w.m_nAttackTimeDelay > 0 || w.m_nTodo == DataWalker::TODO_NOT_SPAWNED) {
            w.m_nAttackTimeDelay = 0;
            if (w.m_nTodo == DataWalker::TODO_NOT_SPAWNED)
                w.m_nTodo = DataWalker::TODO_FREE;
            ++m_pDataGame->m_nAttackingWalkerCount;
        }
        // Nothing may touch m_pData after this, and the methods of this class use it without a
        // null test. Returning false ends the actor's updates.
        m_pDataGame->removeWalker(m_pData);
        m_pData = nullptr;
        return false;
    }
    // Runs only for an enemy that is still in play, after its move, so decide() plans from the new
    // position.
    if (bReached)
        decide();
    return true;
}

// Chooses what to do next once a leg or a standing animation is over. Before the attack the enemy
// wanders at random, but only as long as it can still be at the waiting point when the delay ends.
void ObjectWalker::decide()
{
    DataWalker& w = *m_pData;
    const int s = moveSpeed();
    const int W = waitingLimit();
    // The target may lie beyond the waiting point; onUpdate() stops the enemy there.
    auto walkForward = [&] {
        w.m_nTodo = DataWalker::TODO_WALK_FORWARD;
        w.m_nTarget = w.m_nPathIdx + LEG * s;
        setAnim(DataWalkerType::ANIM_WALK);
    };
    auto stand = [&](int nAnim) {
        w.m_nTodo = DataWalker::TODO_FREE;
        setAnim(nAnim);
    };
    auto forward = [&] {
        if (w.m_nPathIdx == W)
            stand(DataWalkerType::ANIM_STANDBY);
        else
            walkForward();
    };
    // The attack has begun, so there is no more wandering: the target is the end of the path.
    if (w.m_nAttackTimeDelay == 0) {
        w.m_nTodo = DataWalker::TODO_WALK_FORWARD;
        w.m_nTarget = pathLen();
        setAnim(DataWalkerType::ANIM_WALK);
        return;
    }
    // Ticks to spare after walking to the waiting point, with the walk rounded up. With W 100,
    // index 40 and speed 3 the walk takes 62 / 3 = 20 ticks, so a delay of 50 leaves 30. With 15
    // or fewer, less than one leg, it heads forward.
    const int t = w.m_nAttackTimeDelay - (W - 1 - w.m_nPathIdx + s) / s;
    if (t <= 15) {
        forward();
        return;
    }
    // A roll of 0 keeps an enemy going in its present direction for another leg, without the wider
    // choice below.
    if (w.m_nTodo == DataWalker::TODO_WALK_FORWARD && host().randBit(1) == 0) {
        walkForward();
        return;
    }
    // A leg back costs its 16 ticks twice, out and home again, so at least 32 must be to spare.
    if (w.m_nTodo == DataWalker::TODO_WALK_BACK && t > 31 && host().randBit(1) == 0) {
        w.m_nTarget = w.m_nPathIdx - LEG * s;
        setAnim(DataWalkerType::ANIM_WALK);
        return;
    }
    // Rolls until a choice is allowed: 12 and up goes forward, 8 to 11 back, 0 to 7 stands. Beyond
    // its own wandering limit a direction is refused and rolled again; standing is never refused,
    // so the loop can end at any position.
    for (;;) {
        const int r = host().randBit(15);
        if (r >= 12) {
            if (w.m_nPathIdx > m_nWanderMax)
                continue;
            forward();
            return;
        }
        if (r >= 8) {
            if (w.m_nPathIdx < m_nWanderMin)
                continue;
            if (t > 31) {
                w.m_nTodo = DataWalker::TODO_WALK_BACK;
                w.m_nTarget = w.m_nPathIdx - LEG * s;
                setAnim(DataWalkerType::ANIM_WALK);
            } else {
                forward();
            }
            return;
        }
        // The idle animation is shown only if all of it fits in the spare time; otherwise the
        // enemy takes the standby one.
        if (r == 0)
            stand(t >= m_pType->m_nFrameCount[DataWalkerType::ANIM_IDLE] ? DataWalkerType::ANIM_IDLE
                                                                          : DataWalkerType::ANIM_STANDBY);
        else
            stand(DataWalkerType::ANIM_STANDBY);
        return;
    }
}

// Runs one tick of the swing. The blow falls when the attack animation wraps, and spells and
// sounds are tied to frames on the way: with 20 pictures the spell comes at frame 10 and the sound
// at 15.
void ObjectWalker::fight()
{
    DataWalker& w = *m_pData;
    const int n = m_pType->m_nFrameCount[DataWalkerType::ANIM_ATTACK];
    if (advanceFrame()) {
        // This blow goes to the game with the enemy's position instead of to a single unit. The
        // turn is noted so that notifyIntentToAttack() cannot stop the enemy again within it.
        if ((m_pType->m_nSpecial & Special::KNOCKBACK) != 0) {
            m_pDataGame->dealSplashDamageWithPush(m_pData, *m_pType, w.m_nLevel, m_Pos);
            walkOn();
            m_nKnockbackTurn = m_pDataGame->m_nTurnCounter;
            return;
        }
        DataTower* pSlot = w.m_pTargetTower;
        // Starts as the enemy's own x, so if the call below leaves it alone the facing does not
        // change.
        int nUnitX = m_Pos.m_nX;
        // A missing guild or a true answer from receiveAttack() ends the fight; otherwise the
        // swing starts over against the same unit.
        if (pSlot == nullptr || pSlot->m_pObject == nullptr ||
            pSlot->m_pObject->receiveAttack(m_pData, w.m_nTargetUnit, *m_pType, w.m_nLevel, m_Pos.m_nX, nUnitX)) {
            walkOn();
            return;
        }
        if (nUnitX > m_Pos.m_nX)
            w.m_bFacing = true;
        else if (nUnitX < m_Pos.m_nX)
            w.m_bFacing = false;
        return;
    }
    if (w.m_nAnimFrame == n / 2) {
        // The spell power is scaled in 64 bits and then clamped: 500 gives 400 for the meteors and
        // 1600 for the armageddon.
        if (w.m_nType == TYPE_OGRE_MAGI)
            m_pDataGame->castMeteorShowerToAll(clampToInt(static_cast<long long>(w.m_nSpellPower) * 8 / 10), false);
        else if (w.m_nType == 28 || w.m_nType == 29)
            host().inflictArmageddon(clampToInt(static_cast<long long>(w.m_nSpellPower) * 32 / 10), m_pData, nullptr);
    } else if (w.m_nAnimFrame == 3 * n / 4) {
        host().playSound3D(m_Pos.m_nX, m_Pos.m_nY, isBanshee(w.m_nType) ? SOUND_BANSHEE_ATTACK : SOUND_ATTACK);
    }
}

// A unit asks this enemy to stop and fight. Returns true only if the enemy is then fighting
// exactly that unit of that guild, so one busy with another unit answers false. Only an enemy
// walking forward can be stopped, and one without an attack value keeps walking.
bool ObjectWalker::notifyIntentToAttack(DataTower* pTower, int nUnit, const DataTowerType& unitType, int /*nLevel*/,
                                        int nUnitX)
{
    DataWalker& w = *m_pData;
    if (w.m_nTodo >= DataWalker::TODO_DIE)
        return false;
    // A knock-back enemy walks on after its blow, and a unit's blow landing in that same tick
    // (guilds update after enemies) does not stop it again: a unit its blow passes over (a
    // rider) would otherwise hold it for good, every swing started over in step with its own.
    if (w.m_nTodo == DataWalker::TODO_WALK_FORWARD && m_nKnockbackTurn != m_pDataGame->m_nTurnCounter) {
        const bool bOnFoot = pTower->m_pObject != nullptr && pTower->m_pObject->getAttackClass() == 0;
        // A unit on foot cannot hold an enemy that is more than 2 faster: speed 2 against 5 fails,
        // as 4 < 5. The enemy's current speed counts, so slowing can make it catchable.
        if (bOnFoot && unitType.m_nMoveSpeed + 2 < w.m_nSpeed)
            return false;
        if (w.m_nAttack > 0) {
            w.m_nTodo = DataWalker::TODO_FIGHT;
            w.m_pTargetTower = pTower;
            w.m_nTargetUnit = nUnit;
            setAnim(DataWalkerType::ANIM_ATTACK);
            if (nUnitX > m_Pos.m_nX)
                w.m_bFacing = true;
            else if (nUnitX < m_Pos.m_nX)
                w.m_bFacing = false;
        }
    }
    return w.m_nTodo == DataWalker::TODO_FIGHT && w.m_pTargetTower == pTower && w.m_nTargetUnit == nUnit;
}

bool ObjectWalker::dealDamageToUnit(int nDamage)
{
    DataWalker& w = *m_pData;
    w.m_nHP -= nDamage;
    if (w.m_nHP > 0) {
        // Reached only with hit points left, so a potion cannot bring back an enemy that the blow
        // has killed.
        checkPotion(nDamage);
        m_nShowHP = SHOW_HP_TICKS;
        return false;
    }
    m_pDataGame->notifyWalkerIsGone(m_pData);
    checkForUnlock();
    m_pDataGame->tracker().track(m_pType->m_nTrackID);
    w.m_nHP = 0;
    w.m_nTodo = DataWalker::TODO_DIE;
    // Callers that need the target for rewards must have read it before this.
    w.m_pTargetTower = nullptr;
    setAnim(DataWalkerType::ANIM_DEATH);
    host().playDeathVoice(w.m_nType, m_Pos.m_nX, m_Pos.m_nY);
    m_nShowHP = 0;
    m_nShowDrinkPotionAnimation = -1;
    notifyDeath();
    return true;
}

// Takes hit points from an enemy that stands or walks forward. It differs from dealDamageToUnit()
// in that it does not report a kill and does not call notifyDeath(), so no further enemies are
// released.
void ObjectWalker::reduceHP(int nAmount)
{
    DataWalker& w = *m_pData;
    BX_ASSERT(m_pData->m_nTodo == DataWalker::TODO_FREE || m_pData->m_nTodo == DataWalker::TODO_WALK_FORWARD);
    w.m_nHP -= nAmount;
    if (w.m_nHP > 0) {
        checkPotion(nAmount);
        m_nShowHP = SHOW_HP_TICKS;
        return;
    }
    m_pDataGame->notifyWalkerIsGone(m_pData);
    checkForUnlock();
    m_pDataGame->tracker().track(m_pType->m_nTrackID);
    w.m_nHP = 0;
    w.m_nTodo = DataWalker::TODO_DIE;
    setAnim(DataWalkerType::ANIM_DEATH);
    host().playDeathVoice(w.m_nType, m_Pos.m_nX, m_Pos.m_nY);
    m_nShowHP = 0;
    m_nShowDrinkPotionAnimation = -1;
}

// Drinks potions after a blow that was survived. Their number, 0 to 15, is held in bits 1 to 4 of
// m_nFeatures.
void ObjectWalker::checkPotion(int nDamage)
{
    DataWalker& w = *m_pData;
    int p = (w.m_nFeatures >> 1) & 0xF;
    if (p <= 0)
        return;
    // Drinks when one more blow of this size would leave 100 or less, or at a quarter of the
    // maximum. With a maximum of 30000, 1500 left and damage 400 the threshold is 7500: the first
    // potion gives 6500, the second 11500, and the loop stops.
    const int T = std::max(nDamage + 100, w.m_nMaxHP / 4);
    while (w.m_nHP <= T) {
        m_nShowDrinkPotionAnimation = 0;
        host().playSound3D(m_Pos.m_nX, m_Pos.m_nY, SOUND_POTION);
        w.m_nHP = static_cast<int>(std::min<long long>(static_cast<long long>(w.m_nHP) + POTION_HP, w.m_nMaxHP));
        --p;
        // Writes back the count alone: features of 0x07 hold three potions, and after one they
        // become 0x05 with bit 0 untouched.
        w.m_nFeatures = (w.m_nFeatures & ~0x1E) | (p << 1);
        // Full health must end the loop, because the threshold can be higher than the maximum.
        if (w.m_nHP == w.m_nMaxHP || p == 0)
            break;
    }
}

// Credits the coin to the guild, if there is one, and adds it to the scene. Callers add the gold
// themselves.
void ObjectWalker::dropCoin(DataTower* pSlot, int nX, int nY)
{
    if (pSlot != nullptr)
        ++pSlot->m_nCoins;
    m_pDataGame->addDroppedCoin(nX, nY);
}

// Returns true if the enemy is dead or already doomed by booked damage, false if it is still worth
// shooting at. Poison takes hold even if armour stops the arrow.
bool ObjectWalker::receiveArrowAttack(DataArrow& arrow)
{
    DataWalker& w = *m_pData;
    if (w.m_nTodo == DataWalker::TODO_DIE)
        return true;
    const int d = calcArrowDamageReceived(arrow.m_nDamage);
    const bool bPoison = (arrow.m_nFlags & DataArrow::FLAG_POISON) != 0;
    if (bPoison && !m_pType->isPoisonImmune())
        w.m_nPoison += POISON_TICKS;
    // A resistant enemy makes no sound for a hit under 10.
    if (d >= 10)
        host().playSound(SOUND_ARROW_HARD_HIT);
    else if ((m_pType->m_nSpecial & Special::ARROW_RESISTANCE) == 0)
        host().playSound(SOUND_ARROW_HIT);
    if (d > 0) {
        // Booked damage is taken back as it turns into real damage. With 300 hit points and 200
        // booked, a hit of 200 leaves 100 and 0; were the 200 kept, isDying() would give up an
        // enemy that lives on.
        w.m_nDamageBooked = std::max(0, w.m_nDamageBooked - d);
        if (dealDamageToUnit(d)) {
            if (bPoison)
                m_pDataGame->tracker().trackKill(KILL_BY_POISON);
            return true;
        }
    }
    m_nShowHP = SHOW_HP_TICKS;
    return isDying();
}

// Handles a magic hit, with bBooked telling whether its damage was booked beforehand and has to be
// taken back. The result means the same as in receiveArrowAttack().
bool ObjectWalker::receiveMagicAttack(DataArrow& arrow, bool bBooked, int nSpell, bool bPlaySound)
{
    DataWalker& w = *m_pData;
    if (w.m_nTodo == DataWalker::TODO_DIE)
        return true;
    int d = calcMagicDamageReceived(arrow.m_nDamage);
    if ((m_pType->m_nSpecial & Special::LIGHTNING_RESISTANCE) != 0 && nSpell == SPELL_LIGHTNING)
        d >>= 6;
    if (bPlaySound)
        host().playSound(SOUND_MAGIC_HIT);
    if ((arrow.m_nFlags & DataArrow::FLAG_SLOW) != 0 && (m_pType->m_nSpecial & Special::SLOW_IMMUNITY) == 0) {
        // The slowing time grows with the damage and shrinks with armour: damage 200 against
        // armour 60 gives (200 - 20) / 10 = 18 turns.
        const int s = (arrow.m_nDamage - w.m_nArmor / 3) / 10;
        if (s > 0) {
            // Only the first slowing halves the speed, rounded up, so 5 becomes 3. Later hits just
            // lengthen it.
            if (w.m_nSlow == 0)
                w.m_nSpeed = std::max(1, (m_pType->m_nMoveSpeed + 1) / 2);
            w.m_nSlow += s;
        }
    }
    if (d > 0) {
        if (bBooked)
            w.m_nDamageBooked = std::max(0, w.m_nDamageBooked - d);
        if (dealDamageToUnit(d)) {
            if ((arrow.m_nFlags & DataArrow::FLAG_GREED) != 0) {
                m_pDataGame->addGold(1);
                dropCoin(arrow.m_pTower, m_Pos.m_nX, m_Pos.m_nY - 50);
            }
            return true;
        }
    }
    m_nShowHP = SHOW_HP_TICKS;
    return isDying();
}

// Takes a blow from a guild's unit. Returns false only if the enemy survives and is now fighting
// that unit; true tells that there is no fight to carry on, whether through death, distance or an
// enemy that will not stop.
bool ObjectWalker::receiveAttack(DataTower* pTower, int nUnit, const DataTowerType& unitType, int nLevel, int nRage,
                                 int nUnitX, int nUnitY)
{
    DataWalker& w = *m_pData;
    if (w.m_nTodo == DataWalker::TODO_DIE)
        return true;
    if (std::abs(m_Pos.m_nX - nUnitX) > 80 || std::abs(m_Pos.m_nY - nUnitY) > 20)
        return true;
    // The level is clamped to the table, and the sum is kept in 64 bits because the bonuses below
    // multiply it.
    long long a = unitType.m_nAttack[std::clamp(nLevel, 0, DataTowerType::MAX_LEVEL - 1)];
    bool bGolemKill = false;
    if (pTower->m_nSpecial != 0) {
        if ((pTower->m_nSpecial & Special::GOLEM_SLAYER) != 0 && (m_pType->m_nSpecial & Special::GOLEM) != 0) {
            a *= 3;
            bGolemKill = true;
        }
        // Rage adds a share of the attack after any tripling: 1000 with rage 500 gains 1000 * 500
        // / 2500 = 200. A guild with no special ability gets none.
        if (nRage > 0)
            a += a * nRage / 2500;
    }
    const int d = calcMeleeDamageReceived(clampToInt(a));
    if ((pTower->m_nSpecial & Special::POISON) != 0 && !m_pType->isPoisonImmune())
        w.m_nPoison += POISON_TICKS;
    if ((pTower->m_nSpecial2 & Special2::VAMPIRIC) != 0 && pTower->m_pObject != nullptr)
        pTower->m_pObject->addHP(nUnit, (d / 2) / 10);
    host().playSoundHitSword(m_Pos.m_nX, m_Pos.m_nY);
    // Counts more than kills: each blow adds 1, and a kill adds twice the type's gold, so a fatal
    // blow on an enemy worth 30 adds 61.
    ++pTower->m_nKills;
    if (dealDamageToUnit(d)) {
        pTower->m_nKills = clampToInt(pTower->m_nKills + 2LL * m_pType->m_nGold);
        if ((pTower->m_nSpecial & Special::GREED) != 0) {
            m_pDataGame->addGold(1);
            dropCoin(pTower, m_Pos.m_nX + m_pType->m_HeadOffset.m_nX, m_Pos.m_nY - 50);
        }
        if ((pTower->m_nSpecial & Special::RAGE_MASK) != 0 && nRage > 0)
            m_pDataGame->tracker().trackKill(KILL_BY_RAGE);
        if ((pTower->m_nSpecial & Special::POISON) != 0)
            m_pDataGame->tracker().trackKill(KILL_BY_POISON);
        if (bGolemKill && m_pDataGame->changedProfile() != nullptr)
            host().unlockAchievement("19283");
        return true;
    }
    m_nShowHP = SHOW_HP_TICKS;
    // The box for starting a fight, 60 by 10, is narrower than the 80 by 20 in which a blow lands.
    // An enemy doomed by booked damage does not tie the unit down.
    if (std::abs(m_Pos.m_nX - nUnitX) <= 60 && std::abs(m_Pos.m_nY - nUnitY) <= 10) {
        const bool r = notifyIntentToAttack(pTower, nUnit, unitType, nLevel, nUnitX);
        if (!isDying())
            return !r;
    }
    return true;
}

// Called by ObjectTrap::dealDamage() for each enemy in its box. The blow comes first, so only
// survivors are poisoned; a kill pays one gold and a coin to the trap's guild.
bool ObjectWalker::receiveTrapAttack(DataTower* pTrapSlot, int nAttack)
{
    DataWalker& w = *m_pData;
    if (w.m_nTodo == DataWalker::TODO_DIE)
        return true;
    const int d = calcMeleeDamageReceived(nAttack);
    if (dealDamageToUnit(d)) {
        m_pDataGame->addGold(1);
        dropCoin(pTrapSlot, m_Pos.m_nX + m_pType->m_HeadOffset.m_nX, m_Pos.m_nY - 50);
        m_pDataGame->tracker().trackKill(KILL_BY_POISON);
        return true;
    }
    if (!m_pType->isPoisonImmune())
        w.m_nPoison += POISON_TICKS;
    m_nShowHP = SHOW_HP_TICKS;
    return isDying();
}

// Applies a spell to this enemy if it is on its path, its attack has begun and it is not dying;
// enemies in the waiting area are left alone. Armageddon does its damage at once and reaches
// flyers too, while a meteor is handed to the game.
void ObjectWalker::castSpell(int nSpell, int nAmount)
{
    BX_ASSERT(m_pType);
    DataWalker& w = *m_pData;
    if (w.m_nTodo < DataWalker::TODO_WALK_FORWARD || w.m_nTodo > DataWalker::TODO_FIGHT || w.m_nPathIdx < 0 ||
        w.m_nAttackTimeDelay >= 1)
        return;
    if (nSpell == SPELL_ARMAGEDDON) {
        if (dealDamageToUnit(calcMagicDamageReceived(nAmount)))
            m_pDataGame->tracker().trackKill(KILL_BY_ARMAGEDDON);
        else
            m_nShowHP = SHOW_HP_TICKS;
    } else if (nSpell == SPELL_METEOR) {
        if (!isFlying() && !isBanshee(w.m_nType))
            m_pDataGame->addMeteor(m_pData, nAmount);
    }
}

void ObjectWalker::checkForUnlock()
{
    if (m_pDataGame->changedProfile() == nullptr)
        return; // the duel opponent's kills unlock nothing
    switch (m_pData->m_nType) {
    case 14:
        m_pDataGame->addBonusItem(1);
        host().unlockAchievement("19333");
        break;
    case 7:
        // The bonus item depends on the difficulty, the achievement does not.
        if (data().m_nDifficulty >= Data::DIFFICULTY_LEGEND)
            m_pDataGame->addBonusItem(2);
        host().unlockAchievement("19323");
        break;
    case 28:
        host().unlockAchievement("41743");
        break;
    default:
        break;
    }
}

// Drops a new enemy that takes its level, facing and spawn hit points from this one, so it has to
// run while the record is still held.
void ObjectWalker::release(int nType, int nX, int nY, int nPath)
{
    const DataWalker& w = *m_pData;
    m_pDataGame->addFallingWalker(nX, nY, nType, w.m_nLevel, w.m_bFacing, w.m_nSpawnHP, false, false, -3, 0, nPath);
}

// Releases the enemies that certain types leave behind, at the moment of the fatal blow and not
// after the death animation.
void ObjectWalker::notifyDeath()
{
    const int x = m_Pos.m_nX;
    const int y = m_Pos.m_nY;
    // Places the five in a row behind the dead enemy: facing right at x 200 they appear at 200,
    // 192, 184, 176 and 168.
    const int nStep = m_pData->m_bFacing ? -8 : 8;
    switch (m_pData->m_nType) {
    case 15:
        release(12, x, y - 80, -1);
        break;
    case 16:
        release(13, x, y - 80, -1);
        break;
    case 17:
    case 18:
    case 19:
    case 20: {
        // Indexed by type minus 17. The released can release again: 17 leaves five of 19, and each
        // of those leaves five of 21. Types 21 and 22 leave none, which ends the chain.
        static const int released[] = {19, 20, 21, 22};
        const int nType = released[m_pData->m_nType - 17];
        for (int k = 0; k < 5; ++k)
            release(nType, x + k * nStep, y - 30, -1);
        break;
    }
    default:
        break;
    }
}

// Leaves the last death picture on the ground as a static image, for types that ask for it.
void ObjectWalker::leaveCorpse()
{
    if (!m_pType->m_bLeaveCorpse)
        return;
    const int n = m_pType->m_nFrameCount[DataWalkerType::ANIM_DEATH];
    if (n <= 0)
        return;
    const int idx = m_pType->m_nFrame[DataWalkerType::ANIM_DEATH][n - 1];
    BX_ASSERT(idx < m_pType->m_nRectCount);
    const BXRect& r = m_pType->m_Rect[idx];
    const BXPoint& o = m_pType->m_Offset[idx];
    const bool bRight = m_pData->m_bFacing;
    // Mirrors the picture about the enemy's point. At x 200, with width 40 and offset -10, it
    // starts at 190 facing left and at 170 facing right.
    const int x = bRight ? m_Pos.m_nX - r.m_nWidth - o.m_nX : m_Pos.m_nX + o.m_nX;
    const int y = m_Pos.m_nY + o.m_nY;
    m_pDataGame->addStaticImage(x, y, m_pImage, r, 150, bRight ? 361 : 360);
}

// Sets out the crew of a destroyed war machine, after its death animation. Feature bits 0x20 and
// 0x40 choose who comes out; with neither set, a squad with a leader appears and walks along path
// 5.
void ObjectWalker::releaseCrew()
{
    const DataWalker& w = *m_pData;
    const int L = w.m_nLevel;
    const int F = w.m_nFeatures;
    // Bit 0x40 means two, otherwise the number grows with the level: level 2 gives seven.
    const int n = (F & 0x40) != 0 ? 2 : L + 5;
    const int x0 = m_Pos.m_nX - 100;
    const int y = m_Pos.m_nY;
    if ((F & 0x60) != 0) {
        // Bit 0x20 decides the kind: with it, type 11 at fixed level 4; without it, ogre magi at
        // the machine's own level.
        const bool bOgres = (F & 0x20) == 0;
        for (int k = 0; k < n; ++k)
            m_pDataGame->addFallingWalker(x0 + k * (200 / n), y - 30, bOgres ? TYPE_OGRE_MAGI : 11, bOgres ? L : 4,
                                          w.m_bFacing, w.m_nSpawnHP, false, false, -3, 0, -1);
        return;
    }
    // Path 5 is rebuilt here for every such squad, so nothing lasting may be kept in it. It leads
    // from the wreck to the map's side at x 0 or 960, at the height where path 0 ends, and then to
    // that end.
    UnitPath* p5 = data().getPathPtr(5);
    const UnitPath* p0 = data().getPathPtr(0);
    const int nLastX = p0->m_nLen > 0 ? p0->m_nX[p0->m_nLen - 1] : 0;
    const int nLastY = p0->m_nLen > 0 ? p0->m_nY[p0->m_nLen - 1] : y;
    p5->reset();
    p5->addAuto(x0, y, UnitPath::TYPE_WALK);
    p5->addAuto(nLastX < 0 ? 0 : 960, nLastY, UnitPath::TYPE_WALK);
    p5->addAuto(nLastX, nLastY, UnitPath::TYPE_WALK);
    // The leader stands at the front of the row: last, and so rightmost, when facing right, first
    // when facing left.
    const int nLeader = w.m_bFacing ? n - 1 : 0;
    for (int k = 0; k < n; ++k)
        m_pDataGame->addFallingWalker(x0 + k * (100 / n), y - 30, k == nLeader ? 9 : 8, L, w.m_bFacing, w.m_nSpawnHP,
                                      false, false, -3, 0, 5);
}

// Tells whether a tick may be handled by quickUpdate(). The spare time is reckoned as in decide(),
// so the shortcut stops at the 15 ticks where decide() would send the enemy forward.
bool ObjectWalker::canDoQuickUpdate() const
{
    const DataWalker& w = *m_pData;
    if (w.m_nTodo == DataWalker::TODO_NOT_SPAWNED)
        return true;
    const int s = moveSpeed();
    return w.m_nAttackTimeDelay - (waitingLimit() - 1 + s - w.m_nPathIdx) / s > 15;
}

// Does a tick's counting without walking, animation or effects. Returns false, having changed
// nothing, when the enemy needs a full onUpdate() to reach its waiting point in time.
bool ObjectWalker::quickUpdate()
{
    DataWalker& w = *m_pData;
    if (w.m_nTodo == DataWalker::TODO_NOT_SPAWNED) {
        BX_ASSERT(m_pData->m_nPathIdx < 0);
        if (++w.m_nPathIdx >= 0) {
            enterPath();
            BX_ASSERT(m_pData->m_nAttackTimeDelay > 0);
        }
        return true;
    }
    const int s = moveSpeed();
    if (w.m_nAttackTimeDelay - (waitingLimit() - 1 + s - w.m_nPathIdx) / s < 16)
        return false;
    // An enemy past its waiting point (one that left at the gate and counts down to its return)
    // passes the check above whatever its delay; its delay never counts below 0 here.
    if (w.m_nAttackTimeDelay <= 0)
        return false;
    // The position stays put while the delay shrinks, so each call uses up one spare tick.
    --w.m_nAttackTimeDelay;
    BX_ASSERT(m_pData->m_nAttackTimeDelay >= 0);
    return true;
}

// Draws the current picture and, above it, the health bar, potion and status icons. It changes
// nothing in the record.
void ObjectWalker::onDraw(BXGraphics* pGraphics, int /*x*/, int /*y*/, int /*nLayer*/)
{
    const DataWalker& w = *m_pData;
    if (w.m_nPathIdx < 0)
        return;
    BX_ASSERT(m_pData->m_nAnimFrame < m_pType->m_nFrameCount[m_pData->m_nAnim]);
    const int idx = m_pType->m_nFrame[w.m_nAnim][w.m_nAnimFrame];
    BX_ASSERT(idx < m_pType->m_nRectCount);
    const BXRect& R = m_pType->m_Rect[idx];
    const BXPoint& O = m_pType->m_Offset[idx];
    const int S = w.m_nGiantMark != 0 ? GIANT_SCALE : m_pType->m_nScale;
    int nWidth = R.m_nWidth;
    int nHeight = R.m_nHeight;
    int ox = O.m_nX;
    int oy = O.m_nY;
    // The scale is in 256ths and 0 means natural size. Offsets are scaled with the picture so that
    // the feet stay on the point.
    if (S != 0) {
        nWidth = (S * nWidth) >> 8;
        nHeight = (S * nHeight) >> 8;
        ox = (S * ox) >> 8;
        oy = (S * oy) >> 8;
    }
    bool bRight = w.m_bFacing;
    int x = bRight ? m_Pos.m_nX - nWidth - ox : m_Pos.m_nX + ox;
    int y = m_Pos.m_nY + oy;
    // Reflects the picture about half of m_nMirrorX and turns it round: with 960, a picture 40
    // wide at x 100 moves to 820. The width is taken off because x is the left edge.
    if (w.m_nMirrorX != 0) {
        bRight = !bRight;
        x = w.m_nMirrorX - x - nWidth;
    }
    if (isFlying())
        y -= FLYER_LIFT;
    // Leaves out the bar and icons too when the picture itself is out of view.
    if (!pGraphics->isVisible(x, y, nWidth, nHeight))
        return;
    if (m_pType->m_nColor == 0) {
        if (S == 0) {
            // The sheet holds pictures facing left, so an enemy facing right is drawn mirrored.
            if (bRight)
                pGraphics->drawImageMirror(m_pImage, x, y, R.m_nX, R.m_nY, R.m_nWidth, R.m_nHeight);
            else
                pGraphics->drawImage(m_pImage, x, y, R.m_nX, R.m_nY, R.m_nWidth, R.m_nHeight);
        } else if (bRight) {
            pGraphics->drawImageMirror(m_pImage, x, y, nWidth, nHeight, R.m_nX, R.m_nY, R.m_nWidth, R.m_nHeight);
        } else {
            pGraphics->drawImage(m_pImage, x, y, nWidth, nHeight, R.m_nX, R.m_nY, R.m_nWidth, R.m_nHeight);
        }
    } else {
        const unsigned nTint = tintColour(m_pType->m_nColor);
        if (bRight)
            pGraphics->drawImageMirrorBlend(m_pImage, x, y, nWidth, nHeight, R.m_nX, R.m_nY, R.m_nWidth, R.m_nHeight,
                                            nTint, 64);
        else
            pGraphics->drawImageBlend(m_pImage, x, y, nWidth, nHeight, R.m_nX, R.m_nY, R.m_nWidth, R.m_nHeight, nTint,
                                      64);
    }
    // The middle of the picture's top edge as drawn, after scaling and mirroring; the extras are
    // placed from here by the type's head offset.
    const int hx = x + nWidth / 2;
    const int hy = y;
    if (m_nShowHP > 0)
        drawHP(pGraphics, hx, hy);
    if (m_nShowDrinkPotionAnimation >= 0) {
        BX_ASSERT(m_nShowDrinkPotionAnimation < 7*DRINK_DURATION);
        const BXRect& P = host().getRes().getRect(Res::RES_POTION_DRINK + m_nShowDrinkPotionAnimation / DRINK_DURATION);
        const int cx = hx + m_pType->m_HeadOffset.m_nX;
        const int nBottom = hy + m_pType->m_HeadOffset.m_nY - 23;
        pGraphics->drawImage(m_pUIImage, cx - P.m_nWidth / 2, nBottom - P.m_nHeight, P);
    }
    if (w.m_nTodo < DataWalker::TODO_DIE)
        drawStatus(pGraphics, hx, hy);
}

void ObjectWalker::drawHP(BXGraphics* pGraphics, int hx, int hy)
{
    const DataWalker& w = *m_pData;
    const Res& res = host().getRes();
    const int bx = hx + m_pType->m_HeadOffset.m_nX - 17;
    const int by = hy + m_pType->m_HeadOffset.m_nY - 7 - (isFlying() ? FLYER_LIFT : 0);
    pGraphics->drawImage(m_pUIImage, bx, by, res.getRect(Res::RES_HP_FRAME));
    const BXRect& fill = res.getRect(Res::RES_HP_FILL);
    // Health in 32 steps, multiplied in 64 bits. Half health gives 16 and a bar 17 pixels wide;
    // the added 1 keeps a sliver visible when almost nothing is left.
    const int f = w.m_nMaxHP > 0 ? static_cast<int>(32LL * w.m_nHP / w.m_nMaxHP) : 0;
    const int nWidth = f >= 32 ? fill.m_nWidth : f + 1;
    pGraphics->drawImage(m_pUIImage, bx, by, fill.m_nX, fill.m_nY, nWidth, fill.m_nHeight);
}

void ObjectWalker::drawStatus(BXGraphics* pGraphics, int hx, int hy)
{
    const DataWalker& w = *m_pData;
    const Res& res = host().getRes();
    // Makes the icons pulse with the animation: the value climbs from 0 to 7 and falls back over
    // 16 frames. Frame 10 gives 15 - 10 = 5, passed on as 160.
    int p = w.m_nAnimFrame & 15;
    if (p > 7)
        p = 15 - p;
    const int nBottom = hy + m_pType->m_HeadOffset.m_nY - 8 - (isFlying() ? FLYER_LIFT : 0);
    int cx = hx + m_pType->m_HeadOffset.m_nX;
    const struct {
        int nCounter;
        int nEntry;
    } icons[] = {{w.m_nSlow, RES_STATUS_SLOW}, {w.m_nGiantMark, RES_STATUS_GIANT}, {w.m_nPoison, RES_STATUS_POISON}};
    bool bFirst = true;
    int nPrevWidth = 0;
    for (const auto& icon : icons) {
        if (icon.nCounter <= 0)
            continue;
        const BXRect& r = res.getRect(icon.nEntry);
        // The first active effect is centred over the head and the others follow to its right, so
        // inactive ones leave no gap.
        if (!bFirst)
            cx += nPrevWidth + 1;
        bFirst = false;
        nPrevWidth = r.m_nWidth;
        pGraphics->drawSpecial(m_pUIImage, cx - r.m_nWidth / 2, nBottom - r.m_nHeight, r.m_nWidth, r.m_nHeight, r.m_nX,
                               r.m_nY, r.m_nWidth, r.m_nHeight, 32 * p);
    }
}
