// Tag nodes and lists in pool memory.
#include "Metadata.h"

#include "MemPool.h"
#include "ZvonString.h"

#include <cstring>
#include <new>
#include <utility>

namespace ZVON {

// Zero bytes kept behind the data as a text terminator. They count in m_nDataLength, so 10 bytes
// of UTF-16 text are stored and handed out as 12.
unsigned int TagNode::textPadding(ZVON_TAGDATATYPE type)
{
    switch (type) {
    case ZVON_TAGDATATYPE_STRING:
        return 1;
    case ZVON_TAGDATATYPE_STRING_UTF16:
    case ZVON_TAGDATATYPE_STRING_UTF16BE:
        return 2;
    default:
        return 0;
    }
}

ZVON_RESULT TagNode::init(ZVON_TAGTYPE type, const char* name, const void* data, unsigned int length,
                          ZVON_TAGDATATYPE dataType)
{
    m_eType = type;
    m_eDataType = dataType;
    m_sName = ZVON_strdup(name ? name : "");
    if (!m_sName) {
        return ZVON_ERR_MEMORY;
    }
    unsigned int padded = length + textPadding(dataType);
    // A sum that wrapped comes out smaller than length (0xFFFFFFFF + 1 is 0), and the upper limit
    // keeps the size positive once it is cast to int.
    if (padded < length || padded > 0x7FFFFFFF) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // The zeroed block supplies the terminator behind the copied bytes, and the whole content when
    // data is null. Empty data still takes one byte, so m_pData is never null after success.
    m_pData = static_cast<unsigned char*>(ZVON_Memory_Calloc(int(padded ? padded : 1)));
    if (!m_pData) {
        return ZVON_ERR_MEMORY;
    }
    if (data && length) {
        std::memcpy(m_pData, data, length);
    }
    m_nDataLength = padded;
    m_bUpdated = true;
    m_bUnique = false;
    return ZVON_OK;
}

// Swaps in a fresh copy and passes the old buffer out through replaced instead of freeing it,
// because a thread may still be reading it; the caller hands it to Metadata::dispose. On failure,
// or when the data is unchanged, replaced stays null and the tag keeps its buffer.
ZVON_RESULT TagNode::update(const void* data, unsigned int length, unsigned char** replaced)
{
    *replaced = nullptr;
    // Text keeps its terminator, as init gives it one.
    const unsigned int padded = length + textPadding(m_eDataType);
    if (padded < length || padded > 0x7FFFFFFF) {
        return ZVON_ERR_INVALID_PARAM;
    }
    // Comparing length bytes is enough, since the padding behind them is zero already. Setting the
    // same value again still marks the tag updated.
    if (padded == m_nDataLength && (length == 0 || std::memcmp(data, m_pData, length) == 0)) {
        m_bUpdated = true;
        return ZVON_OK;
    }
    unsigned char* copy = static_cast<unsigned char*>(ZVON_Memory_Calloc(int(padded ? padded : 1)));
    if (!copy) {
        return ZVON_ERR_MEMORY;
    }
    if (length) {
        std::memcpy(copy, data, length);
    }
    *replaced = m_pData;
    m_pData = copy;
    m_nDataLength = padded;
    m_bUpdated = true;
    return ZVON_OK;
}

// The node must be out of its list by now, as nothing here unlinks it. A tag whose init failed
// halfway can come here too: freeing a null pointer does nothing.
void TagNode::release()
{
    ZVON_Memory_Free(m_sName);
    ZVON_Memory_Free(m_pData);
    ZVON_Object_Free(this);
}

Metadata* Metadata::create()
{
    return ZVON_Object_Alloc(Metadata);
}

// The Metadata object is itself the list's end marker, so inserting before it appends, and walks
// stop when they come back to it.
void Metadata::addTag(TagNode* node)
{
    node->addBefore(this);
}

TagNode* Metadata::find(const char* name, ZVON_TAGTYPE type, bool anyType) const
{
    for (LinkedListNode* n = getNext(); n != this; n = n->getNext()) {
        TagNode* tag = static_cast<TagNode*>(n);
        if ((anyType || tag->m_eType == type) && ZVON_strcmp(tag->m_sName, name) == 0) {
            return tag;
        }
    }
    return nullptr;
}

ZVON_RESULT Metadata::addTag(ZVON_TAGTYPE type, const char* name, const void* data, unsigned int length,
                             ZVON_TAGDATATYPE dataType, bool unique)
{
    if (!name) {
        return ZVON_ERR_INVALID_PARAM;
    }
    if (unique) {
        if (TagNode* tag = find(name, type, false)) {
            unsigned char* replaced = nullptr;
            ZVON_RESULT result = tag->update(data, length, &replaced);
            // Null after a failed or unchanged update, which dispose ignores.
            dispose(replaced);
            tag->m_bUnique = true;
            return result;
        }
    }
    TagNode* tag = ZVON_Object_Alloc(TagNode);
    if (!tag) {
        return ZVON_ERR_MEMORY;
    }
    ZVON_RESULT result = tag->init(type, name, data, length, dataType);
    if (result != ZVON_OK) {
        // A tag that could not be copied never joins the list.
        tag->release();
        return result;
    }
    tag->m_bUnique = unique;
    addTag(tag);
    return ZVON_OK;
}

// Marks the thread's reader ended when the thread ends, and lets the thread's reference go.
struct TagReader::ThreadEnd {
    TagReader* pReader = nullptr;
    // Runs at thread exit through the thread_local in current(). The mark is stored before the
    // reference goes, since release may delete the reader; loans that still hold references keep
    // it alive so their lists can see the mark.
    ~ThreadEnd()
    {
        if (pReader) {
            pReader->m_bEnded.store(true, std::memory_order_release);
            pReader->release();
        }
    }
};

// One reader per thread, made on first use. Null when memory runs out, and the next call tries
// again.
TagReader* TagReader::current()
{
    thread_local ThreadEnd t_end;
    if (!t_end.pReader) {
        t_end.pReader = new (std::nothrow) TagReader();
    }
    return t_end.pReader;
}

void TagReader::release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    if (m_nRefs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete this;
    }
}

