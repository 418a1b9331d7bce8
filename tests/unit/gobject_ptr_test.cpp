/*
 * Tests the reference-holding wrappers: GRef counts GObject references by how it takes them,
 * SignalConnection ties a handler to its own lifetime, GPtr frees a handle through its deleter,
 * and kTakesUserData decides at compile time which handler signatures fit. Probe watches an object
 * through a weak reference, so its count can be read without touching it after finalization.
 */
#include "base/gobject_ptr.h"

#include <gtest/gtest.h>

#include <gio/gio.h>

#include "base/signal_connection.h"

namespace zelvora {
namespace {

// Counts live references through a weak pointer and a toggle of the floating flag.
struct Probe {
  // A GInitiallyUnowned starts floating, with one reference.
  GObject* object = G_OBJECT(g_object_new(G_TYPE_INITIALLY_UNOWNED, nullptr));
  bool finalized = false;
  Probe() {
    g_object_weak_ref(
        object, [](gpointer data, GObject*) { static_cast<Probe*>(data)->finalized = true; }, this);
  }
  // ref_count is read only while the weak-ref callback has not run, so a finalized object is never
  // touched.
  guint refs() const { return finalized ? 0 : object->ref_count; }
};

// adopt keeps the reference it is handed, ref adds one, and ref_sink takes over the floating one;
// leaving scope each time drops just that one.
TEST(GRefTest, EachWayOfTakingHoldsExactlyOneReference) {
  Probe adopted;
  g_object_ref_sink(adopted.object);  // now a plain owned reference
  {
    auto held = GRef<GObject>::adopt(adopted.object);
    EXPECT_EQ(adopted.refs(), 1u);
  }
  EXPECT_TRUE(adopted.finalized);

  Probe borrowed;
  g_object_ref_sink(borrowed.object);
  {
    auto held = GRef<GObject>::ref(borrowed.object);
    EXPECT_EQ(borrowed.refs(), 2u);
  }
  EXPECT_EQ(borrowed.refs(), 1u);
  g_object_unref(borrowed.object);
  EXPECT_TRUE(borrowed.finalized);

  Probe floating;
  {
    auto held = GRef<GObject>::ref_sink(floating.object);
    EXPECT_FALSE(g_object_is_floating(floating.object));
    EXPECT_EQ(floating.refs(), 1u);
  }
  EXPECT_TRUE(floating.finalized);
}

TEST(GRefTest, CopiesShareAndMovesTransfer) {
  Probe probe;
  auto first = GRef<GObject>::ref_sink(probe.object);
  {
    GRef<GObject> copy = first;
    EXPECT_EQ(probe.refs(), 2u);
    GRef<GObject> moved = std::move(copy);
    // A moved-from GRef is empty and converts to false.
    EXPECT_FALSE(copy);
    EXPECT_EQ(probe.refs(), 2u);
    moved = first;  // self-share through assignment keeps the count honest
    EXPECT_EQ(probe.refs(), 2u);
  }
  EXPECT_EQ(probe.refs(), 1u);
  // release hands back the raw pointer with its reference, leaving the unref to the caller.
  GObject* raw = first.release();
  EXPECT_FALSE(first);
  EXPECT_EQ(probe.refs(), 1u);
  g_object_unref(raw);
  EXPECT_TRUE(probe.finalized);
}

// Destroying the connection disconnects the handler, so the second activation is not counted.
// After g_object_run_dispose has dropped the object's handlers, disconnect must still raise no
// warning.
TEST(SignalConnectionTest, HandlerLivesExactlyAsLongAsItsOwner) {
  // Any warning (say, disconnecting a handler the object already dropped) fails the test.
  g_log_set_always_fatal(GLogLevelFlags(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL));
  auto action = GRef<GSimpleAction>::adopt(g_simple_action_new("probe", nullptr));
  int activations = 0;
  // Unary plus turns the captureless lambda into a plain function pointer for the signal.
  auto on_activate = +[](GSimpleAction*, GVariant*, gpointer data) { ++*static_cast<int*>(data); };
  {
    SignalConnection connection(action.get(), "activate", on_activate, &activations);
    g_action_activate(G_ACTION(action.get()), nullptr);
  }
  g_action_activate(G_ACTION(action.get()), nullptr);
  EXPECT_EQ(activations, 1);

  SignalConnection after_dispose(action.get(), "activate", on_activate, &activations);
  g_object_run_dispose(G_OBJECT(action.get()));
  after_dispose.disconnect();
}

int freed_count = 0;
void count_free(int*) {
  ++freed_count;
}

// Moving passes the handle on, so two wrappers end but count_free runs once; release hands the
// handle out without calling it.
TEST(GPtrTest, FreesItsHandleOnceAndNothingAfterRelease) {
  int handle = 0;
  freed_count = 0;
  {
    GPtr<int, count_free> owned(&handle);
    GPtr<int, count_free> moved = std::move(owned);
  }
  EXPECT_EQ(freed_count, 1);
  GPtr<int, count_free> released(&handle);
  EXPECT_EQ(released.release(), &handle);
  EXPECT_EQ(freed_count, 1);
}

// A handler must take exactly the data it is given, or an untyped pointer; anything else is refused
// while compiling.
struct Data {};
static_assert(kTakesUserData<Data, GObject*, Data*>);
static_assert(kTakesUserData<Data, GObject*, gpointer>);
static_assert(kTakesUserData<const Data, GObject*, const Data*>);
static_assert(!kTakesUserData<Data, GObject*, int*>);
static_assert(!kTakesUserData<const Data, GObject*, Data*>);
static_assert(!kTakesUserData<Data, Data*>, "the instance comes first, the data last");

}  // namespace
}  // namespace zelvora
