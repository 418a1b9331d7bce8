#include "features/scheme/app_scheme.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <string>
#include <utility>

#include "base/gobject_ptr.h"
#include "rules/app_scheme_answer.h"
#include "rules/request_path.h"

namespace zelvora {
namespace {

using SharedAssets = std::shared_ptr<const AssetTable>;

// One request in flight. The worker thread reads `assets` and `uri` and writes `answer`; the
// main thread reads `answer` only after the worker has returned, and takes `request` back.
struct PendingRequest {
  GRef<WebKitURISchemeRequest> request;
  SharedAssets assets;
  std::string uri;
  SchemeAnswer answer;
};

void delete_pending(gpointer pending) {
  delete static_cast<PendingRequest*>(pending);
}

void delete_shared_assets(gpointer assets) {
  delete static_cast<SharedAssets*>(assets);
}

void delete_string(gpointer text) {
  delete static_cast<std::string*>(text);
}

void answer_on_worker(GTask* task, gpointer, gpointer task_data, GCancellable*) {
  auto* pending = static_cast<PendingRequest*>(task_data);
  pending->answer = answer_app_request(*pending->assets, pending->uri);
  g_task_return_boolean(task, TRUE);
}

GRef<WebKitURISchemeResponse> make_response(SchemeAnswer& answer) {
  // The body moves into the stream without a copy.
  auto* body = new std::string(std::move(answer.body));
  GBytesPtr bytes(g_bytes_new_with_free_func(body->data(), body->size(), delete_string, body));
  const auto length = static_cast<gint64>(g_bytes_get_size(bytes.get()));
  auto stream = GRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));

  auto response =
      GRef<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), answer.status, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), answer.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", answer.content_type.c_str());
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", kAppOrigin);
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
  return response;
}

// Runs on the main thread, where the request was received.
void finish_on_main(GObject*, GAsyncResult* result, gpointer) {
  auto* pending = static_cast<PendingRequest*>(g_task_get_task_data(G_TASK(result)));
  // The task may be freed on the worker thread; WebKit's objects must be released here.
  GRef<WebKitURISchemeRequest> request = std::move(pending->request);
  GRef<WebKitURISchemeResponse> response = make_response(pending->answer);
  webkit_uri_scheme_request_finish_with_response(request.get(), response.get());
}

void on_app_request(WebKitURISchemeRequest* request, gpointer assets) {
  auto* pending = new PendingRequest{GRef<WebKitURISchemeRequest>::ref(request),
                                     *static_cast<SharedAssets*>(assets),
                                     webkit_uri_scheme_request_get_uri(request),
                                     {}};
  // The task's callback runs in the main context of the thread that creates it: this one.
  auto task = GRef<GTask>::adopt(g_task_new(nullptr, nullptr, finish_on_main, nullptr));
  g_task_set_task_data(task.get(), pending, delete_pending);
  g_task_run_in_thread(task.get(), answer_on_worker);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, std::shared_ptr<const AssetTable> assets) {
  webkit_web_context_register_uri_scheme(context, kAppScheme, on_app_request,
                                         new SharedAssets(std::move(assets)), delete_shared_assets);
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), kAppScheme);
}

}  // namespace zelvora
