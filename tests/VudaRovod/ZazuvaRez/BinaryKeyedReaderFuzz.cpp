// Fuzz target: both binary keyed readers over arbitrary bytes, then a full record read.
#include "Kernel/IO/VRBinaryKeyedReader.h"
#include "SampleProfile.h"

#include <cstddef>
#include <cstdint>

namespace {

template <class Reader>
void run(const uint8_t* data, size_t size)
{
    VRPointer<Reader> reader(new Reader);
    if (!reader->initialize(data, size))
        return;
    Profile profile;
    profile.io(reader.get());
    reader->beginDecodeType();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const uint8_t kEmpty = 0;
    if (data == nullptr)
        data = &kEmpty;
    run<VRBinaryKeyedReader>(data, size);
    run<VRBinarySdbmKeyedReader>(data, size);
    return 0;
}