// Ends what the calling thread borrowed earlier and returns its emptied loan for reuse, or null if
// it has none in this list. Data from an earlier getTag on this object may be freed here.
Metadata::Loan* Metadata::callForTags(TagReader* self)
{
    endLoansOfEndedThreads();
    for (LinkedListNode* n = m_oLoans.getNext(); n != &m_oLoans; n = n->getNext()) {
        Loan* loan = static_cast<Loan*>(n);
        // A reader is never freed while a loan names it, so no other thread's loan can bear the
        // address of this one's.
        if (loan->pReader == self) {
            endLoan(*loan);
            return loan;
        }
    }
    return nullptr;
}

void Metadata::endLoansOfEndedThreads()
{
    for (LinkedListNode* n = m_oLoans.getNext(); n != &m_oLoans;) {
        Loan* loan = static_cast<Loan*>(n);
        // Step on first: freeLoan unlinks and frees the node.
        n = n->getNext();
        if (loan->pReader->hasEnded()) {
            freeLoan(loan);
        }
    }
}

// A retired buffer no longer belongs to a tag, only to the loans naming it, so the last of them
// frees it. If two threads hold a buffer when it is replaced, the first to call again leaves it
// alone and the second frees it. A loan that is not retired just drops its pointer, as the tag
// still owns the data.
void Metadata::endLoan(Loan& loan)
{
    if (loan.bRetired) {
        bool shared = false;
        for (LinkedListNode* n = m_oLoans.getNext(); n != &m_oLoans && !shared; n = n->getNext()) {
            const Loan* other = static_cast<const Loan*>(n);
            shared = other != &loan && other->bRetired && other->pData == loan.pData;
        }
        if (!shared) {
            ZVON_Memory_Free(loan.pData);
        }
    }
    loan.pData = nullptr;
    loan.bRetired = false;
}

void Metadata::freeLoan(Loan* loan)
{
    endLoan(*loan);
    loan->removeNode();
    // Drops the reference getTag took for this loan; for an ended thread it may be the last one.
    loan->pReader->release();
    ZVON_Object_Free(loan);
}

// Takes over a buffer that no tag uses any more. It is freed at once unless a loan names it; then
// those loans are retired and endLoan frees it later.
void Metadata::dispose(unsigned char* data)
{
    if (!data) {
        return;
    }
    endLoansOfEndedThreads();
    // A thread holds on to what it was handed until it calls again: it is freed then. Only the
    // data lent is kept, so at most one buffer waits for each thread.
    bool lent = false;
    for (LinkedListNode* n = m_oLoans.getNext(); n != &m_oLoans; n = n->getNext()) {
        Loan* loan = static_cast<Loan*>(n);
        if (loan->pData == data && !loan->bRetired) {
            loan->bRetired = true;
            lent = true;
        }
    }
    if (!lent) {
        ZVON_Memory_Free(data);
    }
}

