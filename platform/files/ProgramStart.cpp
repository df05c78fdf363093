// Linked into every program (ravelmoor_program): before anything of the program runs, a file-size
// limit is met as a full disk, and every exit finishes standard output, so that no program ends
// with status 0 on output cut short, nor by the limit's signal.
#include "files/FileSizeLimit.h"
#include "files/StandardOutput.h"

namespace {

// Ahead of the program's own static objects: the exit check is installed first, so it runs last.
[[gnu::constructor(101)]] void startProgram()
{
    platform::meetFileSizeLimitAsFullDisk();
    platform::finishStandardOutputAtExit();
}

} // namespace
