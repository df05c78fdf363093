// A file written whole or not at all. Its bytes go to a temporary file beside the named one,
// which takes the name only once every byte is on disk; a failure removes the temporary and
// leaves whatever the name held before as it was. Nothing is deleted in the name's place: a
// folder there is refused, and a device (/dev/null, say) is written straight to. A pipe or a
// socket there is refused by name, without waiting: a pipe holds its writer until a reader comes
// and again whenever it is full, so a run writing to one could wait for good. Read back, a file
// is taken whole to its end (a pipe too), and a folder is refused the same way.
#pragma once

#include <cstddef>
#include <string>

#include <sys/types.h>

namespace platform {

class WholeFile {
public:
    // A file made new gets nNewFileMode less the umask (0600 for one its owner alone may read); a
    // file replaced keeps its permissions.
    explicit WholeFile(std::string path, mode_t nNewFileMode = 0666);
    // Abandons a file begun and not committed.
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    // Checks that the name can take a file and creates the temporary, empty, and open. False, with
    // a reason naming the path, when it cannot (a folder there, a missing folder, no rights, a pipe
    // or a socket there: "PATH is a pipe"). A device there is opened at once, without waiting.
    bool begin(std::string* pError);
    // The name asked for.
    const std::string& path() const { return m_sPath; }
    // Where the bytes go until commit(); the path itself for a device.
    const std::string& writingPath() const { return m_sWriting; }
    // The descriptor the bytes go through, from begin() until commit() or abandon() (which close
    // it); -1 otherwise. The temporary's is open for reading and writing; a device's for writing,
    // without blocking. Writers are handed this, never the name: what was judged is what is written.
    int descriptor() const { return m_nFd; }
    // A device, written straight to: nothing there to read back or replace.
    bool writesInPlace() const { return m_bInPlace; }
    // Puts the temporary on disk, closes it and renames it over the name. False, with the reason,
    // when that fails; the temporary is then removed.
    bool commit(std::string* pError);
    // Removes the temporary; the name keeps what it held.
    void abandon();

    // The bytes under the path, whole or not at all; false with the reason. A device is written
    // without waiting: one that does not take the bytes at once (a terminal whose output is
    // stopped) fails, "PATH does not take writes at once", rather than holding the caller.
    static bool write(const std::string& path, const void* pData, size_t nSize, std::string* pError,
                      mode_t nNewFileMode = 0666);
    static bool write(const std::string& path, const std::string& bytes, std::string* pError, mode_t nNewFileMode = 0666)
    {
        return write(path, bytes.data(), bytes.size(), pError, nNewFileMode);
    }
    // No limit on what a read takes.
    static constexpr size_t kAnySize = static_cast<size_t>(-1);

    // Everything the path holds, read to its end; false with the reason naming the path (a folder,
    // a missing or unreadable file, more than nMaxSize bytes: "PATH is larger than N bytes"),
    // `bytes` then untouched.
    static bool read(const std::string& path, std::string& bytes, std::string* pError, size_t nMaxSize = kAnySize);
    // As read(), for a file the program or its user names to be read: anything but a regular file
    // there (a pipe, which would hold the reader until a writer comes, a device such as /dev/zero,
    // which never ends, a socket) is refused without waiting, "PATH is not a regular file". A file
    // larger than nMaxSize is refused before anything of it is read.
    static bool readRegular(const std::string& path, std::string& bytes, std::string* pError,
                            size_t nMaxSize = kAnySize);

private:
    // The temporary's name still holds the file begin() made and the descriptor writes.
    bool holdsTemporary() const;
    static bool read(const std::string& path, std::string& bytes, std::string* pError, bool bRegularOnly,
                     size_t nMaxSize);

    std::string m_sPath;
    mode_t m_nNewFileMode;    // permissions of a file made new, before the umask
    std::string m_sTarget;    // the regular file the name stands for (a link followed)
    std::string m_sWriting;   // empty until begin() succeeds
    bool m_bInPlace = false;  // a device: written straight to, never renamed or removed
    int m_nFd = -1;           // opened by begin(): the temporary's, or the device's without blocking; -1 otherwise
};

} // namespace platform
