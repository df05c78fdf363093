// The plug-in registry: copies of descriptions in priority- or registration-ordered lists.
#include "PluginFactory.h"

#include "ZvonString.h"

#include <cstring>

namespace ZVON {

// One registered description: the list node (data = the entry), its handle and the copy.
template <class Record>
struct PluginFactory::Entry {
    // Embedded in the entry, so linking needs no second allocation, but the entry must be unlinked
    // before it is freed or its neighbours would point into freed memory.
    SortedLinkedListNode oNode;
    // Set for every kind of record; the lookups and unload compare this field, not the handle
    // inside the record.
    unsigned int nHandle = 0;
    Record oRecord{};
};

namespace {
// Codecs and outputs carry their handle in the record too; DSP records do not.
void storeHandle(ZVON_CODEC_DESCRIPTION_EX& record, unsigned int handle) { record.handle = handle; }
void storeHandle(ZVON_OUTPUT_DESCRIPTION_EX& record, unsigned int handle) { record.handle = handle; }
// Empty overload so that add can be written once for the three record types; a DSP's handle is
// kept only in Entry::nHandle.
void storeHandle(ZVON_DSP_DESCRIPTION_EX&, unsigned int) {}
} // namespace

PluginFactory::~PluginFactory()
{
    // Each list needs its own record type here, because a node hands back an untyped pointer that
    // must be cast to the Entry it was made as.
    unloadAll<ZVON_CODEC_DESCRIPTION_EX>(m_oCodecHead);
    unloadAll<ZVON_DSP_DESCRIPTION_EX>(m_oDSPHead);
    unloadAll<ZVON_OUTPUT_DESCRIPTION_EX>(m_oOutputHead);
}

ZVON_RESULT PluginFactory::create(SystemI* system, PluginFactory** factory)
{
    if (!factory) {
        return ZVON_ERR_INVALID_PARAM;
    }
    *factory = ZVON_Object_Alloc(PluginFactory);
    if (!*factory) {
        return ZVON_ERR_MEMORY;
    }
    (*factory)->setSystem(system);
    return ZVON_OK;
}

ZVON_RESULT PluginFactory::release()
{
    // Frees the object the method runs on, so the pointer must not be used after this call.
    ZVON_Object_Free(this);
    return ZVON_OK;
}

ZVON_RESULT PluginFactory::setPluginPath(const char* path)
{
    // The longest path accepted has 255 characters, which leaves room for the terminator in the
    // 256-byte buffer; a refused path leaves the previous one in place.
    if (!path || ZVON_strlen(path) >= kPluginPathLength) {
        return ZVON_ERR_INVALID_PARAM;
    }
    ZVON_strcpy(m_sPluginPath, path);
    return ZVON_OK;
}

// Shared body of the three register methods: allocate, copy, number, link, report. Allocation is
// the only step that can fail after the null check, and it comes first, so a failure uses up no
// handle and leaves the list as it was.
template <class Record>
ZVON_RESULT PluginFactory::add(LinkedListNode* head, const Record* description, unsigned int* handle,
                               bool sorted, unsigned int priority)
{
    if (!description) {
        return ZVON_ERR_INVALID_PARAM;
    }
    auto* entry = ZVON_Object_Alloc(Entry<Record>);
    if (!entry) {
        return ZVON_ERR_MEMORY;
    }
    // A byte copy: the caller may drop its description afterwards, but any pointer in it is copied
    // as a pointer, so what it points to must stay alive as long as the entry.
    std::memcpy(&entry->oRecord, description, sizeof(Record));
    entry->nHandle = m_nNextHandle++;
    // Must follow the memcpy, which would otherwise overwrite the stored handle with whatever the
    // caller's description held.
    storeHandle(entry->oRecord, entry->nHandle);
    // Every walk gets back from node to entry through this pointer.
    entry->oNode.setData(entry);
    // The downcast holds because the three heads are declared as SortedLinkedListNode; other heads
    // must not be passed in.
    auto* sortedHead = static_cast<SortedLinkedListNode*>(head);
    if (sorted) {
        entry->oNode.addAt(sortedHead, sortedHead, priority);
    } else {
        // The list is circular, so the place before the head is the tail, and entries stay in
        // registration order.
        entry->oNode.addBefore(head);
    }
    if (handle) {
        *handle = entry->nHandle;
    }
    return ZVON_OK;
}

ZVON_RESULT PluginFactory::registerCodec(const ZVON_CODEC_DESCRIPTION_EX* description, unsigned int* handle,
                                         unsigned int priority)
{
    return add(&m_oCodecHead, description, handle, true, priority);
}

ZVON_RESULT PluginFactory::registerDSP(const ZVON_DSP_DESCRIPTION_EX* description, unsigned int* handle)
{
    return add(&m_oDSPHead, description, handle, false, 0);
}

ZVON_RESULT PluginFactory::registerOutput(const ZVON_OUTPUT_DESCRIPTION_EX* description, unsigned int* handle)
{
    return add(&m_oOutputHead, description, handle, false, 0);
}

namespace {
ZVON_RESULT countOf(const LinkedListNode& head, int* count)
{
    return answer(count, head.count());
}
} // namespace

ZVON_RESULT PluginFactory::getNumCodecs(int* count) const
{
    return countOf(m_oCodecHead, count);
}

ZVON_RESULT PluginFactory::getNumDSPs(int* count) const
{
    return countOf(m_oDSPHead, count);
}

ZVON_RESULT PluginFactory::getNumOutputs(int* count) const
{
    return countOf(m_oOutputHead, count);
}

// Counts along the list from the head's successor until the walk comes back to the head. With
// outputs holding handles 1, 4 and 5, index 1 gives 4 and index 3 is refused. An index shifts when
// an earlier entry is unloaded or a codec is sorted in before it; a handle does not.
template <class Record>
ZVON_RESULT PluginFactory::handleAt(const LinkedListNode& head, int index, unsigned int* handle)
{
    if (!handle || index < 0) {
        return ZVON_ERR_INVALID_PARAM;
    }
    int i = 0;
    for (LinkedListNode* node = head.getNext(); node != &head; node = node->getNext(), ++i) {
        if (i == index) {
            *handle = static_cast<Entry<Record>*>(node->getData())->nHandle;
            return ZVON_OK;
        }
    }
    return ZVON_ERR_INVALID_PARAM;
}

ZVON_RESULT PluginFactory::getCodecHandle(int index, unsigned int* handle) const
{
    return handleAt<ZVON_CODEC_DESCRIPTION_EX>(m_oCodecHead, index, handle);
}

ZVON_RESULT PluginFactory::getDSPHandle(int index, unsigned int* handle) const
{
    return handleAt<ZVON_DSP_DESCRIPTION_EX>(m_oDSPHead, index, handle);
}

ZVON_RESULT PluginFactory::getOutputHandle(int index, unsigned int* handle) const
{
    return handleAt<ZVON_OUTPUT_DESCRIPTION_EX>(m_oOutputHead, index, handle);
}

// Linear search by handle within one kind, so a codec's handle passed to getDSP is reported as
// missing. The result points into the entry itself: it is valid until that entry is unloaded, and
// writing through it changes the registered copy.
template <class Record>
ZVON_RESULT PluginFactory::find(const LinkedListNode& head, unsigned int handle, Record** description)
{
    if (!description) {
        return ZVON_ERR_INVALID_PARAM;
    }
    for (LinkedListNode* node = head.getNext(); node != &head; node = node->getNext()) {
        auto* entry = static_cast<Entry<Record>*>(node->getData());
        if (entry->nHandle == handle) {
            *description = &entry->oRecord;
            return ZVON_OK;
        }
    }
    return ZVON_ERR_PLUGIN_MISSING;
}

ZVON_RESULT PluginFactory::getCodec(unsigned int handle, ZVON_CODEC_DESCRIPTION_EX** description) const
{
    return find(m_oCodecHead, handle, description);
}

ZVON_RESULT PluginFactory::getDSP(unsigned int handle, ZVON_DSP_DESCRIPTION_EX** description) const
{
    return find(m_oDSPHead, handle, description);
}

ZVON_RESULT PluginFactory::getOutput(unsigned int handle, ZVON_OUTPUT_DESCRIPTION_EX** description) const
{
    return find(m_oOutputHead, handle, description);
}

ZVON_RESULT PluginFactory::getDSPByType(int type, ZVON_DSP_DESCRIPTION_EX** description) const
{
    if (!description) {
        return ZVON_ERR_INVALID_PARAM;
    }
    for (LinkedListNode* node = m_oDSPHead.getNext(); node != &m_oDSPHead; node = node->getNext()) {
        auto* entry = static_cast<Entry<ZVON_DSP_DESCRIPTION_EX>*>(node->getData());
        // The first match in registration order wins, so a later DSP of the same type is reached
        // only by its handle until the earlier one is unloaded.
        if (entry->oRecord.type == type) {
            *description = &entry->oRecord;
            return ZVON_OK;
        }
    }
    return ZVON_ERR_PLUGIN_MISSING;
}

template <class Record>
bool PluginFactory::unload(LinkedListNode& head, unsigned int handle)
{
    for (LinkedListNode* node = head.getNext(); node != &head; node = node->getNext()) {
        auto* entry = static_cast<Entry<Record>*>(node->getData());
        if (entry->nHandle == handle) {
            entry->oNode.removeNode();
            // The node lives inside the entry, so the loop must not step on after this; returning
            // at once avoids reading the freed node.
            ZVON_Object_Free(entry);
            return true;
        }
    }
    return false;
}

template <class Record>
void PluginFactory::unloadAll(LinkedListNode& head)
{
    // Takes the first entry afresh each round instead of stepping from a node that has just been
    // freed.
    while (!head.isEmpty()) {
        auto* entry = static_cast<Entry<Record>*>(head.getNext()->getData());
        entry->oNode.removeNode();
        ZVON_Object_Free(entry);
    }
}

ZVON_RESULT PluginFactory::unloadPlugin(unsigned int handle)
{
    // Stops at the first list that has the handle. Handles come from one counter shared by the
    // three kinds, so no kind needs to be given.
    if (unload<ZVON_OUTPUT_DESCRIPTION_EX>(m_oOutputHead, handle) ||
        unload<ZVON_CODEC_DESCRIPTION_EX>(m_oCodecHead, handle) ||
        unload<ZVON_DSP_DESCRIPTION_EX>(m_oDSPHead, handle)) {
        return ZVON_OK;
    }
    return ZVON_ERR_PLUGIN_MISSING;
}

} // namespace ZVON
