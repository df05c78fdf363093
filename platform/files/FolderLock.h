// One program at a time per data folder: a lock the kernel keeps for the process on the folder
// itself, and lets go when the process ends however it ends (a crash, a kill), so a program that
// died never locks its folder for good. Being the folder's own, it is the same lock by whatever
// path the folder is reached (a link to it, DIR/., a relative path), and nothing done to a name
// inside the folder takes it away or lets a second holder in. Programs it starts (a browser it
// opens a page in) do not inherit it. A file in the folder (FILE_NAME) holds the holder's process
// number, for the words of the refusal only: written when it is a file of the program's own,
// left as it is otherwise.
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
        Failed, // no lock could be taken (the reason says why); nothing is held
    };

    // Takes the folder's lock without waiting.
    static Result take(const std::string& directory, std::unique_ptr<FolderLock>& pLock, std::string* pReason);
    ~FolderLock(); // lets the folder go
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    explicit FolderLock(int nFd) : m_nFd(nFd) {}
    int m_nFd; // the folder, open and locked (flock) for as long as the object lives
};

} // namespace platform
