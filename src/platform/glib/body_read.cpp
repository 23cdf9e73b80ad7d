#include "platform/glib/body_read.hpp"

#include <algorithm>
#include <memory>

#include "platform/glib/glib_holders.hpp"
#include "util/log.hpp"

namespace lomir::platform::glib {

namespace {

// Reads one request body, at most one byte past the cap, then hands it over
// (nothing and true when it was over the cap). What the stream already
// holds (a body in memory) is read at once, without a main loop turn per
// chunk, up to a few MiB; the rest, and what must be waited for, in chunks
// on the main loop, so a large body never holds the loop for long.
class BodyRead {
 public:
  static void start(GInputStream* stream, SchemeBodyReceiver done) {
    if (stream == nullptr) return done({}, false);
    GHandOff<BodyRead>::make(stream, std::move(done))->read_available();
  }

  // Made by start only: a read owns itself until it hands the body over.
  BodyRead(GInputStream* stream, SchemeBodyReceiver done)
      : stream_(GObjectRef<GInputStream>::ref(stream)), done_(std::move(done)) {}
  BodyRead(const BodyRead&) = delete;
  BodyRead& operator=(const BodyRead&) = delete;

 private:
  // Room for the next read: small at first, then as much again as was
  // read, so a small body never pays for a large zeroed buffer and a large
  // one takes few reads.
  std::size_t make_room() {
    constexpr std::size_t first = 1u << 10;
    constexpr std::size_t most = 4u << 20;
    if (filled_ == body_.size())
      body_.resize(std::min(filled_ + std::clamp(filled_, first, most), max_scheme_body + 1));
    return body_.size() - filled_;
  }

  void read_available() {
    auto* pollable =
        G_IS_POLLABLE_INPUT_STREAM(stream_.get()) ? G_POLLABLE_INPUT_STREAM(stream_.get()) : nullptr;
    if (pollable == nullptr || !g_pollable_input_stream_can_poll(pollable)) return read_chunk();
    constexpr std::size_t at_once = 8u << 20;
    for (;;) {
      if (filled_ >= at_once) return read_chunk();
      const std::size_t room = make_room();
      GError* error = nullptr;
      const gssize read =
          g_pollable_input_stream_read_nonblocking(pollable, body_.data() + filled_, room, nullptr, &error);
      if (read < 0 && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) {
        g_error_free(error);
        return read_chunk();
      }
      if (!took(read, error)) return;
    }
  }

  void read_chunk() {
    const std::size_t room = make_room();
    g_input_stream_read_async(stream_.get(), body_.data() + filled_, room, G_PRIORITY_DEFAULT, nullptr,
                              on_read, this);
  }

  static void on_read(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<BodyRead*>(data);
    GError* error = nullptr;
    const gssize read = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
    if (self->took(read, error)) self->read_chunk();
  }

  // Keeps what a read brought; true while there is more to read. Otherwise
  // the body is handed over and this reader is gone.
  bool took(gssize read, GError* error) {
    const GErrorHolder held_error(error);
    filled_ += static_cast<std::size_t>(std::max<gssize>(read, 0));
    if (read > 0 && filled_ <= max_scheme_body) return true;
    if (error != nullptr) logger()->error("failed to read a request body: {}", error->message);
    const auto finished = GHandOff<BodyRead>::take(this);
    const bool too_large = filled_ > max_scheme_body;
    if (too_large)
      body_ = {};
    else
      body_.resize(filled_);
    done_(std::move(body_), too_large);
    return false;
  }

  GObjectRef<GInputStream> stream_;
  SchemeBodyReceiver done_;
  std::vector<std::uint8_t> body_;  // read bytes, then room for the next read
  std::size_t filled_ = 0;
};

}  // namespace

void read_body(GInputStream* stream, SchemeBodyReceiver done) { BodyRead::start(stream, std::move(done)); }

}  // namespace lomir::platform::glib
