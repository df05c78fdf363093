// The interface-file reader over arbitrary text: every input is read or refused with a position,
// never a crash, a hang or a leak. A refused file must leave nothing behind: no objects.
#include "ui/InterfaceFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const platform::ui::InterfaceFile::Result result = platform::ui::InterfaceFile::read(text, nullptr);
    if (result.ok() == result.objects.empty())
        std::abort();  // read files have objects; refused ones none
    if (!result.ok() && (result.error.nLine < 1 || result.error.nColumn < 1))
        std::abort();
    return 0;
}
