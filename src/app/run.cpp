/*
 * Runs the copy that owns the single-instance name. It first registers the handoff and exit-signal
 * components, the setup hook and the window-event handler. It then assembles the context on a
 * thread of its own, turns it into shell parts and runs the application loop. The process ends
 * inside run_owner, through std::exit with the loop's status or through fatal.
 */
#include "app/run.h"

#include <cstdlib>
#include <memory>
#include <optional>

#include "app/exit_signals.h"
#include "app/handoff_component.h"
#include "app/window_events.h"
#include "base/context_thread.h"
#include "base/fatal.h"
#include "features/scheme/app_scheme.h"
#include "shell/application.h"

namespace zelvora {

AppContext assemble_context_or_exit(const std::function<Result<AppContext>()>& assemble,
                                    std::size_t stack_size) {
  std::optional<AppContext> context;
  // The lambda fills `context` only on success and reports the error otherwise. A returned message
  // means the thread never started, so both checks below are needed.
  auto not_started = run_on_thread(kContextThreadName, stack_size, [&] {
    Result<AppContext> assembled = assemble();
    if (assembled.ok()) {
      context = std::move(assembled.value());
    } else {
      report_fatal(assembled.error());
    }
  });
  if (not_started)
    fatal("unable to create thread with 8MiB stack: " + *not_started);
  if (!context)
    fatal("creating the application context failed");
  return std::move(*context);
}

void run_owner(OwnerStart start, Application::SetupHook setup) {
  const char* argv0 = start.argv[0];
  Application app;
  app.add_component(std::make_unique<HandoffComponent>(std::move(start.lock), start.relay));
  app.add_component(std::make_unique<ExitSignalsComponent>());
  app.on_setup(std::move(setup));
  app.on_window_event(handle_window_event);

  AppContext context = assemble_context_or_exit(assemble_context, kContextThreadStack);
  ShellParts parts;
  parts.default_window_icon = std::move(context.default_window_icon);
  parts.web_data_dir = std::move(context.web_data_dir);
  // The assets move into the callback, which registers the embedded-content scheme on whatever web
  // context the shell hands it.
  parts.prepare_web_context =
      [assets = std::move(context.embedded_assets)](WebKitWebContext* web_context) {
        register_app_scheme(web_context, assets);
      };

  RunOutcome outcome = app.run(std::move(parts), argv0);
  if (outcome.fatal_message)
    fatal(*outcome.fatal_message);
  std::exit(outcome.status);
}

}  // namespace zelvora
