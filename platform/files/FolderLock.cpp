// FolderLock: flock on the folder itself.
#include "files/FolderLock.h"

#include "files/OwnFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The name file, opened without following a link and without waiting on a pipe, when it is a
// regular file with no other name; -1 otherwise.
int openNameFile(const std::string& path, int nFlags)
{
    const int nFd = ::open(path.c_str(), nFlags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (nFd < 0)
        return -1;
    struct stat status{};
    if (::fstat(nFd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1) {
        ::close(nFd);
        return -1;
    }
    return nFd;
}

// The process number the holder wrote, or "" (not written, not a file of ours, not a number).
std::string holderOf(const std::string& path)
{
    const int nFd = openNameFile(path, O_RDONLY);
    if (nFd < 0)
        return {};
    char text[32] = {};
    const ssize_t nRead = ::pread(nFd, text, sizeof text - 1, 0);
    ::close(nFd);
    std::string number;
    for (ssize_t i = 0; i < nRead && text[i] >= '0' && text[i] <= '9'; i++)
        number += text[i];
    return number;
}

// Writes this process's number into the name file, where that file is the program's own (or
// missing); anything else at the name is left as it is, and the holder goes unnamed.
void nameHolder(const std::string& path)
{
    if (!OwnFile::check(path, nullptr))
        return;
    const int nFd = openNameFile(path, O_WRONLY | O_CREAT);
    if (nFd < 0)
        return;
    char text[32];
    const int nLength = std::snprintf(text, sizeof text, "%ld\n", static_cast<long>(::getpid()));
    [[maybe_unused]] const bool bNamed =
        ::ftruncate(nFd, 0) == 0 && ::pwrite(nFd, text, static_cast<size_t>(nLength), 0) == nLength;
    ::close(nFd);
}

} // namespace

FolderLock::Result FolderLock::take(const std::string& directory, std::unique_ptr<FolderLock>& pLock, std::string* pReason)
{
    pLock.reset();
    // The folder's own lock needs nothing written: a folder that cannot be written is locked as well.
    // Not inherited by the programs this one starts: they could keep the folder locked after it ended.
    const int nFd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (nFd < 0) {
        if (pReason != nullptr)
            *pReason = "cannot open " + directory + ": " + std::strerror(errno);
        return Result::Failed;
    }
    const std::string path = directory + "/" + FILE_NAME;
    while (::flock(nFd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        const int nError = errno;
        ::close(nFd);
        if (nError == EWOULDBLOCK) {
            const std::string holder = holderOf(path);
            if (pReason != nullptr)
                *pReason = "the data folder " + directory + " is in use by another copy of the game" +
                           (holder.empty() ? std::string() : " (process " + holder + ")") +
                           "; one game at a time may use a data folder";
            return Result::InUse;
        }
        if (pReason != nullptr)
            *pReason = "cannot lock " + directory + ": " + std::strerror(nError);
        return Result::Failed;
    }
    nameHolder(path);
    pLock.reset(new FolderLock(nFd));
    return Result::Taken;
}

FolderLock::~FolderLock()
{
    ::close(m_nFd);
}

} // namespace platform
