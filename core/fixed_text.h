// A text of at most N characters in a fixed buffer, always zero-terminated:
// the paths and names of a run. Every store is checked against N.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace dz {

template <std::size_t N>
struct FixedText {
  std::array<char, N + 1> data{};
  std::size_t length = 0;

  static constexpr std::size_t kCapacity = N;

  // False when the text is full; the caller reports the matching error.
  [[nodiscard]] bool Push(char c) {
    if (length == N) return false;
    data[length++] = c;
    data[length] = '\0';
    return true;
  }
  // Replaces the text with text up to its first zero byte, cut to N
  // characters; false when it had to be cut.
  bool Assign(std::string_view text) {
    const std::size_t end = text.find('\0');
    if (end != std::string_view::npos) text = text.substr(0, end);
    const bool fits = text.size() <= N;
    length = fits ? text.size() : N;
    if (length > 0) std::memcpy(data.data(), text.data(), length);
    data[length] = '\0';
    return fits;
  }
  void Clear() {
    length = 0;
    data[0] = '\0';
  }
  bool empty() const { return length == 0; }
  const char* c_str() const { return data.data(); }
  std::string_view View() const { return {data.data(), length}; }
};

}  // namespace dz
