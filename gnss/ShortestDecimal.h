#pragma once
// The shortest decimal text that reads back as exactly the same double ("12.6", "0.1", "100"),
// '.' as the separator whatever the locale; very large or very small magnitudes use an
// exponent ("1e+20"). Values shown in an edit and saved again therefore never change.
// Plain C++.
#include <string>

namespace nvs {

std::string ShortestDecimal(double value);

}  // namespace nvs
