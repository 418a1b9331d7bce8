// Owner types for the C handles of GLib, GObject and GTK.
//
// GRef<T> holds one strong reference to a GObject. Say how the reference arrives:
//   GRef<T>::adopt(p)     the caller already owns a reference (transfer full)
//   GRef<T>::ref(p)       the object is borrowed; take a reference of our own (transfer none)
//   GRef<T>::ref_sink(p)  the object may be floating (fresh GtkWidgets, WebKitWebView)
// Other GLib handles go into GPtr<T, free_function> (below), a unique_ptr with that deleter.
#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

namespace zelvora {

template <typename T>
class GRef {
 public:
  GRef() = default;
  GRef(std::nullptr_t) {}

  static GRef adopt(T* object) { return GRef(object); }
  static GRef ref(T* object) {
    return GRef(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
  }
  static GRef ref_sink(T* object) {
    return GRef(object ? static_cast<T*>(g_object_ref_sink(object)) : nullptr);
  }

  GRef(const GRef& other) : object_(other.object_) {
    if (object_)
      g_object_ref(object_);
  }
  GRef(GRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GRef& operator=(GRef other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GRef() { reset(); }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

  // Hands the reference to the caller, who must drop it.
  [[nodiscard]] T* release() { return std::exchange(object_, nullptr); }

  void reset() {
    if (T* old = std::exchange(object_, nullptr))
      g_object_unref(old);
  }

 private:
  explicit GRef(T* object) : object_(object) {}
  T* object_ = nullptr;
};

// A unique_ptr deleter calling `free_function`, and the owner type it makes: GPtr<GUri,
// g_uri_unref>.
template <auto free_function>
struct FreeWith {
  template <typename T>
  void operator()(T* handle) const {
    free_function(handle);
  }
};
template <typename T, auto free_function>
using GPtr = std::unique_ptr<T, FreeWith<free_function>>;

using GErrorPtr = GPtr<GError, g_error_free>;
using GCharPtr = GPtr<gchar, g_free>;
using GStrvPtr = GPtr<gchar*, g_strfreev>;
using GBytesPtr = GPtr<GBytes, g_bytes_unref>;
// For results of calls, which are never floating.
using GVariantPtr = GPtr<GVariant, g_variant_unref>;
using GVariantIterPtr = GPtr<GVariantIter, g_variant_iter_free>;
using GUriPtr = GPtr<GUri, g_uri_unref>;
using GMainContextPtr = GPtr<GMainContext, g_main_context_unref>;
using GMainLoopPtr = GPtr<GMainLoop, g_main_loop_unref>;

// Collects a GError out-parameter: call(..., error.out()), then branch on the call's own result.
class GErrorSlot {
 public:
  GErrorSlot() = default;
  GErrorSlot(const GErrorSlot&) = delete;
  GErrorSlot& operator=(const GErrorSlot&) = delete;
  GError** out() { return &error_; }
  GErrorPtr take() { return GErrorPtr(std::exchange(error_, nullptr)); }
  // The message, or `fallback` when the call failed without saying why.
  const char* message(const char* fallback = "unknown error") const {
    return error_ && error_->message ? error_->message : fallback;
  }
  ~GErrorSlot() {
    if (error_)
      g_error_free(error_);
  }

 private:
  GError* error_ = nullptr;
};

}  // namespace zelvora
