#pragma once
// Failures of host calls.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace host {

// Error numbers the hosts raise. Word's own numbers where Word has one.
inline constexpr std::int32_t kErrObjectNotSet = 91;       // a call on an unset reference (Nothing)
inline constexpr std::int32_t kErrCannotCreateObject = 429;  // no running instance to attach to
inline constexpr std::int32_t kErrBadParameter = 5149;     // a value out of the member's range
inline constexpr std::int32_t kErrNoSuchMember = 5941;     // the requested member of a collection does not exist
inline constexpr std::int32_t kErrCommandFailed = 4198;    // the command failed (printing, a closed document, ...)

// Every failing host call throws this: a number and a text, as an automation error carries them.
class Error : public std::runtime_error {
 public:
  Error(std::int32_t number, const std::string& description)
      : std::runtime_error(description), number_(number) {}
  std::int32_t Number() const { return number_; }
  std::string Description() const { return what(); }

 private:
  std::int32_t number_;
};

}  // namespace host
