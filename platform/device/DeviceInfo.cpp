// Discovering the bundle, device and folder facts.
#include "device/DeviceInfo.h"
#include "device/EnvironmentVariable.h"

#include <string_view>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

namespace {

std::mutex g_mutex;
DeviceInfo* g_pInstalled = nullptr;  // the newest of g_history; guarded by g_mutex

// Every record ever installed, kept until exit: callers may still hold references into old ones.
std::vector<std::unique_ptr<DeviceInfo>>& history()
{
    static auto* s_pHistory = new std::vector<std::unique_ptr<DeviceInfo>>();
    return *s_pHistory;
}

bool refused(std::string* pError, const std::string& reason)
{
    if (pError != nullptr)
        *pError = reason;
    return false;
}

const char* const kNoDataFolder = "no data folder: neither XDG_DATA_HOME nor HOME is set";

// Whether the group is the user's alone: the user's own group, named after the user and with no
// other member (Debian makes one for each user). What it may write only the user may write.
bool isGroupOfTheUserAlone(gid_t group, uid_t user)
{
    passwd account{};
    passwd* pAccount = nullptr;
    ::group entry{};
    ::group* pEntry = nullptr;
    std::vector<char> accountText(16384), groupText(16384);
    if (getpwuid_r(user, &account, accountText.data(), accountText.size(), &pAccount) != 0 || pAccount == nullptr ||
        getgrgid_r(group, &entry, groupText.data(), groupText.size(), &pEntry) != 0 || pEntry == nullptr)
        return false;
    return account.pw_gid == group && std::strcmp(entry.gr_name, account.pw_name) == 0 &&
           (entry.gr_mem == nullptr || entry.gr_mem[0] == nullptr);
}

// Whether users other than the owner may write in the folder of that status: anyone, or a group
// that is not the user's alone.
bool othersMayWrite(const struct stat& status, uid_t user)
{
    return (status.st_mode & S_IWOTH) != 0 || ((status.st_mode & S_IWGRP) != 0 && !isGroupOfTheUserAlone(status.st_gid, user));
}

std::string octal(mode_t mode)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
    return text;
}

std::string firstLineOf(const char* path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
        line.pop_back();
    return line;
}

std::string executableDirectory()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return ".";
    std::string text(path, static_cast<size_t>(length));
    const size_t slash = text.rfind('/');
    return slash == std::string::npos ? "." : text.substr(0, slash);
}

} // namespace

std::string localeIdentifierFromPosix(const std::string& name)
{
    std::string identifier = name.substr(0, name.find_first_of(".@"));
    if (identifier.empty() || identifier == "C" || identifier == "POSIX")
        return "en_US";
    return identifier;
}

DeviceInfo DeviceInfo::discover()
{
    DeviceInfo info;
    info.m_sBundleIdentifier = "org.ravelmoor.Ravelmoor";
    info.m_sBundleVersion = "1.0";
    info.m_bundleDirectories = bundleSearchPath();
    info.m_sBundleDirectory = info.m_bundleDirectories.empty() ? std::string() : info.m_bundleDirectories.front();

    std::string locale = environmentVariable("LC_ALL");
    if (locale.empty())
        locale = environmentVariable("LC_MESSAGES");
    if (locale.empty())
        locale = environmentVariable("LANG");
    info.m_sLocale = localeIdentifierFromPosix(locale);

    utsname system{};
    if (uname(&system) == 0) {
        info.m_sSystemName = system.sysname;
        info.m_sSystemVersion = system.release;
        info.m_sDeviceModel = system.machine;
    }
    const std::string product = firstLineOf("/sys/devices/virtual/dmi/id/product_name");
    if (!product.empty())
        info.m_sDeviceModel = product;

    info.setDataDirectory(defaultDataDirectory());
    return info;
}

std::string DeviceInfo::defaultDataDirectory()
{
    const std::string data = environmentVariable("XDG_DATA_HOME");
    // A relative XDG path is invalid by the rules and must be ignored.
    if (!data.empty() && data[0] == '/')
        return data + "/ravelmoor";
    // Without a home there is no folder of the user's own; a shared one such as /tmp is no
    // substitute for what the program keeps (another user could read or replace it).
    const std::string home = environmentVariable("HOME");
    if (home.empty())
        return {};
    return home + "/.local/share/ravelmoor";
}

std::vector<std::string> DeviceInfo::bundleSearchPath()
{
    std::vector<std::string> directories;
    const std::string list = environmentVariable("RAVELMOOR_BUNDLE_DIR");
    for (size_t start = 0; start <= list.size();) {
        const size_t end = std::min(list.find(':', start), list.size());
        if (end > start)
            directories.push_back(list.substr(start, end - start));
        start = end + 1;
    }
#ifdef RAVELMOOR_BUILD_BUNDLE_DIR
    directories.emplace_back(RAVELMOOR_BUILD_BUNDLE_DIR);
#endif
    directories.push_back(executableDirectory() + "/resources");
    return directories;
}

