// The GObject reference holder: each holder owns exactly one reference, so
// an object lives exactly as long as its last holder (or borrower's own).
#include <gtest/gtest.h>

#include <utility>

#include "platform/gtk/glib_holders.hpp"

namespace lomir::platform::gtk {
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

}  // namespace
}  // namespace lomir::platform::gtk
