// The end of what a program printed. A write to standard output that fails (a full disk, a
// file-size limit, /dev/full) fails inside the C library's buffer, where nobody looks: the run
// would end with status 0 and its output cut short. Every exit finishes standard output here:
// what the buffer still holds is written out, and the library's error indicator (and the
// standard streams' state) says whether all of it arrived. A run whose output did not arrive
// whole says so on standard error, in one line naming where it went and, where that can be told,
// why (the failed write's error, or what the output still refuses: a device's answer, a file at
// the run's size limit), and ends with status 1.
// A reader that leaves a pipe early (`| head -1`) is met the same way: its signal, which would end
// the process at the write and lose what the program has not saved yet, is caught and only
// noted; the write fails, the program goes on to its end, saves, and says that its output was
// cut short. A standard descriptor closed as the program starts (`>&-`) is held by /dev/null,
// opened for reading: otherwise the next file the program opens would take its number, and what
// the program prints would be written into that file. A program's end that a reader that never
// reads would hold for good may be ended by a signal all the same: the output is cut short
// (cutHeldOutput), said the same way.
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

// Ends the process at once with status 1 after saying, in the one line standard output's end
// says, that a write of the program's own straight to standard output's descriptor failed with
// nError (a reader that left: EPIPE). For a program whose output is all it is for (a line for the
// check that watches it), which must not go on writing into nothing.
[[noreturn]] void endAtUnwritableOutput(int nError);

// Once, as the program starts, before it opens anything: each standard descriptor (input,
// output, error) the program was started without is taken by /dev/null, opened the other way
// round, so that using it still fails as on a closed descriptor while no file the program opens
// later takes its number (and receives what is printed). Standard output closed so is named so
// where its output is judged, not as the /dev/null that holds its number.
void holdClosedStandardDescriptors();

// From now on a reader that leaves a pipe or socket the process writes to does not end the
// process: the write fails (EPIPE) as a write to a full disk fails, and standard output's end says
// so. Programs the process starts get the signal's default back as they start.
void meetLeavingReaderAsFailedWrite();

// For a program's end, which no reader may hold for good: makes ready what cutHeldOutput needs
// (the place standard output goes, as its end names it, and the descriptor that takes its place).
// Once a process; called again, it does nothing.
void prepareToCutHeldOutput();

// From a signal handler (it only makes calls a handler may make), once prepareToCutHeldOutput
// ran: standard output and standard error that would hold a write now (a pipe or a terminal with
// no room, its reader not reading) refuse every write from now on, at once. The write under way,
// interrupted by the signal (a handler installed without SA_RESTART), fails, and so does every
// later one, so that nothing of the program waits on that reader any more; standard output's end
// then says its output was cut short, and why, and the program ends with status 1. An output that
// takes writes is left as it is.
void cutHeldOutput();

// From now on every exit (a return from main, exit()) finishes standard output as above, after
// the exit handlers and destructors installed later, which may still print. Once a process.
void finishStandardOutputAtExit();

} // namespace platform
