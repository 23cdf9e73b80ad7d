// The GObject reference holder: each holder owns exactly one reference, so
// an object lives exactly as long as its last holder (or borrower's own).
// Data handed to GLib lives until GLib lets go of it or a callback takes it
// back, and is deleted exactly once.
#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "platform/glib/glib_holders.hpp"

namespace lomir::platform::glib {
namespace {

guint references(gpointer object) { return G_OBJECT(object)->ref_count; }

TEST(GObjectRef, OwnsOneReferencePerHolder) {
  GObject* object = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
  gpointer alive = object;  // cleared when the object is finalised
  g_object_add_weak_pointer(object, &alive);
  {
    auto first = GObjectRef<GObject>::adopt(object);  // takes over the new reference
    EXPECT_EQ(references(object), 1u);
    auto borrowed = GObjectRef<GObject>::ref(object);
    EXPECT_EQ(references(object), 2u);
    GObjectRef<GObject> copy = first;
    EXPECT_EQ(references(object), 3u);
    GObjectRef<GObject> moved = std::move(copy);
    EXPECT_EQ(references(object), 3u);
    EXPECT_FALSE(copy);             // a moved-from holder is empty
    moved = GObjectRef<GObject>();  // gives its reference back
    EXPECT_EQ(references(object), 2u);
    GObject* handed = borrowed.release();
    EXPECT_FALSE(borrowed);
    EXPECT_EQ(references(object), 2u);
    g_object_unref(handed);
    EXPECT_EQ(references(object), 1u);
    EXPECT_NE(alive, nullptr);
  }
  EXPECT_EQ(alive, nullptr);
}

TEST(GObjectRef, EmptyHoldersAndNullObjectsHoldNothing) {
  EXPECT_FALSE(GObjectRef<GObject>::adopt(nullptr));
  EXPECT_FALSE(GObjectRef<GObject>::ref(nullptr));
  GObjectRef<GObject> empty;
  GObjectRef<GObject> copy = empty;
  EXPECT_EQ(copy.get(), nullptr);
}

// Counts its own deletions.
struct Tracked {
  explicit Tracked(int& deleted) : deleted(deleted) {}
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  ~Tracked() { ++deleted; }
  int& deleted;
};

TEST(GHandOff, DataLivesUntilGLibLetsGoOrACallbackTakesItBack) {
  struct Case {
    const char* what;
    // Hands the data to GLib, then lets it go, checking it was alive before.
    void (*hand_over_and_release)(Tracked* data, int& deleted);
  };
  const Case cases[] = {
      {"object data, let go when the object is finalised",
       [](Tracked* data, int& deleted) {
         GObject* object = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
         g_object_set_data_full(object, "tracked", data, GHandOff<Tracked>::destroy);
         EXPECT_EQ(deleted, 0);
         g_object_unref(object);
       }},
      {"a signal handler's data, let go when it is disconnected",
       [](Tracked* data, int& deleted) {
         GObject* object = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
         const gulong handler =
             g_signal_connect_data(object, "notify", G_CALLBACK(+[](GObject*, GParamSpec*, gpointer) {}),
                                   data, GHandOff<Tracked>::closure_destroy, GConnectFlags(0));
         EXPECT_EQ(deleted, 0);
         g_signal_handler_disconnect(object, handler);
         EXPECT_EQ(deleted, 1);
         g_object_unref(object);
       }},
      {"taken back by the callback that ends its use",
       [](Tracked* data, int& deleted) {
         const auto taken = GHandOff<Tracked>::take(static_cast<gpointer>(data));
         EXPECT_EQ(&taken->deleted, &deleted);
         EXPECT_EQ(deleted, 0);
       }},
  };
  for (const auto& c : cases) {
    int deleted = 0;
    c.hand_over_and_release(GHandOff<Tracked>::make(deleted), deleted);
    EXPECT_EQ(deleted, 1) << c.what;
  }
}

TEST(GHandOff, AnAttachedOwnerIsFoundOnItsObjectAndLivesAsLongAsIt) {
  GObject* object = G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr));
  auto owner = std::make_shared<int>(7);
  const std::weak_ptr<int> watch = owner;
  attach_owner(object, "owner", std::move(owner));
  EXPECT_EQ(attached_owner<int>(object, "owner"), watch.lock().get());
  EXPECT_EQ(attached_owner<int>(object, "other key"), nullptr);
  EXPECT_FALSE(watch.expired());
  g_object_unref(object);
  EXPECT_TRUE(watch.expired());
}

}  // namespace
}  // namespace lomir::platform::glib
