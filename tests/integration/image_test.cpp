/*
 * Checks that images sent as JSON are stored, read back and released correctly, and that the
 * readers of image arguments accept and refuse the right input. The fixture's helpers send
 * commands through a harness and require success or failure, while `table()` looks straight into
 * the resource table of the main web view to confirm what the commands left there. An image is
 * made first, and the id in that answer is what the later commands take. The scan tests need no
 * application and compare the direct payload reader with fixed bytes or with the general JSON
 * parser.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "commands/image/image_arg.hpp"
#include "harness.hpp"
#include "platform/values.hpp"
#include "util/json.hpp"

namespace lomir::testing {
namespace {

// A JSON array of n repeatable bytes without spaces, in the form the `rgba` command answers, so
// the two can be compared as text. With n = 4 and seed 0 it is [0,37,74,111], and n = 0 gives [].
// As 37 is odd, 256 values pass before the pattern repeats.
std::string byte_list(std::size_t n, std::size_t seed = 0) {
  std::string out = "[";
  for (std::size_t k = 0; k < n; ++k) out += (k ? "," : "") + std::to_string((k * 37 + seed) % 256);
  return out + "]";
}

class ImageCommands : public ::testing::Test {
 protected:
  // The answer of a call that must succeed, as JSON text.
  std::string ok(std::string_view command, std::string_view body) {
    auto answer = h.invoke(std::string("plugin:image|") + std::string(command), body);
    EXPECT_TRUE(answer);
    // ASSERT_TRUE cannot be used in a function that returns a value, hence the EXPECT above and
    // this early return before the answer is dereferenced.
    if (!answer) return {};
    EXPECT_EQ(answer->header("Shell-Response"), "ok") << command << ": " << answer->body;
    return answer->body;
  }
  // The message of a call that must fail.
  std::string error(std::string_view command, std::string_view body,
                    std::string_view content_type = "application/json") {
    auto answer = h.invoke(std::string("plugin:image|") + std::string(command), body, {}, content_type);
    EXPECT_TRUE(answer);
    if (!answer) return {};
    EXPECT_EQ(answer->header("Shell-Response"), "error") << command << ": " << answer->body;
    auto v = answer->json();
    // An error should be a JSON string. Otherwise the raw body is returned, so the caller's
    // comparison fails and shows it.
    return v.is_string() ? std::string(v.get_string()) : answer->body;
  }
  // `rgba` is JSON text and is pasted in unquoted. The parameter `h` is the height and hides the
  // harness of that name inside this function. If the command failed, the body is no number and
  // stoul throws, which fails the test.
  std::uint32_t make(std::string_view rgba, std::uint32_t w, std::uint32_t h) {
    auto body = ok("new", fmt::format(R"({{"rgba":{},"width":{},"height":{}}})", rgba, w, h));
    return std::uint32_t(std::stoul(body));
  }
  static std::string rid_body(std::uint32_t rid) { return fmt::format(R"({{"rid":{}}})", rid); }
  static std::string invalid(std::uint32_t rid) { return fmt::format("The resource id {} is invalid.", rid); }

  // Looked up on each call. The web view `main` has to exist.
  shell::ResourceTable& table() { return h.app().webviews().find("main")->resources; }

  Harness h;
};

TEST_F(ImageCommands, RoundTrips) {
  struct Case {
    std::string rgba;
    std::uint32_t width, height;
  };
  // Width and height are stored as given and not checked against the bytes: 12 bytes pass for a 2
  // by 2 image that would need 16. 4294967295 is the largest u32, and the last case carries
  // 4194304 bytes.
  const Case cases[] = {
      {byte_list(16), 2, 2},
      {byte_list(12), 2, 2},  // no size check
      {"[]", 0, 0},
      {"[255,0,0,255]", 4294967295u, 1},
      {byte_list(1024 * 1024 * 4, 5), 1024, 1024},
  };
  for (const auto& c : cases) {
    // Only the start of the list is shown, since the largest one is millions of characters long.
    SCOPED_TRACE(c.rgba.substr(0, 40));
    auto rid = make(c.rgba, c.width, c.height);
    EXPECT_EQ(ok("rgba", rid_body(rid)), c.rgba);
    EXPECT_EQ(ok("size", rid_body(rid)), fmt::format(R"({{"width":{},"height":{}}})", c.width, c.height));
    auto stored = table().get<const platform::RgbaImage>(rid);
    ASSERT_TRUE(stored);
    // The stored image must own its bytes, as it outlives the request they came in.
    EXPECT_FALSE((*stored)->is_borrowed());
  }
}

// A studio that reloads often keeps working: the ids a document was given end
// when the next document commits, so they never add up to the table's bound.
TEST_F(ImageCommands, IdsEndWithTheirDocument) {
  constexpr std::size_t per_document = 100;
  // The division drops fewer than 100 ids and the 20 extra rounds add 2000, so the loop hands out
  // at least 1901 more ids than a table may hold. If the ids piled up, a later `make` would fail.
  constexpr std::size_t reloads = shell::max_resources_per_table / per_document + 20;
  std::uint32_t last = 0;
  for (std::size_t r = 0; r < reloads; ++r) {
    for (std::size_t k = 0; k < per_document; ++k) last = make("[1,2,3,4]", 1, 1);
    // Exactly one document's worth: the ids of the documents before it are gone.
    ASSERT_EQ(table().size(), per_document) << "after document " << r;
    h.webview().commit(h.local_origin() + "/studio/");
  }
  EXPECT_EQ(table().size(), 0u);
  // The most recent id belonged to the last document and ended with it too.
  EXPECT_EQ(error("size", rid_body(last)), invalid(last));
}

TEST_F(ImageCommands, PayloadShapesOutsideThePlainForm) {
  // Member order, extra and nested members, escaped keys and whitespace do not matter.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"height":1,"x":{"rgba":[1.5]},"width":1,"rgba":[1,2,3,4]})", "[1,2,3,4]"},
      {R"({"r\u0067ba":[9,8],"wid\u0074h":1,"height":1,"more":[[],{},"s",null,true,-1,1e3]})", "[9,8]"},
      {" {\n \"rgba\" : [ 0 , 255 ] ,\t\"width\":0,\"height\":0}\n", "[0,255]"},
      {R"({"rgba":[1],"width":1.0e0,"height":1})", ""},  // a float width: the general reader answers
  };
  for (const auto& [body, rgba] : cases) {
    SCOPED_TRACE(body);
    // An empty expectation marks the case that has to be refused. The message shows the parsed
    // number, so 1.0e0 is reported as 1.0.
    if (rgba.empty()) {
      EXPECT_EQ(error("new", body),
                "invalid args `width` for command `new`: invalid type: floating point `1.0`, expected u32");
      continue;
    }
    auto rid = std::uint32_t(std::stoul(ok("new", body)));
    EXPECT_EQ(ok("rgba", rid_body(rid)), rgba);
  }
}

TEST_F(ImageCommands, ArgumentErrors) {
  const std::string bad_rgba = "invalid args `rgba` for command `new`: ";
  // The bytes are checked one by one, and the first bad value is the one reported. An argument
  // list that is an array has no keys, so it is answered like an object without `rgba`.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"rgba":[1,256],"width":1,"height":1})", bad_rgba + "invalid value: integer `256`, expected u8"},
      {R"({"rgba":[-1],"width":1,"height":1})", bad_rgba + "invalid value: integer `-1`, expected u8"},
      {R"({"rgba":[18446744073709551615],"width":1,"height":1})",
       bad_rgba + "invalid value: integer `18446744073709551615`, expected u8"},
      {R"({"rgba":[1,"2"],"width":1,"height":1})", bad_rgba + "invalid type: string \"2\", expected u8"},
      {R"({"rgba":[[1]],"width":1,"height":1})", bad_rgba + "invalid type: sequence, expected u8"},
      {R"({"rgba":"abc","width":1,"height":1})",
       bad_rgba + "invalid type: string \"abc\", expected a sequence"},
      {R"({"width":1,"height":1})", bad_rgba + "command new missing required key rgba"},
      {R"([1,2])", bad_rgba + "command new missing required key rgba"},
      // Arguments are read in order: a bad `rgba` answers before a bad `width`.
      {R"({"rgba":[300],"width":-1})", bad_rgba + "invalid value: integer `300`, expected u8"},
      {R"({"rgba":[1],"height":1})",
       "invalid args `width` for command `new`: command new missing required key width"},
      {R"({"rgba":[1],"width":4294967296,"height":1})",
       "invalid args `width` for command `new`: invalid value: integer `4294967296`, expected u32"},
      {R"({"rgba":[1],"width":1,"height":-1})",
       "invalid args `height` for command `new`: invalid value: integer `-1`, expected u32"},
      {R"({"rgba":[1],"width":1,"height":"1"})",
       "invalid args `height` for command `new`: invalid type: string \"1\", expected u32"},
  };
  for (const auto& [body, text] : cases) {
    SCOPED_TRACE(body);
    EXPECT_EQ(error("new", body), text);
  }
  EXPECT_EQ(table().size(), 0u);  // failures leave nothing behind

  EXPECT_EQ(error("rgba", "{}"),
            "invalid args `rid` for command `rgba`: command rgba missing required key rid");
  EXPECT_EQ(error("size", R"({"rid":-1})"),
            "invalid args `rid` for command `size`: invalid value: integer `-1`, expected u32");
  for (const char* command : {"new", "rgba", "size"}) {
    // The error names the first argument the command reads, which is `rgba` for `new` and `rid`
    // for the other two.
    const char* key = std::string_view(command) == "new" ? "rgba" : "rid";
    EXPECT_EQ(error(command, "[1,2]", "application/octet-stream"),
              fmt::format("invalid args `{}` for command `{}`: command {} expected a value for key {} but "
                          "the IPC call used a bytes payload",
                          key, command, command, key));
  }
}

TEST_F(ImageCommands, UnknownIds) {
  auto rid = make("[1,2,3,4]", 1, 1);
  // Closing releases the entry, so this id was valid once and is not any more.
  ASSERT_TRUE(h.invoke("plugin:resources|close", rid_body(rid)));

  // Entries of another kind count as missing.
  auto menu = table().add(std::make_shared<int>(0)).value();

  // An image held by another web view is not this one's.
  config::WindowRecord second;
  second.label = "second";
  ASSERT_TRUE(h.app().create_window(second));
  // Placed straight into the table of `second`; the commands below are sent from `main` and search
  // only the table of `main`.
  auto other =
      h.app().webviews().find("second")->resources.add(std::make_shared<platform::RgbaImage>()).value();

  // A closed image, an entry of another type, another web view's image and an arbitrary number all
  // get the same answer, so a page cannot tell these cases apart.
  for (std::uint32_t id : {rid, menu, other, 7u}) {
    EXPECT_EQ(error("rgba", rid_body(id)), invalid(id));
    EXPECT_EQ(error("size", rid_body(id)), invalid(id));
  }
}

TEST_F(ImageCommands, DecodersAlwaysFail) {
  const std::string tail = " is only supported if the `image-ico` or `image-png` CMake features are enabled";
  // Three kinds of input give the same text: well-formed arguments, an empty body and raw bytes.
  // The failure therefore does not depend on what was sent.
  for (const char* command : {"from_bytes", "from_path"}) {
    EXPECT_EQ(error(command, R"({"bytes":[1,2,3],"path":"/x.png"})"), command + tail);
    EXPECT_EQ(error(command, ""), command + tail);
    EXPECT_EQ(error(command, "\x89PNG", "application/octet-stream"), command + tail);
  }
}

TEST_F(ImageCommands, OverTheMessageTransport) {
  // On this route the callback ids and the key travel inside the message instead of in headers. Id
  // 5 is called on success and 6 on failure.
  auto message = fmt::format(
      R"({{"cmd":"plugin:image|new","callback":5,"error":6,"payload":{{"rgba":[7,8,9,10],"width":1,"height":1}},"__SHELL_INVOKE_KEY__":"{}"}})",
      h.key());
  auto scripts = h.post_message(message);
  ASSERT_EQ(scripts.size(), 1u);
  const std::string prefix = "window.__SHELL_INTERNALS__.runCallback(5, ";
  ASSERT_TRUE(scripts[0].starts_with(prefix)) << scripts[0];
  // stoul stops at the first character that is not a digit, so the rest of the script need not be
  // cut off.
  auto rid = std::uint32_t(std::stoul(scripts[0].substr(prefix.size())));
  // The image was made over the message route and is read over the scheme route, which works
  // because both use the table of the same web view.
  EXPECT_EQ(ok("rgba", rid_body(rid)), "[7,8,9,10]");
}

// The image-argument reader, against the calling web view's table.
TEST_F(ImageCommands, ImageArgumentForms) {
  using commands::kImageArgMismatchText;
  auto stored = make("[1,2,3,4]", 1, 1);
  // An entry that is no image, to show that the type is checked and not just the id.
  auto menu = table().add(std::make_shared<int>(0)).value();

  // A case with an empty `error` must succeed, and only then are the bytes and the size compared.
  struct Case {
    std::string json;
    std::string error;  // of reading, else of resolving, else empty
    std::vector<std::uint8_t> rgba = {};
    std::uint32_t width = 0, height = 0;
  };
  // The JSON type picks the form: a string is a path, a list of bytes is encoded data, a u32 is an
  // id and an object is a record. Even an empty string or list picks its form. One value out of
  // range, as in [1,256], makes the whole argument fit none.
  const Case cases[] = {
      {R"("/icons/a.png")", std::string(commands::kImageFromPathText)},
      {R"("")", std::string(commands::kImageFromPathText)},
      {R"([137,80,78,71])", std::string(commands::kImageFromBytesText)},
      {R"([])", std::string(commands::kImageFromBytesText)},
      {std::to_string(stored), "", {1, 2, 3, 4}, 1, 1},
      {std::to_string(menu), fmt::format("The resource id {} is invalid.", menu)},
      {"7", "The resource id 7 is invalid."},
      {R"({"rgba":[5,6],"width":3,"height":4,"extra":true})", "", {5, 6}, 3, 4},
      {R"({"height":0,"width":0,"rgba":[]})", "", {}, 0, 0},
      // Anything else fits no form.
      {R"([1,256])", std::string(kImageArgMismatchText)},
      {"-1", std::string(kImageArgMismatchText)},
      {"4294967296", std::string(kImageArgMismatchText)},
      {"1.0", std::string(kImageArgMismatchText)},
      {"null", std::string(kImageArgMismatchText)},
      {"true", std::string(kImageArgMismatchText)},
      {R"({"rgba":[1],"width":1})", std::string(kImageArgMismatchText)},
      {R"({"rgba":[1],"width":-1,"height":1})", std::string(kImageArgMismatchText)},
      {R"({"rgba":[256],"width":1,"height":1})", std::string(kImageArgMismatchText)},
      {R"({"rgba":"x","width":1,"height":1})", std::string(kImageArgMismatchText)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto v = json::parse(c.json);
    ASSERT_TRUE(v);
    // Reading looks only at the shape, and resolving looks the id up. An unknown id such as 7
    // therefore reads well and fails in the second step; both errors end up in the one result.
    auto arg = commands::read_image_arg(*v);
    Result<std::shared_ptr<const platform::RgbaImage>> image =
        arg ? commands::resolve_image(*arg, table()) : std::unexpected(arg.error());
    if (!c.error.empty()) {
      ASSERT_FALSE(image);
      EXPECT_EQ(image.error().message, c.error);
      continue;
    }
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(**image, platform::RgbaImage::owned(c.rgba, c.width, c.height));
  }

  // An id is shared with the table; a record is a new image of its own.
  auto by_id = commands::resolve_image({commands::ImageArg::ResourceId{stored}}, table());
  auto in_table = table().get<const platform::RgbaImage>(stored);
  ASSERT_TRUE(by_id && in_table);
  // Compares the pointers and not the contents: resolving an id must not copy the image.
  EXPECT_EQ(by_id->get(), in_table->get());
}

// A short `rgba` is read by the parser itself; a later '[' that starts a
// digit run inside a string is not where its bytes are.
TEST(ImageArgScan, ShortRgbaFollowedByDigitsInAStringKeepsItsOwnBytes) {
  // The decoy is a run of 40 numbers after a '[' inside a string, once in a key and once in a
  // value. The literal already supplies the '[', so `substr(1)` takes the one from `byte_list`
  // away. Only the four bytes of the real `rgba` may come back.
  for (const std::string& text :
       {R"({"rgba":[1,1,3,4],"k[)" + byte_list(40).substr(1) + R"(":2,"width":1,"height":1})",
        R"({"rgba":[1,1,3,4],"width":1,"height":1,"s":"[)" + byte_list(40).substr(1) + "\"}"}) {
    SCOPED_TRACE(text);
    auto scanned = commands::scan_rgba_payload(text);
    ASSERT_TRUE(scanned);
    EXPECT_EQ(scanned->rgba, (std::vector<std::uint8_t>{1, 1, 3, 4}));
  }
}

// The direct reader either reads what the general reader would, or declines.
TEST(ImageArgScan, AgreesWithTheTreeOnDamagedPayloads) {
  // The real list stands between two look-alikes, a nested array before it and a string after it,
  // so damage can make the reader confuse them.
  const std::string whole = R"({"x":[[)" + byte_list(50, 1).substr(1) + R"(],"rgba":)" + byte_list(80, 3) +
                            R"(,"width":2,"height":3,"s":"[)" + byte_list(40).substr(1) + "\"}";
  // Mostly characters that have a meaning in JSON, so that an edit is likely to change the
  // structure.
  const std::string alphabet = "0123456789,,,[]]\"{}:-.e 1";
  // A fixed seed gives the same texts on each run, so a failure can be repeated.
  std::mt19937 random(7);
  int scanned_count = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    std::string text = whole;
    // Zero, one or two edits. About a third of the texts stay whole, and those are the ones the
    // reader can be expected to accept.
    for (int edits = int(random() % 3); edits > 0; --edits) {
      std::size_t at = random() % text.size();
      char c = alphabet[random() % alphabet.size()];
      switch (random() % 3) {
        case 0:
          text[at] = c;
          break;
        case 1:
          text.insert(at, 1, c);
          break;
        default:
          text.erase(at, 1);
          break;
      }
    }
    auto scanned = commands::scan_rgba_payload(text);
    // Declining is allowed for any text. What follows holds the reader to account only when it did
    // answer.
    if (!scanned) continue;
    ++scanned_count;
    auto tree = json::parse(text);
    // An answer for text that the parser rejects, or that is no object, would be wrong in itself.
    ASSERT_TRUE(tree && tree->is_object()) << text;
    const auto& o = tree->get_object();
    auto bytes = commands::read_byte_array(o.at("rgba"));
    ASSERT_TRUE(bytes) << text;
    EXPECT_EQ(scanned->rgba, *bytes) << text;
    for (auto [key, found] : {std::pair{"width", &scanned->width}, std::pair{"height", &scanned->height}}) {
      const auto* in_tree = o.if_contains(key);
      // The reader must report a size member exactly when the object has one; damage to a key can
      // make it disappear.
      ASSERT_EQ(found->has_value(), in_tree != nullptr) << key << " in " << text;
      if (in_tree) {
        EXPECT_EQ(**found, *in_tree) << text;
      }
    }
  }
  // Without a minimum, a reader that declined each text would pass. Some 1000 of the 3000 texts
  // are left unedited, far above this bound.
  EXPECT_GT(scanned_count, 100);
}

}  // namespace
}  // namespace lomir::testing
