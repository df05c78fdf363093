// One program at a time per data folder: a lock the kernel keeps for the process on a file in the
// folder (FILE_NAME), and lets go when the process ends however it ends (a crash, a kill), so a
// program that died never locks its folder for good. Programs it starts (a browser it opens a page
// in) do not inherit it. The file holds the holder's process number, for the words of the refusal.
#pragma once

#include <memory>
#include <string>

namespace platform {

class FolderLock {
public:
    static constexpr const char* FILE_NAME = "ravelmoor.lock";
    enum class Result {
        Taken,  // pLock holds the folder until it goes
        InUse,  // another process holds it; the reason names the folder (and the holder, when known)
        Failed, // no lock could be made (the reason says why); nothing is held
    };

    // Takes the folder's lock without waiting. The file is made when missing, under the rule of
    // OwnFile (a link or anything but a regular file at its name is refused, left as it is).
    static Result take(const std::string& directory, std::unique_ptr<FolderLock>& pLock, std::string* pReason);
    ~FolderLock(); // lets the folder go
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    explicit FolderLock(int nFd) : m_nFd(nFd) {}
    int m_nFd; // the lock file, open and locked (flock) for as long as the object lives
};

} // namespace platform
