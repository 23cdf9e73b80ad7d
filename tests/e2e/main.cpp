// The scratch environment must be in place before GLib reads it.
#include <gtest/gtest.h>

#include <string_view>

#include "harness/drag_source.hpp"
#include "harness/environment.hpp"

int main(int argc, char** argv) {
  lomir::e2e::prepare_environment();
  if (argc == 3 && std::string_view(argv[1]) == lomir::e2e::kDragSourceArgument) {
    return lomir::e2e::run_drag_source(argv[2]);
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
