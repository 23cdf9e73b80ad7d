// Reads a window record's JSON file with the program's own reader and, when
// the reader accepts it, writes it as a C++ constant for the program to
// embed. A record the reader refuses fails the build with the reader's text.
//
// Usage: window_record_embed <record.json> <output.cpp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "config/window_record.hpp"

namespace {

// Every other byte outside printable ASCII as a three-digit octal escape, so
// no text in the file can end the literal or join the next character.
std::string cxx_literal(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c >= 0x20 && c < 0x7f) {
      out += char(c);
    } else if (c == '\n') {
      out += "\\n\"\n    \"";  // one line of the file a line of the literal
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\%03o", c);
      out += escape;
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: window_record_embed <record.json> <output.cpp>\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot be read\n", argv[1]);
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (auto record = lomir::config::window_record_from_json(text); !record) {
    std::fprintf(stderr, "%s: %s\n", argv[1], record.error().message.c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << "// Generated from config/main_window.json; do not edit.\n"
         "#include \"config/embedded_main_window.hpp\"\n\n"
         "namespace lomir::config::embedded {\n"
         "extern const std::string_view main_window_json = "
      << cxx_literal(text) << ";\n}\n";
  out.close();
  if (!out) {
    std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
    return 1;
  }
  return 0;
}
