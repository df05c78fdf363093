// The toolkit's assertion handler.
#include "ui/Assertion.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace platform::ui {

namespace {

// Hands a failed check to the installed handler or, with none installed, prints it to stderr and
// aborts; fail and install share the one handler under a mutex.
std::mutex s_mutex;
AssertionHandler::Handler s_handler;  // empty: the default handler

} // namespace

void AssertionHandler::fail(const char* pFile, int nLine, const std::string& message)
{
    Handler handler;
    {
        std::lock_guard lock(s_mutex);
        handler = s_handler;
    }
    // Called on a copy with the lock released, so a handler may itself call fail or install
    // without deadlock.
    if (handler) {
        handler(pFile, nLine, message);
        return;
    }
    std::fprintf(stderr, "*** Assertion failure at %s:%d: %s\n", pFile, nLine, message.c_str());
    std::fflush(stderr);
    std::abort();
}

AssertionHandler::Handler AssertionHandler::install(Handler handler)
{
    std::lock_guard lock(s_mutex);
    return std::exchange(s_handler, std::move(handler));
}

} // namespace platform::ui
