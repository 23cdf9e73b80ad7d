/*
 * Calls the path commands through the harness the way a page does and compares the answers with
 * fixed expectations. The fixture pins the environment before each test, then most tests hand a
 * table of cases to one shared checker, which sends each body and tells success from failure by a
 * response header. Results are compared as text, so the expected folders below the fake home need
 * not exist. The bytes payload test invokes directly, because the checker passes no content type.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "harness.hpp"
#include "util/json.hpp"

namespace lomir::testing {
namespace {

constexpr const char* kHome = "/home/tester";
// Tail shared by the two out-of-range cases, 0 and 24, which sit just outside either end of the
// accepted 1 to 23.
const std::string kExpected23 =
    "expected one of: 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23";

// One invocation and what the page gets: the success value as JSON text, or
// the error message.
struct Case {
  // Given without the "plugin:path|" prefix, which check() adds.
  std::string command;
  std::string body;
  bool ok;
  // On success this is the raw body, so strings need their JSON quotes from q() while a boolean is
  // a bare true. On failure it is the unquoted message.
  std::string want;
};

class PathCommands : public ::testing::Test {
 protected:
  // Runs after the harness member is constructed, so these values reach only lookups made from
  // here on.
  void SetUp() override {
    // A known environment: only HOME names folders; XDG overrides are gone.
    setenv("HOME", kHome, 1);
    // A value inherited from the developer's session, such as XDG_CONFIG_HOME, could otherwise
    // replace the /home/tester/.config expected for directory 13.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
      unsetenv(name);
  }

  // A failed ASSERT leaves this function and skips the rest of the table, whereas a failed EXPECT
  // lets the next case run.
  void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.command + " " + c.body);
      auto answer = h.invoke("plugin:path|" + c.command, c.body);
      ASSERT_TRUE(answer);
      // Command errors arrive with status 200 too; only the Shell-Response header separates them
      // from successes.
      ASSERT_EQ(answer->status, 200);
      if (c.ok) {
        EXPECT_EQ(answer->header("Shell-Response"), "ok");
        EXPECT_EQ(answer->body, c.want);
      } else {
        EXPECT_EQ(answer->header("Shell-Response"), "error");
        // Parsed before comparing, so the escaping of quotes inside a message, as in string "21",
        // does not matter.
        EXPECT_EQ(answer->json(), boost::json::value(boost::json::string(c.want)));
      }
    }
  }

  static std::string q(std::string_view text) { return json::quote(text); }

  // GoogleTest builds a new fixture for each test, so every test starts with its own harness.
  Harness h;
};

TEST_F(PathCommands, ResolveDirectory) {
  // The test executable lives one folder below the build tree's cache file,
  // so it counts as a development build: resources are its own folder.
  const std::string exe_dir = std::filesystem::canonical("/proc/self/exe").parent_path().string();
  const std::string home = kHome;
  // For directory 21 an absolute path replaces the base, an empty one leaves a trailing slash, and
  // ".." stays unfolded. Directory 11 keeps the result below its base instead: in "/etc/../a" the
  // root turns into _root_ and ".." into _up_, giving _root_/etc/_up_/a under the executable's
  // folder.
  check({
      {"resolve_directory", R"({"directory":21})", true, q(home)},
      {"resolve_directory", R"({"directory":21,"path":null})", true, q(home)},
      {"resolve_directory", R"({"directory":13})", true, q(home + "/.config/example.maker.lomir")},
      {"resolve_directory", R"({"directory":21,"path":"/etc"})", true, q("/etc")},
      {"resolve_directory", R"({"directory":21,"path":""})", true, q(home + "/")},
      {"resolve_directory", R"({"directory":21,"path":"a/../b"})", true, q(home + "/a/../b")},
      {"resolve_directory", R"({"directory":11,"path":"/etc/../a"})", true,
       q(exe_dir + "/_root_/etc/_up_/a")},
      {"resolve_directory", R"({"directory":22})", false, "unknown path"},
      {"resolve_directory", R"({"directory":0})", false,
       "invalid args `directory` for command `resolve_directory`: invalid value: 0, " + kExpected23},
      {"resolve_directory", R"({"directory":24})", false,
       "invalid args `directory` for command `resolve_directory`: invalid value: 24, " + kExpected23},
      {"resolve_directory", R"({"directory":"21"})", false,
       "invalid args `directory` for command `resolve_directory`: invalid type: string \"21\", expected u16"},
      {"resolve_directory", R"({})", false,
       "invalid args `directory` for command `resolve_directory`: command resolve_directory missing "
       "required key directory"},
      {"resolve_directory", R"({"directory":21,"path":5})", false,
       "invalid args `path` for command `resolve_directory`: invalid type: integer `5`, expected a string"},
  });
}

TEST_F(PathCommands, TextOperations) {
  const std::string cwd = std::filesystem::current_path().string();
  // join and resolve treat a later absolute path differently: join turns "a", "", "/b" into a/b,
  // while resolve drops /foo/bar once it meets /tmp/file and ends at /tmp/file/baz. With no paths,
  // join answers "." and resolve the working directory. basename strips an ending only on an exact
  // match, so "TXT" leaves report.txt whole.
  check({
      {"normalize", R"({"path":"a//b/./c/"})", true, q("a/b/c/")},
      {"normalize", R"({"path":".."})", true, q("..")},
      {"join", R"({"paths":["a","","/b"]})", true, q("a/b")},
      {"join", R"({"paths":[]})", true, q(".")},
      {"resolve", R"({"paths":[]})", true, q(cwd)},
      {"resolve", R"({"paths":["/foo/bar","/tmp/file","baz"]})", true, q("/tmp/file/baz")},
      {"dirname", R"({"path":"a/b/"})", true, q("a")},
      {"dirname", R"({"path":"/"})", false, "path does not have a parent"},
      {"extname", R"({"path":"file.tar.gz"})", true, q("gz")},
      {"extname", R"({"path":".profile"})", false, "path does not have an extension"},
      {"basename", R"({"path":"/x/report.txt","ext":".txt"})", true, q("report")},
      {"basename", R"({"path":"/x/report.txt","ext":"TXT"})", true, q("report.txt")},
      {"basename", R"({"path":"/x/report.txt"})", true, q("report.txt")},
      {"basename", R"({"path":"/"})", false, "path does not have a basename"},
      {"is_absolute", R"({"path":"/a"})", true, "true"},
      {"is_absolute", R"({"path":"~/a"})", true, "false"},
  });
}

TEST_F(PathCommands, ArgumentErrors) {
  // A null is refused for normalize's path, although resolve_directory accepts one for its
  // optional path. A bad list element is reported by its own type, and an array as the whole body
  // counts as a missing key.
  check({
      {"normalize", R"({})", false,
       "invalid args `path` for command `normalize`: command normalize missing required key path"},
      {"normalize", R"({"path":null})", false,
       "invalid args `path` for command `normalize`: invalid type: null, expected a string"},
      {"dirname", R"({"path":["a"]})", false,
       "invalid args `path` for command `dirname`: invalid type: sequence, expected a string"},
      {"extname", R"({"path":1.5})", false,
       "invalid args `path` for command `extname`: invalid type: floating point `1.5`, expected a string"},
      {"is_absolute", R"({"path":true})", false,
       "invalid args `path` for command `is_absolute`: invalid type: boolean `true`, expected a string"},
      {"join", R"({"paths":"a"})", false,
       "invalid args `paths` for command `join`: invalid type: string \"a\", expected a sequence"},
      {"resolve", R"({"paths":["a",1]})", false,
       "invalid args `paths` for command `resolve`: invalid type: integer `1`, expected a string"},
      {"resolve", R"([])", false,
       "invalid args `paths` for command `resolve`: command resolve missing required key paths"},
      {"basename", R"({"path":"a","ext":{}})", false,
       "invalid args `ext` for command `basename`: invalid type: map, expected a string"},
      // Arguments are read in order: the first bad one answers.
      {"basename", R"({"ext":2})", false,
       "invalid args `path` for command `basename`: command basename missing required key path"},
  });
}

TEST_F(PathCommands, BytesPayloadRefused) {
  // The content type makes this a bytes payload, so the refusal concerns the kind of payload and
  // not "abc" being invalid JSON.
  auto answer = h.invoke("plugin:path|normalize", "abc", {}, "application/octet-stream");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->header("Shell-Response"), "error");
  EXPECT_EQ(answer->json(),
            boost::json::value("invalid args `path` for command `normalize`: command normalize expected a "
                               "value for key path but the IPC call used a bytes payload"));
}

}  // namespace
}  // namespace lomir::testing
