// Without libFuzzer: replays the corpus, then a bounded number of
// deterministic mutations of it, through the fuzz entry point.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Loads each file of the corpus directory into memory, runs the entries unchanged, then runs
// edited copies of them. The target's return value is ignored: a finding aborts the process, so
// the closing summary is printed only if no input caused one.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <corpus dir> [mutations]\n", argv[0]);
    return 2;
  }
  std::vector<std::string> corpus;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
    std::ifstream in(entry.path(), std::ios::binary);
    corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // An empty corpus must fail rather than pass with nothing tested, and the draw by rng() %
  // corpus.size() below needs at least one entry.
  if (corpus.empty()) return 2;
  auto run = [](const std::string& s) {
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  };
  for (const auto& input : corpus) run(input);
  // Zero or a negative count replays the corpus alone.
  const long mutations = argc > 2 ? std::stol(argv[2]) : 20000;
  // The fixed seed repeats the same draws on each run. Which entry a draw picks also depends on
  // the order directory_iterator lists the files in, which the standard leaves unspecified.
  std::mt19937 rng(20261215);
  const std::string tokens[] = {"\n",
                                ":",
                                "{",
                                "}",
                                "[",
                                "]",
                                "\"",
                                "\\u0000",
                                "%",
                                "%ff",
                                "+",
                                "-",
                                "4294967296",
                                "\xff",
                                "\t",
                                "null",
                                "Content-Type: ",
                                "application/json",
                                "$KEY",
                                "$0",
                                "$1",
                                "plugin:",
                                "|",
                                "\\u2028",
                                "\xe2\x80\xa8",
                                "</script>",
                                "'",
                                "\\",
                                "1e309",
                                "-1",
                                "0.5",
                                "[]",
                                "{}"};
  for (long i = 0; i < mutations; ++i) {
    std::string s = corpus[rng() % corpus.size()];
    int edits = 1 + int(rng() % 4);
    // An erase can empty the string, and rng() % s.size() would then divide by zero. An empty
    // corpus entry is therefore run unedited.
    for (int e = 0; e < edits && !s.empty(); ++e) {
      std::size_t pos = rng() % s.size();
      switch (rng() % 4) {
        case 0:
          s[pos] = char(rng());
          break;
        case 1:
          // The count may reach past the end, where erase stops: at position 5 of 7 bytes, a count
          // of 8 removes 2.
          s.erase(pos, 1 + rng() % 8);
          break;
        case 2:
          s.insert(pos, tokens[rng() % std::size(tokens)]);
          break;
        default:
          // substr makes a copy first, so a piece of the string can be inserted into itself, even
          // inside its own range.
          s.insert(pos, s.substr(rng() % s.size(), 1 + rng() % 16));
          break;
      }
    }
    run(s);
  }
  std::printf("replayed %zu corpus entries and %ld mutations\n", corpus.size(), mutations);
  return 0;
}
