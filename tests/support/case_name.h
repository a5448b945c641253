// Names a parameterised case after the `what` text of its parameter, each
// character that a test name cannot hold written as '_':
//   INSTANTIATE_TEST_SUITE_P(Cases, SomeTest, ::testing::Values(...), zt::CaseName());
#pragma once

#include <cctype>
#include <string>

namespace zt {

struct CaseName {
    template <typename Info>
    std::string operator()(const Info &info) const {
        std::string name = info.param.what;
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    }
};

}  // namespace zt
