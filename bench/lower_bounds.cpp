// The two lower bounds of the benchmarks: how fast a DXF file can be read at
// all on this machine.
//
//   lower_bounds lines FILE    finds every line end (memchr), nothing else
//   lower_bounds parse FILE    splits into code/value pairs and parses every
//                              numeric value with std::from_chars
//
// Both read the file in 64 KiB pieces, as the converter does.
#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kPiece = 64 * 1024;

int CountLines(int fd) {
  std::vector<char> storage(kPiece);
  char* buffer = storage.data();
  long lines = 0;
  for (;;) {
    ssize_t n = ::read(fd, buffer, kPiece);
    if (n < 0) return 1;
    if (n == 0) break;
    const char* p = buffer;
    const char* end = buffer + n;
    while (const char* nl =
               static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) {
      ++lines;
      p = nl + 1;
    }
  }
  std::printf("%ld lines\n", lines);
  return 0;
}

bool IsBlank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// DXF group codes whose values are numbers.
bool IsReal(int code) {
  return (code >= 10 && code <= 59) || (code >= 210 && code <= 239) ||
         (code >= 1010 && code <= 1059);
}
bool IsInteger(int code) {
  return (code >= 60 && code <= 79) || (code >= 170 && code <= 175) ||
         (code >= 1060 && code <= 1071);
}

int ParsePairs(int fd) {
  // A piece plus the incomplete line carried over from the previous one.
  std::vector<char> storage(kPiece + 4096);
  char* buffer = storage.data();
  std::size_t carried = 0;
  long pairs = 0, numbers = 0;
  double sum = 0.0;
  bool haveCode = false;
  int code = 0;
  for (;;) {
    ssize_t n = ::read(fd, buffer + carried, kPiece);
    if (n < 0) return 1;
    const char* p = buffer;
    const char* end = buffer + carried + static_cast<std::size_t>(n);
    while (const char* nl =
               static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) {
      const char* b = p;
      const char* e = nl;
      while (b < e && IsBlank(*b)) ++b;
      while (e > b && IsBlank(e[-1])) --e;
      if (!haveCode) {
        std::from_chars(b, e, code);
        haveCode = true;
      } else {
        if (IsReal(code)) {
          double v = 0.0;
          std::from_chars(b, e, v);
          sum += v;
          ++numbers;
        } else if (IsInteger(code)) {
          int v = 0;
          std::from_chars(b, e, v);
          sum += v;
          ++numbers;
        }
        ++pairs;
        haveCode = false;
      }
      p = nl + 1;
    }
    carried = static_cast<std::size_t>(end - p);
    if (carried > 4096) return 1;  // no DXF line is that long
    std::memmove(buffer, p, carried);
    if (n == 0) break;
  }
  std::printf("%ld pairs, %ld numbers, checksum %.6g\n", pairs, numbers, sum);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "lines") != 0 && std::strcmp(argv[1], "parse") != 0)) {
    std::fprintf(stderr, "usage: lower_bounds lines|parse FILE\n");
    return 2;
  }
  int fd = ::open(argv[2], O_RDONLY);
  if (fd < 0) {
    std::perror(argv[2]);
    return 1;
  }
  int rc = std::strcmp(argv[1], "lines") == 0 ? CountLines(fd) : ParsePairs(fd);
  ::close(fd);
  return rc;
}
