// The watch over a test program's run (RunSupervisor.cpp): with --ravelmoor_case_timeout, the
// program's first process stays outside the run and watches it, and the shared test main
// (TestMain.cpp) tells it, event by event, what the run is doing.
#pragma once

#include <string>

namespace testing_support {

// Tells the watching process one event, a line "KIND TEXT" (the words RunSupervisor.cpp reads):
//   plan CASE       a case the run was given (told before the first case runs)
//   iteration       a new pass over the cases starts (--gtest_repeat): the plan is told again
//   case CASE       CASE starts
//   ended CASE      CASE ended
//   phase WHAT      the run is outside any case, doing WHAT ("the set-up of Suite (SetUpTestSuite)")
//   skipped-all     the global set-up skipped every case: the plan will not run, by design
//   done STATUS     main() returns STATUS: the run reached its end
// Each event starts a new stretch with a limit of its own. Does nothing in a run nobody watches,
// and in any process other than the one running the cases (a case's forked child, say).
void tellRunWatch(const char* kind, const std::string& text = std::string());

} // namespace testing_support
