// Numbers read by ParseDoubleText are the doubles that a full decimal
// conversion gives, bit for bit, for the usual fixed-point values and for the
// awkward ones around them: many digits, 2^53, more than 22 decimals.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/group_reader.h"
#include "support/test_support.h"

namespace dz::test {
namespace {

uint64_t Bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// The reference: strtod on the text without its sign, negated after.
double Reference(const std::string& text) {
  const bool negative = text[0] == '-';
  const char* p = text.c_str() + (text[0] == '-' || text[0] == '+');
  const double v = std::strtod(p, nullptr);
  return negative ? -v : v;
}

TEST(ParseDouble, SameDoubleAsAFullConversion) {
  std::vector<std::string> texts = {
      "0",
      "0.000000",
      "-0.000000",
      "+1.5",
      "12.500000",
      "1000",
      "0.1",
      ".5",
      "5.",
      "-.000001",
      "123456789012345678",
      "9007199254740992",
      "9007199254740993",
      "9007199254740992.5",
      "18446744073709551615",
      "18446744073709551616",
      "99999999999999999999",
      "0.0000000000000000000001",
      "0.00000000000000000000001",
      "1234567.1234567890123",
      "4503599627370495.5",
      "000000000000000000000000001.5",
      "3.14159265358979323846264338327950288",
  };
  // Fixed-point values with every count of decimals, of every size.
  uint64_t x = 88172645463325252ull;
  for (int i = 0; i < 20000; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    const int decimals = static_cast<int>(x % 24);
    const int magnitude = static_cast<int>((x >> 8) % 20);
    char text[128];
    const uint64_t digits = (x >> 16) % 10000000000000000000ull;
    std::snprintf(text, sizeof text, "%s%" PRIu64, (x >> 63) ? "-" : "", digits);
    std::string t = text;
    // Put the decimal point somewhere among the digits, or after them.
    const std::size_t start = t[0] == '-' ? 1 : 0;
    std::string body = t.substr(start, static_cast<std::size_t>(magnitude + 1));
    const std::size_t places = static_cast<std::size_t>(decimals);
    if (places > 0) {
      if (body.size() <= places) body = std::string(places - body.size() + 1, '0') + body;
      body = body.substr(0, body.size() - places) + "." + body.substr(body.size() - places);
    }
    texts.push_back(t.substr(0, start) + body);
  }
  for (const char* t :
       {"-0", "+0.5", "1234567.1234567", "12345678.5", "1.12345678", "-.5", "5.", "+.000001",
        "12:5", "1.5/", "9.9:", "3.25e2", "-7.0x", "1.5,2", "45.0@", "0.9\x7F", "1\xB9",
        // Eight digits or fewer are read at once, more in two parts.
        "1.2345678", "12.345678", "1234567.8", "-0.0000001", "12345.6789", "-9999999.9999999",
        ".12345678", "1234.5678/", "12.3456.7"})
    texts.push_back(t);
  RecordingHooks hooks;
  Conversion run(hooks, SystemFiles());
  for (const std::string& t : texts) {
    double v = -1.0;
    ASSERT_TRUE(ParseDoubleText(t.c_str(), static_cast<int>(t.size()), &v)) << t;
    EXPECT_EQ(Bits(v), Bits(Reference(t))) << t;
    // The same through the group value, whatever follows it in the buffer.
    for (char after : {'\0', '7', '.'}) {
      std::memset(run.reader.GroupValue, after, sizeof run.reader.GroupValue);
      std::memcpy(run.reader.GroupValue, t.c_str(), t.size() + 1);
      run.reader.GroupValueLength = static_cast<int16_t>(t.size());
      ParseDouble(run);
      EXPECT_EQ(Bits(run.reader.DoubleValue), Bits(Reference(t))) << t;
    }
  }
}

}  // namespace
}  // namespace dz::test
