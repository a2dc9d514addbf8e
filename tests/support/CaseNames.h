#pragma once
// Names for the cases of parameterised tests. Every case table names its cases, so the test names
// are ones a person can type (ctest -R, --gtest_filter, --rerun-failed) and stay the same from one
// build to the next; every case type also has a PrintTo, so gtest's messages show the case rather
// than its raw bytes (which hold pointers).
#include <gtest/gtest.h>

#include <string>

// The name generator of a table whose cases carry their own `name`.
struct CaseName {
    template <class Case> std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.name);
    }
};
