// The file thread: one walk over its files per wake-up, filling each pending half outside the
// list lock so that readers and closers are never held up by a device read of another file.
#include "FileThread.h"

#include "File.h"
#include "Global.h"
#include "MemPool.h"
#include "ZvonOS.h"

#include <mutex>

namespace ZVON {

namespace {

// Guards the library-wide list of file threads (gGlobal->m_oFileThreadHead).
std::mutex& threadListLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

FileThread::~FileThread()
{
    if (m_pCrit) {
        ZVON_OS_CriticalSection_Free(m_pCrit);
    }
}

ZVON_RESULT FileThread::get(int deviceType, bool owned, FileThread** thread)
{
    std::lock_guard<std::mutex> guard(threadListLock());
    LinkedListNode& head = gGlobal->m_oFileThreadHead;
    if (!owned) {
        for (LinkedListNode* n = head.getNext(); n != &head; n = n->getNext()) {
            FileThread* t = static_cast<FileThread*>(n->getData());
            if (!t->m_bOwned && t->m_nDeviceType == deviceType) {
                *thread = t;
                return ZVON_OK;
            }
        }
    }
    FileThread* t = ZVON_Object_Alloc(FileThread);
    if (!t) {
        return ZVON_ERR_MEMORY;
    }
    ZVON_RESULT result = t->init(deviceType, owned);
    if (result != ZVON_OK) {
        ZVON_Object_Free(t);
        return result;
    }
    t->m_oNode.setData(t);
    t->m_oNode.addAfter(&head);
    *thread = t;
    return ZVON_OK;
}

ZVON_RESULT FileThread::init(int deviceType, bool owned)
{
    m_nDeviceType = deviceType;
    m_bOwned = owned;
    ZVON_RESULT result = ZVON_OS_CriticalSection_Create(&m_pCrit);
    if (result != ZVON_OK) {
        return result;
    }
    return m_oThread.initThread("ZVON file thread", &FileThread::threadCallback, this,
                                ZVON_THREAD_PRIORITY_HIGH, nullptr, 8192, true, 0);
}

ZVON_RESULT FileThread::releaseAll()
{
    for (;;) {
        FileThread* t = nullptr;
        {
            std::lock_guard<std::mutex> guard(threadListLock());
            LinkedListNode& head = gGlobal->m_oFileThreadHead;
            if (head.isEmpty()) {
                return ZVON_OK;
            }
            t = static_cast<FileThread*>(head.getNext()->getData());
        }
        t->release();
    }
}

ZVON_RESULT FileThread::release()
{
    {
        std::lock_guard<std::mutex> guard(threadListLock());
        m_oNode.removeNode();
    }
    ZVON_RESULT result = m_oThread.closeThread();
    ZVON_Object_Free(this);
    return result;
}

void FileThread::addFile(File* file)
{
    ZVON_OS_CriticalSection_Enter(m_pCrit);
    file->m_oThreadNode.addBefore(&m_oFiles);
    ZVON_OS_CriticalSection_Leave(m_pCrit);
}

void FileThread::removeFile(File* file)
{
    ZVON_OS_CriticalSection_Enter(m_pCrit);
    if (m_pNext == &file->m_oThreadNode) {
        m_pNext = m_pNext->getNext();
    }
    file->m_oThreadNode.removeNode();
    ZVON_OS_CriticalSection_Leave(m_pCrit);
}

void FileThread::threadCallback(void* self)
{
    static_cast<FileThread*>(self)->walk();
}

void FileThread::walk()
{
    ZVON_OS_CriticalSection_Enter(m_pCrit);
    for (LinkedListNode* n = m_oFiles.getNext(); n != &m_oFiles; n = m_pNext) {
        m_pNext = n->getNext();
        File* file = static_cast<File*>(n->getData());
        if (file->getFlags() & File::kFlagFillPending) {
            // The reader holds the file's semaphore for us until fillPending gives it back,
            // and a closer waits for that before it unlinks the file.
            ZVON_OS_CriticalSection_Leave(m_pCrit);
            file->fillPending();
            ZVON_OS_CriticalSection_Enter(m_pCrit);
        }
    }
    m_pNext = nullptr;
    ZVON_OS_CriticalSection_Leave(m_pCrit);
}

} // namespace ZVON
