// Generated SPSS, Stata and SAS programs under hostile labels: every quote,
// delimiter, comment and macro character of the three languages in variable
// labels, value labels, string values and missing values.  Each program is
// parsed by a small reader of its language's published string, comment,
// macro and statement rules (read conservatively: Stata's comment markers
// and `#delimit ;` semicolons are taken to act between quotes too) and must
// give the same statements as the program made from plain labels, with
// every label back as the literal it was.  The SPSS programs also run in
// pspp, whose dictionary must hold the labels exactly.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "dcv.h"
#include "program_text.h"

using namespace dcv;

namespace {

std::string slurp(const std::string &p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

bool exists(const std::string &p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

struct token {
  bool str;
  std::string text;
  bool operator==(const token &o) const { return str == o.str && text == o.text; }
};
using statement = std::vector<token>;

struct parsed {
  std::vector<statement> st;
  std::vector<std::string> macros;  // macro references met (names)
  std::string error;
};

std::string trim(const std::string &s) {
  size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// ---------------------------------------------------------------- Stata
// Comments: /* */ anywhere, // after a blank or at a line start to the line
// end, /// joins the next line, a command starting with * is a comment.
// Commands end at a line end, or under `#delimit ;` at a semicolon; the
// #delimit directive itself ends at its line end.  Then each command's
// macros are expanded (\` \$ \\ escape; `name' a local, $name a global),
// and its words and strings are read: `"..."' nests, "..." does not.
parsed parse_stata(const std::string &src) {
  parsed out;
  std::map<std::string, std::string> locals;
  bool semi = false;
  std::string cur;
  auto tokenize = [&](const std::string &r) {
    statement toks;
    size_t i = 0, n = r.size();
    while (i < n) {
      if (isspace(static_cast<unsigned char>(r[i]))) {
        i++;
      } else if (r[i] == '`' && i + 1 < n && r[i + 1] == '"') {
        int depth = 1;
        std::string content;
        size_t j = i + 2;
        while (j < n && depth) {
          if (r[j] == '`' && j + 1 < n && r[j + 1] == '"') {
            depth++;
            content += "`\"";
            j += 2;
          } else if (r[j] == '"' && j + 1 < n && r[j + 1] == '\'') {
            if (--depth) content += "\"'";
            j += 2;
          } else {
            content += r[j++];
          }
        }
        if (depth) out.error = "unclosed compound string in: " + r;
        toks.push_back({true, content});
        i = j;
      } else if (r[i] == '"') {
        size_t j = r.find('"', i + 1);
        if (j == std::string::npos) {
          out.error = "unclosed string in: " + r;
          j = n;
        }
        toks.push_back({true, r.substr(i + 1, j - i - 1)});
        i = j + 1;
      } else {
        size_t j = i;
        while (j < n && !isspace(static_cast<unsigned char>(r[j])) && r[j] != '"' && !(r[j] == '`' && j + 1 < n && r[j + 1] == '"'))
          j++;
        toks.push_back({false, r.substr(i, j - i)});
        i = j;
      }
    }
    return toks;
  };
  auto expand = [&](const std::string &c) {
    std::string r;
    for (size_t i = 0; i < c.size();) {
      char ch = c[i];
      if (ch == '\\' && i + 1 < c.size() && (c[i + 1] == '`' || c[i + 1] == '$' || c[i + 1] == '\\')) {
        r += c[i + 1];
        i += 2;
      } else if (ch == '`' && !(i + 1 < c.size() && c[i + 1] == '"')) {
        size_t j = i + 1;
        int depth = 1;
        while (j < c.size() && depth) {
          if (c[j] == '`') depth++;
          else if (c[j] == '\'') depth--;
          j++;
        }
        if (depth) {
          out.error = "unclosed macro in: " + c;
          return r;
        }
        std::string name = c.substr(i + 1, j - i - 2);
        out.macros.push_back(name);
        if (locals.count(name)) r += locals[name];
        i = j;
      } else if (ch == '$' && i + 1 < c.size() && (isalpha(static_cast<unsigned char>(c[i + 1])) || c[i + 1] == '_' || c[i + 1] == '{')) {
        size_t j = i + 1;
        while (j < c.size() && (isalnum(static_cast<unsigned char>(c[j])) || c[j] == '_' || c[j] == '{' || c[j] == '}')) j++;
        out.macros.push_back(c.substr(i, j - i));
        i = j;
      } else {
        r += ch;
        i++;
      }
    }
    return r;
  };
  auto end_cmd = [&]() {
    std::string c = trim(cur);
    cur.clear();
    if (c.empty() || c[0] == '*') return;
    if (c.rfind("#delimit", 0) == 0) {
      semi = trim(c.substr(8)) == ";";
      return;
    }
    statement toks = tokenize(expand(c));
    if (toks.size() == 3 && !toks[0].str && toks[0].text == "local" && toks[2].str) locals[toks[1].text] = toks[2].text;
    out.st.push_back(toks);
  };
  size_t i = 0, n = src.size();
  while (i < n) {
    char c = src[i];
    if (c == '/' && i + 1 < n && src[i + 1] == '*') {
      size_t e = src.find("*/", i + 2);
      if (e == std::string::npos) {
        out.error = "unclosed comment";
        break;
      }
      i = e + 2;
      cur += ' ';
    } else if (c == '/' && i + 1 < n && src[i + 1] == '/' && (i == 0 || isspace(static_cast<unsigned char>(src[i - 1])))) {
      bool join = i + 2 < n && src[i + 2] == '/';
      size_t e = src.find('\n', i);
      i = e == std::string::npos ? n : join ? e + 1 : e;
      cur += ' ';
    } else if (c == '\r') {
      i++;
    } else if (c == '\n') {
      if (!semi || trim(cur).rfind("#delimit", 0) == 0) end_cmd();
      else cur += ' ';
      i++;
    } else if (c == ';' && semi) {
      end_cmd();
      i++;
    } else {
      cur += c;
      i++;
    }
  }
  end_cmd();
  return out;
}

// ---------------------------------------------------------------- SPSS
// Strings '...' and "..." double their quote and end on their line; '+'
// joins strings; /* */ comments end at their line's end at the latest; a
// command ends with a period that is the last thing on its line, or at a
// blank line; * and COMMENT start comment commands.
parsed parse_spss(const std::string &src) {
  parsed out;
  statement cur;
  auto end_cmd = [&]() {
    if (!cur.empty() && !(cur[0].text == "*" || cur[0].text == "COMMENT" || (!cur[0].str && cur[0].text[0] == '*'))) {
      statement joined;
      for (size_t k = 0; k < cur.size(); k++) {
        if (cur[k].str && joined.size() >= 2 && !joined.back().str && joined.back().text == "+" && joined[joined.size() - 2].str) {
          joined.pop_back();
          joined.back().text += cur[k].text;
        } else {
          joined.push_back(cur[k]);
        }
      }
      out.st.push_back(joined);
    }
    cur.clear();
  };
  std::istringstream in(src);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (trim(line).empty()) {
      end_cmd();
      continue;
    }
    size_t last = line.find_last_not_of(" \t");
    bool ends = false;
    size_t i = 0, n = line.size();
    while (i < n) {
      char c = line[i];
      if (c == ' ' || c == '\t') {
        i++;
      } else if (c == '/' && i + 1 < n && line[i + 1] == '*') {
        size_t e = line.find("*/", i + 2);
        i = e == std::string::npos ? n : e + 2;
      } else if (c == '\'' || c == '"') {
        std::string content;
        size_t j = i + 1;
        bool closed = false;
        while (j < n) {
          if (line[j] == c) {
            if (j + 1 < n && line[j + 1] == c) {
              content += c;
              j += 2;
              continue;
            }
            closed = true;
            j++;
            break;
          }
          content += line[j++];
        }
        if (!closed) out.error = "unclosed string: " + line;
        cur.push_back({true, content});
        i = j;
      } else if (c == '.' && i == last) {
        ends = true;
        i++;
      } else {
        size_t j = i;
        while (j < n && line[j] != ' ' && line[j] != '\t' && line[j] != '\'' && line[j] != '"' &&
               !(line[j] == '/' && j + 1 < n && line[j + 1] == '*') && !(line[j] == '.' && j == last))
          j++;
        cur.push_back({false, line.substr(i, j - i)});
        i = j;
      }
    }
    if (ends) end_cmd();
  }
  end_cmd();
  return out;
}

// ---------------------------------------------------------------- SAS
// Statements end at a semicolon outside quotes and comments; /* */ comments
// do not heed quotes inside them; strings double their quote and may span
// lines; & and % followed by a name are macro triggers outside single
// quotes (inside double quotes too).
parsed parse_sas(const std::string &src) {
  parsed out;
  statement cur;
  size_t i = 0, n = src.size();
  auto trigger = [&](size_t k) {
    return (src[k] == '&' || src[k] == '%') && k + 1 < n && (isalpha(static_cast<unsigned char>(src[k + 1])) || src[k + 1] == '_');
  };
  auto macro_name = [&](size_t k) {
    size_t j = k + 1;
    while (j < n && (isalnum(static_cast<unsigned char>(src[j])) || src[j] == '_')) j++;
    return src.substr(k, j - k);
  };
  while (i < n) {
    char c = src[i];
    if (isspace(static_cast<unsigned char>(c))) {
      i++;
    } else if (c == '/' && i + 1 < n && src[i + 1] == '*') {
      size_t e = src.find("*/", i + 2);
      if (e == std::string::npos) {
        out.error = "unclosed comment";
        break;
      }
      i = e + 2;
    } else if (c == ';') {
      if (!cur.empty() && !(cur[0].text == "*")) out.st.push_back(cur);
      cur.clear();
      i++;
    } else if (c == '\'' || c == '"') {
      std::string content;
      size_t j = i + 1;
      bool closed = false;
      while (j < n) {
        if (src[j] == c) {
          if (j + 1 < n && src[j + 1] == c) {
            content += c;
            j += 2;
            continue;
          }
          closed = true;
          j++;
          break;
        }
        if (c == '"' && trigger(j)) out.macros.push_back(macro_name(j));
        content += src[j++];
      }
      if (!closed) out.error = "unclosed string";
      cur.push_back({true, content});
      i = j;
    } else {
      size_t j = i;
      while (j < n && !isspace(static_cast<unsigned char>(src[j])) && src[j] != ';' && src[j] != '\'' && src[j] != '"' &&
             !(src[j] == '/' && j + 1 < n && src[j + 1] == '*')) {
        if (trigger(j)) out.macros.push_back(macro_name(j));
        j++;
      }
      cur.push_back({false, src.substr(i, j - i)});
      i = j;
    }
  }
  if (!cur.empty()) out.st.push_back(cur);
  return out;
}

// ---------------------------------------------------------------- checks

// A label as the writers take it: control characters blanks, trailing
// blanks removed, at most `limit` characters.
std::string plain_text(const std::string &s, size_t limit = std::string::npos) {
  std::string out;
  for (unsigned char c : s) {
    if (!c || out.size() >= limit) break;
    out += c < 32 || c == 127 ? ' ' : static_cast<char>(c);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Whether `got` is `want` but for the substitutions a language forces: a
// pair (from, to) from `swaps`, and a blank put between two of / and * (so
// that no comment marker forms).
bool faithful(const std::string &want, const std::string &got, const std::string &swaps) {
  size_t i = 0, j = 0;
  while (i < want.size() || j < got.size()) {
    if (i < want.size() && j < got.size() && want[i] == got[j]) {
      i++, j++;
      continue;
    }
    bool swapped = false;
    for (size_t k = 0; k + 1 < swaps.size(); k += 2)
      if (i < want.size() && j < got.size() && want[i] == swaps[k] && got[j] == swaps[k + 1]) swapped = true;
    if (swapped) {
      i++, j++;
    } else if (j < got.size() && got[j] == ' ' && j > 0 && strchr("/*", got[j - 1]) && i < want.size() && strchr("/*", want[i])) {
      j++;
    } else {
      return false;
    }
  }
  return true;
}

// The string tokens of a program in order, and its statements with every
// string blanked (its shape).
std::vector<std::string> strings_of(const parsed &p) {
  std::vector<std::string> s;
  for (auto &st : p.st)
    for (auto &t : st)
      if (t.str) s.push_back(t.text);
  return s;
}
std::vector<statement> shape_of(const parsed &p) {
  std::vector<statement> s = p.st;
  for (auto &st : s)
    for (auto &t : st)
      if (t.str) t.text.clear();
  return s;
}

std::string shown(const std::vector<statement> &st) {
  std::string s;
  for (auto &x : st) {
    for (auto &t : x) s += t.str ? "<" + t.text + "> " : t.text + " ";
    s += "\n";
  }
  return s;
}

// ---------------------------------------------------------------- fixtures

// The texts of one dictionary: AGE (number, label, three value labels, two
// missing values), NAME (string of 8, label, two value labels, two missing
// strings) and BDATE (a date with a label).
struct texts {
  std::string age_label, name_label, date_label;
  std::vector<std::string> age_vl, name_vl, name_values;
  std::string miss1, miss2;
};

struct env {
  int h = -1;
  texts x;
  std::vector<value_label> age_vl, name_vl;
  explicit env(const texts &in) : x(in) {
    h = DCV_OpenEnvironment();
    EXPECT_EQ(DCV_InitUserDict(h, 3), 0);
    EXPECT_EQ(DCV_AddUserVar(h, 0, "AGE", 1, 3, 0), 0);
    EXPECT_EQ(DCV_AddUserVar(h, 1, "NAME", 2, 8, 0), 0);
    EXPECT_EQ(DCV_AddUserVar(h, 2, "BDATE", 4, 10, 0), 0);
    td *t = get_handle_to_td(h);
    dict_var *age = t->fp.dict, *name = age->next, *date = name->next;
    age->label = x.age_label.c_str();
    name->label = x.name_label.c_str();
    date->label = x.date_label.c_str();
    for (size_t k = 0; k < x.age_vl.size(); k++) age_vl.push_back({double(k + 1), nullptr, 0, x.age_vl[k].c_str()});
    for (size_t k = 0; k < x.name_vl.size(); k++)
      name_vl.push_back({0, x.name_values[k].c_str(), int(x.name_values[k].size()), x.name_vl[k].c_str()});
    age->vlabels = age_vl.data(), age->n_vlabels = static_cast<uint16_t>(age_vl.size());
    name->vlabels = name_vl.data(), name->n_vlabels = static_cast<uint16_t>(name_vl.size());
    age->miss_kind[0] = 1, age->miss_val[0] = 99;
    age->miss_kind[1] = 2, age->miss_val[1] = 900;
    name->miss_kind[0] = 1, name->miss_kind[1] = 1;
    char b[8] = {0};
    memcpy(b, x.miss1.data(), std::min<size_t>(8, x.miss1.size()));
    memcpy(&name->miss_val[0], b, 8);
    memset(b, 0, 8);
    memcpy(b, x.miss2.data(), std::min<size_t>(8, x.miss2.size()));
    memcpy(&name->miss_val[1], b, 8);
    DCV_SelectAllVars(h);
  }
  ~env() { DCV_CloseEnvironment(h); }
  // Writes the program of `code` at `path` with one record beside it; the
  // answer of the close.
  int write(int code, const std::string &path) {
    if (DCV_OpenOutFile(h, code, path.c_str()) != 0) return -8;
    double age = 31, day = 21916 + 366;
    DCV_SetVarDouble(h, 0, &age);
    DCV_SetVarString(h, 1, "Ann");
    DCV_SetVarDouble(h, 2, &day);
    if (DCV_WriteRecord(h) != 0) return -7;
    return DCV_CloseFiles(h);
  }
};

// Plain texts of the same shape: the program every hostile one must match.
texts benign() {
  texts b;
  b.age_label = "age", b.name_label = "name", b.date_label = "day";
  b.age_vl = {"one", "two", "three"};
  b.name_vl = {"ann", "bob"};
  b.name_values = {"Ann", "Bob"};
  b.miss1 = "NA", b.miss2 = "none";
  return b;
}

// Pieces of hostile text: every quote, delimiter, comment, continuation,
// escape and macro character of the three languages, line ends, commands.
const char *const atoms[] = {
    "\"", "'", "`", "$", "\\", ";", "*/", "/*", "//", "///", "\"'", "`\"", "`x'", "$x", "${x}", "\\`", "\\$", "&x", "%x",
    "%sysexec(touch PWNED)", "!", ".", " .", "\n", "\r\n", "\t", "+", " ", "a", "Z9", "{", "}", "(", ")", "=", ",", "#",
    "#delimit cr", "\nshell touch PWNED\n", "; shell touch PWNED ;", "'. HOST COMMAND=['touch PWNED'].", "\n.\n", "*",
    "x \xe4"};

std::string fuzz_text(std::mt19937 &g, int max_atoms, bool ascii_only) {
  std::string s;
  int n = 1 + static_cast<int>(g() % static_cast<unsigned>(max_atoms));
  for (int k = 0; k < n; k++) {
    std::string a = atoms[g() % (sizeof atoms / sizeof *atoms)];
    if (ascii_only && a.find('\xe4') != std::string::npos) a = "x";
    s += a;
  }
  return s;
}

texts fuzz(std::mt19937 &g, bool ascii_only) {
  texts x;
  x.age_label = fuzz_text(g, 10, ascii_only);
  x.name_label = fuzz_text(g, 10, ascii_only);
  x.date_label = fuzz_text(g, 10, ascii_only);
  for (int k = 0; k < 3; k++) x.age_vl.push_back(fuzz_text(g, 8, ascii_only));
  // string values of at most eight characters, distinct, none empty
  x.name_values = {"A" + fuzz_text(g, 3, ascii_only).substr(0, 6), "B" + fuzz_text(g, 3, ascii_only).substr(0, 6)};
  for (int k = 0; k < 2; k++) x.name_vl.push_back(fuzz_text(g, 8, ascii_only));
  x.miss1 = "C" + fuzz_text(g, 3, ascii_only).substr(0, 7);
  x.miss2 = "D" + fuzz_text(g, 3, ascii_only).substr(0, 7);
  return x;
}

struct Quoting : ::testing::Test {
  std::string dir;
  void SetUp() override {
    char tmpl[] = "/tmp/dcvquoteXXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override { EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0); }
  std::string program(const texts &x, int code, const std::string &name, int o69 = 0) {
    env e(x);
    if (o69) DCV_SetOption(e.h, 69, 1, nullptr);
    EXPECT_EQ(e.write(code, dir + "/" + name), 0) << DCV_GetErrorMsg(e.h);
    return slurp(dir + "/" + name);
  }
};

// The lines of a program with the comment lines that enclose a section
// taken out, as a user uncommenting it would.
std::string uncommented(const std::string &p, const std::string &open, const std::string &close) {
  std::istringstream in(p);
  std::string line, out;
  while (std::getline(in, line)) {
    if (line == open || line == close || (open.size() > 2 && line.rfind(open, 0) == 0) ||
        (close.size() > 2 && line.rfind(close, 0) == 0))
      continue;
    out += line + "\n";
  }
  return out;
}

// ---------------------------------------------------------------- tests

TEST(StataText, HandWorkedLiterals) {
  // the text of the label, and what a Stata reader gets back from the
  // program under `#delimit ;`
  const std::pair<const char *, const char *> cases[] = {
      {"{a\"' ; shell touch PWNED ; di \"}", "{a'' , shell touch PWNED , di \"}"},
      {"say \"hi\"", "say \"hi\""},
      {"a`", "a'"},
      {"`\"x\"'", "`'x''"},
      {"$HOME and `x' \\", "$HOME and `x' \\"},
      {"a */ b /* c // d", "a * / b / * c / / d"},
      {"line\nbreak", "line break"},
  };
  for (auto &c : cases) {
    std::string prog = "#delimit ;\nlabel define x\n   1 " + stata_quote(c.first, true) + ";\n";
    parsed p = parse_stata(prog);
    ASSERT_EQ(p.error, "") << c.first;
    ASSERT_EQ(p.st.size(), 1u) << shown(p.st);
    ASSERT_EQ(p.st[0].size(), 5u) << shown(p.st);
    EXPECT_EQ(p.st[0][4].text, c.second) << c.first;
    EXPECT_TRUE(p.macros.empty()) << c.first;
  }
}

TEST_F(Quoting, StataProgramsParseToTheSameStatements) {
  std::string plain_prog = program(benign(), 41, "f.do");
  parsed base = parse_stata(plain_prog);
  ASSERT_EQ(base.error, "");
  parsed base_dates = parse_stata(uncommented(plain_prog, "/*", "*/"));
  std::mt19937 g(1107);
  for (int round = 0; round < 150; round++) {
    texts x = fuzz(g, false);
    std::string prog = program(x, 41, "f.do");
    parsed p = parse_stata(prog);
    ASSERT_EQ(p.error, "") << prog;
    ASSERT_EQ(shape_of(p), shape_of(base)) << prog << "\n" << shown(p.st);
    // the only macros are the program's own
    for (auto &m : p.macros) EXPECT_TRUE(m == "dct_name" || m == "dat_name" || m == "dta_name") << m << "\n" << prog;
    // value labels and missing strings come back as they were
    std::vector<std::string> got = strings_of(p);
    std::vector<std::string> want = {dir + "/f.dat", dir + "/f.dta", dir + "/f.dct", dir + "/f.dct", dir + "/f.dat"};
    for (auto &v : x.age_vl) want.push_back(v);
    want.push_back("");  // replace name = ""
    want.push_back(x.miss1.substr(0, 8));
    want.push_back(x.miss2.substr(0, 8));
    ASSERT_EQ(got.size(), want.size()) << prog;
    for (size_t k = 0; k < got.size(); k++)
      EXPECT_TRUE(faithful(plain_text(want[k]), got[k], "\"'`';,")) << "[" << want[k] << "] -> [" << got[k] << "]\n" << prog;
    // the commented-out date section parses too once uncommented
    parsed d = parse_stata(uncommented(prog, "/*", "*/"));
    ASSERT_EQ(d.error, "") << prog;
    ASSERT_EQ(shape_of(d), shape_of(base_dates)) << prog << "\n" << shown(d.st);
    bool seen = false;
    for (auto &st : d.st)
      if (st.size() == 4 && st[0].text == "label" && st[1].text == "variable") {
        EXPECT_TRUE(faithful(plain_text(x.date_label), st[3].text, "\"'`';,")) << x.date_label << " -> " << st[3].text;
        seen = true;
      }
    EXPECT_TRUE(seen) << prog;
    // the dictionary's labels stay inside their quotes
    std::string dct = slurp(dir + "/f.dct");
    EXPECT_EQ(std::count(dct.begin(), dct.end(), '"'), 6) << dct;
    EXPECT_EQ(dct.find("/*"), std::string::npos) << dct;
    EXPECT_EQ(dct.find("*/"), std::string::npos) << dct;
  }
}

TEST_F(Quoting, StataPathsOfAnyKind) {
  // a folder whose name needs quoting: blanks, a quote, a dollar, a comma
  std::string sub = dir + "/my \"d\" $x, y";
  ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
  env e(benign());
  ASSERT_EQ(e.write(41, sub + "/o.do"), 0) << DCV_GetErrorMsg(e.h);
  std::string prog = slurp(sub + "/o.do");
  parsed p = parse_stata(prog);
  ASSERT_EQ(p.error, "") << prog;
  std::map<std::string, std::string> locals;
  for (auto &st : p.st)
    if (st.size() == 3 && st[0].text == "local") locals[st[1].text] = st[2].text;
  EXPECT_EQ(locals["dat_name"], sub + "/o.dat");
  EXPECT_EQ(locals["dta_name"], sub + "/o.dta");
  EXPECT_EQ(locals["dct_name"], sub + "/o.dct");
  // infile and save name the files as one string each
  bool infile = false, save = false;
  for (auto &st : p.st) {
    if (st[0].text == "infile") {
      infile = true;
      ASSERT_EQ(st.size(), 8u) << shown(p.st);
      EXPECT_TRUE(st[2].str && st[5].str) << shown(p.st);
      EXPECT_EQ(st[2].text, sub + "/o.dct");
      EXPECT_EQ(st[5].text, sub + "/o.dat");
    }
    if (st[0].text == "save") {
      save = true;
      ASSERT_EQ(st.size(), 4u) << shown(p.st);
      EXPECT_EQ(st[1].text, sub + "/o.dta");
    }
  }
  EXPECT_TRUE(infile && save) << prog;
}

TEST_F(Quoting, PathsNoProgramCanHold) {
  // a line end in the folder name would start a statement: refused before
  // anything is written
  // (a folder "a*" puts "*/" into the path)
  for (const char *bad : {"a\nb", "a*", "a\"'b"}) {
    std::string sub = dir + "/" + bad;
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    for (int code : {39, 40, 41}) {
      env e(benign());
      std::string out = sub + (code == 39 ? "/o.sps" : code == 40 ? "/o.sas" : "/o.do");
      EXPECT_NE(DCV_OpenOutFile(e.h, code, out.c_str()), 0) << code << " " << bad;
      EXPECT_EQ(std::string(DCV_GetErrorMsg(e.h)).rfind("Cannot name the file ", 0), 0u) << DCV_GetErrorMsg(e.h);
      DCV_CloseFiles(e.h);
    }
  }
}

TEST_F(Quoting, SpssProgramsParseToTheSameStatements) {
  parsed base = parse_spss(program(benign(), 39, "f.sps"));
  ASSERT_EQ(base.error, "");
  std::mt19937 g(39);
  for (int round = 0; round < 150; round++) {
    texts x = fuzz(g, false);
    std::string prog = program(x, 39, "f.sps");
    parsed p = parse_spss(prog);
    ASSERT_EQ(p.error, "") << prog;
    ASSERT_EQ(shape_of(p), shape_of(base)) << prog << "\n" << shown(p.st);
    std::vector<std::string> want = {dir + "/f.dat", x.age_label.substr(0, 255), x.name_label.substr(0, 255),
                                     x.date_label.substr(0, 255)};
    for (auto &v : x.age_vl) want.push_back(v);
    for (size_t k = 0; k < 2; k++) want.push_back(x.name_values[k]), want.push_back(x.name_vl[k]);
    want.push_back(x.miss1.substr(0, 8));
    want.push_back(x.miss2.substr(0, 8));
    want.push_back(dir + "/f.sav");
    std::vector<std::string> got = strings_of(p);
    ASSERT_EQ(got.size(), want.size()) << prog;
    for (size_t k = 0; k < got.size(); k++) EXPECT_EQ(got[k], plain_text(want[k], 255)) << prog;
  }
}

// The SPSS program runs in pspp: no command of the labels' runs, and the
// saved file's dictionary holds every label as it was.
TEST_F(Quoting, SpssProgramsRunInPspp) {
  ASSERT_EQ(system("command -v pspp >/dev/null 2>&1"), 0) << "pspp is not installed (scripts/install-deps --tests)";
  std::mt19937 g(2024);
  for (int round = 0; round < 4; round++) {
    texts x = fuzz(g, true);
    x.age_vl[0] += "'. HOST COMMAND=['touch PWNED'].";
    x.name_label += "\n HOST COMMAND=['touch PWNED'].";
    program(x, 39, "r.sps");
    std::string cmd = "cd " + dir + " && pspp r.sps -o run.txt >pspp.out 2>&1 && "
                      "printf 'GET FILE=\"r.sav\".\\nDISPLAY DICTIONARY.\\n' > d.sps && "
                      "pspp d.sps -O format=csv -o dict.csv >>pspp.out 2>&1";
    ASSERT_EQ(system(cmd.c_str()), 0) << slurp(dir + "/pspp.out") << slurp(dir + "/r.sps");
    std::string run = slurp(dir + "/run.txt");
    EXPECT_EQ(run.find("rror"), std::string::npos) << run << slurp(dir + "/r.sps");
    EXPECT_FALSE(exists(dir + "/PWNED"));
    std::string dict = slurp(dir + "/dict.csv");
    auto csv = [](const std::string &s) {
      std::string q;
      for (char c : s) q += c == '"' ? std::string("\"\"") : std::string(1, c);
      return q;
    };
    for (const std::string &l : {x.age_label, x.name_label, x.date_label, x.age_vl[0], x.age_vl[1], x.age_vl[2], x.name_vl[0],
                                 x.name_vl[1]}) {
      // (pspp shows a label without its leading blanks)
      std::string want = plain_text(l, 255);
      want.erase(0, want.find_first_not_of(' '));
      if (want.empty()) continue;
      EXPECT_TRUE(dict.find(want) != std::string::npos || dict.find(csv(want)) != std::string::npos)
          << "[" << want << "]\n" << dict;
    }
  }
}

TEST_F(Quoting, SasProgramsParseToTheSameStatements) {
  parsed base = parse_sas(program(benign(), 40, "f.sas"));
  ASSERT_EQ(base.error, "");
  parsed base69 = parse_sas(program(benign(), 40, "f.sas", 1));
  std::mt19937 g(40);
  for (int round = 0; round < 150; round++) {
    texts x = fuzz(g, false);
    for (int o69 = 0; o69 < 2; o69++) {
      std::string prog = program(x, 40, "f.sas", o69);
      parsed p = parse_sas(prog);
      ASSERT_EQ(p.error, "") << prog;
      ASSERT_EQ(shape_of(p), shape_of(o69 ? base69 : base)) << prog << "\n" << shown(p.st);
      for (auto &m : p.macros) EXPECT_TRUE(m == "%LET" || m == "&dataset") << m << "\n" << prog;
      // a value label that is empty is written as one blank
      auto vl = [](const std::string &v) { return plain_text(v, 256).empty() ? std::string(" ") : plain_text(v, 256); };
      std::vector<std::string> want = {dir + "/f.dat", dir};
      if (!o69) {
        for (auto &v : x.age_vl) want.push_back(vl(v));
        for (size_t k = 0; k < 2; k++) want.push_back(plain_text(x.name_values[k])), want.push_back(vl(x.name_vl[k]));
      }
      for (auto &l : {x.age_label, x.name_label, x.date_label}) want.push_back(plain_text(l, 256));
      std::vector<std::string> got = strings_of(p);
      ASSERT_EQ(got.size(), want.size()) << prog;
      for (size_t k = 0; k < got.size(); k++) EXPECT_EQ(got[k], want[k]) << prog;
      if (!o69) continue;
      // the commented-out blocks parse too once uncommented
      std::string open = " /* Remove this line", close = " Remove this line";
      parsed u = parse_sas(uncommented(prog, open, close));
      ASSERT_EQ(u.error, "") << prog;
      ASSERT_EQ(shape_of(u), shape_of(base)) << uncommented(prog, open, close);
      std::vector<std::string> ug = strings_of(u);
      for (size_t k = 0; k < 3; k++)
        EXPECT_TRUE(faithful(vl(x.age_vl[k]), ug[2 + k], "")) << "[" << x.age_vl[k] << "] -> [" << ug[2 + k] << "]";
    }
  }
}

}  // namespace
