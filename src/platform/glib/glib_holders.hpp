#pragma once
// Owners for what GLib hands out: a GObject reference, a g_free'd text, a
// GError and the like are given back when their holder goes, on every way
// out of a scope. And the other way, heap data handed to GLib for a
// callback (GHandOff).
#include <memory>
#include <utility>

#include <glib-object.h>

namespace lomir::platform::glib {

// A deleter calling `release` (g_free, g_error_free, g_bytes_unref ...).
template <auto release>
struct Releaser {
  template <typename T>
  void operator()(T* pointer) const {
    release(pointer);
  }
};

template <typename T, auto release>
using GOwned = std::unique_ptr<T, Releaser<release>>;

using GText = GOwned<gchar, &g_free>;
using GTextList = GOwned<gchar*, &g_strfreev>;
using GErrorHolder = GOwned<GError, &g_error_free>;
using GBytesHolder = GOwned<GBytes, &g_bytes_unref>;

// One strong reference to a GObject. `adopt` takes over a reference the
// caller already owns (what a *_new function returns); `ref` adds one of
// its own (for a borrowed object). Copies add a reference.
template <typename T>
class GObjectRef {
 public:
  GObjectRef() = default;
  static GObjectRef adopt(T* object) { return GObjectRef(object); }
  static GObjectRef ref(T* object) {
    if (object != nullptr) g_object_ref(object);
    return GObjectRef(object);
  }

  GObjectRef(const GObjectRef& other) : GObjectRef(ref(other.object_)) {}
  GObjectRef(GObjectRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectRef& operator=(GObjectRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GObjectRef() { reset(); }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // Hands the reference over to the caller.
  T* release() { return std::exchange(object_, nullptr); }
  void reset() {
    if (T* object = std::exchange(object_, nullptr)) g_object_unref(object);
  }

 private:
  explicit GObjectRef(T* object) : object_(object) {}
  T* object_ = nullptr;
};

// Heap data handed to GLib as a callback's gpointer. GLib deletes what it
// was given through `destroy` (a GDestroyNotify) or `closure_destroy` (a
// GClosureNotify); where no one is told, the callback that ends the data's
// use takes it back with `take`.
template <typename T>
struct GHandOff {
  static T* give(std::unique_ptr<T> object) { return object.release(); }
  template <typename... Args>
  static T* make(Args&&... args) {
    return give(std::make_unique<T>(std::forward<Args>(args)...));
  }
  static std::unique_ptr<T> take(gpointer data) { return std::unique_ptr<T>(static_cast<T*>(data)); }
  static void destroy(gpointer data) { take(data); }
  static void closure_destroy(gpointer data, GClosure*) { take(data); }
};

// Keeps `owner` alive as long as `object` lives, under `key`, so a signal on
// the object can find the C++ side that owns it (attached_owner).
template <typename T>
void attach_owner(gpointer object, const char* key, std::shared_ptr<T> owner) {
  using HandOff = GHandOff<std::shared_ptr<T>>;
  g_object_set_data_full(G_OBJECT(object), key, HandOff::make(std::move(owner)), HandOff::destroy);
}

// What attach_owner put on `object` under `key`, or null.
template <typename T>
T* attached_owner(gpointer object, const char* key) {
  const auto* held = static_cast<std::shared_ptr<T>*>(g_object_get_data(G_OBJECT(object), key));
  return held != nullptr ? held->get() : nullptr;
}

}  // namespace lomir::platform::glib
