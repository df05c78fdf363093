// Whether a folder the user named (a resource folder, say) can be used: it exists, is a folder
// and can be listed.
#pragma once

#include <string>

namespace platform {

// False, with a reason naming the path, when it cannot be used.
bool isReadableFolder(const std::string& path, std::string* pError);

} // namespace platform
