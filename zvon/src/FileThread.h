// The "ZVON file thread": reads the next half of double-buffered files ahead of their readers.
// Disk files share one thread; a network file owns one of its own.
#pragma once

#include "LinkedListNode.h"
#include "Thread.h"

struct ZVON_OS_CRITICALSECTION;

namespace ZVON {

class File;

class FileThread {
public:
    // The shared thread for `deviceType` (created on first use), or a new one the caller owns.
    static ZVON_RESULT get(int deviceType, bool owned, FileThread** thread);
    // Stops and frees every file thread (files must have been closed).
    static ZVON_RESULT releaseAll();

    void addFile(File* file);
    // Unlinks the file; a walk in progress steps past it.
    void removeFile(File* file);
    ZVON_RESULT wakeupThread() { return m_oThread.wakeupThread(); }
    // Unlinks the thread from the library's list, stops it and frees it.
    ZVON_RESULT release();

    FileThread() = default;
    ~FileThread();
    FileThread(const FileThread&) = delete;
    FileThread& operator=(const FileThread&) = delete;

private:
    ZVON_RESULT init(int deviceType, bool owned);
    static void threadCallback(void* self);
    void walk();

    LinkedListNode m_oNode;         // in the library's list of file threads; data = this
    Thread m_oThread;
    LinkedListNode m_oFiles;        // sentinel of the files served (File::m_oThreadNode)
    LinkedListNode* m_pNext = nullptr;  // the walk's next node; moved on when that file leaves
    ZVON_OS_CRITICALSECTION* m_pCrit = nullptr;  // owned; guards m_oFiles and m_pNext
    int m_nDeviceType = 0;          // File::kDeviceDisk or File::kDeviceNet
    bool m_bOwned = false;          // belongs to one network file
};

} // namespace ZVON
