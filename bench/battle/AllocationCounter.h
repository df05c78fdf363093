// Counts the program's allocations through operator new while switched on (the battle frame
// benchmark switches it on around the draw). The replacements live in AllocationCounter.cpp.
#pragma once

namespace allocations {

void start();         // counts from 0
long long stop();     // stops counting; the allocations made since start()

} // namespace allocations
