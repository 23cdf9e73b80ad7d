#include "platform/glib/session_instance.hpp"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <list>

#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/glib/glib_holders.hpp"
#include "util/launch_handover.hpp"
#include "util/log.hpp"

namespace lomir::platform::glib {

namespace {

// Connections read at once. A launch sends its few bytes as soon as it is
// connected, so when there are more the oldest is cut off: peers that
// connect and say nothing can never keep a launch out.
constexpr std::size_t kMaxPeers = 128;
// How long a launch waits for the running instance to answer, and how long
// that instance waits for a peer to finish sending.
constexpr guint kAnswerSeconds = 3;
// How long a launch keeps trying to hand over while an instance holds the
// lock (it may be busy, starting or going away); then it gives up.
constexpr auto kClaimDeadline = std::chrono::seconds(10);
constexpr std::string_view kTaken = "ok\n";

std::string file_name_part(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_';
    out.push_back(plain ? c : '_');
  }
  return out;
}

bool same_user(GSocket* socket) {
  const auto credentials = GObjectRef<GCredentials>::adopt(g_socket_get_credentials(socket, nullptr));
  return credentials && g_credentials_get_unix_user(credentials.get(), nullptr) == getuid();
}

// The lock's descriptor while this process holds it, or -1 (errno tells
// whether another process holds it).
int take_lock(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
  const int error = errno;
  close(fd);
  errno = error;
  return -1;
}

// Sends the arguments after the program, each ended by a NUL byte, then
// waits for the running instance to say it took them (true).
bool hand_over(const std::string& socket_path, const std::vector<std::string>& arguments) {
  const auto held_socket = GObjectRef<GSocket>::adopt(
      g_socket_new(G_SOCKET_FAMILY_UNIX, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, nullptr));
  GSocket* socket = held_socket.get();
  if (socket == nullptr) return false;
  g_socket_set_timeout(socket, kAnswerSeconds);
  const auto address = GObjectRef<GSocketAddress>::adopt(g_unix_socket_address_new(socket_path.c_str()));
  const bool connected = g_socket_connect(socket, address.get(), nullptr, nullptr);
  bool taken = false;
  if (connected && same_user(socket)) {
    const auto message = launch_handover::encode(std::span(arguments).subspan(arguments.empty() ? 0 : 1));
    GError* error = nullptr;
    bool sent = message.has_value();
    for (std::size_t at = 0; sent && at < message->size();) {
      const gssize n = g_socket_send(socket, message->data() + at, message->size() - at, nullptr, &error);
      sent = n > 0;
      if (sent) at += static_cast<std::size_t>(n);
    }
    if (sent) sent = g_socket_shutdown(socket, FALSE, TRUE, &error);
    char answer[8] = {};
    const gssize read = sent ? g_socket_receive(socket, answer, sizeof answer, nullptr, &error) : -1;
    const GErrorHolder held_error(error);  // set by at most one of the calls above
    taken = read > 0 && std::string_view(answer, static_cast<std::size_t>(read)) == kTaken;
  }
  g_socket_close(socket, nullptr);
  return taken;
}

}  // namespace

namespace {
struct Incoming;
}

struct SessionInstance::State {
  SessionInstance::Handover on_handover;
  std::string socket_path;
  int lock_fd = -1;
  GObjectRef<GSocketService> service;
  std::list<Incoming*> peers;  // being read, oldest first
  bool listening = false;
};

namespace {

// One peer handing over: its bytes are read without blocking the loop.
struct Incoming {
  Incoming(std::shared_ptr<SessionInstance::State> held_state, GSocketConnection* held_connection)
      : state(std::move(held_state)), connection(GObjectRef<GSocketConnection>::ref(held_connection)) {
    place = state->peers.insert(state->peers.end(), this);
  }
  Incoming(const Incoming&) = delete;
  Incoming& operator=(const Incoming&) = delete;
  ~Incoming() {
    if (timeout != 0) g_source_remove(timeout);
    g_io_stream_close(G_IO_STREAM(connection.get()), nullptr, nullptr);
    unlist();
  }

  // Ends the read; the peer then goes without an answer.
  void cut_off() {
    unlist();
    g_cancellable_cancel(cancellable.get());
  }

  void unlist() {
    if (place == state->peers.end()) return;
    state->peers.erase(place);
    place = state->peers.end();
  }

  std::shared_ptr<SessionInstance::State> state;
  GObjectRef<GSocketConnection> connection;
  GObjectRef<GCancellable> cancellable = GObjectRef<GCancellable>::adopt(g_cancellable_new());
  std::list<Incoming*>::iterator place;
  guint timeout = 0;
  std::string received;
  char chunk[4096] = {};
};

void read_more(Incoming* incoming);

void on_read(GObject* stream, GAsyncResult* result, gpointer data) {
  auto* incoming = static_cast<Incoming*>(data);
  const gssize n = g_input_stream_read_finish(G_INPUT_STREAM(stream), result, nullptr);
  if (n > 0 && incoming->received.size() + static_cast<std::size_t>(n) <= launch_handover::max_bytes) {
    incoming->received.append(incoming->chunk, static_cast<std::size_t>(n));
    read_more(incoming);
    return;
  }
  // Whatever comes of it, the read ends here.
  const auto finished = GHandOff<Incoming>::take(incoming);
  const auto state = incoming->state;
  auto arguments = n == 0 ? launch_handover::decode(incoming->received) : std::nullopt;
  if (arguments && state->listening) {
    if (state->on_handover) state->on_handover(std::move(*arguments));
    GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(incoming->connection.get()));
    g_output_stream_write_all(out, kTaken.data(), kTaken.size(), nullptr, nullptr, nullptr);
  }
  // Anything else (too much, not a handover, an error, cut off, shutting
  // down) gets no answer.
}

