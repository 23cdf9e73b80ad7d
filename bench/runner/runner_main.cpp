// Runs the shell and the bare engine program of one or more platform
// backends alternately (A B C D A B C D …, so a drift in the machine's load
// hits all alike) on the one benchmark page, served from a loopback server
// that also collects what the page reports, and prints one table: per
// backend, the median of each program per figure and the median of the
// per-round ratios shell / baseline.
//
// Usage: lomir-bench-runner --backend NAME SHELL BASELINE [--backend …] --page DIR
//                           [--rounds N] [--smoke] [--limit SECONDS] [--only TEXT]
// NAME heads the backend's columns; --only measures just the figures whose
// names contain TEXT.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <boost/json.hpp>
#include <fcntl.h>
#include <libsoup/soup.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace bj = boost::json;

// A backend's two programs, built for it.
struct Backend {
  std::string name;
  std::string shell;
  std::string baseline;
};

struct Options {
  std::vector<Backend> backends;
  std::string page;
  int rounds = 5;
  bool smoke = false;
  int limit_seconds = 900;
  std::string only;
};

// Sizes the page works with; the smoke run only proves every path runs.
bj::object page_sizes(bool smoke, const std::string& only) {
  constexpr double MiB = 1024 * 1024;
  bj::object sizes = smoke ? bj::object{{"warmCalls", 10},      {"calls", 20},
                                        {"bytes", 4096},        {"warmRepeats", 1},
                                        {"bytesRepeats", 2},    {"imageSide", 16},
                                        {"imageRepeats", 1},    {"streamTotal", 4 * MiB},
                                        {"rawChunk", MiB},      {"jsonChunk", 4096},
                                        {"latencyCalls", 20},   {"latencySeconds", 5},
                                        {"floodDepth", 4},      {"loadDepth", 20},
                                        {"largeFloodDepth", 4}, {"floodBodyBytes", 64 * 1024}}
                           : bj::object{{"warmCalls", 300},      {"calls", 2000},
                                        {"bytes", 4 * MiB},      {"warmRepeats", 3},
                                        {"bytesRepeats", 10},    {"imageSide", 1024},
                                        {"imageRepeats", 3},     {"streamTotal", 256 * MiB},
                                        {"rawChunk", MiB},       {"jsonChunk", 4096},
                                        {"latencyCalls", 1000},  {"latencySeconds", 20},
                                        {"floodDepth", 16},      {"loadDepth", 2000},
                                        {"largeFloodDepth", 64}, {"floodBodyBytes", MiB}};
  sizes["only"] = only;
  return sizes;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

double now_ms() {
  return static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count()) /
         1000.0;
}

// Peak resident set of a live process, in MiB (VmHWM).
std::optional<double> peak_rss_mib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.starts_with("VmHWM:")) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  return std::nullopt;
}

// CPU time (ms) of a process by kind: the program's own process ("ui") and
// the engine's helper processes it started, by their names.
using CpuTimes = std::map<std::string, double>;

