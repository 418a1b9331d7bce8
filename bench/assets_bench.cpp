// Benchmark of the embedded-content scheme. Prints figures, asserts nothing.
//
//   cmake --build build --target assets_bench && build/assets_bench [requests]
//
// For every carried file: its stored (brotli) and served sizes beside the reference figures,
// and the median time to answer one request for it (path rules, lookup, decompression) over
// many requests, beside the median time to copy the same number of bytes (the floor).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "rules/app_scheme_answer.h"
#include "rules/assets.h"
#include "rules/request_path.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Reference {
  std::string_view extension;
  long stored;
  long served;
};

// The sizes of the shell page's files as first carried, for comparison.
constexpr Reference kReference[] = {
    {".html", 222, 481}, {".css", 1729, 5509}, {".js", 67707, 232790}};

const Reference* reference_for(std::string_view key) {
  for (const auto& reference : kReference) {
    if (key.size() >= reference.extension.size() &&
        key.substr(key.size() - reference.extension.size()) == reference.extension)
      return &reference;
  }
  return nullptr;
}

template <typename Work>
double median_microseconds(int runs, Work work) {
  std::vector<double> samples;
  samples.reserve(runs);
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  std::nth_element(samples.begin(), samples.begin() + runs / 2, samples.end());
  return samples[runs / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
  const zelvora::AssetTable assets = zelvora::load_embedded_assets();
  if (assets.entries().empty()) {
    std::fprintf(stderr, "this program carries no front-end\n");
    return 1;
  }

  std::printf("%d requests per file, median times\n\n", runs);
  std::printf("%-34s %8s %8s %14s %10s %10s %7s\n", "file", "stored", "served", "reference",
              "answer us", "copy us", "ratio");
  for (const auto& [key, stored] : assets.entries()) {
    const std::string uri = std::string(zelvora::kAppOrigin) + key;
    const std::string served = zelvora::answer_app_request(assets, uri).body;

    volatile size_t sink = 0;
    const double answer = median_microseconds(
        runs, [&] { sink = sink + zelvora::answer_app_request(assets, uri).body.size(); });
    const double copy = median_microseconds(runs, [&] {
      std::string copied(served);
      sink = sink + copied.size();
    });

    const Reference* reference = reference_for(key);
    char reference_text[32] = "-";
    if (reference)
      std::snprintf(reference_text, sizeof reference_text, "%ld/%ld", reference->stored,
                    reference->served);
    std::printf("%-34s %8zu %8zu %14s %10.1f %10.2f %6.0fx\n", key.c_str(), stored.size(),
                served.size(), reference_text, answer, copy, copy > 0 ? answer / copy : 0.0);
  }
  return 0;
}
