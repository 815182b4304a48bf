// Floating-point std::to_chars / std::from_chars for Emscripten 3.1.6's C++ library, which has only the
// integer ones. Forced into every file of the browser build (web/web-deps.cmake); the native build
// uses its library's own.
#pragma once

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace std {

// The shortest text that reads back as the same value, as the standard's to_chars writes it.
inline to_chars_result to_chars(char* first, char* last, double v) {
  char buf[40];
  int n = 0;
  for (int precision = 1; precision <= 17; ++precision) {
    n = std::snprintf(buf, sizeof buf, "%.*g", precision, v);
    if (std::strtod(buf, nullptr) == v) break;
  }
  if (n < 0 || n > last - first) return {last, errc::value_too_large};
  std::memcpy(first, buf, static_cast<size_t>(n));
  return {first + n, errc()};
}

inline to_chars_result to_chars(char* first, char* last, float v) {
  char buf[32];
  int n = 0;
  for (int precision = 1; precision <= 9; ++precision) {
    n = std::snprintf(buf, sizeof buf, "%.*g", precision, static_cast<double>(v));
    if (std::strtof(buf, nullptr) == v) break;
  }
  if (n < 0 || n > last - first) return {last, errc::value_too_large};
  std::memcpy(first, buf, static_cast<size_t>(n));
  return {first + n, errc()};
}

// Like the standard's: no leading whitespace or '+', no "0x"; the text need not end after the number.
inline from_chars_result from_chars(const char* first, const char* last, double& value) {
  if (first == last || *first == ' ' || *first == '+' || *first == '\t' || *first == '\n')
    return {first, errc::invalid_argument};
  const std::string text(first, last);
  if (text.find_first_of("xX") != std::string::npos && text.find_first_of("0") == 0 && text.size() > 1 &&
      (text[1] == 'x' || text[1] == 'X'))
    return {first, errc::invalid_argument};
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return {first, errc::invalid_argument};
  const char* ptr = first + (end - text.c_str());
  if (errno == ERANGE) return {ptr, errc::result_out_of_range};
  value = v;
  return {ptr, errc()};
}

inline from_chars_result from_chars(const char* first, const char* last, float& value) {
  double d = 0;
  const from_chars_result r = from_chars(first, last, d);
  if (r.ec != errc()) return r;
  if (std::isfinite(d) && std::fabs(d) > 3.4028234663852886e38) return {r.ptr, errc::result_out_of_range};
  value = static_cast<float>(d);
  return r;
}

}  // namespace std
