// FolderLock: flock on a file of the folder's own.
#include "files/FolderLock.h"

#include "files/OwnFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

namespace {

// The process number the holder wrote, or "" (not written yet, or not a number).
std::string holderOf(int nFd)
{
    char text[32] = {};
    const ssize_t nRead = ::pread(nFd, text, sizeof text - 1, 0);
    if (nRead <= 0)
        return {};
    std::string number;
    for (ssize_t i = 0; i < nRead && text[i] >= '0' && text[i] <= '9'; i++)
        number += text[i];
    return number;
}

} // namespace

FolderLock::Result FolderLock::take(const std::string& directory, std::unique_ptr<FolderLock>& pLock, std::string* pReason)
{
    pLock.reset();
    const std::string path = directory + "/" + FILE_NAME;
    std::string resolved;
    std::string reason;
    if (!OwnFile::resolve(path, resolved, &reason)) {
        if (pReason != nullptr)
            *pReason = reason;
        return Result::Failed;
    }
    // Not inherited by the programs this one starts: they could keep the folder locked after it ended.
    const int nFd = ::open(resolved.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0644);
    if (nFd < 0) {
        if (pReason != nullptr)
            *pReason = "cannot open " + path + ": " + std::strerror(errno);
        return Result::Failed;
    }
    while (::flock(nFd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        const int nError = errno;
        if (nError == EWOULDBLOCK) {
            const std::string holder = holderOf(nFd);
            if (pReason != nullptr)
                *pReason = "the data folder " + directory + " is in use by another copy of the game" +
                           (holder.empty() ? std::string() : " (process " + holder + ")") +
                           "; one game at a time may use a data folder";
            ::close(nFd);
            return Result::InUse;
        }
        if (pReason != nullptr)
            *pReason = "cannot lock " + path + ": " + std::strerror(nError);
        ::close(nFd);
        return Result::Failed;
    }
    // What is written here only names the holder in a refusal's words; the lock is the kernel's,
    // and holds whether or not the number could be written.
    char text[32];
    const int nLength = std::snprintf(text, sizeof text, "%ld\n", static_cast<long>(::getpid()));
    [[maybe_unused]] const bool bNamed =
        ::ftruncate(nFd, 0) == 0 && ::pwrite(nFd, text, static_cast<size_t>(nLength), 0) == nLength;
    pLock.reset(new FolderLock(nFd));
    return Result::Taken;
}

FolderLock::~FolderLock()
{
    ::close(m_nFd);
}

} // namespace platform
