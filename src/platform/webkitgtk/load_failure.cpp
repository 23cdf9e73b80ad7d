/*
 * Turns the engine's load errors into LoadFailure values and hands them to a callback.
 * watch_load_failures connects two signals of a view: an ordinary failure passes through
 * load_failure, which drops what is no real failure and picks a reason for the rest, while a TLS
 * failure is reported as a certificate problem directly. Both handlers read the callback through
 * its pointer when a load fails, so what it holds at that moment is what counts, and an empty one
 * is skipped.
 */
#include "platform/webkitgtk/load_failure.hpp"

#include "util/log.hpp"

namespace lomir::platform::webkitgtk {

namespace {

// A media document's first load, which the engine starts again as a media load.
bool is_media_restart(const GError* error) {
#if LOMIR_WEBKIT_API == 60
  return g_error_matches(error, WEBKIT_MEDIA_ERROR, WEBKIT_MEDIA_ERROR_WILL_HANDLE_LOAD);
#else
  return g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
#endif
}

bool is_no_failure(const GError* error) {
  // Error codes are unique only within their domain, so both are compared; the download domain
  // counts as a whole, whatever the code.
  return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
         g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
         g_error_matches(error, WEBKIT_POLICY_ERROR,
                         WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
         is_media_restart(error) || error->domain == WEBKIT_DOWNLOAD_ERROR;
}

bool is_no_connection(const GError* error) {
  if (error->domain == G_RESOLVER_ERROR) return true;
  // Other codes of this domain stop here with false, so an unknown protocol ends as Reason::other.
  if (error->domain == WEBKIT_NETWORK_ERROR)
    return error->code == WEBKIT_NETWORK_ERROR_TRANSPORT || error->code == WEBKIT_NETWORK_ERROR_FAILED;
  if (error->domain != G_IO_ERROR) return false;
  switch (error->code) {
    case G_IO_ERROR_CONNECTION_REFUSED:
    case G_IO_ERROR_HOST_NOT_FOUND:
    case G_IO_ERROR_HOST_UNREACHABLE:
    case G_IO_ERROR_NETWORK_UNREACHABLE:
    case G_IO_ERROR_CONNECTION_CLOSED:
    case G_IO_ERROR_NOT_CONNECTED:
    case G_IO_ERROR_PROXY_FAILED:
      return true;
    default:
      return false;
  }
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  if (uri == nullptr || platform::own_page_url == uri) return FALSE;
  auto failure = load_failure(uri, error);
  if (!failure) return FALSE;  // the engine shows nothing for these either
  const auto& report = *static_cast<const std::function<void(LoadFailure)>*>(data);
  if (report) report(std::move(*failure));
  // TRUE keeps the engine from showing its own error page, even when the callback is empty.
  return TRUE;
}

gboolean on_tls_errors(WebKitWebView*, gchar* uri, GTlsCertificate*, GTlsCertificateFlags flags,
                       gpointer data) {
  logger()->warn("the certificate of {} is not valid (flags {:#x}); the page is not loaded", uri,
                 static_cast<unsigned>(flags));
  const auto& report = *static_cast<const std::function<void(LoadFailure)>*>(data);
  if (report) report({LoadFailure::Reason::certificate, uri, "the certificate is not valid"});
  // With FALSE the engine would go on to emit load-failed, and the same failure would be reported
  // a second time.
  return TRUE;  // handled: the load stays failed
}

}  // namespace

std::optional<LoadFailure> load_failure(const char* uri, const GError* error) {
  // A missing error still counts as a failure; this test must come first because the helpers below
  // read error->domain.
  if (error == nullptr) return LoadFailure{LoadFailure::Reason::other, uri, ""};
  if (is_no_failure(error)) return std::nullopt;
  LoadFailure failure{LoadFailure::Reason::other, uri, error->message != nullptr ? error->message : ""};
  if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT))
    failure.reason = LoadFailure::Reason::timeout;
  else if (error->domain == G_TLS_ERROR)
    failure.reason = LoadFailure::Reason::certificate;
  else if (is_no_connection(error))
    failure.reason = LoadFailure::Reason::no_connection;
  return failure;
}

void watch_load_failures(WebKitWebView* view, const std::function<void(LoadFailure)>* report) {
  // The cast only satisfies the signal's untyped data argument; both handlers read the callback as
  // const again.
  auto* data = const_cast<std::function<void(LoadFailure)>*>(report);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), data);
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_errors), data);
}

}  // namespace lomir::platform::webkitgtk
