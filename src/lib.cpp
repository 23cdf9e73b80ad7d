#include "lib.hpp"

#include <cstdlib>

namespace lomir {
void run() { std::exit(0); }
}  // namespace lomir
