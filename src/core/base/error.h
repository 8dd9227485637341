#pragma once
// Errors of the core: engine failures are exceptions carrying an engine code;
// expected failures travel as Result<T> holding the text the user sees.
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace qv {

// Engine codes the program reacts to; any other code is shown with its message.
namespace engine_code {
inline constexpr int kTableMissing = 10024;    // table does not exist
inline constexpr int kFileInUse = 15361;       // in use by another application
inline constexpr int kConnectionLost = 11278;  // connection to the server lost
inline constexpr int kGeneral = 10000;         // any other engine failure
inline constexpr int kCreateFailed = 10001;    // "Error creating table"
}  // namespace engine_code

class EngineError : public std::runtime_error {
 public:
  EngineError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

struct Error {
  std::string message;
};

// Either a value or the error text of an expected failure.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : data_(std::move(value)) {}
  Result(Error error) : data_(std::move(error)) {}
  bool ok() const { return data_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(data_); }
  const T& value() const { return std::get<0>(data_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const std::string& error() const { return std::get<1>(data_).message; }

 private:
  std::variant<T, Error> data_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error.message)), ok_(false) {}
  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  std::string error_;
  bool ok_ = true;
};

inline Result<void> Ok() { return {}; }

}  // namespace qv
