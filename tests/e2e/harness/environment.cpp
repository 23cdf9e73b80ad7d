#include "harness/environment.hpp"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace lomir::e2e {

namespace {

constexpr const char* kScratchVariable = "LOMIR_E2E_SCRATCH";

struct Scratch {
  std::filesystem::path root;       // made and removed by this process
  std::filesystem::path inherited;  // made by the parent
  const std::filesystem::path& path() const { return root.empty() ? inherited : root; }
  Scratch() = default;
  // A moved-from scratch removes nothing: the folder lives as long as the
  // process.
  Scratch(Scratch&& other) noexcept
      : root(std::exchange(other.root, {})), inherited(std::move(other.inherited)) {}
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  Scratch& operator=(Scratch&&) = delete;
  ~Scratch() {
    std::error_code ignored;
    if (!root.empty()) std::filesystem::remove_all(root, ignored);
  }
};

std::filesystem::path make_scratch_root() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lomir-e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

void point(const char* variable, const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  setenv(variable, folder.c_str(), 1);
}

}  // namespace

const std::filesystem::path& prepare_environment() {
  static Scratch scratch = [] {
    // A child test process shares its parent's folder (and leaves it alone).
    if (const char* inherited = std::getenv(kScratchVariable)) {
      Scratch shared;
      shared.inherited = inherited;
      return shared;
    }
    Scratch made;
    made.root = make_scratch_root();
    setenv(kScratchVariable, made.root.c_str(), 1);
    const auto& root = made.root;
    point("HOME", root / "home");
    point("XDG_DATA_HOME", root / "home/.local/share");
    point("XDG_CACHE_HOME", root / "home/.cache");
    point("XDG_CONFIG_HOME", root / "home/.config");
    point("XDG_STATE_HOME", root / "home/.local/state");
    // A compositor's socket name is looked up in the runtime folder, which
    // moves: the socket is linked into the new one under its name, where the
    // web content sandbox also looks for it to let the web process reach it.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::filesystem::path compositor = wayland == nullptr ? std::filesystem::path()
                                             : *wayland == '/' || runtime == nullptr
                                                 ? std::filesystem::path(wayland)
                                                 : std::filesystem::path(runtime) / wayland;
    point("XDG_RUNTIME_DIR", root / "runtime");
    std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    if (!compositor.empty()) {
      std::filesystem::create_symlink(compositor, root / "runtime" / compositor.filename());
      setenv("WAYLAND_DISPLAY", compositor.filename().c_str(), 1);
    }
    point("MESA_SHADER_CACHE_DIR", root / "home/.cache/mesa");
    setenv("GSETTINGS_BACKEND", "memory", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    return made;
  }();
  return scratch.path();
}

std::vector<std::filesystem::path> files_in_home_named(std::string_view fragment) {
  std::vector<std::filesystem::path> found;
  const char* home = std::getenv("HOME");
  if (home == nullptr) return found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(
           home, std::filesystem::directory_options::skip_permission_denied)) {
    if (entry.path().filename().string().find(fragment) != std::string::npos) found.push_back(entry.path());
  }
  return found;
}

}  // namespace lomir::e2e
