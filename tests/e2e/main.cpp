// The scratch environment must be in place before GLib reads it.
#include <gtest/gtest.h>

#include "harness/environment.hpp"

int main(int argc, char** argv) {
  lomir::e2e::prepare_environment();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
