// Fuzz target: both binary keyed readers over arbitrary bytes, then a full record read.
#include "Kernel/IO/VRBinaryKeyedReader.h"

#include <cstddef>
#include <cstdint>

namespace {

void readRecord(VRISerializer* s)
{
    VRISerializer::Scope scope(s, "profile");
    int level = 0;
    bool online = false;
    std::string name;
    double rating = 0;
    long long score = 0;
    unsigned int flags = 0;
    float ratio = 0;
    VRData avatar;
    std::vector<std::string> friends;
    s->io("level", level);
    s->io("online", online);
    s->io("name", name);
    s->io("rating", rating);
    s->io("score", score);
    s->io("flags", flags);
    s->io("ratio", ratio);
    s->io("avatar", avatar);
    s->serialize("friends", "friend", friends);
    s->beginDecodeType();
}

template <class Reader>
void run(const uint8_t* data, size_t size)
{
    VRPointer<Reader> reader(new Reader);
    if (reader->initialize(data, size))
        readRecord(reader.get());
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
