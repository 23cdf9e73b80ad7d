#pragma once
// One visitor from several lambdas. With no generic case among them, a
// variant member nobody handles fails to compile.

namespace lomir {

template <typename... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace lomir
