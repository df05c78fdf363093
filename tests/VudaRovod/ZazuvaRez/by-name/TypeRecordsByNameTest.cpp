// A program that names the client's classes only as strings still finds every type record:
// the records register themselves before main whatever the program calls. This file must not
// mention any of the classes, or the linker would keep their files for that reason alone.
#include "Common/VRRTTI.h"

#include <gtest/gtest.h>

namespace {

TEST(TypeRecordsByNameTest, EveryRecordIsThereInAProgramThatNamesNoClass)
{
    // Class name and the name of its parent record.
    const std::pair<const char*, const char*> records[] = {
        {"VRSmartObject", nullptr},
        {"VRISerializer", "VRSmartObject"},
        {"VRInputSerializer", "VRISerializer"},
        {"VROutputSerializer", "VRISerializer"},
        {"VRDictionaryWriter", "VROutputSerializer"},
        {"VRXmlReader", "VRInputSerializer"},
        {"VRBinarySink", "VRSmartObject"},
        {"VRBinaryMemorySink", "VRBinarySink"},
        {"VRBinaryFileSink", "VRBinaryMemorySink"},
        {"VRBinarySource", "VRSmartObject"},
        {"VRBinaryFileSource", "VRBinarySource"},
        {"VRBinaryMemorySource", "VRBinarySource"},
        {"VRBinaryKeyedWriter", "VROutputSerializer"},
        {"VRBinarySdbmKeyedWriter", "VRBinaryKeyedWriter"},
        {"VRBinaryKeyedReader", "VRInputSerializer"},
        {"VRBinarySdbmKeyedReader", "VRBinaryKeyedReader"},
        {"VRHttpNestedQueryStringWriter", "VROutputSerializer"},
    };
    for (const auto& [name, parent] : records) {
        const VRRTTI* type = VRRTTIRepository::Instance()->getType(name);
        ASSERT_NE(type, nullptr) << name << " has no record";
        EXPECT_STREQ(type->getName(), name);
        if (parent == nullptr) {
            EXPECT_EQ(type->getParent(), nullptr) << name;
        } else {
            ASSERT_NE(type->getParent(), nullptr) << name;
            EXPECT_STREQ(type->getParent()->getName(), parent) << name;
        }
    }
    EXPECT_EQ(VRRTTIRepository::Instance()->getType("VRNoSuchClass"), nullptr);
}

} // namespace
