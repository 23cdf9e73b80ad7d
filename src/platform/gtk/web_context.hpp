#pragma once
// The one WebKitWebContext of the process: web content sandboxed,
// persistent website data under the application's data and cache folders,
// custom schemes, no downloads.
#include <string>

#include <webkit2/webkit2.h>

namespace lomir::platform::gtk {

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

}  // namespace lomir::platform::gtk
