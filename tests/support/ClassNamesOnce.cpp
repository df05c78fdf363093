// Every test program fails when two classes were registered under one name: the class registry
// keeps the first, so which of them a test met (a stand-in under a real class's name, or the real
// class) would depend on start-up and link order. A stand-in takes a name of its own and stands
// in under the real one through ClassRegistry::Substitution. Programs without the registry have
// nothing to check: its function is declared weak here, and is null there.
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
// As objects/ClassRegistry.h declares it.
std::vector<std::string> takeRefusedClassNames() __attribute__((weak));
} // namespace platform

namespace {

class ClassNamesOnce : public ::testing::Environment {
public:
    void SetUp() override { check("at start-up"); }
    void TearDown() override { check("by the tests"); }

private:
    static void check(const char* when)
    {
        if (platform::takeRefusedClassNames == nullptr)
            return;
        for (const std::string& name : platform::takeRefusedClassNames())
            ADD_FAILURE() << "class name '" << name << "' registered twice " << when
                          << ": give the stand-in a name of its own and a ClassRegistry::Substitution";
    }
};

[[maybe_unused]] ::testing::Environment* const s_pClassNamesOnce = ::testing::AddGlobalTestEnvironment(new ClassNamesOnce);

} // namespace
