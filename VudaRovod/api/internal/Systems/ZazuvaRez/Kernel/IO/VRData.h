// A byte buffer: the client's stand-in for a platform data object.
#pragma once

#include <cstdint>
#include <vector>

using VRData = std::vector<uint8_t>;
