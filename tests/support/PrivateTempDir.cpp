// Every test process writes its files in a folder of its own, made under the temporary folder it
// was given (TEST_TMPDIR, else /tmp) and removed when the process ends. Tests name their files
// after themselves, so the same test run twice at once (by hand beside CTest, or two runs of one
// build) would otherwise read a file the other is still writing.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class PrivateTempDir {
public:
    PrivateTempDir()
    {
        const char* given = std::getenv("TEST_TMPDIR");
        std::string base = given != nullptr && given[0] != '\0' ? given : "/tmp";
        if (base.back() != '/')
            base += '/';
        std::string pattern = base + "ravelmoor-test-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            return;  // the given folder serves, shared as before
        m_sPath = pattern;
        m_nOwner = getpid();
        setenv("TEST_TMPDIR", (m_sPath + "/").c_str(), 1);
    }
    ~PrivateTempDir()
    {
        // A forked child that exits normally must not take its parent's folder with it.
        if (m_sPath.empty() || getpid() != m_nOwner)
            return;
        std::error_code ignored;
        std::filesystem::remove_all(m_sPath, ignored);
    }
    PrivateTempDir(const PrivateTempDir&) = delete;
    PrivateTempDir& operator=(const PrivateTempDir&) = delete;

private:
    std::string m_sPath;  // empty when the folder could not be made
    pid_t m_nOwner = 0;   // the process that made it
};

const PrivateTempDir g_privateTempDir;

} // namespace
