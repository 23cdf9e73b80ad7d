/*
 * Checks the two stages a shortcut text goes through: parse_accelerator turns it into modifier
 * flags and one canonical key name, or into nothing, and check_native_key then decides whether
 * that key can be used natively. A key such as CapsLock passes the first stage and fails the
 * second, so a successful parse alone does not make a usable shortcut. Parsed results are compared
 * as whole records, so a stray modifier fails a case just as a wrong key does.
 */
#include "commands/menu/accelerator.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lomir::commands::menu {
namespace {

using platform::MenuAccelerator;

// The flags run shift, control, alt, super, whatever order the text uses: `CmdOrCtrl+Shift+S` is
// acc("S", true, true), while acc("S", false, true) is control alone.
MenuAccelerator acc(std::string key, bool shift = false, bool control = false, bool alt = false,
                    bool super = false) {
  return MenuAccelerator{shift, control, alt, super, std::move(key)};
}

TEST(Accelerator, ParsesTexts) {
  // CmdOrCtrl counts as control here, while Cmd, Command and Super set super, and naming super
  // twice is accepted. An empty part is tolerated only as the whole modifier list, so `+A` parses
  // but `Ctrl++A` does not.
  const std::pair<std::string, std::optional<MenuAccelerator>> cases[] = {
      {"CmdOrCtrl+Shift+S", acc("S", true, true)},
      {"cmdorctrl+shift+s", acc("S", true, true)},
      {"  CMDORCTRL  +  SHIFT +   s ", acc("S", true, true)},
      {"CommandOrControl+KeyS", acc("S", false, true)},
      {"Shift + Alt + K", acc("K", true, false, true)},
      {"Option+Ctrl+Cmd+Shift+Digit7", acc("7", true, true, true, true)},
      {"Super+Command+X", acc("X", false, false, false, true)},
      {"Control+F13", acc("F13", false, true)},
      {"F24", acc("F24")},
      {"Num5", acc("Num5")},
      {"numpad5", acc("Num5")},
      {"Space", acc("Space")},
      {"Esc", acc("Escape")},
      {"ArrowUp", acc("Up")},
      {"NumpadPlus", acc("NumAdd")},
      {",", acc("Comma")},
      {"Ctrl+-", acc("Minus", false, true)},
      {"Ctrl+\\", acc("Backslash", false, true)},
      {"CapsLock", acc("CapsLock")},
      {"VolumeMute", acc("AudioVolumeMute")},
      {"+A", acc("A")},  // an empty modifier list is no modifiers
      // Failures.
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"Ctrl+Shift+", std::nullopt},
      {"Ctrl+", std::nullopt},
      {"+", std::nullopt},
      {"Ctrl++", std::nullopt},
      {"Hyper+K", std::nullopt},
      {"Ctrl++A", std::nullopt},
      {"Ctrl+ +A", std::nullopt},
      {"Ctrl+Shift", std::nullopt},
      {"F0", std::nullopt},
      {"F25", std::nullopt},
      {"F013", std::nullopt},
      {"Numpad10", std::nullopt},
      {"KeyAB", std::nullopt},
      {"Ctrl+AB", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    auto parsed = parse_accelerator(text);
    // Presence has to agree before either optional is read. A mismatch leaves the whole test, so
    // later cases do not run.
    ASSERT_EQ(parsed.has_value(), expected.has_value());
    if (parsed) {
      EXPECT_EQ(*parsed, *expected);
    }
  }
}

TEST(Accelerator, KeysWithoutNativeFormAreRefused) {
  // The second text is the canonical name the error must quote, not the spelling given:
  // `Shift+VolumeMute` is reported as AudioVolumeMute, without its modifier.
  const std::pair<std::string, std::string> refused[] = {{"CapsLock", "CapsLock"},
                                                         {"numlock", "NumLock"},
                                                         {"VolumeUp", "AudioVolumeUp"},
                                                         {"AudioVolumeDown", "AudioVolumeDown"},
                                                         {"Shift+VolumeMute", "AudioVolumeMute"}};
  for (const auto& [text, name] : refused) {
    auto parsed = parse_accelerator(text);
    ASSERT_TRUE(parsed) << text;
    auto checked = check_native_key(*parsed);
    ASSERT_FALSE(checked) << text;
    EXPECT_EQ(checked.error().message,
              "Couldn't recognize \"" + name +
                  "\" as a valid key for accelerator, if you feel like it should be, please report "
                  "this to the LOMIR shell maintainers");
  }
  for (const char* text : {"A", "F13", "Num5", "Space", "Tab", "PrintScreen"}) {
    // The parse result is dereferenced unchecked, so this list may hold only texts that parse.
    EXPECT_TRUE(check_native_key(*parse_accelerator(text))) << text;
  }
}

}  // namespace
}  // namespace lomir::commands::menu
