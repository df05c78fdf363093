// A folder that belongs to another user, for the tests of what refuses one: as root, the folder
// asked for, made with the mode asked for and given to "nobody" (uid 65534), as a user of the
// machine could have left it; as anyone else (who cannot give a folder away), a folder of root's.
#pragma once

#include <string>

#include <sys/stat.h>
#include <unistd.h>

inline std::string makeForeignFolder(const std::string& path, mode_t mode)
{
    if (geteuid() != 0)
        return "/usr";
    mkdir(path.c_str(), mode);
    chmod(path.c_str(), mode);
    if (chown(path.c_str(), 65534, 65534) != 0)
        return "/usr";
    return path;
}
