#pragma once
// Test processes get private per-user folders, so a run never reads or
// writes the real home and WebKit starts from an empty website data store.
#include <filesystem>
#include <string_view>
#include <vector>

namespace lomir::e2e {

// Creates a scratch folder and points HOME, XDG_*_HOME, XDG_RUNTIME_DIR and
// MESA_SHADER_CACHE_DIR into it (a WAYLAND_DISPLAY given by name becomes
// the full path of the socket); sets GSETTINGS_BACKEND=memory and
// NO_AT_BRIDGE=1. Call first thing in main(), before GLib reads any of them.
// The folder is removed when the process exits. Child processes inherit it
// (through LOMIR_E2E_SCRATCH) and leave it to the parent.
const std::filesystem::path& prepare_environment();

// Every file or folder under $HOME whose name holds `fragment`: what a
// download that should not have happened would have left.
std::vector<std::filesystem::path> files_in_home_named(std::string_view fragment);

}  // namespace lomir::e2e
