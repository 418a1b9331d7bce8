// A value or the text of what went wrong: how failures cross from GLib calls to their callers.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace zelvora {

struct Failure {
  std::string message;
};

template <typename T>
class Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Failure failure) : state_(std::move(failure)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  T& value() { return std::get<T>(state_); }
  const T& value() const { return std::get<T>(state_); }
  const std::string& error() const { return std::get<Failure>(state_).message; }

 private:
  std::variant<T, Failure> state_;
};

struct Ok {};
using Status = Result<Ok>;

}  // namespace zelvora
