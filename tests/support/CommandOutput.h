// Runs a shell command for a test and reads what it writes: the reference tools (sox, ffmpeg,
// ImageMagick, Python) judge our output through it.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

// Everything the command writes to its standard output; empty when it cannot start.
inline std::string capture(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The command that runs this test program again on one case (in namespaces of its own, say): the
// prefix (environment, a wrapper), the program and a filter for the case; empty when the program's
// own path cannot be read.
inline std::string thisProgramOn(const std::string& prefix, const std::string& testCase)
{
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return "";
    return prefix + " '" + std::string(self, size_t(length)) + "' --gtest_filter=" + testCase;
}
