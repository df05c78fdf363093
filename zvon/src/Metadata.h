// Tag lists: the ID3, Vorbis-comment, stream-header and format tags that codecs and files collect,
// kept as a circular list of nodes that own copies of their names and data.
#pragma once

#include "LinkedListNode.h"
#include "ZvonTypes.h"

#include <atomic>
#include <cstdint>

namespace ZVON {

class TagNode : public LinkedListNode {
public:
    TagNode() { setData(this); }
    TagNode(const TagNode&) = delete;
    TagNode& operator=(const TagNode&) = delete;

    // Copies name and data; text of types 3, 4 and 5 gains a zero terminator (1 or 2 bytes).
    ZVON_RESULT init(ZVON_TAGTYPE type, const char* name, const void* data, unsigned int length,
                     ZVON_TAGDATATYPE dataType);
    // Same bytes: only marks the tag updated. Otherwise an exact copy of the new data replaces
    // the old, which goes to *replaced for the caller to free (ZVON_ERR_MEMORY leaves the old data
    // in place).
    ZVON_RESULT update(const void* data, unsigned int length, unsigned char** replaced);
    // Frees name, data and the node itself.
    void release();
    // Bytes of terminator that init and update add to text of the data type (0 for other data).
    static unsigned int textPadding(ZVON_TAGDATATYPE type);

    ZVON_TAGTYPE m_eType = ZVON_TAGTYPE_UNKNOWN;
    ZVON_TAGDATATYPE m_eDataType = ZVON_TAGDATATYPE_BINARY;
    char* m_sName = nullptr;           // owned (pool memory)
    unsigned char* m_pData = nullptr;  // owned (pool memory)
    unsigned int m_nDataLength = 0;    // bytes of m_pData
    bool m_bUpdated = false;
    bool m_bUnique = false;
};

// The calling thread as a reader of tags: it lives while the thread does and while a loan names
// it (plain heap memory: a thread may outlive the engine's memory).
class TagReader {
public:
    // The calling thread's reader, made at its first call; null when out of memory.
    static TagReader* current();
    void retain() { m_nRefs.fetch_add(1, std::memory_order_relaxed); }
    void release();
    // True once the thread has ended: it reads nothing it was handed any more.
    bool hasEnded() const { return m_bEnded.load(std::memory_order_acquire); }

private:
    struct ThreadEnd;
    std::atomic<int> m_nRefs{1};  // the thread's own, and one per loan naming it
    std::atomic<bool> m_bEnded{false};
};

class Metadata : public LinkedListNode {
public:
    // A new empty list in pool memory; null when out of memory.
    static Metadata* create();

    void addTag(TagNode* node);
    // unique: the first tag of the same name and type is updated instead of adding another.
    ZVON_RESULT addTag(ZVON_TAGTYPE type, const char* name, const void* data, unsigned int length,
                       ZVON_TAGDATATYPE dataType, bool unique);
    // index >= 0: the index-th tag of that name (any name when null); index < 0: the first
    // updated one. Clears the tag's updated mark. ZVON_ERR_TAG_NOT_FOUND when there is none.
    // The tag handed out stays as it was until the same thread calls for tags again (getTag or
    // getNumTags) or ends, whatever is added or replaced meanwhile and whatever other threads ask:
    // each thread, however many there are, keeps its own loan. ZVON_ERR_MEMORY (nothing handed
    // out, the updated mark kept) when the loan cannot be recorded.
    ZVON_RESULT getTag(const char* name, int index, ZVON_TAG* tag);
    ZVON_RESULT getNumTags(int* count, int* updated);
    // Moves every tag of `other` here, in order (other ends empty); a unique tag replaces the
    // data of the first tag of the same name here (whatever its type).
    void add(Metadata* other);
    // Frees every tag, every loan and the list itself.
    void release();

private:
    TagNode* find(const char* name, ZVON_TAGTYPE type, bool anyType) const;
    // The data of the tag last handed out to one thread. Once a newer value replaces it, it is
    // retired: owned by the loans that hold it, freed when the last of them ends.
    struct Loan : LinkedListNode {
        TagReader* pReader = nullptr;    // counted; the thread the loan is for
        unsigned char* pData = nullptr;  // borrowed, or owned with the other loans of it when retired
        bool bRetired = false;
    };

    // A call for tags from this thread: its loan ends (the data it kept is let go), as do the
    // loans of threads that have ended. Its loan record comes back, null when it has none.
    Loan* callForTags(TagReader* self);
    // Ends the loans of threads that have ended, and frees their records.
    void endLoansOfEndedThreads();
    void endLoan(Loan& loan);
    void freeLoan(Loan* loan);
    // Frees data a newer value replaced, or keeps it while a thread holds it handed out.
    void dispose(unsigned char* data);

    LinkedListNode m_oLoans;  // Loan nodes (pool memory), at most one per thread
};

} // namespace ZVON
