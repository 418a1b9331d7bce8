#include "features/recovery/recovery_pages.h"

#include <glib.h>

#include <utility>
#include <vector>

#include "base/gobject_ptr.h"
#include "carried/resources.h"

namespace zelvora {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

std::string escaped(const std::string& text) {
  GCharPtr markup(g_markup_escape_text(text.c_str(), -1));
  return markup.get();
}

// "scheme://host:port" of the start address, the way a user types it into a browser.
std::string origin_of(const std::string& url) {
  GUriPtr parsed(g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr));
  // An address without a host (data:, say) has no origin to show: it is shown whole.
  if (!parsed || !g_uri_get_host(parsed.get()))
    return url;
  std::string origin =
      std::string(g_uri_get_scheme(parsed.get())) + "://" + g_uri_get_host(parsed.get());
  if (g_uri_get_port(parsed.get()) > 0)
    origin += ":" + std::to_string(g_uri_get_port(parsed.get()));
  return origin;
}

// Every value goes in escaped, so an odd start address cannot change the page.
std::string fill(const Fields& fields) {
  std::string page = recovery_page_template();
  for (const auto& [name, value] : fields) {
    const std::string placeholder = "{{" + name + "}}";
    const std::string text = escaped(value);
    for (size_t at = page.find(placeholder); at != std::string::npos;
         at = page.find(placeholder, at + text.size()))
      page.replace(at, placeholder.size(), text);
  }
  return page;
}

}  // namespace

std::string gateway_down_page(const std::string& start_url) {
  return fill({
      {"KIND", "gateway-down"},
      {"HEADING", "Шлюз не отвечает"},
      {"TEXT", "Шлюз по адресу " + origin_of(start_url) +
                   " не отвечает. Zelvora проверяет его каждые 3 секунды и откроется сама, "
                   "как только он ответит."},
      // Only a source checkout has the script; an installed copy waits for its gateway.
      {"HINT", "Локальный демо-стенд запускается из папки с исходным кодом командой ./start.sh."},
      {"BUTTON", "Повторить"},
      {"START_URL", start_url},
  });
}

std::string gateway_error_page(const std::string& start_url, const std::string& what_went_wrong) {
  return fill({
      {"KIND", "gateway-error"},
      {"HEADING", "Шлюз отвечает с ошибкой"},
      {"TEXT", "Шлюз по адресу " + origin_of(start_url) + " " + what_went_wrong +
                   ". Zelvora повторяет попытку каждые 3 секунды и откроется сама, как только "
                   "шлюз отдаст страницу."},
      // Nothing here touches the page's stored sign-in.
      {"HINT", "Если вы уже входили, входить заново не придётся."},
      {"BUTTON", "Повторить"},
      {"START_URL", start_url},
  });
}

std::string web_process_crashed_page(const std::string& start_url) {
  return fill({
      {"KIND", "web-process-crashed"},
      {"HEADING", "Страница завершилась с ошибкой"},
      {"TEXT",
       "Процесс страницы несколько раз подряд завершился аварийно, поэтому Zelvora "
       "больше не перезагружает её сама."},
      {"HINT", "Вход сохранён: после перезагрузки входить заново не придётся."},
      {"BUTTON", "Перезагрузить"},
      {"START_URL", start_url},
  });
}

}  // namespace zelvora