double cpu_ms_of(const std::string& stat_path) {
  const std::string text = read_file(stat_path);
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  // Fields after the name: state is field 3, utime 14, stime 15.
  std::vector<std::string> fields;
  std::size_t at = close + 2;
  while (at < text.size() && fields.size() < 13) {
    const auto space = text.find(' ', at);
    fields.push_back(text.substr(at, space - at));
    at = space == std::string::npos ? text.size() : space + 1;
  }
  if (fields.size() < 13) return 0;
  const double ticks = std::strtod(fields[11].c_str(), nullptr) + std::strtod(fields[12].c_str(), nullptr);
  return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Adds the CPU time of every descendant of `pid` to `times` by kind (the
// web content process runs two levels down, inside its sandbox).
void add_descendants(const std::string& pid, CpuTimes& times) {
  const std::string proc = "/proc/" + pid;
  GDir* tasks = g_dir_open((proc + "/task").c_str(), 0, nullptr);
  if (tasks == nullptr) return;
  while (const char* task = g_dir_read_name(tasks)) {
    std::istringstream children(read_file(proc + "/task/" + task + "/children"));
    for (std::string child; children >> child;) {
      std::string name = read_file("/proc/" + child + "/comm");
      while (!name.empty() && name.back() == '\n') name.pop_back();
      const std::string kind = name.find("WebProces") != std::string::npos ? "web"
                               : name.find("Network") != std::string::npos ? "network"
                                                                           : "other";
      times[kind] += cpu_ms_of("/proc/" + child + "/stat");
      add_descendants(child, times);
    }
  }
  g_dir_close(tasks);
}

CpuTimes cpu_times(pid_t pid) {
  CpuTimes times;
  times["ui"] = cpu_ms_of("/proc/" + std::to_string(pid) + "/stat");
  add_descendants(std::to_string(pid), times);
  return times;
}

// One program's run: spawned, served, and ended when the page is done.
struct Run {
  GMainLoop* loop = nullptr;
  std::string page_dir;
  std::string sizes;
  pid_t pid = 0;
  guint limit = 0;  // the time limit's source while it is pending
  double spawned_at = 0;
  std::map<std::string, double> figures;
  std::vector<std::string> order;  // figure names as reported
  // CPU per operation (µs) of each measured figure, by process kind.
  std::map<std::string, CpuTimes> cpu;
  std::map<std::string, CpuTimes> cpu_at_start;

  void record(std::string name, double value) {
    if (!figures.contains(name)) order.push_back(name);
    figures[std::move(name)] = value;
  }
  std::optional<std::string> failure;
  bool finished = false;

  void finish(std::optional<std::string> why) {
    if (finished) return;
    finished = true;
    failure = std::move(why);
    g_main_loop_quit(loop);
  }
};

Run* current = nullptr;

const char* content_type(const std::string& path) {
  if (path.ends_with(".html")) return "text/html; charset=utf-8";
  if (path.ends_with(".js")) return "text/javascript; charset=utf-8";
  return "application/octet-stream";
}

void take_report(Run& run, std::string_view body) {
  boost::system::error_code error;
  const bj::value value = bj::parse(body, error);
  if (error || !value.is_object()) return run.finish("unreadable report: " + std::string(body));
  const auto& report = value.as_object();
  const auto event = report.at("event").as_string();
  if (event == "loaded") {
    run.record("exec → first page load (ms)", report.at("at").to_number<double>() - run.spawned_at);
  } else if (event == "mark") {
    const std::string name(report.at("name").as_string());
    const auto now = cpu_times(run.pid);
    if (auto start = run.cpu_at_start.extract(name)) {
      const double operations = std::max(1.0, report.at("operations").to_number<double>());
      for (const auto& [kind, ms] : now)
        run.cpu[name][kind] = (ms - start.mapped()[kind]) * 1000.0 / operations;
      if (auto rss = peak_rss_mib(run.pid)) run.cpu[name]["peak RSS"] = *rss;
    } else {
      run.cpu_at_start[name] = now;
    }
  } else if (event == "figures") {
    for (const auto& [name, figure] : report.at("figures").as_object()) {
      // A rate over no time or a ratio to nothing is sent as null.
      if (!figure.is_number())
        return run.finish("the page's figure \"" + std::string(name) + "\" is " + bj::serialize(figure) +
                          ", not a number");
      run.record(std::string(name), figure.to_number<double>());
    }
  } else if (event == "done") {
    if (auto rss = peak_rss_mib(run.pid)) run.record("UI process peak RSS (MiB)", *rss);
    run.finish(std::nullopt);
  } else {
    run.finish("the page failed: " + bj::serialize(report));
  }
}

void serve(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable* query, gpointer) {
  Run* run = current;
  const std::string_view p = path;
  if (run == nullptr) {
    soup_server_message_set_status(msg, 503, nullptr);
    return;
  }
  if (p == "/report") {
    SoupMessageBody* body = soup_server_message_get_request_body(msg);
    GBytes* bytes = soup_message_body_flatten(body);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    const std::string text(data != nullptr ? data : "", size);
    g_bytes_unref(bytes);
    soup_server_message_set_status(msg, 204, nullptr);
    take_report(*run, text);
    return;
  }
  if (p == "/studio/config") {
    soup_server_message_set_status(msg, 200, nullptr);
    soup_server_message_set_response(msg, "application/json", SOUP_MEMORY_COPY, run->sizes.data(),
                                     run->sizes.size());
    return;
  }
  std::string file;
  if (p == "/studio/")
    file = "index.html";
  else if (p == "/studio/bench.js" || p == "/studio/flood.html")
    file = p.substr(p.rfind('/') + 1);
  const std::string body = file.empty() ? std::string() : read_file(run->page_dir + "/" + file);
  if (body.empty()) {
    soup_server_message_set_status(msg, 404, nullptr);
    return;
  }
  // The message phase blocks the scheme, which moves the shell's page to
  // its message port.
  const char* phase =
      query != nullptr ? static_cast<const char*>(g_hash_table_lookup(query, "phase")) : nullptr;
  if (phase != nullptr && std::strcmp(phase, "message") == 0)
    soup_message_headers_append(soup_server_message_get_response_headers(msg), "Content-Security-Policy",
                                "connect-src 'self'");
  soup_server_message_set_status(msg, 200, nullptr);
  soup_server_message_set_response(msg, content_type(file), SOUP_MEMORY_COPY, body.data(), body.size());
}

void on_child_exit(GPid, gint status, gpointer data) {
  auto* run = static_cast<Run*>(data);
  run->pid = 0;
  run->finish("the program ended early (wait status " + std::to_string(status) + ")");
}

gboolean on_limit(gpointer data) {
  auto* run = static_cast<Run*>(data);
  run->limit = 0;  // gone with this return
  run->finish("no result within the time limit");
  return G_SOURCE_REMOVE;
}

// Asks a program to end (a profiler wrapping it gets to write its data),
// then makes it.
void end_process(pid_t pid) {
  kill(pid, SIGTERM);
  for (int waited_ms = 0; waited_ms < 10000; waited_ms += 50) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    g_usleep(50 * 1000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Runs one program until its page reports done; its output goes to `log`.
Run run_once(const std::string& program, const std::string& url, const Options& options,
             const std::string& log) {
  Run run;
  run.loop = g_main_loop_new(nullptr, FALSE);
  run.page_dir = options.page;
  run.sizes = bj::serialize(page_sizes(options.smoke, options.only));
  current = &run;

  const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  gchar* argv[] = {const_cast<gchar*>(program.c_str()), const_cast<gchar*>(url.c_str()), nullptr};
  GError* error = nullptr;
  GPid pid = 0;
  run.spawned_at = now_ms();
  const gboolean spawned = g_spawn_async_with_fds(nullptr, argv, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                                                  nullptr, &pid, -1, out, out, &error);
  close(out);
  if (!spawned) {
    run.failure = std::string("cannot start ") + program + ": " + error->message;
    g_error_free(error);
  } else {
    run.pid = pid;
    const guint watch = g_child_watch_add(pid, on_child_exit, &run);
    run.limit = g_timeout_add_seconds(static_cast<guint>(options.limit_seconds), on_limit, &run);
    g_main_loop_run(run.loop);
    if (run.limit != 0) g_source_remove(run.limit);
    if (run.pid != 0) {
      g_source_remove(watch);
      end_process(run.pid);
      g_spawn_close_pid(pid);
    }
  }
  current = nullptr;
  g_main_loop_unref(run.loop);
  run.loop = nullptr;
  return run;
}

double median(std::vector<double> values) {
  std::ranges::sort(values);
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string load_average() {
  std::string text = read_file("/proc/loadavg");
  return text.substr(0, text.find(' ', text.find(' ', text.find(' ') + 1) + 1));
}

// One program as measured: its runs, one per round.
struct Program {
  std::string backend;
  std::string role;  // "shell" or "base"
  std::string path;
  std::vector<Run> rounds;

  std::string label() const { return backend + " " + role; }
};

// Every figure some program reported, each placed after the one it
// followed there (figures only the baseline measures sit among the rest).
std::vector<std::string> figure_names(const std::vector<Program>& programs) {
  std::vector<std::string> names;
  for (const auto& program : programs)
    for (const auto& run : program.rounds) {
      auto next = names.begin();
      for (const auto& name : run.order) {
        auto at = std::ranges::find(names, name);
        if (at == names.end()) at = names.insert(next, name);
        next = at + 1;
      }
    }
  return names;
}

// A value of one run, if it has one.
using Reading = std::function<std::optional<double>(const Run&)>;

// Prints one backend's three cells for a value: the shell's median, the
// baseline's, and the median of the per-round ratios; "-" where a program
// has no such value.
void print_cells(const Program& shell, const Program& baseline, const Reading& read, const char* format) {
  std::vector<double> a, b, ratios;
  for (std::size_t round = 0; round < shell.rounds.size(); ++round) {
    const auto sa = read(shell.rounds[round]);
    const auto sb = read(baseline.rounds[round]);
    if (sa) a.push_back(*sa);
    if (sb) b.push_back(*sb);
    if (sa && sb && *sb != 0) ratios.push_back(*sa / *sb);
  }
  for (const auto* values : {&a, &b}) {
    if (values->empty())
      std::printf(" %12s", "-");
    else
      std::printf(format, median(*values));
  }
  if (ratios.empty())
    std::printf(" %12s", "-");
  else
    std::printf(" %12.2f", median(ratios));
}

// `programs` holds each backend's shell and then its baseline.
void print_table(const std::vector<Program>& programs) {
  const auto names = figure_names(programs);
  int width = 46;
  for (const auto& name : names) width = std::max(width, static_cast<int>(name.size()));
  const auto print_header = [&](const char* title) {
    std::printf("\n%-*s", width, title);
    for (std::size_t p = 0; p < programs.size(); p += 2)
      std::printf(" %12s %12s %12s", programs[p].label().c_str(), programs[p + 1].label().c_str(),
                  (programs[p].backend + " ratio").c_str());
    std::printf("\n");
  };

  print_header("figure");
  for (const auto& name : names) {
    std::printf("%-*s", width, name.c_str());
    for (std::size_t p = 0; p < programs.size(); p += 2)
      print_cells(
          programs[p], programs[p + 1],
          [&](const Run& run) -> std::optional<double> {
            if (!run.figures.contains(name)) return std::nullopt;
            return run.figures.at(name);
          },
          " %12.4g");
    std::printf("\n");
  }
  std::printf("\n(medians over %zu rounds; a ratio is shell / base, the median of the per-round ratios)\n",
              programs.front().rounds.size());

  // Where the CPU goes: µs per operation (one call, round trip, image or
  // channel message), by process, medians over the rounds, and the UI
  // process's peak RSS (MiB) once the figure is measured. Coarse: the
  // kernel counts CPU time in clock ticks.
  print_header("CPU µs per operation, by process");
  constexpr std::pair<const char*, const char*> kinds[] = {
      {"ui", "  UI"}, {"web", "  web"}, {"network", "  network"}, {"peak RSS", "  UI peak RSS after (MiB)"}};
  for (const auto& name : names) {
    const bool measured = std::ranges::any_of(programs, [&](const Program& program) {
      return std::ranges::any_of(program.rounds, [&](const Run& run) { return run.cpu.contains(name); });
    });
    if (!measured) continue;
    std::printf("%s\n", name.c_str());
    for (const auto& [kind, label] : kinds) {
      std::printf("%-*s", width, label);
      for (std::size_t p = 0; p < programs.size(); p += 2)
        print_cells(
            programs[p], programs[p + 1],
            [&](const Run& run) -> std::optional<double> {
              if (!run.cpu.contains(name)) return std::nullopt;
              const auto& times = run.cpu.at(name);
              return times.contains(kind) ? times.at(kind) : 0;
            },
            " %12.0f");
      std::printf("\n");
    }
  }
}

std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--backend" && i + 3 < argc) {
      options.backends.push_back({argv[i + 1], argv[i + 2], argv[i + 3]});
      i += 3;
    } else if (arg == "--page" && has_value) {
      options.page = argv[++i];
    } else if (arg == "--rounds" && has_value) {
      options.rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--limit" && has_value) {
      options.limit_seconds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--only" && has_value) {
      options.only = argv[++i];
    } else if (arg == "--smoke") {
      options.smoke = true;
    } else {
      return std::nullopt;
    }
  }
  const bool named = std::ranges::all_of(options.backends, [](const Backend& backend) {
    return !backend.name.empty() && backend.name.find(' ') == std::string::npos;
  });
  if (options.backends.empty() || !named || options.page.empty()) return std::nullopt;
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse_options(argc, argv);
  if (!options) {
    std::fputs(
        "usage: lomir-bench-runner --backend NAME SHELL BASELINE [--backend NAME SHELL BASELINE ...] "
        "--page DIR [--rounds N] [--smoke] [--limit SECONDS] [--only TEXT]\n"
        "(NAME: one word, as gtk3)\n",
        stderr);
    return 2;
  }
  // All programs keep their web data in one scratch home, warm after the first round.
  gchar* scratch = g_dir_make_tmp("lomir-bench-XXXXXX", nullptr);
  for (const char* variable : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
    g_setenv(variable, (std::string(scratch) + "/" + variable).c_str(), TRUE);
  const std::string log = std::string(scratch) + "/programs.log";

  SoupServer* server = soup_server_new(nullptr, nullptr);
  soup_server_add_handler(server, nullptr, serve, nullptr, nullptr);
  GError* error = nullptr;
  if (!soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    std::fprintf(stderr, "benchmark server: %s\n", error->message);
    return 1;
  }
  GSList* uris = soup_server_get_uris(server);
  const std::string url =
      "http://127.0.0.1:" + std::to_string(g_uri_get_port(static_cast<GUri*>(uris->data))) + "/studio/";
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));

  std::vector<Program> programs;
  for (const auto& backend : options->backends) {
    programs.push_back({backend.name, "shell", backend.shell, {}});
    programs.push_back({backend.name, "base", backend.baseline, {}});
  }

  std::printf("page %s, %d round(s)%s, load average at start %s\n", url.c_str(), options->rounds,
              options->smoke ? " of the smoke sizes" : "", load_average().c_str());
  std::fflush(stdout);
  // Before full runs, one untimed run of each at the smoke sizes: the first
  // program on a fresh display would otherwise also pay for starting the
  // desktop's accessibility bus, which the others then find running.
  if (!options->smoke) {
    Options warm_up = *options;
    warm_up.smoke = true;
    for (const auto& program : programs) {
      if (const Run run = run_once(program.path, url, warm_up, log); run.failure) {
        std::fprintf(stderr, "warm-up, %s (%s): %s (program output: %s)\n", program.label().c_str(),
                     program.path.c_str(), run.failure->c_str(), log.c_str());
        return 1;
      }
    }
  }
  for (int round = 0; round < options->rounds; ++round) {
    for (auto& program : programs) {
      Run run = run_once(program.path, url, *options, log);
      if (run.failure) {
        std::fprintf(stderr, "round %d, %s (%s): %s (program output: %s)\n", round + 1,
                     program.label().c_str(), program.path.c_str(), run.failure->c_str(), log.c_str());
        return 1;
      }
      std::printf("round %d %s: done\n", round + 1, program.label().c_str());
      std::fflush(stdout);
      program.rounds.push_back(std::move(run));
    }
  }
  print_table(programs);
  std::printf("load average at end %s\n", load_average().c_str());
  g_object_unref(server);
  std::filesystem::remove_all(scratch);
  g_free(scratch);
  return 0;
}
