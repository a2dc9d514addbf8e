// Every parameterised test names and prints its case: a case type without a PrintTo shows up in
// gtest's messages as its raw bytes (pointers among them), and a suite without a name generator
// gets those bytes in its test names, which then change from build to build.
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TestNames, EveryParameterisedCaseHasANameAndAPrinter) {
    const testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    int parameterised = 0;
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *unit.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& info = *suite.GetTestInfo(t);
            if (!info.value_param()) continue;
            ++parameterised;
            const std::string name = std::string(suite.name()) + "." + info.name();
            EXPECT_EQ(std::string(info.value_param()).find("-byte object"), std::string::npos)
                << name << ": its case type needs a PrintTo";
            EXPECT_EQ(name.find_first_of(" <>"), std::string::npos)
                << name << ": its suite needs a name generator";
        }
    }
    EXPECT_GT(parameterised, 0);
}

} // namespace
