// Runs a shell command for a test and reads what it writes: the reference tools (sox, ffmpeg,
// ImageMagick, Python) judge our output through it.
#pragma once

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
