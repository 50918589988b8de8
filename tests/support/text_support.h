// Helpers of the text tests.
#pragma once

#include <string>
#include <string_view>

namespace dz::test {

// UTF-8 of code points, so that expected texts can be written as literals.
std::string Utf8Of(std::u32string_view text);

}  // namespace dz::test
