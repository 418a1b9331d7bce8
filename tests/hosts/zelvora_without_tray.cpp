// The program exactly as shipped, except that no application-indicator library can be loaded:
// for the tests of start-up without a tray icon.
#include <utility>

#include "app/run.h"

int main(int argc, char** argv) {
  zelvora::StartPage page = zelvora::product_start_page();
  page.indicator_libraries = {"libzelvora-no-such-indicator.so.1"};
  zelvora::run_with_start_page(argc, argv, std::move(page));
}