void read_more(Incoming* incoming) {
  GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(incoming->connection.get()));
  g_input_stream_read_async(in, incoming->chunk, sizeof incoming->chunk, G_PRIORITY_DEFAULT,
                            incoming->cancellable.get(), on_read, incoming);
}

using StateHandOff = GHandOff<std::shared_ptr<SessionInstance::State>>;

gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
  auto& state = *static_cast<std::shared_ptr<SessionInstance::State>*>(data);
  if (!state->listening || !same_user(g_socket_connection_get_socket(connection))) {
    return TRUE;  // closed when the service lets go of it
  }
  if (state->peers.size() >= kMaxPeers) state->peers.front()->cut_off();
  Incoming* incoming = GHandOff<Incoming>::make(state, connection);
  // A peer that stops sending is cut off; its read then fails.
  incoming->timeout = g_timeout_add_seconds(
      kAnswerSeconds,
      [](gpointer data) {
        auto* incoming = static_cast<Incoming*>(data);
        incoming->timeout = 0;
        incoming->cut_off();
        return G_SOURCE_REMOVE;
      },
      incoming);
  read_more(incoming);
  return TRUE;
}

std::unique_ptr<SessionInstance> listen_at(const std::string& socket_path, int lock_fd,
                                           SessionInstance::Handover on_handover) {
  auto state = std::make_shared<SessionInstance::State>();
  state->on_handover = std::move(on_handover);
  state->socket_path = socket_path;
  state->lock_fd = lock_fd;
  // Left behind by an instance that has ended: the lock says none runs.
  unlink(socket_path.c_str());
  state->service = GObjectRef<GSocketService>::adopt(g_socket_service_new());
  const auto address = GObjectRef<GSocketAddress>::adopt(g_unix_socket_address_new(socket_path.c_str()));
  GError* error = nullptr;
  const bool bound = g_socket_listener_add_address(G_SOCKET_LISTENER(state->service.get()), address.get(),
                                                   G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, nullptr,
                                                   nullptr, &error);
  const GErrorHolder held_error(error);
  if (!bound) {
    logger()->warn("single instance: cannot listen on {}: {}", socket_path, error->message);
  } else {
    chmod(socket_path.c_str(), 0600);
    state->listening = true;
    g_signal_connect_data(state->service.get(), "incoming", G_CALLBACK(on_incoming),
                          StateHandOff::make(state), StateHandOff::closure_destroy, GConnectFlags(0));
    g_socket_service_start(state->service.get());
  }
  return std::make_unique<SessionInstance>(std::move(state));
}

}  // namespace

SessionInstance::SessionInstance(std::shared_ptr<State> state) : state_(std::move(state)) {}

SessionInstance::~SessionInstance() {
  stop_listening();
  // The service's handler holds the state: letting go of the service ends both.
  state_->service.reset();
  if (state_->lock_fd >= 0) close(state_->lock_fd);
}

void SessionInstance::stop_listening() {
  if (!state_->listening) return;
  state_->listening = false;
  g_socket_service_stop(state_->service.get());
  g_socket_listener_close(G_SOCKET_LISTENER(state_->service.get()));
  // Removed while the lock is still held, so it is never a successor's.
  unlink(state_->socket_path.c_str());
}

InstanceClaim claim_session_instance(std::string_view key, const std::vector<std::string>& arguments,
                                     SessionInstance::Handover on_handover) {
  const std::string folder = g_get_user_runtime_dir();
  const std::string base = folder + "/" + file_name_part(key);
  const std::string lock_path = base + ".lock";
  const std::string socket_path = base + ".socket";
  if (socket_path.size() >= sizeof(sockaddr_un::sun_path) ||
      g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
    logger()->warn("single instance: no usable runtime folder ({}); running on its own", folder);
    return {};
  }
  // While another process holds the lock, an instance runs: this launch
  // hands over or ends, never becoming a second one. A refusal or a missed
  // answer may pass (an instance starting, busy or going away), so both
  // are tried again until the deadline.
  const auto deadline = std::chrono::steady_clock::now() + kClaimDeadline;
  while (true) {
    if (const int fd = take_lock(lock_path); fd >= 0)
      return {listen_at(socket_path, fd, std::move(on_handover)), InstanceClaim::Outcome::run_here};
    if (errno != EWOULDBLOCK) {
      logger()->warn("single instance: cannot lock {}: {}", lock_path, std::strerror(errno));
      return {};
    }
    if (hand_over(socket_path, arguments)) return {nullptr, InstanceClaim::Outcome::handed_over};
    if (std::chrono::steady_clock::now() >= deadline) {
      logger()->warn("single instance: the running instance did not take the launch");
      return {nullptr, InstanceClaim::Outcome::unreachable};
    }
    g_usleep(100 * 1000);
  }
}

}  // namespace lomir::platform::glib
