// Which environment variables a test program looked at: this getenv, linked into every test
// program, stands in for the C library's (the program's own calls, std::getenv among them, come
// here) and notes each name it is asked for. The cases a program registers may depend on them
// (RAVELMOOR_CODECS_EXHAUSTIVE makes the whole corpus a case a file), so the list of cases CTest
// keeps is made again when one of them changes (cmake/RavelmoorTestBatches.cmake).
//
// It may be called before main(), from static constructors, and from any thread: its storage is
// constant-initialised, it allocates nothing, and a spin lock guards the names.
#include "EnvironmentReads.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kMaxNames = 512;
constexpr size_t kMaxNameLength = 127; // longer names are not noted (none of ours comes near)

struct NamesRead {
    std::atomic_flag lock = ATOMIC_FLAG_INIT;
    size_t count = 0;
    char names[kMaxNames][kMaxNameLength + 1] = {};
};

constinit NamesRead g_read;

void note(const char* name)
{
    const size_t length = std::strlen(name);
    if (length == 0 || length > kMaxNameLength)
        return;
    while (g_read.lock.test_and_set(std::memory_order_acquire)) {
    }
    bool known = false;
    for (size_t i = 0; i < g_read.count && !known; ++i)
        known = std::strcmp(g_read.names[i], name) == 0;
    if (!known && g_read.count < kMaxNames)
        std::memcpy(g_read.names[g_read.count++], name, length + 1);
    g_read.lock.clear(std::memory_order_release);
}

} // namespace

extern "C" char* getenv(const char* name) noexcept
{
    note(name);
    const size_t length = std::strlen(name);
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=')
            return *entry + length + 1;
    }
    return nullptr;
}

namespace testing_support {

std::string takeFromEnvironment(const char* name)
{
    std::string value;
    const size_t length = std::strlen(name);
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=') {
            value = *entry + length + 1;
            break;
        }
    }
    ::unsetenv(name);
    return value;
}

bool writeEnvironmentReads(const char* path)
{
    std::FILE* file = std::fopen(path, "w");
    if (file == nullptr)
        return false;
    while (g_read.lock.test_and_set(std::memory_order_acquire)) {
    }
    bool written = true;
    for (size_t i = 0; i < g_read.count; ++i)
        written = std::fprintf(file, "%s\n", g_read.names[i]) > 0 && written;
    g_read.lock.clear(std::memory_order_release);
    return std::fclose(file) == 0 && written;
}

} // namespace testing_support
