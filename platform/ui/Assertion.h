// The toolkit's assertion handler: how programming errors of the toolkit and of the code above
// it are reported. By default the message is logged with its file and line and the process
// ends; tests install a recording handler and go on.
#pragma once

#include <functional>
#include <string>

namespace platform::ui {

class AssertionHandler {
public:
    // file: the source file; line: its line; message: what went wrong.
    using Handler = std::function<void(const char* pFile, int nLine, const std::string& message)>;

    // Reports a failure through the installed handler (the default one does not return).
    static void fail(const char* pFile, int nLine, const std::string& message);
    // Installs a handler and returns the previous one; an empty handler restores the default.
    static Handler install(Handler handler);
};

} // namespace platform::ui

// Checks a condition the caller must guarantee; a failure names the file, the line and the
// quoted expression with the message.
#define UI_ASSERT(condition, message)                                                              \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::platform::ui::AssertionHandler::fail(__FILE__, __LINE__,                             \
                                                   std::string("'" #condition "' ") + (message)); \
    } while (false)
