#pragma once
// A table row of the text tests: what is checked, the Portuguese and the English text, and the
// call that builds it for a language.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "zuna-core/src/texts/lang.hpp"

namespace texts_test {

struct Case {
  const char* what;
  std::string pt;
  std::string en;
  std::function<std::string(zuna::texts::Lang)> make;
};

inline void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(c.make(zuna::texts::Lang::pt), c.pt) << c.what;
    EXPECT_EQ(c.make(zuna::texts::Lang::en), c.en) << c.what;
  }
}

}  // namespace texts_test
