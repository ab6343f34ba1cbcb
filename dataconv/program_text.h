// Texts from the data written into the generated SPSS, Stata and SAS
// programs.  Whatever a label, value or path holds, it reaches the program
// only as literal text: it can neither end the string or comment it is
// written in nor start a statement, a comment or a macro of its own.
//
// - Control characters and line ends become blanks (a line end would start
//   a statement).
// - SPSS and SAS literals double their quote character; SAS resolves no
//   macro (& or %) inside single quotes.
// - Stata strings expand macros (` and $), so those and the backslash that
//   escapes them are escaped with a backslash.  A compound-quoted string
//   `"..."' ends at "' and nests at `", and neither sequence can be escaped,
//   so a double quote that would form one becomes a single quote, as does a
//   backquote that would meet the closing quote.  Under `#delimit ;` a
//   semicolon ends the command even between quotes, so it becomes a comma.
// - Inside comments (and in Stata, whose comment markers are not bound by
//   quotes) "/*", "*/" and "//" are parted by a blank.
#pragma once

#include <cstddef>
#include <string>

namespace dcv {

struct td;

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

// A text between double quotes, a quote inside doubled (an SPSS string).
inline std::string double_quoted(const std::string &s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

// The comment markers "/*", "*/" and "//" parted by a blank, so that the
// text can neither open nor close a comment.
inline std::string no_comment_marks(const std::string &s) {
  std::string out;
  for (char c : s) {
    if (!out.empty() && (c == '/' || c == '*') && (out.back() == '/' || (out.back() == '*' && c == '/')))
      out += ' ';
    out += c;
  }
  return out;
}

// The characters of a Stata string's text once its macros are expanded: a
// double quote next to a quote that would close ("') or open (`") a
// compound string becomes a single quote, and so does a last backquote,
// which would meet the closing quote; with `semicolons` (under
// `#delimit ;`) a semicolon becomes a comma.  Comment markers are parted.
inline std::string stata_literal(const std::string &text, bool semicolons) {
  std::string s = plain(text.c_str());
  if (semicolons)
    for (char &c : s)
      if (c == ';') c = ',';
  if (!s.empty() && s.back() == '`') s.back() = '\'';
  // from the right, so that a quote made here is seen by the one before it
  for (size_t i = s.size(); i-- > 0;)
    if (s[i] == '"' && ((i + 1 < s.size() && s[i + 1] == '\'') || (i > 0 && s[i - 1] == '`'))) s[i] = '\'';
  return no_comment_marks(s);
}

// Stata text with its macro characters escaped: ` and $ would expand a
// macro, and a backslash before them would escape the escape.
inline std::string stata_escaped(const std::string &s) {
  std::string out;
  for (char c : s) {
    if (c == '`' || c == '$' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// A text from the data as a Stata compound-quoted string.
inline std::string stata_quote(const std::string &text, bool semicolons) {
  return "`\"" + stata_escaped(stata_literal(text, semicolons)) + "\"'";
}

// A text from the data between plain double quotes in a Stata program (no
// double quote can be inside: each becomes a single quote).  `macros` is
// false for a dictionary file, which expands none.
inline std::string stata_plain_quote(const std::string &text, bool macros) {
  std::string s = stata_literal(text, false);
  for (char &c : s)
    if (c == '"') c = '\'';
  return "\"" + (macros ? stata_escaped(s) : s) + "\"";
}

// A path to be written into a generated program, with repeated slashes
// made one; a path holding a control character, a comment marker or a
// quote sequence that no program could hold raises an error naming it.
std::string program_path(td *t, const std::string &path);

}  // namespace dcv
