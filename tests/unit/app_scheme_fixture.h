// A small asset table for tests of the embedded-content scheme. Each value is the output of
// `printf '%s' TEXT | brotli -c -q 11`, with TEXT beside it.
#pragma once

#include <string>

#include "rules/assets.h"

inline const std::string FIXTURE_INDEX_HTML = "<!doctype html><title>Zelvora</title>";
inline const std::string FIXTURE_APP_JS = "console.log('app');";

namespace zelvora {

inline AssetTable::Files fixture_files() {
  using namespace std::string_literals;
  return AssetTable::Files{
      {"/index.html",  // FIXTURE_INDEX_HTML
       "\x1f\x24\x00\xf8\x1d\xa9\x53\x9f\x3b\x5e\xbf\x68\x95\xb1\x29\x1e\xb9\x0c\x7b\xb3\xcb\x42"
       "\x78\x11\x26\x05\xc0\x40\x85\xcb\xb5\x2f\x00"s},
      {"/assets/app.js",  // FIXTURE_APP_JS
       "\x0f\x09\x80\x63\x6f\x6e\x73\x6f\x6c\x65\x2e\x6c\x6f\x67\x28\x27\x61\x70\x70\x27\x29\x3b"
       "\x03"s},
      {"/assets/app.css",  // body{margin:0}
       "\x1f\x0d\x00\xf8\xa5\xf6\xfa\x52\x10\x45\x1c\xa9\x11\x82\x61\xa1"s},
      {"/about.html",  // <p>about</p>
       "\x1f\x0b\x00\xf8\x25\x79\x7c\xe0\x4a\x90\x4d\xca\x86\x66\x3a\x06"s},
      {"/docs/index.html",  // <p>docs</p>
       "\x0f\x05\x80\x3c\x70\x3e\x64\x6f\x63\x73\x3c\x2f\x70\x3e\x03"s},
      {"/привет.txt",  // привет
       "\x8f\x05\x80\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82\x03"s},
  };
}

inline AssetTable fixture_assets() {
  return AssetTable::owning(fixture_files());
}

}  // namespace zelvora
