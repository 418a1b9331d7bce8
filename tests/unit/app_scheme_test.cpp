// Request path rules, fall-backs and error answers of the embedded-content scheme.
#include <gtest/gtest.h>

#include "app_scheme_fixture.h"
#include "rules/app_scheme_answer.h"
#include "rules/assets.h"
#include "rules/request_path.h"

namespace zelvora {
namespace {

// One request URI and the table key request_path must make of it, without the leading "/" that
// candidate_keys adds back.
struct PathCase {
  const char* uri;
  const char* path;
};

// A path that is empty or just "/" becomes index.html, but "//" does not: once one trailing "/"
// and the leading "/" are gone it ends as "". Query and fragment are cut at whichever of "?" or
// "#" comes first, and the rest is percent-decoded, with bad UTF-8 and NUL turned into U+FFFD.
TEST(RequestPath, FollowsTheRulesInOrder) {
  const PathCase cases[] = {
      {"zelvora://localhost", "index.html"},
      {"zelvora://localhost/", "index.html"},
      {"zelvora://localhost/a/b/?x=1#y", "a/b"},
      {"zelvora://localhost/a#frag?not-a-query", "a"},
      {"zelvora://localhost/a//", "a/"},  // only one trailing "/" goes
      {"zelvora://localhost//", ""},      // not empty before the leading "/" is dropped
      {"zelvora://localhost/my%20file.txt", "my file.txt"},
      {"zelvora://localhost/assets%2Fapp.js", "assets/app.js"},
      {"zelvora://localhost/%D0%BF%D1%80%D0%B8%D0%B2%D0%B5%D1%82", "привет"},
      {"zelvora://localhost/a%FFb", "a\uFFFDb"},  // invalid UTF-8 is replaced, not dropped
      {"zelvora://localhost/%C3", "\uFFFD"},      // a truncated sequence too
      {"zelvora://localhost/a%00b", "a\uFFFDb"},  // no NUL reaches the lookup
      {"zelvora://localhost/100%", "100%"},       // malformed escapes stay as they are
      {"zelvora://localhost/%zz%4", "%zz%4"},
      {"zelvora://localhost/%2e%2e/x", "../x"},  // no normalising: it is only a table key
  };
  for (const auto& c : cases)
    EXPECT_EQ(request_path(c.uri), c.path) << c.uri;
}

// The exact key comes first, then the key with .html, then the folder's index.html, and the shell
// page /index.html last, so a path missing from the table still gets a page.
TEST(RequestPath, TriesTheFallBacksInOrder) {
  EXPECT_EQ(candidate_keys("settings"),
            (std::vector<std::string>{"/settings", "/settings.html", "/settings/index.html",
                                      "/index.html"}));
}

// One request with the content type and decompressed body its answer must carry.
struct AnswerCase {
  const char* uri;
  const char* content_type;
  std::string body;
};

// Every case answers 200: a path found directly or by a fall-back gets its own type, and anything
// else gets the shell page as text/html. "/docs/" reaches "/docs/index.html", and "%FF.js" decodes
// to U+FFFD followed by .js, which no key matches.
TEST(AppSchemeAnswer, ServesTheTableWithFallBacksToTheShellPage) {
  const AssetTable assets = fixture_assets();
  const AnswerCase cases[] = {
      {"zelvora://localhost", "text/html", FIXTURE_INDEX_HTML},
      {"zelvora://localhost/", "text/html", FIXTURE_INDEX_HTML},
      {"zelvora://localhost/assets/app.js?v=2#top", "text/javascript", FIXTURE_APP_JS},
      {"zelvora://localhost/assets/app.css", "text/css", "body{margin:0}"},
      {"zelvora://localhost/about", "text/html", "<p>about</p>"},
      {"zelvora://localhost/docs/", "text/html", "<p>docs</p>"},
      {"zelvora://localhost/%D0%BF%D1%80%D0%B8%D0%B2%D0%B5%D1%82.txt", "text/plain", "привет"},
      {"zelvora://localhost/settings", "text/html", FIXTURE_INDEX_HTML},
      {"zelvora://localhost/assets/missing.js", "text/html", FIXTURE_INDEX_HTML},
      {"zelvora://localhost/%FF.js", "text/html", FIXTURE_INDEX_HTML},
      // Nothing outside the table is reachable, however the path climbs.
      {"zelvora://localhost/../../../../etc/passwd", "text/html", FIXTURE_INDEX_HTML},
      {"zelvora://localhost/%2e%2e/%2e%2e/etc/passwd", "text/html", FIXTURE_INDEX_HTML},
      {"zelvora://localhost/assets/..%2F..%2F..%2Fetc%2Fhostname", "text/html", FIXTURE_INDEX_HTML},
  };
  for (const auto& c : cases) {
    const SchemeAnswer answer = answer_app_request(assets, c.uri);
    EXPECT_EQ(answer.status, 200) << c.uri;
    EXPECT_EQ(answer.content_type, c.content_type) << c.uri;
    EXPECT_EQ(answer.body, c.body) << c.uri;
  }
}

// The shell page /index.html is the last fall-back, so once it is erased every miss ends in a 500
// plain-text answer naming that key, while direct hits keep answering 200.
TEST(AppSchemeAnswer, WithoutIndexHtmlUnknownPathsGetThePlainTextError) {
  AssetTable::Files files = fixture_files();
  files.erase("/index.html");
  const AssetTable assets = AssetTable::owning(std::move(files));

  for (const char* uri : {"zelvora://localhost/", "zelvora://localhost/settings"}) {
    const SchemeAnswer answer = answer_app_request(assets, uri);
    EXPECT_EQ(answer.status, 500) << uri;
    EXPECT_EQ(answer.content_type, "text/plain") << uri;
    EXPECT_EQ(answer.body, "embedded asset not found: /index.html") << uri;
  }
  // The assets that are there still serve.
  EXPECT_EQ(answer_app_request(assets, "zelvora://localhost/assets/app.js").status, 200);
  // A default-constructed table holds nothing, so even the root request fails.
  EXPECT_EQ(answer_app_request(AssetTable(), "zelvora://localhost/").status, 500);
}

// find hands back stored, compressed bytes, and answer_app_request decompresses them; when that
// fails the answer is a 500 naming the key.
TEST(AppSchemeAnswer, CorruptStoredBytesGiveTheErrorNotAnEmptyPage) {
  const AssetTable assets = AssetTable::owning({{"/index.html", "not brotli at all"}});
  const SchemeAnswer answer = answer_app_request(assets, "zelvora://localhost/");
  EXPECT_EQ(answer.status, 500);
  EXPECT_EQ(answer.content_type, "text/plain");
  EXPECT_EQ(answer.body, "embedded asset /index.html could not be decompressed");
}

// The stream must end exactly where the input ends: one byte short, one byte over, or no bytes at
// all each yield nullopt instead of partial output.
TEST(BrotliDecompress, RefusesBrokenStreams) {
  // find returns the stored compressed bytes, which are copied here so they can be cut and
  // extended.
  const std::string whole(*fixture_assets().find("/index.html"));
  EXPECT_EQ(brotli_decompress(whole), FIXTURE_INDEX_HTML);
  EXPECT_EQ(brotli_decompress(whole.substr(0, whole.size() - 1)), std::nullopt);  // truncated
  EXPECT_EQ(brotli_decompress(whole + "x"), std::nullopt);                        // trailing bytes
  EXPECT_EQ(brotli_decompress(""), std::nullopt);
}

TEST(BrotliDecompress, HandlesOutputManyTimesTheInput) {
  // 200,000 "a" compress to a few bytes, so the output buffer has to grow several times.
  using namespace std::string_literals;
  const std::string compressed = "\x5f\x3f\x0d\x83\x5f\x22\x2c\x1e\x0b\x04\xf2\x09\x06\x00"s;
  const auto output = brotli_decompress(compressed);
  ASSERT_TRUE(output.has_value());
  EXPECT_EQ(*output, std::string(200000, 'a'));
}

// Only an extension after a dot picks a type; "/html" has none, so the bare name is not taken as
// one.
TEST(MimeType, UnknownExtensionsAreOctetStream) {
  EXPECT_EQ(mime_type_for("/assets/font.xyz"), "application/octet-stream");
  EXPECT_EQ(mime_type_for("/html"), "application/octet-stream");
}

// A missing resource gives an empty table rather than a failure; every request to it then answers
// 500, as the empty-table case above shows.
TEST(LoadEmbeddedAssets, AProgramWithoutTheFrontEndGetsAnEmptyTable) {
  EXPECT_TRUE(load_embedded_assets("/no/such/resource").entries().empty());
}

}  // namespace
}  // namespace zelvora
