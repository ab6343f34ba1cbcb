// Texts from the data written into the generated SPSS, Stata and SAS
// programs: without control characters or line ends, and quoted.
#pragma once

#include <cstddef>
#include <string>

namespace dcv {

// A text without control characters or line ends (each becomes a blank),
// trailing blanks removed, at most `limit` characters kept.
inline std::string plain(const char *s, size_t limit = std::string::npos) {
  std::string out;
  for (; s && *s && out.size() < limit; s++) {
    unsigned char c = static_cast<unsigned char>(*s);
    out += c < 32 || c == 127 ? ' ' : static_cast<char>(c);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A text between single quotes, a quote inside doubled (an SPSS string, a
// SAS literal).
inline std::string single_quoted(const std::string &s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

}  // namespace dcv
