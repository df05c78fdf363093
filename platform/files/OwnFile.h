// The files a program keeps of its own in its data folder (its stores and their journals, its
// settings, its device identifier) are checked here before each is opened or written.
//
// The rule they keep: a file of ours is written only where its name holds nothing or a regular
// file with no other name. Anything else at the name is not ours: a symbolic link (a write would
// land in the file it points at, which may be anybody's), a hard link (a regular file that has
// other names too: the same bytes are another program's file or a user's elsewhere), a folder, a
// pipe, a device or a socket. Such a name is refused with a reason naming it, and what stands
// there, and whatever it points at, is left byte for byte as it was. The data folder itself may be
// reached through links (a data folder kept elsewhere): they lead to the folder the program was
// given, which DeviceInfo's folder checks judge where it really is. The folders the program makes
// inside it (Documents, bundle) are its own only as real folders: one that is a link leads into a
// folder of somebody else's, whose files are never set aside or replaced (checkFolder).
#pragma once

#include <cstddef>
#include <string>

#include <sys/types.h>

namespace platform::OwnFile {

// Whether the name may hold a file of ours: nothing there, or a regular file with no other name.
// False with the reason naming the path otherwise ("PATH is a symbolic link to TARGET, not a file of
// this program's own", "PATH is a hard link (the file has 2 names), not a file of this program's
// own", "PATH is a folder", "PATH is not a regular file (a pipe)"), or when it cannot be looked at.
bool check(const std::string& path, std::string* pError);

// Whether the name may be a folder the program makes in its data folder: nothing there (it is made
// new), or a real folder. False with the reason otherwise ("PATH is a symbolic link to TARGET, not
// a folder of this program's own", "PATH is not a folder"), or when it cannot be looked at.
bool checkFolder(const std::string& path, std::string* pError);

// check(), and the name as it is to be opened: its folder resolved (links on the way followed
// once, here) with the file's own name after it, for an open that refuses a link at the file
// itself (O_NOFOLLOW) or anywhere in the path (SQLite's NOFOLLOW), so that a link put at the name
// after the check is refused as well. False with the reason (check's, or a folder that cannot be
// found).
bool resolve(const std::string& path, std::string& resolved, std::string* pError);

// check(), then the bytes written whole under the name (WholeFile::write); false with the reason.
bool write(const std::string& path, const void* pData, size_t nSize, std::string* pError, mode_t nNewFileMode = 0666);
inline bool write(const std::string& path, const std::string& bytes, std::string* pError, mode_t nNewFileMode = 0666)
{
    return write(path, bytes.data(), bytes.size(), pError, nNewFileMode);
}

} // namespace platform::OwnFile
