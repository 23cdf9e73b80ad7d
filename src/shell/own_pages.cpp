/*
 * Builds complete HTML documents as strings for when a page fails to load or its process keeps
 * ending. The two page builders compose a body and hand it to one shared frame, which adds the
 * policy, style, icon and name. The frame escapes the title, icon and name but inserts the body as
 * it is, so each builder escapes the outside text it puts there.
 */
#include "shell/own_pages.hpp"

#include <fmt/format.h>

namespace lomir::shell {

namespace {

// No script runs in these pages, nothing is fetched and nothing framed; the
// icon is inline.
constexpr std::string_view content_policy =
    "script-src 'none'; connect-src 'none'; object-src 'none'; frame-src 'none'; form-action 'none'";

// Reaches fmt as an argument, not as part of the format string, so its braces stay single.
constexpr std::string_view style = R"(
  :root { color-scheme: light dark; }
  body { font: 15px/1.5 system-ui, sans-serif; margin: 0; min-height: 100vh; display: flex;
         align-items: center; justify-content: center; background: Canvas; color: CanvasText; }
  main { max-width: 34em; padding: 2em; }
  header { display: flex; align-items: center; gap: 0.75em; margin-bottom: 1.5em; }
  header img { width: 48px; height: 48px; image-rendering: pixelated; }
  header span { font-size: 1.1em; font-weight: 600; }
  h1 { font-size: 1.5em; margin: 0 0 0.5em; }
  p { margin: 0 0 0.75em; }
  code { overflow-wrap: anywhere; font-size: 0.95em; }
  .note { opacity: 0.75; font-size: 0.9em; }
  a.button { display: inline-block; margin-top: 1em; padding: 0.45em 1.4em; border-radius: 6px;
             background: #2a6fdb; color: #fff; text-decoration: none; font-weight: 600; }
  a.button:focus-visible { outline: 3px solid #8bb4f5; outline-offset: 2px; }
)";

// `body` is inserted as markup: a caller must escape outside text in it beforehand. The policy can
// stand raw in its double-quoted attribute because it holds only single quotes.
std::string page(const PageFacts& facts, std::string_view title, std::string_view body) {
  return fmt::format(
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"{}\">\n"
      "<title>{}</title>\n<style>{}</style></head>\n"
      "<body><main>\n<header><img alt=\"\" src=\"{}\"><span>{}</span></header>\n{}</main></body></html>\n",
      content_policy, html_escape(title), style, html_escape(facts.icon_data_url),
      html_escape(facts.app_name), body);
}

std::string_view what_happened(platform::LoadFailure::Reason reason) {
  using Reason = platform::LoadFailure::Reason;
  // No default label, so compilers that check enum switches can point out a reason added later;
  // `other` leaves the switch for the general sentence.
  switch (reason) {
    case Reason::no_connection:
      return "There is no connection to the server.";
    case Reason::timeout:
      return "The server did not answer in time.";
    case Reason::certificate:
      return "The server's certificate is not valid, so the connection cannot be trusted. It was not "
             "used.";
    case Reason::other:
      break;
  }
  return "The page could not be loaded.";
}

// Whole minutes are given as minutes and anything else stays in seconds, so nothing is rounded: 60
// gives "1 minute", 90 gives "90 seconds", 120 gives "2 minutes".
std::string in_words(std::chrono::seconds delay) {
  const auto s = delay.count();
  if (s < 60 || s % 60 != 0) return fmt::format("{} second{}", s, s == 1 ? "" : "s");
  const auto m = s / 60;
  return fmt::format("{} minute{}", m, m == 1 ? "" : "s");
}

}  // namespace

// A single pass over the input, so the ampersands it adds are not escaped again. Bytes of
// multi-byte UTF-8 characters are above 127, match no case and pass through unchanged.
std::string html_escape(std::string_view text) {
  std::string out;
  // The extra eighth is only an estimate of the growth; more escapes than that cost a
  // reallocation, nothing else.
  out.reserve(text.size() + text.size() / 8);
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string unreachable_page(const PageFacts& facts, const platform::LoadFailure& failure,
                             std::chrono::seconds retry_in) {
  std::string detail;
  // The engine's message is shown only for `other`, as the named reasons have a sentence of their
  // own; an empty message would leave an empty paragraph.
  if (failure.reason == platform::LoadFailure::Reason::other && !failure.message.empty())
    detail = fmt::format("<p class=\"note\">{}</p>\n", html_escape(failure.message));
  // Escaped once and used twice, as visible text and as link target. The HTML parser undoes the
  // escaping in the attribute, so the link still leads to the original address.
  const std::string address = html_escape(failure.url);
  return page(
      facts, "Cannot load the page",
      fmt::format("<h1>The page cannot be loaded</h1>\n<p>{}</p>\n{}"
                  "<p>Address: <code>{}</code></p>\n"
                  "<p class=\"note\">Trying again in {}, and as soon as the network is back.</p>\n"
                  "<a class=\"button\" href=\"{}\">Retry</a>\n",
                  html_escape(what_happened(failure.reason)), detail, address, in_words(retry_in), address));
}

// The button is an ordinary link, which works although the page's policy blocks scripts.
std::string stopped_page(const PageFacts& facts, std::string_view address) {
  const std::string escaped = html_escape(address);
  return page(facts, "The studio stopped working",
              fmt::format("<h1>The studio stopped working</h1>\n"
                          "<p>Its page ended unexpectedly several times in a short while, so it is not "
                          "started again by itself.</p>\n"
                          "<p>Address: <code>{}</code></p>\n"
                          "<a class=\"button\" href=\"{}\">Reload</a>\n",
                          escaped, escaped));
}

}  // namespace lomir::shell
