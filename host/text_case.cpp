#include "host/text_case.h"

namespace host {

namespace {

// A copy of the text with each byte of the range first..last moved by shift.
std::string Shifted(std::string_view text, char first, char last, int shift) {
  std::string result(text);
  for (char& c : result) {
    if (c >= first && c <= last) c = static_cast<char>(c + shift);
  }
  return result;
}

}  // namespace

std::string AsciiLower(std::string_view text) { return Shifted(text, 'A', 'Z', 'a' - 'A'); }

std::string AsciiUpper(std::string_view text) { return Shifted(text, 'a', 'z', 'A' - 'a'); }

}  // namespace host
