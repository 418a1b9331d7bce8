#pragma once

#include <csignal>

#include "base/signal_connection.h"
#include "shell/application.h"

namespace zelvora {

// SIGINT, SIGTERM, SIGHUP (the terminal it was started from closed) and SIGQUIT end the program
// the way "Выход" does: the event loop ends with status 0 and the shell releases what it holds,
// so the tray's icon folder is removed and the single-instance name released. Installed while the
// shell is built; removed when the component goes.
class ExitSignalsComponent final : public Component {
 public:
  ComponentInit init(Application& app) override;
  ~ExitSignalsComponent() override;

 private:
  OwnedSource interrupt_;
  OwnedSource terminate_;
  OwnedSource hang_up_;
  struct sigaction quit_before_ {};
  bool quit_taken_ = false;
};

}  // namespace zelvora
