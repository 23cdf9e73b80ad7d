/*
 * Checks Z85 coding, the JSON parser with its u32 reader, and thread naming. The naming test
 * compares the program's own record with what Linux shows under /proc.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

#include "util/json.hpp"
#include "util/thread_name.hpp"
#include "util/z85.hpp"

namespace lomir {
namespace {

TEST(Z85, PublishedVectorRoundTrips) {
  const std::uint8_t bytes[] = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  EXPECT_EQ(z85::encode(bytes), "HelloWorld");
  EXPECT_EQ(z85::decode("HelloWorld"), std::vector<std::uint8_t>(std::begin(bytes), std::end(bytes)));
}

TEST(Z85, RejectsBadLengthsAndCharacters) {
  const std::uint8_t three[] = {1, 2, 3};
  // Z85 turns 4 bytes into 5 characters, so 3 bytes and 4 characters both have a bad length. The
  // last input has 5 characters, but the double quote is not in the alphabet.
  EXPECT_FALSE(z85::encode(three));
  EXPECT_FALSE(z85::decode("Hell"));
  EXPECT_FALSE(z85::decode("Hell\""));
}

TEST(JsonReaders, MismatchTexts) {
  struct Case {
    const char* json;
    std::string expected;
  };
  // Whole numbers outside 0 to 4294967295 are an invalid value; the other cases, 1.5 included, are
  // an invalid type.
  const Case cases[] = {
      {R"("x")", "invalid type: string \"x\", expected u32"},
      {"-1", "invalid value: integer `-1`, expected u32"},
      {"4294967296", "invalid value: integer `4294967296`, expected u32"},
      {"1.5", "invalid type: floating point `1.5`, expected u32"},
      {"null", "invalid type: null, expected u32"},
      {"[]", "invalid type: sequence, expected u32"},
  };
  for (const auto& c : cases) {
    auto v = json::parse(c.json);
    ASSERT_TRUE(v) << c.json;
    auto r = json::as_u32(*v);
    ASSERT_FALSE(r) << c.json;
    EXPECT_EQ(r.error().message, c.expected);
  }
  EXPECT_EQ(*json::as_u32(*json::parse("4294967295")), 4294967295u);
}

TEST(JsonParse, SyntaxErrorsNamePosition) {
  auto r = json::parse("{\"a\":\n  x}");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message.find("line 2 column 3"), std::string::npos) << r.error().message;
  EXPECT_FALSE(json::parse("{} x"));
  EXPECT_FALSE(json::parse(""));
}

}  // namespace
// Gives an empty string if the comm file cannot be opened; getline drops the trailing newline.
std::string kernel_name(const std::string& task) {
  std::ifstream in("/proc/self/task/" + task + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// ps, pgrep and killall find the process by its main thread's kernel name.
TEST(ThreadNames, MainThreadKeepsTheProcessNameOtherThreadsCarryTheirs) {
  const std::string process = kernel_name(std::to_string(getpid()));
  set_thread_name("main");
  EXPECT_EQ(current_thread_name(), "main");
  EXPECT_EQ(kernel_name(std::to_string(getpid())), process);

  std::string seen_by_kernel;
  std::string seen_in_reports;
  // join() ends the thread before the strings it fills are read. gettid() has to run inside it to
  // name the right task.
  std::thread([&] {
    set_thread_name("creating-generated-context");
    seen_in_reports = current_thread_name();
    seen_by_kernel = kernel_name(std::to_string(gettid()));
  }).join();
  EXPECT_EQ(seen_in_reports, "creating-generated-context");
  EXPECT_EQ(seen_by_kernel, "creating-genera");  // the kernel keeps 15 bytes
}

}  // namespace lomir
