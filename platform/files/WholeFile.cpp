// WholeFile: a temporary beside the named file, renamed over it once complete.
#include "files/WholeFile.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

namespace fs = std::filesystem;

std::string reason(int nErrno)
{
    return std::strerror(nErrno);
}

// Writes all the bytes to the descriptor, going on after short writes; false with errno set.
bool writeAll(int fd, const void* pData, size_t nSize)
{
    const auto* p = static_cast<const unsigned char*>(pData);
    while (nSize > 0) {
        const ssize_t n = ::write(fd, p, nSize);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        p += n;
        nSize -= static_cast<size_t>(n);
    }
    return true;
}

// Opens a device under the name for writing, without waiting; -1 with the reason otherwise. A
// pipe or a socket is refused by what it is, whether or not a reader holds it: a pipe's reader
// may stop reading at any moment, and its writer then waits for good. The descriptor stays
// non-blocking, so a device that cannot take the bytes at once fails the write (EAGAIN).
int openDevice(const std::string& path, std::string& refusal)
{
    const auto refuseKind = [&](mode_t nMode) {
        if (S_ISFIFO(nMode))
            refusal = path + " is a pipe";
        else if (S_ISSOCK(nMode))
            refusal = path + " is a socket";
        else
            return false;
        return true;
    };
    struct stat status{};
    if (::stat(path.c_str(), &status) == 0 && refuseKind(status.st_mode))
        return -1;
    // Non-blocking, the open cannot wait either, should a pipe take the name meanwhile; a terminal
    // does not become the process's controlling one.
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        refusal = "cannot write " + path + ": " + reason(errno);
        return -1;
    }
    if (::fstat(fd, &status) != 0 || refuseKind(status.st_mode) || S_ISREG(status.st_mode) ||
        S_ISDIR(status.st_mode)) {
        if (refusal.empty())
            refusal = path + " changed while it was opened";
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

WholeFile::WholeFile(std::string path, mode_t nNewFileMode) : m_sPath(std::move(path)), m_nNewFileMode(nNewFileMode) {}

WholeFile::~WholeFile()
{
    abandon();
}

bool WholeFile::begin(std::string* pError)
{
    abandon();
    const auto fail = [&](const std::string& text) {
        if (pError != nullptr)
            *pError = text;
        return false;
    };
    if (m_sPath.empty())
        return fail("no file named");
    std::error_code error;
    const fs::file_status status = fs::status(m_sPath, error);
    if (fs::is_directory(status))
        return fail(m_sPath + " is a folder");
    m_sTarget = m_sPath;
    m_bInPlace = false;
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        // A device cannot be replaced, only written to.
        std::string refusal;
        m_nFd = openDevice(m_sPath, refusal);
        if (m_nFd < 0)
            return fail(refusal);
        m_bInPlace = true;
        m_sWriting = m_sPath;
        return true;
    }
    if (fs::is_symlink(fs::symlink_status(m_sPath, error))) {
        // Through a link the file it points at is replaced, as writing to the link would.
        const fs::path target = fs::canonical(m_sPath, error);
        if (error)
            return fail("cannot follow " + m_sPath + ": " + error.message());
        m_sTarget = target.string();
    }
    const fs::path target(m_sTarget);
    if (!target.has_filename())
        return fail(m_sPath + " names a folder");
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // A name of our own beside the file: hidden, and unique within this process and among others.
    static std::atomic<unsigned> s_nCounter{0};
    for (int nTry = 0; nTry < 100; ++nTry) {
        const std::string name = (folder / ("." + target.filename().string() + "." + std::to_string(::getpid()) + "-" +
                                            std::to_string(s_nCounter++) + ".part"))
                                     .string();
        // Kept open: the bytes go through this descriptor, never through the name, which another
        // program could put something else at meanwhile.
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, m_nNewFileMode);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return fail("cannot create " + m_sPath + ": " + reason(errno));
        // A file replaced keeps its permissions.
        struct stat existing{};
        if (::stat(m_sTarget.c_str(), &existing) == 0)
            ::fchmod(fd, existing.st_mode & 07777);
        m_nFd = fd;
        m_sWriting = name;
        return true;
    }
    return fail("cannot create " + m_sPath + ": no free temporary name beside it");
}

