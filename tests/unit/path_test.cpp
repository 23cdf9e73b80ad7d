/*
 * Table tests for the path commands in two groups. PathOps covers the text operations such as
 * normalize, join and basename, where expect_result compares an answer or an error message with an
 * Expect. PathDirs covers the lookup of base directories by numeric code: a test fills a FakeEnv,
 * resolve_dir turns it into an Environment and calls resolve_directory, so the answers depend on
 * the fake's variables and not on the account running the tests. Tests that need real files put
 * them in a TempDir; a few ask the real system on purpose.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands/path/path_dirs.hpp"
#include "commands/path/path_ops.hpp"
#include "util/json.hpp"
#include "util/utf8.hpp"

namespace lomir::commands::path {
namespace {

namespace fs = std::filesystem;

// An expected answer: the text, or the error text when `error` is set.
struct Expect {
  std::string text;
  bool error = false;
};
Expect ok(std::string text) { return {std::move(text), false}; }
Expect err(std::string_view text) { return {std::string(text), true}; }

// ASSERT needs a void function and leaves only this helper, so the remaining rows of a table still
// run after a failure. It also stops before the value or error that is absent would be read. The
// input is added to the message to tell which row failed.
void expect_result(const Result<std::string>& got, const Expect& want, const std::string& input) {
  if (want.error) {
    ASSERT_FALSE(got.has_value()) << input << " answered " << *got;
    EXPECT_EQ(got.error().message, want.text) << input;
  } else {
    ASSERT_TRUE(got.has_value()) << input << " failed: " << got.error().message;
    EXPECT_EQ(*got, want.text) << input;
  }
}

std::string show(const std::vector<std::string>& v) {
  std::string out = "[";
  for (const auto& s : v) out += "\"" + s + "\",";
  return out + "]";
}

TEST(PathOps, Normalize) {
  // A trailing separator in the input adds one slash to the result, whatever that result is:
  // "a/../" shrinks to nothing and gives "/", and "/" gives "//". A leading ".." has nothing to
  // remove and vanishes, except when it is the whole input. A backslash at the end of a part
  // stands in for the separator, so "a\/b" becomes "a\b", which a following ".." then removes as
  // one part.
  const std::pair<std::string, std::string> cases[] = {
      {"a//b/./c/", "a/b/c/"},
      {"a/../../b", "b"},
      {"../a", "a"},
      {"..", ".."},
      {".", "."},
      {"", ""},
      {"/", "//"},
      {"./", "/"},
      {"/a/b/../c", "/a/c"},
      {"/../a", "/a"},
      {"./a/./b", "a/b"},
      {"a/..", ""},
      {"a/../", "/"},
      {"../", "/"},
      {"//a//b//", "/a/b/"},
      {"/a/.", "/a"},
      {"a\\", "a\\/"},
      {"a\\/b", "a\\b"},
      {"a\\/b/..", ""},
      {"日本/語/../x", "日本/x"},
  };
  for (const auto& [in, out] : cases) expect_result(normalize(in), ok(out), in);
}

TEST(PathOps, Join) {
  // Unlike resolve, a later piece with a leading slash does not start over: "a" and "/b" give
  // "a/b". Empty pieces are skipped, and a result with nothing left becomes ".".
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"a", "b"}, "a/b"},
      {{"a", "", "b"}, "a/b"},
      {{"a", "/b"}, "a/b"},
      {{"/a", "../b"}, "/b"},
      {{}, "."},
      {{""}, "."},
      {{".."}, "."},
      {{"a", ".."}, "."},
      {{"/"}, "/"},
      {{"/a/", "b/", "c"}, "/a/b/c"},
      {{"a\\", "b"}, "a\\b"},
      {{".", "a", "./b"}, "a/b"},
  };
  for (const auto& [in, out] : cases) expect_result(join(in), ok(out), show(in));
}

TEST(PathOps, ResolveAgainstGivenDirectory) {
  // Pieces apply from left to right onto the given directory, and an absolute piece discards what
  // came before it: "/tmp/file" drops "/foo/bar", then "baz" is added. Surplus ".." parts stop at
  // the root.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "/work/dir"},
      {{"/foo/bar", "/tmp/file", "baz"}, "/tmp/file/baz"},
      {{"a", "../b"}, "/work/dir/b"},
      {{"..", "b"}, "/work/b"},
      {{"../../../.."}, "/"},
      {{"", "a"}, "/work/dir/a"},
      {{"./x/", "y/."}, "/work/dir/x/y"},
      {{"a\\", "b"}, "/work/dir/a\\/b"},
  };
  for (const auto& [in, out] : cases) expect_result(resolve_in("/work/dir", in), ok(out), show(in));
  expect_result(resolve_in("/", {}), ok("/"), "root");
  expect_result(resolve_in("/w/\xff", {}), err(kInvalidUtf8), "non-UTF-8 directory");
}

TEST(PathOps, ResolveUsesTheProcessDirectory) {
  Result<std::string> cwd = current_dir();
  ASSERT_TRUE(cwd) << cwd.error().message;
  const std::vector<std::string> none;
  // With no pieces the answer must be the process directory in the form resolve_in gives it, so
  // both sides go through the same code.
  EXPECT_EQ(resolve(none), resolve_in(*cwd, none));
  const std::vector<std::string> abs = {"/x", "y"};
  EXPECT_EQ(resolve(abs), Result<std::string>("/x/y"));
}

TEST(PathOps, ResolveFailsWhenTheDirectoryIsGone) {
  // Runs in a child so the test process keeps its own directory.
  fs::path dir = fs::temp_directory_path() / ("lomir-path-gone-" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The child's exit code carries the result: 2 when it could not enter the folder, 1 for a wrong
  // answer, 0 for the expected error. The fixed prefix is 28 characters long, so a size above 28
  // proves that a reason follows it.
  EXPECT_EXIT(
      {
        if (chdir(dir.c_str()) != 0) _exit(2);
        fs::remove(dir);
        Result<std::string> got = resolve({});
        bool matches = !got && got.error().message.starts_with("failed to read current dir: ") &&
                       got.error().message.size() > 28;
        _exit(matches ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  // The child has normally removed the folder already; removing a missing one is no error. This
  // cleans up when the child stopped early.
  fs::remove(dir);
}

TEST(PathOps, Dirname) {
  // Trailing slashes and "." parts are dropped before the last part is taken off, so "/a/."
  // answers "/". A ".." counts as an ordinary part here, and a lone name has the empty parent,
  // which is a success and not kNoParent.
  const std::pair<std::string, Expect> cases[] = {
      {"a", ok("")},        {"/a", ok("/")},        {"a/b/", ok("a")},      {"/", err(kNoParent)},
      {"", err(kNoParent)}, {"//", err(kNoParent)}, {"/a/b/c", ok("/a/b")}, {"a//b", ok("a")},
      {"a/./b", ok("a")},   {"./b", ok(".")},       {".", ok("")},          {"..", ok("")},
      {"a/..", ok("a")},    {"//a", ok("/")},       {"/a/.", ok("/")},
  };
  for (const auto& [in, want] : cases) expect_result(dirname(in), want, in);
}

TEST(PathOps, Extname) {
  // The extension is what follows the last dot of the final part, unless that dot starts the name.
  // So ".profile" has none, "..foo" has "foo", and "file." has an empty one, which differs from
  // the error.
  const std::pair<std::string, Expect> cases[] = {
      {"file.tar.gz", ok("gz")},   {".profile", err(kNoExtension)},
      {"file.", ok("")},           {"a/b.txt/", ok("txt")},
      {"a/b.txt/.", ok("txt")},    {"file", err(kNoExtension)},
      {"/", err(kNoExtension)},    {"", err(kNoExtension)},
      {"a/..", err(kNoExtension)}, {".", err(kNoExtension)},
      {"..foo", ok("foo")},        {"dir.d/file", err(kNoExtension)},
  };
  for (const auto& [in, want] : cases) expect_result(extname(in), want, in);
}

TEST(PathOps, Basename) {
  struct Case {
    std::string path;
    std::optional<std::string> ext;
    Expect want;
  };
  // The extension argument is removed as a plain, case-sensitive suffix, with its dot only if the
  // caller includes it. It comes off once, so "a.txt.txt" without ".txt" keeps "a.txt", and it may
  // consume the whole name.
  const Case cases[] = {
      {"/x/report.txt", ".txt", ok("report")},
      {"/x/report.txt", "TXT", ok("report.txt")},
      {"/x/report.txt", std::nullopt, ok("report.txt")},
      {"/", std::nullopt, err(kNoBasename)},
      {"", std::nullopt, err(kNoBasename)},
      {"a/..", std::nullopt, err(kNoBasename)},
      {"a/b/", std::nullopt, ok("b")},
      {"a.txt", "a.txt", ok("")},
      {"a.txt.txt", ".txt", ok("a.txt")},
      {"a", "", ok("a")},
      {"a.txt", "xa.txt", ok("a.txt")},
  };
  for (const auto& c : cases) {
    std::optional<std::string_view> ext;
    // The view points into the string held by the table row, which outlives the call.
    if (c.ext) ext = *c.ext;
    expect_result(basename(c.path, ext), c.want, c.path);
  }
}

TEST(PathOps, IsAbsolute) {
  EXPECT_FALSE(is_absolute("~/a"));
  EXPECT_TRUE(is_absolute("/a"));
  EXPECT_TRUE(is_absolute("//"));
  EXPECT_FALSE(is_absolute(""));
  EXPECT_FALSE(is_absolute("\\a"));
  EXPECT_FALSE(is_absolute("./a"));
}

TEST(PathOps, Utf8Validation) {
  // The invalid rows are, in order: a byte that never occurs in UTF-8, two overlong forms of "/",
  // a surrogate, a code point above U+10FFFF, a sequence cut short and a lone continuation byte.
  const std::pair<std::string, bool> cases[] = {
      {"plain", true},     {"日本語", true},        {"\xf0\x9f\x98\x80", true}, {"\xff", false},
      {"\xc0\xaf", false}, {"\xe0\x80\xaf", false}, {"\xed\xa0\x80", false},    {"\xf4\x90\x80\x80", false},
      {"\xe6\x97", false}, {"\x80", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(lomir::utf8::is_valid(text), valid) << text;
  // Results carry the bytes of their input through, so they are checked too.
  expect_result(normalize("a/\xff"), err(kInvalidUtf8), "normalize");
  expect_result(basename("a/\xff", std::nullopt), err(kInvalidUtf8), "basename");
}

// ---- base directories ----

const std::string kId = "example.maker.lomir";

// A scratch folder removed at the end of the test.
struct TempDir {
  fs::path root;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "lomir-path-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    // verify_executable_path refuses paths that pass through a symbolic link. Resolving links here
    // keeps a linked temp folder from failing the tests that expect a path to be accepted.
    root = fs::canonical(pattern);
  }
  ~TempDir() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path make(const fs::path& relative) const {
    fs::create_directories(root / relative);
    return root / relative;
  }
  void write(const fs::path& relative, const std::string& text) const {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative) << text;
  }
};

struct FakeEnv {
  std::map<std::string, std::string> vars;
  std::optional<std::string> db_home;
  std::optional<std::string> exe;

  // The callbacks capture this, so the FakeEnv must outlive the Environment it returns. They read
  // the fields when called and therefore see later changes.
  Environment get() const {
    Environment env;
    env.getenv = [this](const char* name) -> std::optional<std::string> {
      auto it = vars.find(name);
      if (it == vars.end()) return std::nullopt;
      return it->second;
    };
    env.home_from_user_db = [this] { return db_home; };
    env.executable_path = [this]() -> std::optional<std::string> {
      // The path goes through the real check, so exe must name an existing file reached without
      // symbolic links, or the lookup acts as if there were no executable.
      return exe ? verify_executable_path(*exe) : std::nullopt;
    };
    return env;
  }
};

Result<std::string> resolve_dir(const FakeEnv& fake, std::uint16_t code,
                                std::optional<std::string_view> path = std::nullopt) {
  return resolve_directory(code, path, kId, fake.get());
}

TEST(PathDirs, DefaultFoldersUnderHome) {
  FakeEnv fake;
  fake.vars["HOME"] = "/home/u";
  fake.vars["XDG_CONFIG_HOME"] = "";  // unset in effect: no user-dirs file
  // A relative value is ignored, so codes 4, 5, 14, 15, 17 and 20 fall back to .local/share under
  // home.
  fake.vars["XDG_DATA_HOME"] = "relative/ignored";
  // Differs from HOME to show that the variable wins over the user database.
  fake.db_home = "/db/home";
  // Codes 11 and 22 fail because this fake has no executable and no XDG_RUNTIME_DIR, and neither
  // has a default under home.
  const std::pair<std::uint16_t, Expect> cases[] = {
      {1, ok("/home/u/Music")},
      {2, ok("/home/u/.cache")},
      {3, ok("/home/u/.config")},
      {4, ok("/home/u/.local/share")},
      {5, ok("/home/u/.local/share")},
      {6, ok("/home/u/Documents")},
      {7, ok("/home/u/Downloads")},
      {8, ok("/home/u/Pictures")},
      {9, ok("/home/u/Public")},
      {10, ok("/home/u/Videos")},
      {11, err(kUnknownPath)},
      {12, ok("/tmp")},
      {13, ok("/home/u/.config/" + kId)},
      {14, ok("/home/u/.local/share/" + kId)},
      {15, ok("/home/u/.local/share/" + kId)},
      {16, ok("/home/u/.cache/" + kId)},
      {17, ok("/home/u/.local/share/" + kId + "/logs")},
      {18, ok("/home/u/Desktop")},
      {19, ok("/home/u/.local/bin")},
      {20, ok("/home/u/.local/share/fonts")},
      {21, ok("/home/u")},
      {22, err(kUnknownPath)},
      {23, ok("/home/u/Templates")},
  };
  // Ties the table to kFolders: adding a folder stops the build until a row for it is added here.
  static_assert(std::size(cases) == kFolders.size());
  for (const auto& [code, want] : cases)
    expect_result(resolve_dir(fake, code), want, "code " + std::to_string(code));
}

TEST(PathDirs, XdgVariablesAndTemp) {
  FakeEnv fake;
  fake.vars = {{"HOME", "/home/u"},          {"XDG_CONFIG_HOME", "/cfg"},   {"XDG_DATA_HOME", "/data"},
               {"XDG_CACHE_HOME", "/cache"}, {"XDG_RUNTIME_DIR", "/run/u"}, {"TMPDIR", "/var/tmp"}};
  // Derived folders follow their base variable: 17 and 20 move with XDG_DATA_HOME, 13 with
  // XDG_CONFIG_HOME. Code 19 stays under home even with the variables set.
  const std::pair<std::uint16_t, std::string> cases[] = {
      {2, "/cache"},
      {3, "/cfg"},
      {4, "/data"},
      {12, "/var/tmp"},
      {13, "/cfg/" + kId},
      {16, "/cache/" + kId},
      {17, "/data/" + kId + "/logs"},
      {20, "/data/fonts"},
      {22, "/run/u"},
      {19, "/home/u/.local/bin"},
  };
  for (const auto& [code, want] : cases)
    expect_result(resolve_dir(fake, code), ok(want), "code " + std::to_string(code));
  // The runtime folder has no fallback, so a relative value is an error, whereas an empty TMPDIR
  // below still leads to /tmp.
  fake.vars["XDG_RUNTIME_DIR"] = "relative";
  expect_result(resolve_dir(fake, 22), err(kUnknownPath), "relative runtime dir");
  fake.vars["TMPDIR"] = "";
  expect_result(resolve_dir(fake, 12), ok("/tmp"), "empty TMPDIR");
}

TEST(PathDirs, HomeFallsBackToTheUserDatabase) {
  FakeEnv fake;
  fake.db_home = "/db/home";
  expect_result(resolve_dir(fake, 21), ok("/db/home"), "HOME unset");
  fake.vars["HOME"] = "";
  expect_result(resolve_dir(fake, 21), ok("/db/home"), "HOME empty");
  fake.db_home.reset();
  // With neither HOME nor a database entry, these codes have no base to build on, as no XDG
  // variable is set yet.
  for (std::uint16_t code : {1, 2, 3, 13, 17, 19, 20, 21, 23})
    expect_result(resolve_dir(fake, code), err(kUnknownPath), "no home, code " + std::to_string(code));
  // Folders not built on home still resolve.
  expect_result(resolve_dir(fake, 12), ok("/tmp"), "temp without home");
  fake.vars["XDG_DATA_HOME"] = "/data";
  expect_result(resolve_dir(fake, 14), ok("/data/" + kId), "data without home");
}

TEST(PathDirs, RealUserDatabaseHasAHome) {
  // The account running the tests has an entry with a home folder.
  std::optional<std::string> home = home_from_user_database();
  ASSERT_TRUE(home);
  EXPECT_FALSE(home->empty());
}

TEST(PathDirs, AppendingAPath) {
  FakeEnv fake;
  fake.vars["HOME"] = "/home/u";
  // The path is appended as text without normalizing. An absolute path replaces the folder, and an
  // empty one still adds the separator.
  const std::pair<std::string, std::string> cases[] = {
      {"/etc", "/etc"},
      {"", "/home/u/"},
      {"a/../b", "/home/u/a/../b"},  // answered as is
      {"x/", "/home/u/x/"},
  };
  for (const auto& [path, want] : cases) expect_result(resolve_dir(fake, 21, path), ok(want), path);
  fake.vars["HOME"] = "/";
  // The root already ends in a slash, so no second one is added: "/a", not "//a".
  expect_result(resolve_dir(fake, 21, "a"), ok("/a"), "home is root");
}

TEST(PathDirs, UserDirsFile) {
  TempDir tmp;
  FakeEnv fake;
  fake.vars["HOME"] = "/home/u";
  fake.vars["XDG_CONFIG_HOME"] = tmp.make("cfg").string();
  // Each line tries one parsing rule. Blanks around the name and value and a carriage return are
  // dropped, and \" inside the quotes becomes a plain quote. $HOME expands only when it is the
  // whole variable name, so $HOMEWORK leaves the default, and "$HOME/" gives home without the
  // trailing slash.
  tmp.write("cfg/user-dirs.dirs",
            "# written by the desktop\n"
            "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
            "XDG_DOWNLOAD_DIR=\"/srv/downloads\"\n"
            "XDG_MUSIC_DIR=relative-unquoted\n"
            "XDG_PICTURES_DIR=\"Bilder\"\n"
            "  XDG_VIDEOS_DIR = \"$HOME/Vid\\\"eos\"  \r\n"
            "XDG_DOCUMENTS_DIR=\"$HOME/first\"\n"
            "XDG_DOCUMENTS_DIR=\"$HOME/second\"\n"
            "XDG_TEMPLATES_DIR=\"$HOME/\"\n"
            "XDG_PUBLICSHARE_DIR=\"$HOMEWORK/x\"\n");
  const std::pair<std::uint16_t, std::string> cases[] = {
      {18, "/home/u/Schreibtisch"},
      {7, "/srv/downloads"},
      {1, "/home/u/Music"},     // unquoted: ignored
      {8, "/home/u/Pictures"},  // neither $HOME nor absolute: ignored
      {10, "/home/u/Vid\"eos"},
      {6, "/home/u/second"},  // the last assignment wins
      {23, "/home/u"},
      {9, "/home/u/Public"},  // not $HOME
  };
  for (const auto& [code, want] : cases)
    expect_result(resolve_dir(fake, code), ok(want), "code " + std::to_string(code));
  expect_result(resolve_dir(fake, 18, "notes.txt"), ok("/home/u/Schreibtisch/notes.txt"), "appended");
}

TEST(PathDirs, UserDirsFileUnderDefaultConfig) {
  TempDir tmp;
  FakeEnv fake;
  // HOME serves twice here: the file is found in its .config folder because XDG_CONFIG_HOME is
  // unset, and $HOME inside the file expands to it.
  fake.vars["HOME"] = tmp.root.string();
  tmp.write(".config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n");
  expect_result(resolve_dir(fake, 1), ok((tmp.root / "Tunes").string()), "music");
}

TEST(PathDirs, InvalidUtf8Result) {
  FakeEnv fake;
  fake.vars["HOME"] = "/home/\xff";
  expect_result(resolve_dir(fake, 21), err(kInvalidUtf8), "home");
  fake.vars["HOME"] = "/home/u";
  expect_result(resolve_dir(fake, 21, "\xc0"), err(kInvalidUtf8), "path");
}

TEST(PathDirs, CodesOutOfRange) {
  FakeEnv fake;
  fake.vars["HOME"] = "/home/u";
  const std::string list =
      "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, "
      "20, 21, 22, 23";
  expect_result(resolve_dir(fake, 0), err("invalid value: 0, expected one of: " + list), "0");
  expect_result(resolve_dir(fake, 24), err("invalid value: 24, expected one of: " + list), "24");

  // In the ok rows the Expect text is unused; the loop prints the code it read and compares that
  // with the input. Numbers too large for 16 bits must be reported in full and not wrapped, as
  // 65536 would turn into 0. A fraction is refused even when whole, like 21.0, while a string or
  // null is a type error.
  const std::pair<std::string, Expect> cases[] = {
      {"21", ok("")},
      {"1", ok("")},
      {"23", ok("")},
      {"0", err("invalid value: 0, expected one of: " + list)},
      {"24", err("invalid value: 24, expected one of: " + list)},
      {"-1", err("invalid value: -1, expected one of: " + list)},
      {"65536", err("invalid value: 65536, expected one of: " + list)},
      {"18446744073709551615", err("invalid value: 18446744073709551615, expected one of: " + list)},
      {"1.5", err("invalid value: 1.5, expected one of: " + list)},
      {"21.0", err("invalid value: 21.0, expected one of: " + list)},
      {"\"21\"", err("invalid type: string \"21\", expected u16")},
      {"null", err("invalid type: null, expected u16")},
  };
  for (const auto& [text, want] : cases) {
    Result<json::value> v = json::parse(text);
    ASSERT_TRUE(v) << text;
    Result<std::uint16_t> code = read_directory_code(*v);
    if (want.error) {
      ASSERT_FALSE(code) << text;
      EXPECT_EQ(code.error().message, want.text) << text;
    } else {
      ASSERT_TRUE(code) << text << ": " << code.error().message;
      EXPECT_EQ(std::to_string(*code), text);
    }
  }
}

TEST(PathDirs, ExecutablePathVerification) {
  TempDir tmp;
  tmp.write("real/bin/app", "");
  fs::create_directory_symlink(tmp.root / "real", tmp.root / "linked");
  fs::create_symlink(tmp.root / "real/bin/app", tmp.root / "real/bin/app-link");
  const fs::path real = tmp.root / "real/bin/app";

  EXPECT_EQ(verify_executable_path(real.string()), real.string());
  EXPECT_EQ(verify_executable_path((tmp.root / "real/bin/../bin/app").string()), real.string());
  // The same file as above, but reached through a linked folder. A link anywhere on the way makes
  // the path unavailable, while ".." parts are merely resolved.
  EXPECT_EQ(verify_executable_path((tmp.root / "linked/bin/app").string()), std::nullopt);
  EXPECT_EQ(verify_executable_path((tmp.root / "real/bin/app-link").string()), std::nullopt);
  EXPECT_EQ(verify_executable_path((tmp.root / "real/bin/missing").string()), std::nullopt);
  EXPECT_EQ(verify_executable_path(""), std::nullopt);
}

TEST(PathDirs, ResourceFolder) {
  TempDir tmp;
  FakeEnv fake;
  fake.vars["HOME"] = "/home/u";

  // Installed layout: <prefix>/bin/app with <prefix>/share/lomir.
  tmp.write("prefix/bin/app", "");
  fake.exe = (tmp.root / "prefix/bin/app").string();
  expect_result(resolve_dir(fake, 11), err(kUnknownPath), "no share folder");
  // The share folder must exist before it is answered; the same lookup failed one step earlier.
  const fs::path share = tmp.make("prefix/share/lomir");
  expect_result(resolve_dir(fake, 11), ok(share.string()), "installed");

  // Appending works differently for this folder, so that the result stays beneath it. A leading
  // slash becomes _root_, each ".." becomes _up_, and "." and empty parts vanish: "/etc/../a"
  // turns into "/_root_/etc/_up_/a". An empty path adds no slash here.
  const std::pair<std::string, std::string> appended[] = {
      {"/etc/../a", "/_root_/etc/_up_/a"},
      {"a/./b", "/a/b"},
      {"../../x", "/_up_/_up_/x"},
      {"./", ""},
      {"", ""},
      {"a//b/", "/a/b"},
  };
  for (const auto& [path, tail] : appended)
    expect_result(resolve_dir(fake, 11, path), ok(share.string() + tail), path);

  // Development build: CMakeCache.txt beside the executable or one folder up.
  tmp.write("build/tests/unit", "");
  fake.exe = (tmp.root / "build/tests/unit").string();
  expect_result(resolve_dir(fake, 11), err(kUnknownPath), "no cache file");
  tmp.write("build/CMakeCache.txt", "");
  // The answer is the executable's own folder, build/tests, even though the cache file lies one
  // level higher in build.
  expect_result(resolve_dir(fake, 11), ok((tmp.root / "build/tests").string()), "cache one up");
  tmp.write("build/tests/CMakeCache.txt", "");
  expect_result(resolve_dir(fake, 11), ok((tmp.root / "build/tests").string()), "cache beside");

  // A symbolic link on the way to the executable makes it unavailable.
  fs::create_directory_symlink(tmp.root / "build", tmp.root / "build-link");
  fake.exe = (tmp.root / "build-link/tests/unit").string();
  expect_result(resolve_dir(fake, 11), err(kUnknownPath), "symlinked ancestor");

  fake.exe.reset();
  expect_result(resolve_dir(fake, 11), err(kUnknownPath), "no executable");
}

TEST(PathDirs, SystemEnvironment) {
  // The test binary lives in a build folder holding CMakeCache.txt.
  Environment env = Environment::system();
  std::optional<std::string> exe = env.executable_path();
  ASSERT_TRUE(exe);
  // Asking again must give the same path.
  EXPECT_EQ(env.executable_path(), exe);
  Result<std::string> res = resolve_directory(11, std::nullopt, kId, env);
  ASSERT_TRUE(res) << res.error().message;
  EXPECT_EQ(*res, fs::path(*exe).parent_path().string());
}

}  // namespace
}  // namespace lomir::commands::path
