// Sample access goes through the memory kind's lockInternal and unlockInternal.
#include "Sample.h"

namespace ZVON {

ZVON_RESULT Sample::lock(unsigned int offset, unsigned int length, void** ptr1, void** ptr2, unsigned int* len1,
                         unsigned int* len2)
{
    // Only the first pointer and length are required here; ptr2 and len2 reach lockInternal
    // unchecked, so an override must allow for null.
    if (!ptr1 || !len1) {
        return ZVON_ERR_INVALID_PARAM;
    }
    return lockInternal(offset, length, ptr1, ptr2, len1, len2);
}

ZVON_RESULT Sample::unlock(void* ptr1, void* ptr2, unsigned int len1, unsigned int len2)
{
    // Here len1 is a value, not a pointer, so unlocking zero bytes is refused.
    if (!ptr1 || !len1) {
        return ZVON_ERR_INVALID_PARAM;
    }
    return unlockInternal(ptr1, ptr2, len1, len2);
}

// Default for kinds without memory of their own; an override supplies the access.
ZVON_RESULT Sample::lockInternal(unsigned int, unsigned int, void**, void**, unsigned int*, unsigned int*)
{
    return ZVON_ERR_CANNOT_LOCK;
}

ZVON_RESULT Sample::unlockInternal(void*, void*, unsigned int, unsigned int)
{
    return ZVON_OK;
}

ZVON_RESULT Sample::setBufferData(void*)
{
    return ZVON_ERR_NEEDS_SOFTWARE;
}

} // namespace ZVON
