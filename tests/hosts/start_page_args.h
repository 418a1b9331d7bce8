// The start page of a host that opens another page with another integration script, from its
// arguments URL SCRIPT_FILE; a wrong call ends the host with status 2.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>

#include "app/setup.h"

inline zelvora::StartPage start_page_from_args(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << argv[0] << " URL SCRIPT_FILE\n";
    std::exit(2);
  }
  std::ifstream script_file(argv[2], std::ios::binary);
  if (!script_file) {
    std::cerr << "cannot read " << argv[2] << "\n";
    std::exit(2);
  }
  zelvora::StartPage page = zelvora::product_start_page();
  page.url = argv[1];
  // The tests' own pages do not say that they started.
  page.awaits_started_sign = false;
  page.integration_script.assign(std::istreambuf_iterator<char>(script_file),
                                 std::istreambuf_iterator<char>());
  return page;
}
