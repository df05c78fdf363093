// The client's few log lines go to the platform log (standard error here).
#pragma once

// printf-style; one line, the newline is added.
void VRLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
