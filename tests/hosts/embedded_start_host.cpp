// The program as shipped, but with its main window opened on an address of the embedded-content
// scheme instead of the gateway's page. Usage: embedded_start_host URL
#include <iostream>

#include "app/run.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: embedded_start_host URL\n";
    return 2;
  }
  zelvora::StartPage page = zelvora::product_start_page();
  page.url = argv[1];
  char* program_only[] = {argv[0], nullptr};
  zelvora::run_with_start_page(1, program_only, std::move(page));
}
