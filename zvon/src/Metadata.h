// Tag lists: the ID3, Vorbis-comment, stream-header and format tags that codecs and files collect,
// kept as a circular list of nodes that own copies of their names and data.
#pragma once

#include "LinkedListNode.h"
#include "ZvonTypes.h"

#include <cstdint>
#include <thread>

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
    // getNumTags), whatever is added or replaced meanwhile and whatever other threads ask:
    // each of up to kLoans threads keeps its own loan (past them, the loan of the thread that
    // called least lately ends).
    ZVON_RESULT getTag(const char* name, int index, ZVON_TAG* tag);
    ZVON_RESULT getNumTags(int* count, int* updated);
    // Moves every tag of `other` here, in order (other ends empty); a unique tag replaces the
    // data of the first tag of the same name here (whatever its type).
    void add(Metadata* other);
    // Frees every tag and the list itself.
    void release();

private:
    TagNode* find(const char* name, ZVON_TAGTYPE type, bool anyType) const;
    // The data of the tag last handed out to one thread. Once a newer value replaces it, it is
    // retired: owned by the loans that hold it, freed when the last of them ends.
    struct Loan {
        std::thread::id oThread;
        unsigned char* pData = nullptr;  // borrowed, or owned with the other loans of it when retired
        bool bRetired = false;
        uint64_t nLastCall = 0;
    };
    static constexpr int kLoans = 16;

    // A call for tags from this thread: its loan ends (the data it kept is let go) and the loan
    // to fill, if the call hands a tag out, comes back.
    Loan& callForTags();
    void endLoan(Loan& loan);
    // Frees data a newer value replaced, or keeps it while a thread holds it handed out.
    void dispose(unsigned char* data);

    Loan m_aLoans[kLoans];
    uint64_t m_nCalls = 0;
};

} // namespace ZVON
