// Whether a screen reader may be listening: the desktop's accessibility status on the session
// bus (org.a11y.Status, IsEnabled or ScreenReaderEnabled), followed as it changes. Off until the
// bus has answered, and off without a session bus or an accessibility bus launcher.
#pragma once

#include <gio/gio.h>

#include "base/gobject_ptr.h"
#include "base/signal_connection.h"

namespace zelvora {

class ReaderStatus {
 public:
  ReaderStatus();
  ~ReaderStatus();
  ReaderStatus(const ReaderStatus&) = delete;
  ReaderStatus& operator=(const ReaderStatus&) = delete;

  bool on() const;

 private:
  static void on_proxy(GObject*, GAsyncResult* result, gpointer self);

  GRef<GCancellable> cancellable_;
  // Keeps the properties as the bus last said them.
  GRef<GDBusProxy> status_;
};

}  // namespace zelvora
