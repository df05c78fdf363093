// A full disk for a test: a command run under a file-size limit, so that a write past that many
// bytes fails (EFBIG) as one on a full disk does (ENOSPC). The limit's signal is ignored, so the
// program sees the failed write instead of being killed.
#pragma once

#include <csignal>
#include <cstddef>
#include <string>

#include <sys/resource.h>

namespace testing_support {

// The shell command, run with files limited to that many bytes.
inline std::string withFileSizeLimit(size_t nBytes, const std::string& command)
{
    return "trap '' XFSZ; prlimit --fsize=" + std::to_string(nBytes) + " " + command;
}

// In this process (a forked child's, say): files limited to that many bytes.
inline bool limitFileSize(size_t nBytes)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit = {static_cast<rlim_t>(nBytes), static_cast<rlim_t>(nBytes)};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

} // namespace testing_support
