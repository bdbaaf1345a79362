#include "host/numbers.h"

#include <charconv>
#include <limits>

namespace host {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t SkipDigits(std::string_view text, size_t at) {
  while (at < text.size() && IsDigit(text[at])) ++at;
  return at;
}

// The power of ten of the mantissa's first significant digit, plus one: 3 for "123.4", -2 for
// "0.004". Decides whether a number out of the double range is too large or too small.
long Magnitude(std::string_view mantissa) {
  const std::string_view whole = mantissa.substr(0, mantissa.find('.'));
  const size_t first = whole.find_first_not_of('0');
  if (first != std::string_view::npos) return static_cast<long>(whole.size() - first);
  const std::string_view fraction =
      whole.size() < mantissa.size() ? mantissa.substr(whole.size() + 1) : std::string_view();
  return -static_cast<long>(fraction.find_first_not_of('0'));
}

// The exponent's value, capped far beyond the double range, where every value means the same.
long ExponentValue(std::string_view exponent) {
  long value = 0;
  for (char c : exponent) {
    if (IsDigit(c) && value < 100000) value = value * 10 + (c - '0');
  }
  return !exponent.empty() && exponent.front() == '-' ? -value : value;
}

}  // namespace

double TextToNumber(std::string_view text) {
  size_t at = text.find_first_not_of(" \t");
  if (at == std::string_view::npos) return 0;
  bool negative = false;
  if (text[at] == '+' || text[at] == '-') negative = text[at++] == '-';

  const size_t start = at;
  at = SkipDigits(text, at);
  bool anyDigit = at > start;
  if (at < text.size() && text[at] == '.') {
    const size_t fraction = at + 1;
    at = SkipDigits(text, fraction);
    anyDigit = anyDigit || at > fraction;
  }
  if (!anyDigit) return 0;
  const std::string_view mantissa = text.substr(start, at - start);

  // An exponent letter counts only when digits follow it and its sign.
  std::string_view exponent;
  if (at < text.size() && std::string_view("EeDd").find(text[at]) != std::string_view::npos) {
    size_t digits = at + 1;
    if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) ++digits;
    const size_t end = SkipDigits(text, digits);
    if (end > digits) exponent = text.substr(at + 1, end - at - 1);
  }

  std::string number(mantissa);
  if (!exponent.empty()) number += 'e' + std::string(exponent);
  double value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    value = Magnitude(mantissa) + ExponentValue(exponent) > 0
                ? std::numeric_limits<double>::infinity()
                : 0.0;
  }
  return negative ? -value : value;
}

std::string NumberToText(int32_t number) {
  const int64_t wide = number;
  std::string text(1, wide < 0 ? '-' : ' ');
  return text.append(std::to_string(wide < 0 ? -wide : wide));
}

}  // namespace host
