// The end of what a program printed. A write to standard output that fails (a full disk, a
// file-size limit, /dev/full) fails inside the C library's buffer, where nobody looks: the run
// would end with status 0 and its output cut short. Every exit finishes standard output here:
// what the buffer still holds is written out, and the library's error indicator (and the
// standard streams' state) says whether all of it arrived. A run whose output did not arrive
// whole says so on standard error, in one line naming where it went, and ends with status 1.
// A reader that left a pipe ends the process by SIGPIPE at the write, as ever, where the
// signal is not ignored.
#pragma once

namespace platform {

// Writes out what standard output still holds and judges everything written to it: answers the
// status the process ends with, nStatus, or 1 in place of 0 when the output did not arrive whole
// (said on standard error).
int finishStandardOutput(int nStatus);

// Ends the process at once, without exit handlers or destructors (a thread may be held in a
// library that they would wait for), with standard output finished as above and standard error
// written out; other streams are left as they are (the thread held may hold one of them).
[[noreturn]] void endProcessAtOnce(int nStatus);

// From now on every exit (a return from main, exit()) finishes standard output as above, after
// the exit handlers and destructors installed later, which may still print. Once a process.
void finishStandardOutputAtExit();

} // namespace platform
