// The program's own pages for a main window that cannot show the gateway's page.
#pragma once

#include <string>

namespace zelvora {

// The gateway at the start address does not answer; the program retries by itself.
std::string gateway_down_page(const std::string& start_url);

// The gateway answers the start address with something that is not the page: an error status
// or redirects without end, told in `what_went_wrong`; the program retries by itself.
std::string gateway_error_page(const std::string& start_url, const std::string& what_went_wrong);

// The page's process ended abnormally too often to reload it automatically.
std::string web_process_crashed_page(const std::string& start_url);

}  // namespace zelvora
