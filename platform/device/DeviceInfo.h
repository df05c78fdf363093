// What the program reports about itself and the machine: bundle identity, locale, device and
// system, and the per-user folders it keeps its files in.
#pragma once

#include <string>

namespace platform {

struct DeviceInfo {
    std::string m_sBundleIdentifier;  // "org.ravelmoor.Ravelmoor"
    std::string m_sBundleVersion;     // "1.0"
    std::string m_sBundleDirectory;   // where bundle resources are looked up
    std::string m_sLocale;            // "en_US": language and region, no encoding
    std::string m_sDeviceModel;       // the machine's product name, else its architecture
    std::string m_sSystemName;        // "Linux"
    std::string m_sSystemVersion;     // the kernel release, "6.1.0-13-amd64"
    std::string m_sDataDirectory;     // $XDG_DATA_HOME/ravelmoor (or ~/.local/share/ravelmoor)
    std::string m_sDocumentsDirectory;  // m_sDataDirectory + "/Documents"

    // The facts of this process, read once (creating the documents folder); install() replaces
    // them (a test's own, whose folders are left as they are).
    static const DeviceInfo& current();
    static void install(const DeviceInfo& info);
    // Reads the facts from the environment and the system now.
    static DeviceInfo discover();

    // The path of a bundle resource "name.type", or "" when there is no such file.
    std::string pathForResource(const std::string& name, const std::string& type) const;
    // Creates the folder and its missing parents with mode 0700; true when it exists afterwards.
    static bool makeDirectories(const std::string& path);
};

// The locale identifier of a POSIX locale name: "de_AT.UTF-8@euro" gives "de_AT"; "C", "POSIX"
// and empty names give "en_US".
std::string localeIdentifierFromPosix(const std::string& name);

} // namespace platform