// A negative index picks the first updated tag; otherwise index counts only the tags that pass the
// name filter. With tags A, B, A, name A and index 1 give the third. Since a hit clears the mark,
// repeated calls with -1 step through the updated tags until ZVON_ERR_TAG_NOT_FOUND.
ZVON_RESULT Metadata::getTag(const char* name, int index, ZVON_TAG* out)
{
    TagReader* self = TagReader::current();
    if (!self) {
        return ZVON_ERR_MEMORY;
    }
    Loan* loan = callForTags(self);
    int seen = 0;
    for (LinkedListNode* n = getNext(); n != this; n = n->getNext()) {
        TagNode* tag = static_cast<TagNode*>(n);
        if (name && ZVON_strcmp(tag->m_sName, name) != 0) {
            continue;
        }
        bool match = index < 0 ? tag->m_bUpdated : seen++ == index;
        if (!match) {
            continue;
        }
        if (out) {
            if (!loan) {
                loan = ZVON_Object_Alloc(Loan);
                if (!loan) {
                    return ZVON_ERR_MEMORY;
                }
                // The loan's own reference keeps the reader's address from being reused while the
                // loan names it.
                self->retain();
                loan->pReader = self;
                loan->addBefore(&m_oLoans);
            }
            out->type = tag->m_eType;
            out->datatype = tag->m_eDataType;
            out->name = tag->m_sName;
            out->data = tag->m_pData;
            out->datalen = tag->m_nDataLength;
            out->updated = tag->m_bUpdated;
            // Recording the pointer is what lets dispose see that this buffer is in use.
            loan->pData = tag->m_pData;
        }
        // Cleared after the copy to out, so the caller still sees the mark. A null out clears it
        // as well, without a loan.
        tag->m_bUpdated = false;
        return ZVON_OK;
    }
    return ZVON_ERR_TAG_NOT_FOUND;
}

// Counts as a call for tags, so it also ends the calling thread's loan. The updated marks are only
// counted, not cleared.
ZVON_RESULT Metadata::getNumTags(int* count, int* updated)
{
    if (TagReader* self = TagReader::current()) {
        callForTags(self);
    } else {
        endLoansOfEndedThreads();
    }
    int all = 0;
    int changed = 0;
    for (LinkedListNode* n = getNext(); n != this; n = n->getNext()) {
        ++all;
        if (static_cast<TagNode*>(n)->m_bUpdated) {
            ++changed;
        }
    }
    if (count) {
        *count = all;
    }
    if (updated) {
        *updated = changed;
    }
    return ZVON_OK;
}

// Moves the nodes over rather than copying them, leaving other empty. Each pass unlinks the first
// node, which ends the loop.
void Metadata::add(Metadata* other)
{
    while (!other->isEmpty()) {
        TagNode* tag = static_cast<TagNode*>(other->getNext());
        tag->removeNode();
        if (tag->m_bUnique) {
            if (TagNode* same = find(tag->m_sName, tag->m_eType, true)) {
                // The newer data (already padded) moves over as it is.
                if (same->m_nDataLength != tag->m_nDataLength ||
                    std::memcmp(same->m_pData, tag->m_pData, tag->m_nDataLength) != 0) {
                    std::swap(same->m_pData, tag->m_pData);
                    std::swap(same->m_nDataLength, tag->m_nDataLength);
                    same->m_eDataType = tag->m_eDataType;
                    // After the swap tag holds the old buffer, which a reader of this list may
                    // have borrowed. The pointer is then nulled so that tag->release() does not
                    // free it a second time.
                    dispose(tag->m_pData);
                    tag->m_pData = nullptr;
                }
                same->m_bUpdated = true;
                tag->release();
                continue;
            }
        }
        addTag(tag);
    }
}

void Metadata::release()
{
    while (!isEmpty()) {
        TagNode* tag = static_cast<TagNode*>(getNext());
        tag->removeNode();
        tag->release();
    }
    // Tags went first, so a loan that is not retired now names freed data; endLoan only drops that
    // pointer. Retired buffers belong to no tag and are freed here.
    while (!m_oLoans.isEmpty()) {
        freeLoan(static_cast<Loan*>(m_oLoans.getNext()));
    }
    ZVON_Object_Free(this);
}

} // namespace ZVON