void DeviceInfo::prependBundleDirectory(const std::string& directory)
{
    m_bundleDirectories.insert(m_bundleDirectories.begin(), directory);
    m_sBundleDirectory = directory;
}

void DeviceInfo::setDataDirectory(const std::string& directory)
{
    m_sDataDirectory = directory;
    m_sDocumentsDirectory = directory.empty() ? std::string() : directory + "/Documents";
}

const DeviceInfo& DeviceInfo::current()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_pInstalled == nullptr) {
        // The documents folder is there whenever the program runs, as callers open files in it.
        DeviceInfo discovered = discover();
        makeDirectories(discovered.m_sDocumentsDirectory);
        history().push_back(std::make_unique<DeviceInfo>(std::move(discovered)));
        g_pInstalled = history().back().get();
    }
    return *g_pInstalled;
}

void DeviceInfo::install(const DeviceInfo& info)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    history().push_back(std::make_unique<DeviceInfo>(info));
    g_pInstalled = history().back().get();
}

std::string DeviceInfo::pathForResource(const std::string& name, const std::string& type) const
{
    // The name may lead into folders of the bundle ("FBLink.bundle/images/close"), never out of it:
    // an absolute name, an empty, "." or ".." segment, or a type holding "/" finds nothing.
    if (name.empty() || type.find('/') != std::string::npos)
        return {};
    for (size_t start = 0; start <= name.size();) {
        const size_t slash = std::min(name.find('/', start), name.size());
        const std::string_view segment = std::string_view(name).substr(start, slash - start);
        if (segment.empty() || segment == "." || segment == "..")
            return {};  // nothing outside the bundle's own folders
        start = slash + 1;
    }
    // m_sBundleDirectory is searched first: a record set by hand may name only that folder.
    std::vector<std::string> directories = m_bundleDirectories;
    if (!m_sBundleDirectory.empty() && (directories.empty() || directories.front() != m_sBundleDirectory))
        directories.insert(directories.begin(), m_sBundleDirectory);
    for (const std::string& directory : directories) {
        const std::string path = directory + "/" + name + (type.empty() ? "" : "." + type);
        struct stat status{};
        if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode))
            return path;
    }
    return {};
}

bool DeviceInfo::makeDirectories(const std::string& path)
{
    if (path.empty())
        return false;
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat status{};
    return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool DeviceInfo::makePrivateDirectory(const std::string& path, std::string* pError)
{
    if (path.empty())
        return refused(pError, kNoDataFolder);
    if (!makeDirectories(path)) {
        const int nError = errno;
        struct stat status{};
        if (stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode))
            return refused(pError, path + " is not a folder");
        return refused(pError, "cannot create " + path + ": " + std::strerror(nError));
    }
    return isPrivateDirectory(path, pError);
}

bool DeviceInfo::isPrivateDirectory(const std::string& path, std::string* pError)
{
    if (path.empty())
        return refused(pError, kNoDataFolder);
    // Judged where it really is: a symbolic link on the way counts for where it leads.
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr)
        return refused(pError, "cannot find " + path + ": " + std::strerror(errno));
    const uid_t user = geteuid();
    struct stat status{};
    if (stat(resolved, &status) != 0)
        return refused(pError, "cannot find " + path + ": " + std::strerror(errno));
    if (!S_ISDIR(status.st_mode))
        return refused(pError, path + " is not a folder");
    if (status.st_uid != user)
        return refused(pError, path + " belongs to another user (uid " + std::to_string(status.st_uid) + ")");
    if (othersMayWrite(status, user))
        return refused(pError, path + " can be written by other users (mode " + octal(status.st_mode & 07777) + ")");
    // Whoever may rename a folder above could put a folder of their own in its place.
    std::string above = resolved;
    while (above != "/") {
        const size_t slash = above.rfind('/');
        above = slash == 0 ? "/" : above.substr(0, slash);
        if (stat(above.c_str(), &status) != 0)
            return refused(pError, "cannot find " + above + ": " + std::strerror(errno));
        if (status.st_uid != user && status.st_uid != 0)
            return refused(pError, above + ", which holds " + path + ", belongs to another user (uid " +
                                       std::to_string(status.st_uid) + ")");
        if (othersMayWrite(status, user) && (status.st_mode & S_ISVTX) == 0)
            return refused(pError, above + ", which holds " + path + ", can be written by other users (mode " +
                                       octal(status.st_mode & 07777) + ")");
    }
    return true;
}

bool DeviceInfo::hasPrivateFolders(bool bMake, std::string* pError) const
{
    const auto check = bMake ? &DeviceInfo::makePrivateDirectory : &DeviceInfo::isPrivateDirectory;
    return check(m_sDataDirectory, pError) && check(m_sDocumentsDirectory, pError);
}

} // namespace platform
