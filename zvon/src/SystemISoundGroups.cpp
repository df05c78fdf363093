// The system's sound groups and its list of sounds, both under the library-wide sound-list lock.
#include "SystemI.h"

#include "MemPool.h"
#include "SoundGroupI.h"
#include "SoundI.h"

namespace ZVON {

// Keeps a system's sounds in one circular list and its sound groups in two others, with each
// node's data leading back to the object that holds it. Creating and adding link a node just
// before the list head, which is the tail; the ownership checks walk from the head until they meet
// it again; the release methods empty the lists from the front. Lists are walked and changed under
// the shared sound-list lock.
ZVON_RESULT SystemI::createSoundGroup(const char* name, SoundGroupI** out)
{
    if (!out) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *out = nullptr;
    SoundGroupI* group = ZVON_Object_Alloc(SoundGroupI);
    if (!group) {
        return ZVON_ERR_MEMORY;
    }
    group->init(this, name);
    {
        std::lock_guard<std::recursive_mutex> lock(SoundGroupI::getSoundListLock());
        group->m_oNode.addBefore(&m_oOtherSoundGroups);
    }
    *out = group;
    return ZVON_OK;
}

// Compares addresses only and does not read through the pointer asked about, so a pointer to a
// group already gone simply finds no match.
bool SystemI::ownsSoundGroup(const SoundGroup* group) const
{
    if (!group) {
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(SoundGroupI::getSoundListLock());
    for (const LinkedListNode* head : {&m_oLimitedSoundGroups, &m_oOtherSoundGroups}) {
        for (const LinkedListNode* n = head->getNext(); n != head; n = n->getNext()) {
            if (static_cast<const SoundGroup*>(static_cast<const SoundGroupI*>(n->getData())) == group) {
                return true;
            }
        }
    }
    return false;
}

void SystemI::addSound(SoundI* sound, SoundGroup* initialGroup)
{
    if (!sound) {
        return;
    }
    SoundGroupI* group = nullptr;
    // A valid group that belongs to another system is dropped, and the sound is still added to
    // this one.
    if (initialGroup && SoundGroupI::validate(initialGroup, &group) == ZVON_OK && group->getSystem() != this) {
        group = nullptr;
    }
    std::lock_guard<std::recursive_mutex> lock(SoundGroupI::getSoundListLock());
    sound->m_oSoundNode.setData(sound);
    // A node whose next is itself is in no list. Adding the same sound twice therefore links it
    // once.
    if (sound->m_oSoundNode.getNext() == &sound->m_oSoundNode) {
        sound->m_oSoundNode.addBefore(&m_oSoundHead);
    }
    if (group && group != m_pMasterSoundGroup) {
        sound->m_pSoundGroup = group;
    }
}

bool SystemI::ownsSound(const Sound* sound) const
{
    if (!sound) {
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(SoundGroupI::getSoundListLock());
    for (const LinkedListNode* n = m_oSoundHead.getNext(); n != &m_oSoundHead; n = n->getNext()) {
        if (static_cast<const SoundI*>(n->getData())->holds(sound)) {
            return true;
        }
    }
    return false;
}

void SystemI::releaseSounds()
{
    // The lock covers only picking the front sound, not its release, so the list may change
    // between rounds and each round starts again from the head.
    for (;;) {
        SoundI* sound = nullptr;
        {
            std::lock_guard<std::recursive_mutex> lock(SoundGroupI::getSoundListLock());
            if (m_oSoundHead.isEmpty()) {
                return;
            }
            sound = static_cast<SoundI*>(m_oSoundHead.getNext()->getData());
        }
        // Each release takes its sound off the list; one already being released by another
        // thread is left to it.
        if (sound->release(true) != ZVON_OK) {
            std::lock_guard<std::recursive_mutex> lock(SoundGroupI::getSoundListLock());
            sound->m_oSoundNode.removeNode();
        }
    }
}

void SystemI::releaseSoundGroups()
{
    std::lock_guard<std::recursive_mutex> lock(SoundGroupI::getSoundListLock());
    for (LinkedListNode* head : {&m_oLimitedSoundGroups, &m_oOtherSoundGroups}) {
        while (!head->isEmpty()) {
            SoundGroupI* group = static_cast<SoundGroupI*>(head->getNext()->getData());
            group->releaseInternal(true);
            // The node leaves the list before its group is freed; otherwise the head would still
            // point into freed memory on the next round.
            group->m_oNode.removeNode();
            ZVON_Object_Free(group);
        }
    }
    // addSound compares against this pointer, so it must not keep an old address.
    m_pMasterSoundGroup = nullptr;
}

} // namespace ZVON
