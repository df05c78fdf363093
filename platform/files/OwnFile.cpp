// OwnFile: what stands at a name, looked at without following it.
#include "files/OwnFile.h"

#include "files/WholeFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace platform::OwnFile {

namespace {

bool refuse(std::string* pError, const std::string& text)
{
    if (pError != nullptr)
        *pError = text;
    return false;
}

// What a file that is neither a regular file nor a folder is, in words.
const char* kindOf(mode_t nMode)
{
    if (S_ISFIFO(nMode))
        return "a pipe";
    if (S_ISCHR(nMode) || S_ISBLK(nMode))
        return "a device";
    if (S_ISSOCK(nMode))
        return "a socket";
    return "of another kind";
}

// Looks at what stands at the name, without following it: true with its status, or true with
// bAbsent when nothing does; false, with the reason, when it cannot be looked at.
bool lookAt(const std::string& path, struct stat& status, bool& bAbsent, std::string* pError)
{
    bAbsent = false;
    if (::lstat(path.c_str(), &status) == 0)
        return true;
    bAbsent = errno == ENOENT;
    return bAbsent || refuse(pError, "cannot look at " + path + ": " + std::strerror(errno));
}

// "PATH is a symbolic link to TARGET" (where it points left out when that cannot be read).
std::string linkText(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    return path + " is a symbolic link" + (error ? std::string() : " to " + target.string());
}

} // namespace

bool check(const std::string& path, std::string* pError)
{
    if (path.empty())
        return refuse(pError, "no file named");
    struct stat status{};
    bool bAbsent = false;
    if (!lookAt(path, status, bAbsent, pError))
        return false;
    if (bAbsent)
        return true;  // made new: nothing there is written over
    if (S_ISREG(status.st_mode) && status.st_nlink > 1) {
        // Another name of the same file may be anybody's: a write here would land there too.
        return refuse(pError, path + " is a hard link (the file has " + std::to_string(status.st_nlink) +
                                  " names), not a file of this program's own");
    }
    if (S_ISREG(status.st_mode))
        return true;
    if (S_ISLNK(status.st_mode))
        return refuse(pError, linkText(path) + ", not a file of this program's own");
    if (S_ISDIR(status.st_mode))
        return refuse(pError, path + " is a folder");
    return refuse(pError, path + " is not a regular file (" + kindOf(status.st_mode) + ")");
}

bool checkFolder(const std::string& path, std::string* pError)
{
    if (path.empty())
        return refuse(pError, "no folder named");
    struct stat status{};
    bool bAbsent = false;
    if (!lookAt(path, status, bAbsent, pError))
        return false;
    if (bAbsent || S_ISDIR(status.st_mode))
        return true;  // made new, or a folder
    if (S_ISLNK(status.st_mode))
        return refuse(pError, linkText(path) + ", not a folder of this program's own");
    return refuse(pError, path + " is not a folder");
}

bool resolve(const std::string& path, std::string& resolved, std::string* pError)
{
    if (!check(path, pError))
        return false;
    const std::filesystem::path name(path);
    const std::filesystem::path folder = name.has_parent_path() ? name.parent_path() : std::filesystem::path(".");
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(folder, error);
    if (error)
        return refuse(pError, "cannot find " + folder.string() + ": " + error.message());
    resolved = (real / name.filename()).string();
    return true;
}

bool write(const std::string& path, const void* pData, size_t nSize, std::string* pError, mode_t nNewFileMode)
{
    // Checked, then written: the folder is the user's alone (DeviceInfo's checks), so only the
    // user could put something else at the name in between.
    return check(path, pError) && WholeFile::write(path, pData, nSize, pError, nNewFileMode);
}

} // namespace platform::OwnFile
