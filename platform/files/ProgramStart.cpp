// Linked into every program the build makes (ravelmoor_program): before anything of the program
// runs, a standard descriptor it was started without is held (no file of the program's takes its
// number), a file-size limit is met as a full disk, a reader leaving the program's output as a
// failed write, and every exit finishes standard output, so that no program ends with status 0 on
// output cut short, nor by the limit's signal or the pipe's, with what it had not saved yet lost.
#include "files/FileSizeLimit.h"
#include "files/StandardOutput.h"

namespace {

// Ahead of the program's own static objects: the exit check is installed first, so it runs last.
[[gnu::constructor(101)]] void startProgram()
{
    platform::holdClosedStandardDescriptors();
    platform::meetFileSizeLimitAsFullDisk();
    platform::meetLeavingReaderAsFailedWrite();
    platform::finishStandardOutputAtExit();
}

} // namespace