bool WholeFile::commit(std::string* pError)
{
    if (m_sWriting.empty()) {
        if (pError != nullptr)
            *pError = "cannot write " + m_sPath + ": it was never begun";
        return false;
    }
    if (m_bInPlace) {
        abandon();
        return true;
    }
    int nErrno = 0;
    if (::fsync(m_nFd) != 0)
        nErrno = errno;
    // The bytes went through the descriptor; only the file they went into takes the name. Another
    // program's file put at the temporary's name meanwhile is neither renamed nor removed.
    const bool bOurs = holdsTemporary();
    if (::close(m_nFd) != 0 && nErrno == 0 && errno != EINTR)
        nErrno = errno;
    m_nFd = -1;
    if (!bOurs) {
        if (pError != nullptr)
            *pError = "cannot write " + m_sPath + ": its temporary " + m_sWriting + " was replaced meanwhile";
        m_sWriting.clear();
        return false;
    }
    if (nErrno == 0 && ::rename(m_sWriting.c_str(), m_sTarget.c_str()) != 0)
        nErrno = errno;
    if (nErrno != 0) {
        if (pError != nullptr)
            *pError = "cannot write " + m_sPath + ": " + reason(nErrno);
        abandon();
        return false;
    }
    m_sWriting.clear();
    return true;
}

bool WholeFile::holdsTemporary() const
{
    struct stat opened{};
    struct stat named{};
    return m_nFd >= 0 && ::fstat(m_nFd, &opened) == 0 && ::lstat(m_sWriting.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

void WholeFile::abandon()
{
    // The temporary is removed only while its name still holds the file begin() made.
    if (!m_sWriting.empty() && !m_bInPlace && (m_nFd < 0 || holdsTemporary()))
        ::unlink(m_sWriting.c_str());
    m_sWriting.clear();
    if (m_nFd >= 0)
        ::close(m_nFd);
    m_nFd = -1;
}

bool WholeFile::write(const std::string& path, const void* pData, size_t nSize, std::string* pError, mode_t nNewFileMode)
{
    WholeFile file(path, nNewFileMode);
    if (!file.begin(pError))
        return false;
    // Through the descriptor begin() opened: a device's without blocking, or the temporary's.
    int nErrno = 0;
    if (!writeAll(file.m_nFd, pData, nSize))
        nErrno = errno;
    if (nErrno != 0) {
        if (pError != nullptr)
            *pError = nErrno == EAGAIN ? path + " does not take writes at once" : "cannot write " + path + ": " + reason(nErrno);
        return false;
    }
    return file.commit(pError);
}

bool WholeFile::read(const std::string& path, std::string& bytes, std::string* pError, size_t nMaxSize)
{
    return read(path, bytes, pError, false, nMaxSize);
}

bool WholeFile::readRegular(const std::string& path, std::string& bytes, std::string* pError, size_t nMaxSize)
{
    return read(path, bytes, pError, true, nMaxSize);
}

bool WholeFile::read(const std::string& path, std::string& bytes, std::string* pError, bool bRegularOnly, size_t nMaxSize)
{
    const auto fail = [&](const std::string& text) {
        if (pError != nullptr)
            *pError = text;
        return false;
    };
    const auto tooLarge = [&] { return fail(path + " is larger than " + std::to_string(nMaxSize) + " bytes"); };
    if (path.empty())
        return fail("no file named");
    // Without blocking where only a regular file will do: opening a pipe waits for its writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (bRegularOnly ? O_NONBLOCK : 0));
    if (fd < 0)
        return fail("cannot read " + path + ": " + reason(errno));
    struct stat status{};
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode) || (bRegularOnly && !S_ISREG(status.st_mode))) {
        const int nErrno = errno;
        ::close(fd);
        if (S_ISDIR(status.st_mode))
            return fail(path + " is a folder");
        return fail(S_ISREG(status.st_mode) || !bRegularOnly ? "cannot read " + path + ": " + reason(nErrno)
                                                              : path + " is not a regular file");
    }
    if (S_ISREG(status.st_mode) && static_cast<uintmax_t>(status.st_size) > nMaxSize) {
        ::close(fd);
        return tooLarge();
    }
    std::string content;
    if (S_ISREG(status.st_mode) && status.st_size > 0)
        content.reserve(static_cast<size_t>(status.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int nErrno = errno;
            ::close(fd);
            return fail("cannot read " + path + ": " + reason(nErrno));
        }
        if (n == 0)
            break;
        // A file that grows while it is read, or a device without end, stops at the limit.
        if (static_cast<size_t>(n) > nMaxSize - content.size()) {
            ::close(fd);
            return tooLarge();
        }
        content.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    bytes = std::move(content);
    return true;
}

} // namespace platform
