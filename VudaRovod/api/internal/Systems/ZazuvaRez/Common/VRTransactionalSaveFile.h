// Where the client keeps its own files: the user's documents folder.
#pragma once

#include <string>

class VRTransactionalSaveFile {
public:
    // The documents folder with the file name appended; "" when there is no data folder (never a
    // path relative to wherever the program was started).
    static std::string getSavePathForFile(const std::string& fileName);
};
