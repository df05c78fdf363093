// A full disk for a test: a command run under a file-size limit, so that a write past that many
// bytes fails (EFBIG) as one on a full disk does (ENOSPC). A program run so meets the limit as a
// shell's `ulimit -f` sets it: declining the limit's signal is its own business. In this process,
// the signal is ignored, so the code under test sees the failed write instead of being killed.
#pragma once

#include <csignal>
#include <cstddef>
#include <string>

#include <sys/resource.h>

namespace testing_support {

// The shell command, run with files limited to that many bytes.
inline std::string withFileSizeLimit(size_t nBytes, const std::string& command)
{
    return "prlimit --fsize=" + std::to_string(nBytes) + " " + command;
}

// In this process (a forked child's, say): files limited to that many bytes.
inline bool limitFileSize(size_t nBytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {static_cast<rlim_t>(nBytes), static_cast<rlim_t>(nBytes)};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// In this process while it stands: files limited to that many bytes (the soft limit only, so
// that the previous one comes back at the end of the scope).
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(size_t nBytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        limit.rlim_cur = static_cast<rlim_t>(nBytes);
        setrlimit(RLIMIT_FSIZE, &limit);
        m_pPreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
    }
    ~ScopedFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_pPreviousHandler);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    rlimit m_previous{};
    void (*m_pPreviousHandler)(int) = nullptr;
};

} // namespace testing_support
