// What the program reports about itself and the machine: bundle identity, locale, device and
// system, and the per-user folders it keeps its files in.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct DeviceInfo {
    std::string m_sBundleIdentifier;  // "org.ravelmoor.Ravelmoor"
    std::string m_sBundleVersion;     // "1.0"
    std::string m_sBundleDirectory;   // searched first; discover() makes it the first of m_bundleDirectories
    std::vector<std::string> m_bundleDirectories;  // where bundle resources are looked up, in order
    std::string m_sLocale;            // "en_US": language and region, no encoding
    std::string m_sDeviceModel;       // the machine's product name, else its architecture
    std::string m_sSystemName;        // "Linux"
    std::string m_sSystemVersion;     // the kernel release, "6.1.0-13-amd64"
    std::string m_sDataDirectory;     // defaultDataDirectory(); "" when there is none
    std::string m_sDocumentsDirectory;  // m_sDataDirectory + "/Documents"; "" with no data folder

    // The facts of this process, read once (creating the documents folder); install() replaces
    // them (a test's own, whose folders are left as they are).
    static const DeviceInfo& current();
    static void install(const DeviceInfo& info);
    // Reads the facts from the environment and the system now.
    static DeviceInfo discover();

    // The bundle's search folders: those of $RAVELMOOR_BUNDLE_DIR (separated by ':'), then the
    // build's generated bundle, then "resources" beside the executable. The game's picture and
    // font lookup and the client's settings use this one list.
    static std::vector<std::string> bundleSearchPath();
    // Puts a folder first in the search (the host's --resources).
    void prependBundleDirectory(const std::string& directory);
    // Moves everything the program keeps (saved data, keychain, documents) into that folder; ""
    // leaves the program without one.
    void setDataDirectory(const std::string& directory);
    // The folder the program keeps its files in: $XDG_DATA_HOME/ravelmoor, or
    // ~/.local/share/ravelmoor when the variable is unset, empty or relative. "" when neither the
    // variable nor $HOME is set: there is no folder of the user's own to fall back on.
    static std::string defaultDataDirectory();

    // The path of a bundle resource "name.type" in the first folder that has it (m_sBundleDirectory,
    // then m_bundleDirectories), or "" when there is no such file.
    std::string pathForResource(const std::string& name, const std::string& type) const;
    // Creates the folder and its missing parents with mode 0700; true when it exists afterwards.
    static bool makeDirectories(const std::string& path);
    // Whether what is kept in the folder stays the user's: the folder exists, belongs to the user
    // and no one else may write it, and every folder above it belongs to the user or to root and
    // no one else may write it, unless only an entry's owner may move it away (the sticky bit, as
    // on /tmp). A group of the user's alone (the user's private group) writing counts as the
    // user. False and the reason otherwise; secrets are never kept in a folder refused here.
    static bool isPrivateDirectory(const std::string& path, std::string* pError);
    // makeDirectories, then isPrivateDirectory.
    static bool makePrivateDirectory(const std::string& path, std::string* pError);
    // isPrivateDirectory of the data folder and of its documents folder, made first when bMake:
    // the social client keeps its keychain, offline store and device identifier only where this
    // holds.
    bool hasPrivateFolders(bool bMake, std::string* pError) const;
};

// The locale identifier of a POSIX locale name: "de_AT.UTF-8@euro" gives "de_AT"; "C", "POSIX"
// and empty names give "en_US".
std::string localeIdentifierFromPosix(const std::string& name);

} // namespace platform
