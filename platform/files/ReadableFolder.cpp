// isReadableFolder: the folder is opened for listing, as the lookups in it will.
#include "files/ReadableFolder.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>

namespace platform {

bool isReadableFolder(const std::string& path, std::string* pError)
{
    DIR* pFolder = path.empty() ? nullptr : ::opendir(path.c_str());
    if (pFolder != nullptr) {
        ::closedir(pFolder);
        return true;
    }
    if (pError != nullptr) {
        if (path.empty())
            *pError = "no folder named";
        else if (errno == ENOENT)
            *pError = path + " does not exist";
        else if (errno == ENOTDIR)
            *pError = path + " is not a folder";
        else
            *pError = "cannot read " + path + ": " + std::strerror(errno);
    }
    return false;
}

} // namespace platform
