#pragma once
// The one engine context of the process: web content sandboxed,
// persistent website data under the application's data and cache folders,
// custom schemes, no downloads. At API level 6.0 the website data and the
// downloads belong to a network session beside the context.
#include <string>

#include "platform/webkitgtk/webkit_api.hpp"

namespace lomir::platform::webkitgtk {

// Names the per-application data folders and gives web processes a cache
// folder of their own inside the application's; call on the main thread
// before any other thread starts and before the first web view. Only the
// first call's id names the cache folders.
void set_application_id(std::string application_id);

// Created on first use (main thread) and kept for the life of the process.
WebKitWebContext* web_context();

// Hands every request for `scheme` to `route`. Each scheme is registered
// once (the first route stays); it is also marked secure and CORS-enabled
// so https pages may fetch from it.
void ensure_scheme(const std::string& scheme, WebKitURISchemeRequestCallback route);

// A web view in the process's context, keeping its website data (cookies,
// storage, caches) with the application's unless `ephemeral`, where it
// lives only as long as the process. Main thread.
WebKitWebView* new_web_view(WebKitUserContentManager* content, WebKitSettings* settings,
                            WebKitWebsitePolicies* policies, bool ephemeral);

#if LOMIR_WEBKIT_API == 60
// The session holding the application's website data (main thread).
WebKitNetworkSession* network_session();
#endif

}  // namespace lomir::platform::webkitgtk
