/*
 * Serves the object that a later copy calls to hand over its launch. start parses the
 * introspection XML and registers the object while the service's own main context is
 * thread-default, so GDBus dispatches calls to that context. Only then does it start the dispatch
 * thread that runs the context's loop. handle_method_call checks the method and the argument type,
 * decodes argv and cwd, runs the callback and sends an empty reply. Destruction unregisters the
 * object, stops and joins the thread, then closes the connection.
 */
#include "features/single_instance/single_instance_service.h"

#include <thread>

#include "rules/single_instance_names.h"

namespace zelvora {

namespace {

constexpr const char* kIntrospectionXml =
    "<node>"
    "  <interface name='org.SingleInstance.DBus'>"
    "    <method name='ExecuteCallback'>"
    "      <arg name='argv' type='as' direction='in'/>"
    "      <arg name='cwd' type='s' direction='in'/>"
    "    </method>"
    "  </interface>"
    "</node>";

// "&s" borrows strings from `parameters` without copying them, so each one is copied into a
// std::string while `parameters` is still alive. The array iterator is freed by GVariantIterPtr.
HandoffRequest decode_request(GVariant* parameters) {
  HandoffRequest request;
  GVariantIter* argv_iter = nullptr;
  const gchar* cwd = nullptr;
  g_variant_get(parameters, "(as&s)", &argv_iter, &cwd);
  GVariantIterPtr argv(argv_iter);
  const gchar* arg = nullptr;
  while (g_variant_iter_loop(argv.get(), "&s", &arg))
    request.argv.emplace_back(arg);
  request.cwd = cwd;
  return request;
}

void handle_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                        const gchar* method_name, GVariant* parameters,
                        GDBusMethodInvocation* invocation, gpointer user_data) {
  // The interface has only ExecuteCallback; any other name gets the standard UnknownMethod error.
  if (g_strcmp0(method_name, kSingleInstanceMethod) != 0) {
    g_dbus_method_invocation_return_dbus_error(invocation,
                                               "org.freedesktop.DBus.Error.UnknownMethod",
                                               "No such method on the single-instance object");
    return;
  }
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ass)"))) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs",
                                               "Expected an array of strings and a string");
    return;
  }
  // user_data is the service's callback_ member, which outlives every call because the destructor
  // joins the dispatch thread before callback_ is destroyed.
  const auto& callback = *static_cast<const HandoffCallback*>(user_data);
  // An empty callback still gets an acknowledgement, so the caller's handoff succeeds.
  if (callback)
    callback(decode_request(parameters));
  // A null value sends an empty reply, which is what the sending copy's synchronous call waits
  // for.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

// Only method calls are handled; the interface declares no properties.
constexpr GDBusInterfaceVTable kVTable = {handle_method_call, nullptr, nullptr, {}};

}  // namespace

// A main context of the service's own and the thread that runs it.
struct SingleInstanceService::Dispatcher {
  Dispatcher() : context(g_main_context_new()), loop(g_main_loop_new(context.get(), FALSE)) {}

  void run() {
    // The context is made thread-default for the loop's thread, so sources and calls dispatched
    // there run on this thread.
    thread = std::thread([this] {
      g_main_context_push_thread_default(context.get());
      g_main_loop_run(loop.get());
      g_main_context_pop_thread_default(context.get());
    });
  }

  // The thread is only joinable after run(); a service whose registration failed never started
  // one.
  ~Dispatcher() {
    if (thread.joinable()) {
      // A quit sent before the loop runs would be lost; an invoked source is not.
      g_main_context_invoke(
          context.get(),
          [](gpointer data) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(data));
            return G_SOURCE_REMOVE;
          },
          loop.get());
      thread.join();
    }
  }

  GMainContextPtr context;
  GMainLoopPtr loop;
  std::thread thread;
};

SingleInstanceService::SingleInstanceService(GRef<GDBusConnection> connection,
                                             HandoffCallback callback)
    : connection_(std::move(connection)),
      callback_(std::move(callback)),
      dispatcher_(std::make_unique<Dispatcher>()) {}

std::variant<std::unique_ptr<SingleInstanceService>, SingleInstanceService::Failure>
SingleInstanceService::start(GRef<GDBusConnection> connection, const std::string& object_path,
                             HandoffCallback callback) {
  GErrorSlot error;
  GPtr<GDBusNodeInfo, g_dbus_node_info_unref> node(
      g_dbus_node_info_new_for_xml(kIntrospectionXml, error.out()));
  if (!node)
    return Failure{error.message()};

  std::unique_ptr<SingleInstanceService> service(
      new SingleInstanceService(std::move(connection), std::move(callback)));
  // Calls are dispatched to the thread-default context current at registration.
  g_main_context_push_thread_default(service->dispatcher_->context.get());
  // interfaces[0] is the single interface in the XML. &callback_ stays put because the service
  // lives on the heap and cannot be copied.
  service->registration_id_ = g_dbus_connection_register_object(
      service->connection_.get(), object_path.c_str(), node->interfaces[0], &kVTable,
      &service->callback_, nullptr, error.out());
  g_main_context_pop_thread_default(service->dispatcher_->context.get());
  // If this returns early, `service` is destroyed with registration_id_ still 0, so the destructor
  // skips the unregistering, finds no thread and closes the connection.
  if (service->registration_id_ == 0)
    return Failure{error.message()};

  // Calls that arrive between registration and this line wait in the context and are handled once
  // the loop runs.
  service->dispatcher_->run();
  return service;
}

SingleInstanceService::~SingleInstanceService() {
  if (registration_id_ != 0) {
    g_dbus_connection_unregister_object(connection_.get(), registration_id_);
  }
  // Joining the thread before callback_ goes means no call still uses it.
  dispatcher_.reset();
  // Closed here rather than whenever the last reference goes, so the bus sees us leave now.
  g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
}

}  // namespace zelvora
