// Data-list schemas: a small command file in the manner of DATA LIST that
// describes a text data file, its reader, and its writer with the
// fixed-column data beside it.
#include <sys/stat.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "dcv.h"

namespace dcv {

namespace {

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

// True for a regular file only; a directory of that name does not count.
bool file_exists(const std::string &p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

struct Token {
  std::string text;
  // True for all tokens of a line on which some word stood in single quotes, not just for that
  // word. parse_value_labels uses it to tell string values from numbers.
  bool line_quoted;
};

// Reads the schema in two layers: more() breaks one line into tokens, and the parse functions take
// them through look() and get(), which fetch further lines as needed. A word in column 1 starts a
// command and is announced by a token of a single tilde, so a command's text must be indented on
// the lines that follow.
struct Parser {
  td *t;
  int line_no = 0;
  std::vector<Token> toks;
  size_t next = 0;
  bool eof = false;
  bool delimited = false, inline_data = false;
  // record is the line of the case, counted from 0, that new variables are placed on; records is
  // the number of lines a case has.
  int first_line = 0, record = 0, records = 1;
  std::string file;
  // The declared variables in order. The records belong to the dictionary pool, not to the parser.
  std::vector<dict_var *> vars;

  explicit Parser(td *e) : t(e) {}

  // A syntax error, naming the schema line it was found on.
  [[noreturn]] void put_Perr(const std::string &text) {
    put_err_ext(t, "Schema Error at line %d - %s", line_no, text.c_str());
  }

  // Reads lines until one yields tokens; false at the end of the schema.
  bool more() {
    for (;;) {
      char *buf = t->fp.line_buf;
      // A length of 0 asks read_sch_line for the next line of text, so it has to be reset for each
      // read.
      int len = 0;
      if (read_sch_line(t, buf, &len) < 0) {
        eof = true;
        return false;
      }
      // Blank and comment lines are counted too, so that the number in an error message is the
      // line's place in the file.
      line_no++;
      std::string s(buf, static_cast<size_t>(len));
      // The comment is cut before quotes are looked at, so two slashes end the line even inside a
      // quoted text.
      size_t c = s.find("//");
      if (c != std::string::npos) s.resize(c);
      if (s.size() > 1024) s.resize(1024);
      bool blank = true;
      for (char ch : s) blank &= ch == ' ' || ch == '\t' || ch == '\r' || ch == '\f' || ch == '\n';
      // From here on s is not empty, and s[0] below is valid.
      if (blank) continue;
      toks.clear();
      next = 0;
      bool quoted = false;
      std::vector<std::string> words;
      size_t i = 0;
      // Text in column 1 opens a command. A plus or minus sign there also does so and is not part
      // of the first word.
      if (s[0] != ' ' && s[0] != '\t') {
        words.push_back("~");
        if (s[0] == '+' || s[0] == '-') i = 1;
      }
      auto sep = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\f' || ch == '\r'; };
      while (i < s.size() && words.size() < 255) {
        while (i < s.size() && sep(s[i])) i++;
        if (i >= s.size()) break;
        char ch = s[i];
        std::string w;
        // A quoted word runs to the same quote or to the end of the line, and loses its quotes and
        // trailing blanks. Only single quotes set the flag for string values.
        if (ch == '"' || ch == '\'') {
          size_t e = s.find(ch, i + 1);
          if (e == std::string::npos) e = s.size();
          w = s.substr(i + 1, e - i - 1);
          while (!w.empty() && w.back() == ' ') w.pop_back();
          if (ch == '\'') quoted = true;
          i = e + 1;
          words.push_back(w);
          continue;
        }
        // The opening bracket stays on the word and the closing one is dropped: (A10) becomes
        // (A10. The parse functions recognise the kind of item by that first character.
        if (ch == '(' || ch == '[' || ch == '{') {
          char close = ch == '(' ? ')' : ch == '[' ? ']' : '}';
          size_t e = s.find(close, i + 1);
          if (e == std::string::npos) e = s.size();
          w = s.substr(i, e - i);
          i = e + 1;
          words.push_back(w);
          continue;
        }
        // Only white space ends a plain word, so a bracket that follows a name without a blank
        // stays part of the name.
        size_t e = i;
        while (e < s.size() && !sep(s[e])) e++;
        words.push_back(s.substr(i, e - i));
        i = e;
      }
      if (!words.empty() && words.back() != "~") {
        // A period at the end of the line closes a statement and is not data: a lone one is
        // removed, and AGE. becomes AGE.
        if (words.back() == ".") words.pop_back();
        else if (words.back().size() > 1 && words.back().back() == '.') words.back().pop_back();
      }
      // An indented line with nothing but a period has no words left, and the next line is read.
      if (words.empty()) continue;
      for (auto &w : words) toks.push_back({w, quoted});
      return true;
    }
  }

  // The next token, reading further lines; empty at the end.
  const Token *look() {
    // more() refills toks, so the pointer returned holds good only until the next line is read.
    while (next >= toks.size())
      if (eof || !more()) return nullptr;
    return &toks[next];
  }
  // Takes the next token and moves on. At the end of the schema it returns an empty text and
  // leaves quoted as the caller set it.
  std::string get(bool *quoted = nullptr) {
    const Token *k = look();
    if (!k) return "";
    if (quoted) *quoted = k->line_quoted;
    next++;
    return k->text;
  }
  // The next token of the current line only.
  std::string peek_token() { return next < toks.size() ? toks[next].text : ""; }
  // True at the tilde of the next command or at the end of the schema. It may have to read ahead
  // to find out, so line_no can already be the line after the one just handled.
  bool at_command_end() {
    const Token *k = look();
    return !k || k->text == "~";
  }

  dict_var *find_var(const std::string &name) {
    for (dict_var *v : vars)
      if (strcmpi(v->name, name.c_str()) == 0) return v;
    return nullptr;
  }

  // FORMAT: fixed columns, or delimited data with its delimiter.
  void parse_file_format() {
    bool any = false;
    while (!at_command_end()) {
      std::string w = get();
      std::string u = upper(w);
      if (u == "FIXED") {
        delimited = false;
        any = true;
      } else if (u == "DELIMITED" || u == "FREE") {
        delimited = true;
        any = true;
        if (at_command_end()) put_err_ext(t, "Expecting delmiter specification after \"delimited\" keyword");
        std::string d = get();
        std::string du = upper(d);
        char c;
        // The delimiter is a keyword or a backslash with one character after it, which is taken as
        // it stands.
        if (du == "COMMAS") c = ',';
        else if (du == "TABS") c = '\t';
        else if (du == "SPACES") c = ' ';
        else if (du == "SEMICOLONS") c = ';';
        else if (d.size() == 2 && d[0] == '\\') c = d[1];
        else put_err_ext(t, "Do not recognize delimiter '%s;", d.c_str());
        set_delimiter_ext(t, static_cast<unsigned char>(c), 1);
        read_first_row_vname(t, 0);  // no heading sensing, no names row
      }
    }
    if (!any) put_Perr("Expecting format type 'fixed' or 'delimited'");
  }

  static bool is_name_start(char c) { return isalpha(static_cast<unsigned char>(c)) || c == '_'; }

  // A variable name must start with a letter or "_" and fit in 32 characters.
  void validate_vname(const std::string &n) {
    if (n.empty() || !is_name_start(n[0]))
      put_Perr("Variable Error: [" + n + "] should start with a letter or the underscore character");
    if (n.size() > 32) put_Perr("Variable name [" + n + "] is too long");
  }

  // name1 TO name2: the letter prefix of name1 with the numbers from name1's
  // to name2's, written with as many digits as name1's number has.
  void expand_to(std::vector<std::string> &names, const std::string &last) {
    // The first name is already in the list, so only the names after it are added: Q01 TO Q03
    // gives prefix Q, two digits and the numbers 2 and 3, written as Q02 and Q03.
    std::string a = names.back();
    size_t p = a.find_first_of("0123456789");
    size_t q = last.find_first_of("0123456789");
    if (p == std::string::npos || q == std::string::npos) put_Perr("Invalid TO list: " + a + " TO " + last);
    std::string prefix = a.substr(0, p);
    int from = atoi(a.c_str() + p), to = atoi(last.c_str() + q);
    int digits = static_cast<int>(a.size() - p);
    if (to < from || to - from > 32767) put_Perr("Invalid TO list: " + a + " TO " + last);
    for (int k = from + 1; k <= to; k++) {
      char b[64];
      snprintf(b, sizeof b, "%s%0*d", prefix.c_str(), digits, k);
      names.push_back(b);
    }
  }

  // A number of a missing-value list; *ok tells whether the text was one.
  static double grab_numb(const std::string &s, bool *ok) {
    std::string v = s;
    while (!v.empty() && v.front() == ' ') v.erase(v.begin());
    while (!v.empty() && v.back() == ' ') v.pop_back();
    *ok = !v.empty();
    // Only the characters are checked here; dcv_atof makes the number of them.
    for (char c : v) *ok &= isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '+' || c == 'e' || c == 'E';
    return *ok ? dcv_atof(v.c_str()) : 0;
  }

  // "[9,>= 99,1 thru 5]": single values, open ranges and closed ranges;
  // "['NA',"n/a"]": string values of at most 8 characters, held in the
  // value slot's 8 bytes padded with blanks.  `strings` tells which kind of
  // list it was.
  void parse_miss(const std::string &text, uint8_t *kind, double *val, int *strings) {
    // text still has its opening bracket but no longer the closing one, as more() leaves it.
    std::string body = text.substr(1);
    std::vector<std::string> items;
    std::string cur;
    char in_quote = 0;
    for (char c : body) {
      // A comma inside quotes belongs to the value and does not part two items.
      if (in_quote) {
        if (c == in_quote) in_quote = 0;
        cur += c;
      } else if (c == ',') {
        items.push_back(cur);
        cur.clear();
      } else {
        if (c == '\'' || c == '"') in_quote = c;
        cur += c;
      }
    }
    items.push_back(cur);
    int slot = 0;
    // The tokenizer took the closing bracket off, so it is put back for the message. put_Perr does
    // not return, and the checks below count on that.
    auto fail = [&]() { put_Perr("Error in Missing Values: " + text + "]"); };
    *strings = 0;
    for (std::string it : items) {
      while (!it.empty() && it.front() == ' ') it.erase(it.begin());
      while (!it.empty() && it.back() == ' ') it.pop_back();
      if (it.empty()) continue;
      if (it[0] == '\'' || it[0] == '"') {
        // A string needs its closing quote, at most 8 characters, a free slot among the three, and
        // no number earlier in the list.
        if (it.size() < 2 || it.back() != it[0] || it.size() - 2 > 8 || slot > 2 || *strings < 0) fail();
        std::string v = it.substr(1, it.size() - 2);
        char b[8];
        memset(b, ' ', sizeof b);
        memcpy(b, v.data(), v.size());
        kind[slot] = 1;
        // The bytes of the text go into the double as they are. The slot is then no number, and
        // code that reads it must look at the variable's type first.
        memcpy(&val[slot], b, 8);
        slot++;
        *strings = 1;
        continue;
      }
      if (*strings > 0) fail();
      *strings = -1;
      int k = 1;
      // The signs of two characters are tested first; otherwise <=5 would be taken as < followed
      // by =5. The kinds are those that checkmiss tests: 1 equal, 2 at least, 3 at most, 4 one end
      // of a range, 5 below, 6 above.
      if (it.compare(0, 2, "<=") == 0) k = 3, it = it.substr(2);
      else if (it.compare(0, 2, ">=") == 0) k = 2, it = it.substr(2);
      else if (it[0] == '<') k = 5, it = it.substr(1);
      else if (it[0] == '>') k = 6, it = it.substr(1);
      bool ok;
      std::string u = upper(it);
      size_t thru = u.find(" THRU ");
      if (k == 1 && thru != std::string::npos) {
        double lo = grab_numb(it.substr(0, thru), &ok);
        if (!ok) fail();
        // The 6 is the length of the word THRU with its two blanks. upper() keeps the length, so a
        // position found in u holds for it as well.
        double hi = grab_numb(it.substr(thru + 6), &ok);
        // A range needs two slots side by side and can start in slot 0 or 1. For 1 thru 5 in slot
        // 0, slots 0 and 1 get kind 4 with the values 1 and 5.
        if (!ok || slot > 1) fail();
        kind[slot] = 4, val[slot] = lo, slot++;
        kind[slot] = 4, val[slot] = hi, slot++;
        continue;
      }
      double x = grab_numb(it, &ok);
      if (!ok || slot > 2) fail();
      kind[slot] = static_cast<uint8_t>(k);
      val[slot] = x;
      slot++;
    }
  }

  // Reads one group: one or more names and what applies to all of them, such as columns, format,
  // missing values, label and label set. The records are made only after the whole group is read,
  // since the width depends on how many names share the columns.
  void parse_variable(std::string first) {
    std::vector<std::string> names{first};
    bool has_cols = false;
    int a = 0, b = 0;
    int stype = 5, fmt_width = 0, fmt_dec = 0;
    std::string pattern, label, vlref;
    uint8_t mk[3] = {0, 0, 0};
    double mv[3] = {0, 0, 0};
    bool has_miss = false;
    int miss_strings = 0;  // 1 string values, -1 numbers
    while (!at_command_end()) {
      // The token is only looked at, because one that belongs to the next variable must be left
      // for parse_data_list.
      std::string w = look()->text;
      if (w == ".") {
        get();
        continue;
      }
      if (upper(w) == "TO" && !has_cols) {
        get();
        expand_to(names, get());
        continue;
      }
      if (isdigit(static_cast<unsigned char>(w[0]))) {
        get();
        size_t dash = w.find('-');
        // Columns beyond 16777215 are no columns of a text line: the line
        // buffer is made as wide as the last column (a damaged schema asked
        // for a gigabyte), and atoi's overflow made any number of them.
        constexpr long long kLastColumn = (1 << 24) - 1;
        long long first = strtoll(w.c_str(), nullptr, 10);
        long long last = dash == std::string::npos ? first : strtoll(w.c_str() + dash + 1, nullptr, 10);
        if (first < 1 || last < first || last > kLastColumn) put_Perr("expecting column specification - read: " + w);
        // Columns are counted from 1 and both ends belong to the field: 5-12 gives a = 5 and b =
        // 12, and a lone 7 gives 7 for both.
        a = static_cast<int>(first);
        b = static_cast<int>(last);
        has_cols = true;
        continue;
      }
      if (w[0] == '(') {
        get();
        std::string f = w.substr(1);
        if (f.find('%') != std::string::npos) {
          if (f.size() > 31) f.resize(31);
          // The type follows from the pattern: a small m means a date, a capital H a time, both a
          // date with time (9). Case matters, since %M is minutes: %H:%M:%S has no small m and
          // gives 8.
          bool m = f.find('m') != std::string::npos, hh = f.find('H') != std::string::npos;
          stype = m && hh ? 9 : m ? 7 : hh ? 8 : 7;
          pattern = f;
        } else if (!f.empty()) {
          // The letter chooses the storage type, and digits give width and decimals: F8.2 becomes
          // type 5, width 8, 2 decimals.
          switch (toupper(static_cast<unsigned char>(f[0]))) {
            case 'A': case 'S': stype = 1; break;
            case 'B': stype = 2; break;
            case 'I': stype = 3; break;
            case 'L': stype = 4; break;
            case 'D': stype = 6; break;
            default: stype = 5;
          }
          size_t p = 1;
          while (p < f.size() && !isdigit(static_cast<unsigned char>(f[p]))) p++;
          fmt_width = atoi(f.c_str() + p);
          size_t dot = f.find('.');
          fmt_dec = dot == std::string::npos ? 0 : atoi(f.c_str() + dot + 1);
          if (fmt_dec > 10) put_Perr("Implied decimal points must be in the range 1-10");
        }
        continue;
      }
      if (w[0] == '[') {
        get();
        parse_miss(w, mk, mv, &miss_strings);
        has_miss = true;
        continue;
      }
      if (w[0] == '{') {
        get();
        label = w.substr(1);
        continue;
      }
      if (w[0] == '\\') {
        get();
        vlref = w.substr(1);
        continue;
      }
      // A slash or LRECL concerns the whole list, so it ends the group and is left for
      // parse_data_list.
      if (w[0] == '/' || upper(w) == "LRECL") break;
      // Once columns are known, another word is the next variable's name. In delimited data there
      // are no columns to wait for, so it is always so there, and only TO makes a group of
      // several.
      if (has_cols || delimited) break;
      names.push_back(get());
    }
    if (!delimited && !has_cols) {
      const Token *k = look();
      put_Perr("expecting column specification - read: " + (k ? k->text : std::string("")));
    }
    if (has_miss && miss_strings != 0 && (miss_strings > 0) != (stype == 1))  // string values only for strings
      put_Perr("Error in Missing Values: " + names[0]);
    int n = static_cast<int>(names.size());
    // The columns are shared out evenly: A B C 1-6 gives each name a width of 2, starting at
    // positions 0, 2 and 4.
    int width = has_cols ? (b - a + 1) / n : fmt_width;
    if (delimited && fmt_width) width = fmt_width;
    // Without columns or a format width, a string is taken as 1 wide and anything else as 8.
    if (width < 1) width = stype == 1 ? 1 : 8;
    if (width > 65535) put_Perr("Field too wide: " + names[0]);
    for (int i = 0; i < n; i++) {
      validate_vname(names[i]);
      // Inserting after the last declared variable keeps the dictionary in schema order. For the
      // first one last is null and the list empty, so it becomes the head.
      dict_var *last = vars.empty() ? nullptr : vars.back();
      dict_var *v = add_new_var(t, last);
      snprintf(v->name, sizeof v->name, "%s", names[i].c_str());
      v->stype = static_cast<uint16_t>(stype);
      v->in_width = v->print_width = static_cast<uint16_t>(width);
      // in_pos counts from 0, the schema's columns from 1.
      v->in_pos = static_cast<uint32_t>(has_cols ? a - 1 + i * width : 0);
      v->aux_pos = static_cast<uint16_t>(record);
      v->decimals = static_cast<int8_t>(fmt_dec);
      v->implied_dec = static_cast<int16_t>(fmt_dec);
      if (!pattern.empty()) snprintf(v->native_fmt, sizeof v->native_fmt, "%s", pattern.c_str());
      // The label lives in a local string, so the record needs its own copy from the pool. The
      // same holds for the label set's name.
      if (!label.empty()) v->label = Pool_strdup(t, label.c_str());
      if (!vlref.empty()) v->vl_ref = Pool_strdup(t, vlref.c_str());
      if (has_miss) {
        memcpy(v->miss_kind, mk, 3);
        memcpy(v->miss_val, mv, sizeof mv);
      }
      v->selected = 1;
      vars.push_back(v);
      t->fp.n_vars++;
      int end = static_cast<int>(v->in_pos) + width;
      // The line buffer is allocated from max_width once the schema is read, so it has to reach
      // past the last column of the widest variable.
      if (end + 1 > t->txt.max_width) t->txt.max_width = end + 1;
    }
    // get_sch_fixed reads this many lines per case, so it must cover the highest line used.
    if (record + 1 > records) records = record + 1;
  }

  void parse_data_list() {
    while (!at_command_end()) {
      std::string w = get();
      if (w == ".") continue;
      if (upper(w) == "LRECL") {
        std::string n = get();
        int r = atoi(n.c_str());
        if (r < 1 || r > 64000) put_err_ext(t, "Invalid record length %s", n.c_str());
        continue;
      }
      // A slash moves to the next line of the case, and a number after it names the line: /3 sets
      // record to 2. What follows directly, as in /2AGE, is the first name of a group on that
      // line.
      if (w[0] == '/') {
        size_t k = 0;
        while (k < w.size() && w[k] == '/') k++;
        record += static_cast<int>(k);
        std::string rest = w.substr(k);
        if (!rest.empty() && isdigit(static_cast<unsigned char>(rest[0]))) {
          record = atoi(rest.c_str()) - 1;
          if (record < 0) record = 0;
          size_t d = 0;
          while (d < rest.size() && isdigit(static_cast<unsigned char>(rest[d]))) d++;
          rest = rest.substr(d);
        }
        if (!rest.empty()) parse_variable(rest);
        continue;
      }
      parse_variable(w);
    }
  }

  // Takes pairs of name and label up to the next command. The variables must have been declared
  // before, as each name is looked up in vars.
  void parse_variable_labels() {
    if (vars.empty()) put_Perr("Data list must preceed variable lables statement");
    while (!at_command_end()) {
      std::string name = get();
      if (name == ".") continue;
      dict_var *v = find_var(name);
      if (!v) put_Perr("Problem in Variable Label - invalid variable name: " + name);
      if (at_command_end()) put_Perr("Problem in Variable Label - Missing label");
      std::string label = get();
      if (label != ".") v->label = Pool_strdup(t, label.c_str());
    }
  }

  // Gives a finished label set to all variables that refer to it, ignoring case. Each gets its own
  // array, while the label texts are shared. The users are numbered from 1 in vl_share_no and
  // chained through vl_next.
  void attach(const std::string &set, std::vector<value_label> &labels) {
    // The first tag of a VALUE LABELS command gets here before any label was read, and nothing is
    // to be done then.
    if (labels.empty()) return;
    int share = 0;
    dict_var *prev = nullptr;
    for (dict_var *v : vars) {
      if (!v->vl_ref || strcmpi(v->vl_ref, set.c_str()) != 0) continue;
      v->n_vlabels = static_cast<uint16_t>(labels.size());
      v->vlabels = static_cast<value_label *>(Pool_alloc(t, sizeof(value_label) * labels.size(), 1, -1));
      memcpy(v->vlabels, labels.data(), sizeof(value_label) * labels.size());
      v->vlab_name = Pool_strdup(t, set.c_str());
      v->vl_share_no = ++share;
      if (prev) prev->vl_next = v;
      prev = v;
    }
    t->fp.vlab_present = 1;
    // The caller goes on filling the same vector for the next set.
    labels.clear();
  }

  void parse_value_labels() {
    if (vars.empty()) put_Perr("Data list must preceed value lables statement");
    if (at_command_end() || look()->text[0] != '\\') put_Perr("Expecting a label tag starting with \\");
    std::string set;
    std::vector<value_label> labels;
    while (!at_command_end()) {
      bool quoted = false;
      std::string w = get(&quoted);
      if (w[0] == '\\') {
        // A new tag closes the set before it, so that set is attached before its name is replaced.
        attach(set, labels);
        set = w.substr(1);
        continue;
      }
      if (at_command_end()) put_Perr("Problem in Value Label - Missing label");
      std::string text = get();
      if (labels.size() >= 1024) put_Perr("Too many values in a label set");
      value_label e{};
      // Values in single quotes are strings. The flag covers the whole line, so a numeric value
      // must not share its line with a label in single quotes; write_dcv_schema puts labels in
      // double quotes.
      if (quoted) {
        std::string s = w;
        if (s.size() > 32768) {
          s.resize(32768);
          info_msg(t, 16, "WARNING:", " Length of the submitted variable value will be limited to 32768 bytes");
        }
        while (!s.empty() && s.back() == ' ') s.pop_back();
        // Unless option 95 is set, a string value is held to 16 characters.
        if (!opt_int(t, 95) && s.size() > 16) s.resize(16);
        e.svalue = Pool_strdup(t, s.c_str());
        e.value_len = static_cast<int>(s.size());
      } else {
        e.value = dcv_atof(w.c_str());
      }
      e.text = Pool_strdup(t, text.c_str());
      labels.push_back(e);
    }
    // No tag follows the last set, so it is attached here.
    attach(set, labels);
  }

  // The schema's commands one after another, up to its end or a DATA line.
  void parse_spss_txt() {
    for (;;) {
      std::string w = get();
      if (w.empty()) return;
      // Each command function stops at a tilde or at the end, so any other word here stands
      // outside a command.
      if (w != "~") put_Perr("Cannot understand word: " + w);
      std::string cmd = upper(get());
      if (cmd.empty()) return;
      if (cmd == "DATA") {
        // DATA LIST declares variables just as VARIABLES does; LIST must be on the same line,
        // since peek_token does not read on.
        if (upper(peek_token()) == "LIST") {
          get();
          parse_data_list();
          continue;
        }
        // The parser stops right after the DATA line, which leaves the stream at the first data
        // record.
        inline_data = true;
        return;
      }
      if (cmd == "VARIABLES") parse_data_list();
      else if (cmd == "VARIABLE" && upper(peek_token()) == "LABELS") get(), parse_variable_labels();
      else if (cmd == "VALUE" && upper(peek_token()) == "LABELS") get(), parse_value_labels();
      else if (cmd == "FILE") {
        // Only a word with a period in it is taken as the file name, and the last such word wins.
        while (!at_command_end()) {
          std::string f = get();
          if (f.find('.') != std::string::npos) file = f;
        }
      } else if (cmd == "FORMAT") parse_file_format();
      else if (cmd == "FIRST" && upper(peek_token()) == "LINE") {
        get();
        first_line = atoi(get().c_str());
        while (!at_command_end()) get();
      } else {
        put_err_ext(t, "Parse Error at line %d - Cannot understand word: %s", line_no, cmd.c_str());
      }
    }
  }
};

}  // namespace

// A string value against the variable's missing strings (trailing blanks
// do not count), under the same option 4 as numbers.
int checkmiss_str(td *t, dict_var *v, const char *text) {
  // Option 4 set to 2 turns off the user's missing values, and 1 limits the test to the first
  // slot.
  int o4 = opt_int(t, 4);
  if (o4 == 2) return 0;
  int slots = o4 == 1 ? 1 : 3;
  size_t n = strlen(text);
  while (n > 0 && text[n - 1] == ' ') n--;
  for (int s = 0; s < slots; s++) {
    if (v->miss_kind[s] != 1) continue;
    // The slot holds text rather than a number, so its bytes are copied out and compared without
    // their trailing blanks. A text longer than 8 characters cannot match, and an all-blank text
    // matches an all-blank missing value.
    char b[8];
    memcpy(b, &v->miss_val[s], 8);
    size_t m = 8;
    while (m > 0 && b[m - 1] == ' ') m--;
    if (m == n && memcmp(b, text, n) == 0) return 1;
  }
  return 0;
}

// Tests a number against the variable's missing values, with the kinds that parse_miss sets, and
// returns 1 at the first that applies.
int checkmiss(td *t, dict_var *v, double x) {
  int o4 = opt_int(t, 4);
  if (o4 == 2) return 0;
  int slots = o4 == 1 ? 1 : 3;
  for (int s = 0; s < slots; s++) {
    switch (v->miss_kind[s]) {
      // Single values are compared with a small tolerance, so that a decimal value such as 9.9 is
      // still found after rounding.
      case 1: if (std::fabs(x - v->miss_val[s]) < 1e-6) return 1; break;
      case 2: if (x >= v->miss_val[s]) return 1; break;
      case 3: if (x <= v->miss_val[s]) return 1; break;
      case 4:
        // Two slots of kind 4 are the ends of one closed range, and s++ passes over the upper end.
        // With 1 and 5 in slots 0 and 1, 3 is missing and 7 goes on to slot 2. The next slot is
        // read even when option 4 limits the test to one slot.
        if (s < 2 && v->miss_kind[s + 1] == 4) {
          if (x >= v->miss_val[s] && x <= v->miss_val[s + 1]) return 1;
          s++;
        }
        break;
      case 5: if (x < v->miss_val[s]) return 1; break;
      case 6: if (x > v->miss_val[s]) return 1; break;
      default: break;
    }
  }
  return 0;
}

// Reads either the next line, when *len is 0, or *len raw bytes; buf then needs one byte more for
// the terminator. A short read is not an error in itself: only the stream's error bit gives -1.
int read_sch_line(td *t, char *&buf, int *len) {
  if (*len == 0) return rd_line(t, buf, len);
  io_stream *in = t->fp.in;
  int64_t n = io_read(in, buf, *len);
  buf[n > 0 ? n : 0] = 0;
  return (in->error & 1) ? -1 : 0;
}

// Reads the schema into a new dictionary and leaves fp.in at the data, either in the schema after
// its DATA line or in a file of its own. The caller then sets the record reader, as
// rd_dcv_schema_dict does.
int rd_dcv_schema(td *t, int *delimited) {
  auto &fp = t->fp;
  if (!fp.dpool) Dpool_init(t);
  fp.dict = nullptr;
  fp.n_vars = 0;
  // This is the smallest width; the parser raises it when a column lies further out.
  t->txt.max_width = 64000;
  // A first buffer for the schema's own lines. It is replaced below, when the width of the data
  // lines is known.
  fp.line_buf = static_cast<char *>(Pool_alloc(t, 64004, 1, -1));
  Parser p(t);
  p.parse_spss_txt();
  if (p.vars.empty()) Put_err(t, "Schema Error - the schema declares no variables", nullptr);
  fp.sch_records = p.records;
  fp.sch_first_line = p.first_line;
  if (p.delimited || fp.in_type == 55) fp.grow_lines = 1;
  // With the data in the schema itself the open stream must stay as it is, since it stands at the
  // first record.
  if (!p.inline_data) {
    // The data file: FILE resolved against the schema's own directory when
    // it is relative, otherwise the .dat file beside the schema.
    std::string drive, dir, name, ext;
    splitpath(t->in_path, &drive, &dir, &name, &ext);
    std::string data;
    if (!p.file.empty()) {
      std::string f = p.file;
      if (f[0] != '/') f = _makepath(drive, dir, "", "") + f;
      // A named file that does not exist is passed over, and the .dat file beside the schema is
      // tried instead.
      if (file_exists(f)) data = f;
    }
    if (data.empty()) data = _makepath(drive, dir, name, ".dat");
    // From here the data stream takes the place of the schema's stream.
    free_stream(&fp.in);
    fp.in = io_std_open(t, data.c_str(), "rb", 8192);
    if (!fp.in) put_err_ext(t, "Schema Error at line %d - Cannot open data file: %s", p.line_no, data.c_str());
  }
  fp.line_buf = static_cast<char *>(Pool_alloc(t, static_cast<size_t>(t->txt.max_width) + 4, 1, -1));
  *delimited = p.delimited ? 1 : 0;
  return 0;
}

// FIRST LINE n: the first n - 1 lines of the data are passed over (lines,
// not cases: a heading line need not read as a record).
void chew_sch_lines(td *t) {
  // With first_line 0 or 1 nothing is passed over, with 3 two lines are. Data that ends early just
  // ends the loop, and the first record read will meet the end.
  for (int k = 1; k < t->fp.sch_first_line; k++) {
    char *buf = t->fp.line_buf;
    int len = 0;
    if (read_sch_line(t, buf, &len) < 0) break;
  }
}

int rd_dcv_schema_dict(td *t) {
  auto &fp = t->fp;
  int delimited = 0;
  if (rd_dcv_schema(t, &delimited) != 0) return -1;
  fp.in_type = delimited ? 55 : 46;
  // The record reader goes with the type just set: delimited lines or fixed columns.
  fp.rd_rec = delimited ? get_delim : get_sch_fixed;
  fp.line_no = 0;
  chew_sch_lines(t);
  return 0;
}

int get_sch_fixed(td *t) {
  auto &fp = t->fp;
  int o9 = opt_int(t, 9);
  int line_index = -1;
  char *buf = fp.line_buf;
  int len = 0;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    // Lines are read only as far as the variable at hand needs. Variables on the same line find it
    // still in the buffer.
    while (static_cast<int>(v->aux_pos) > line_index) {
      int r;
      // Empty lines do not count as lines of a case.
      do {
        buf = fp.line_buf;
        r = rd_line(t, buf, &len);
        if (r < 0) return r;
      } while (len == 0);
      line_index++;
    }
    char *slot = fp.rec + v->offset;
    v->miss = 0;
    // The line may be shorter than the layout: a field that starts beyond its end is missing, and
    // one that is cut off is read as far as it goes. With in_pos 10, width 8 and a line of 14
    // characters, 4 are left.
    int avail = len - static_cast<int>(v->in_pos);
    if (avail <= 0) {
      v->miss = 1;
      // An empty string needs only its terminator; the other types have a full double to clear.
      memset(slot, 0, v->stype == 1 ? 1 : 8);
      continue;
    }
    const char *field = buf + v->in_pos;
    int w = v->in_width < avail ? v->in_width : avail;
    if (v->stype >= 2 && v->stype <= 6) {
      double d = 0;
      v->miss = static_cast<uint16_t>(smart_n_atof(t, field, w, v->implied_dec, &d));
      if (!v->miss && checkmiss(t, v, d)) v->miss = 1;
      memcpy(slot, &d, 8);
    } else if (v->stype == 1) {
      // One byte of the slot is kept for the terminator, so a longer field is cut.
      int room = v->slot_width ? v->slot_width - 1 : 0;
      if (w > room) w = room;
      // Option 9 set to 1 keeps trailing blanks.
      if (o9 != 1)
        while (w > 0 && field[w - 1] == ' ') w--;
      memcpy(slot, field, static_cast<size_t>(w));
      slot[w] = 0;
      // An empty string counts as missing, and so does one that equals a missing string of the
      // variable.
      if (w == 0 || (v->miss_kind[0] && checkmiss_str(t, v, slot))) v->miss = 1;
    } else {
      // The field is not terminated inside the line, so the date parser gets a copy. Without a
      // pattern, or when the text does not fit it, the value is missing and 0 is stored.
      std::string text(field, static_cast<size_t>(w));
      date_parts p;
      double d = 0;
      if (!v->native_fmt[0] || parse_date(date_names(t), v->native_fmt, text.c_str(), &p, t->txt.cent_cutoff) != 0 ||
          to_dcvdate(&p, &d) != 0) {
        d = 0;
        v->miss = 1;
      }
      memcpy(slot, &d, 8);
    }
  }
  // The remaining records of the case.
  for (int k = line_index + 1; k < fp.sch_records; k++) {
    int r;
    do {
      buf = fp.line_buf;
      r = rd_line(t, buf, &len);
      if (r < 0) return r;
    } while (len == 0);
  }
  return 0;
}

// ---------------------------------------------------------------- writing
void check_stata_name(td *t) {
  // Makes each selected name valid: lower case unless case is to be kept, a letter or underscore
  // first, and only letters, digits and underscores after that.
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    if (!t->preserve_case)
      for (char *c = v->name; *c; c++) *c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
    if (!isalpha(static_cast<unsigned char>(v->name[0]))) prepend_char(v->name, '_');
    fix_chars(v->name, 255, "a-z0-9_A-Z");
  }
  // This comes last because the steps above can make two names equal: Age and AGE both become age.
  if (zap_dups(t, 32) != 0) Put_err(t, "Cannot make the variable names valid", nullptr);
}

namespace {

// Text of a schema token: no line ends or control characters, none of the
// characters that would end the token early, and no "//", which starts a
// comment anywhere on a line (the rest of the line, the token's end and what
// follows it, would be lost): the second "/" of each pair becomes a space.
std::string clean(const char *s, const char *refused, bool comment_ok = false, bool *changed = nullptr) {
  std::string out;
  for (; *s; s++) {
    unsigned char c = static_cast<unsigned char>(*s);
    // Exactly one character is added per character read, so this is where it lands, and the test
    // below can see whether it was changed.
    std::string::size_type before = out.size();
    if (c < 32 || c == 127) out += ' ';
    else if (strchr(refused, c)) out += c == '"' ? '\'' : c == '}' ? ')' : c == ']' ? ')' : ' ';
    else if (c == '/' && !comment_ok && !out.empty() && out.back() == '/') out += ' ';
    else out += static_cast<char>(c);
    if (changed && out[before] != static_cast<char>(c)) *changed = true;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// clean() for a label or value, saying when the text had to change.
std::string clean_said(td *t, const char *s, const char *refused, const char *what, const dict_var *v) {
  bool changed = false;
  std::string out = clean(s, refused, false, &changed);
  if (changed) {
    char w[900];
    snprintf(w, sizeof w,
             "%s of variable %s holds what a data-list schema cannot hold (a line break, a control character, "
             "\"//\" or %s); it is written as %s",
             what, v->name, *refused == '}' ? "\"}\"" : *refused == '"' ? "a double quote" : "a single quote",
             out.c_str());
    info_msg(t, 0xffffff0u, "WARNING:", w);
  }
  return out;
}

std::string num(double x) {
  char b[64];
  // Fifteen significant digits keep 0.1 as 0.1 instead of showing the rounding of its binary form.
  snprintf(b, sizeof b, "%.15g", x);
  return b;
}

// The text of a string missing value (the slot's 8 bytes, trailing blanks
// removed) between quotes the reader takes back: ' unless the text holds
// one, then "; empty when no quote, or a character that would end the
// bracket token or start a comment, lets it be written.
std::string quoted_miss(const double &slot) {
  // The slot has no terminator when all 8 bytes are used, so a ninth is added.
  char b[9];
  memcpy(b, &slot, 8);
  b[8] = 0;
  size_t m = strnlen(b, 8);
  while (m > 0 && b[m - 1] == ' ') m--;
  std::string v(b, m);
  if (v.find(']') != std::string::npos || v.find("//") != std::string::npos) return "";
  for (char c : v)
    if (static_cast<unsigned char>(c) < 32) return "";
  // A value without a single quote goes between single quotes, one with it between double quotes,
  // and one with both cannot be written.
  if (v.find('\'') == std::string::npos) return "'" + v + "'";
  if (v.find('"') == std::string::npos) return "\"" + v + "\"";
  return "";
}

std::string miss_list(td *t, dict_var *v) {
  std::string s = "[";
  // The list ends at the first slot of kind 0, so the slots must be filled from the front.
  for (int k = 0; k < 3 && v->miss_kind[k]; k++) {
    if (k) s += ",";
    if (v->stype == 1) {
      std::string q = v->miss_kind[k] == 1 ? quoted_miss(v->miss_val[k]) : "";
      // The comma has already been written by now, but parse_miss passes over empty items, so a
      // value left out does no harm to the rest of the list.
      if (q.empty()) {
        char w[400];
        snprintf(w, sizeof w, "Missing value %d of variable %s cannot be written in a schema and is left out",
                 k + 1, v->name);
        info_msg(t, 0xffffff0u, "WARNING:", w);
      }
      s += q;
      continue;
    }
    switch (v->miss_kind[k]) {
      case 1: s += num(v->miss_val[k]); break;
      case 2: s += ">= " + num(v->miss_val[k]); break;
      case 3: s += "<= " + num(v->miss_val[k]); break;
      case 4:  // a closed range over this slot and the next
        // Both slots go into one item, and k++ passes over the second. Kinds 4, 4 and 1 with 1, 5
        // and 9 give [1 thru 5,9].
        if (k < 2 && v->miss_kind[k + 1] == 4) {
          s += num(v->miss_val[k]) + " thru " + num(v->miss_val[k + 1]);
          k++;
        }
        break;
      case 5: s += "< " + num(v->miss_val[k]); break;
      case 6: s += "> " + num(v->miss_val[k]); break;
      default: break;
    }
  }
  return s + "]";
}

// parse_variable finds the type again from the small m and the capital H in these patterns, so
// they must keep them.
const char *date_fmt_word(int stype) {
  return stype == 7 ? "%d-%m-%Y" : stype == 8 ? "%H:%M:%S" : "%d-%m-%Y %H:%M:%S";
}

}  // namespace

// Option 15: the output widths and the decimals that program formats show
// are copied from the input's print widths (16 where none is known).
void copy_out_width(td *t) {
  // Runs before alloc_spss_text, which takes out_width from here when option 15 is set.
  if (!opt_int(t, 15)) return;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    v->out_width = static_cast<uint16_t>(v->print_width ? v->print_width : 16);
    // Decimals are held to 0 to 16, and strings have none.
    v->out_dec = static_cast<int8_t>(v->stype != 1 && v->decimals > 0 ? (v->decimals > 16 ? 16 : v->decimals) : 0);
  }
}

// The columns of a fixed-column data file beside a generated program: each
// selected variable at its print width (dates at 11 characters, date-times
// at 20, times at 8; the copied widths with option 15), laid end to end,
// and the output record to hold them.
int alloc_spss_text(td *t) {
  auto &fp = t->fp;
  uint32_t pos = 0;
  bool copied = opt_int(t, 15) != 0;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    int w = v->print_width, dec = 0;
    // Only copied widths carry decimals; dates and times have none in either case.
    if (!copied || (v->stype >= 7 && v->stype <= 9)) v->out_dec = 0;
    if (v->stype == 7) w = 11;
    else if (v->stype == 9) w = 20;
    else if (v->stype == 8) w = 8;
    else if (copied) w = v->out_width;
    else if (v->stype != 1) check_dbtypes(t, v->stype, &w, &dec);
    // Each variable gets at least one column, so no two share a position.
    if (w < 1) w = 1;
    v->out_width = static_cast<uint16_t>(w);
    // Positions count from 0. A number of width 8, a date and a string of width 5 start at 0, 8
    // and 19, and the record is 24 long.
    v->out_pos = pos;
    pos += static_cast<uint32_t>(w);
  }
  fp.out_reclen = static_cast<int>(pos);
  fp.out_rec = static_cast<char *>(Pool_alloc(t, pos + 4u, 1, -1));
  return 0;
}

// The result is no error code: 1 tells that some selected variable has missing values of its own,
// 0 that none has.
int alloc_stata_text(td *t) {
  alloc_spss_text(t);
  for (dict_var *v = t->fp.dict; v; v = v->next)
    if (v->selected && v->miss_kind[0]) return 1;
  return 0;
}

// The data-list schema: code 46 with fixed-column data in the .dat file
// beside it, code 55 with comma-delimited data there, code 53 (mode -1)
// with the fixed-column records after a DATA line in the schema itself.
// With mode 0 no data file is opened.
int write_dcv_schema(td *t, int mode) {
  auto &fp = t->fp;
  bool delimited = fp.out_type == 55;
  // The data is written with these patterns, while the schema names the plain ones for reading.
  set_date_fmt(t, 2, 0, "%0d-%m-%Y");
  set_date_fmt(t, 2, 1, "%0H:%0M:%0S");
  set_date_fmt(t, 2, 2, "%0d-%m-%Y %0H:%0M:%0S");
  std::string data;
  make_out_spec(t, t->out_path, &data, nullptr, nullptr);
  const char *le = line_end(t);
  std::string s = write_user_comments(t);
  if (mode != -1) {
    if (!opt_int(t, 70))
      s += std::string("// The following line should contain the complete path and name of your raw data file") + le + le;
    s += "FILE " + smart_zap_code_paths(t, data) + le + le;
  }
  // Names are made valid before any of them is written, since variable lines and label tags must
  // agree.
  check_stata_name(t);
  if (delimited) {
    set_delimiter_ext(t, ',', 0);
    // With a comma for both, a decimal number would fall apart into two fields.
    if (t->txt.dec_point == ',') put_err_ext(t, "The decimal point (%c) cannot also be the delimiter", ',');
  }
  // The widths must be copied before the columns are laid out, and both must be done before the
  // lines below use out_pos and out_width.
  copy_out_width(t);
  alloc_spss_text(t);
  if (delimited) s += std::string("FORMAT delimited commas") + le;
  s += std::string("VARIABLES") + le;
  bool labels_needed = false;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    char b[400];
    if (delimited) {
      snprintf(b, sizeof b, "   %-15s\t", v->name);
      s += b;
      if (v->stype >= 7 && v->stype <= 9) {
        s += std::string(" (") + (v->stype == 7 ? "%d-%m-%Y" : v->stype == 8 ? "%H:%M:%S" : "%d-%m-%Y %H:%M:%S") + ")";
      } else {
        snprintf(b, sizeof b, " (%s%d)", v->stype == 1 ? "A" : "F", v->out_width);
        s += b;
      }
    } else {
    // The schema counts columns from 1: out_pos 8 and width 5 are written as 9-13, and a width of
    // 1 gives a single column number.
    snprintf(b, sizeof b, "   %-15s %u", v->name, v->out_pos + 1);
    s += b;
    if (v->out_width >= 2) {
      snprintf(b, sizeof b, "-%-3u", v->out_pos + v->out_width);
      s += b;
    } else {
      s += "\t";
    }
    if (v->stype == 1) s += " (A)";
    else if (v->stype >= 7 && v->stype <= 9) s += std::string(" (") + date_fmt_word(v->stype) + ")";
    }
    if (v->miss_kind[0]) {
      t->opt_val[4] = 2;
      s += "\t" + miss_list(t, v) + " ";
    }
    if (v->label && *v->label) s += "\t{" + clean_said(t, v->label, "}", "The label", v) + "} ";
    if (v->n_vlabels) {
      // The tag written here must be the same as the one before the set below, as the reader joins
      // the two by name.
      const char *set = opt_int(t, 96) && v->vlab_name ? v->vlab_name : v->name;
      s += std::string("\t\\") + set;
      labels_needed = true;
    }
    s += le;
  }
  if (labels_needed) {
    s += std::string(le) + "VALUE LABELS" + le;
    bool first = true;
    for (dict_var *v = fp.dict; v; v = v->next) {
      if (!v->selected || !v->n_vlabels || v->vl_share_no > 1) continue;
      if (!first) s += le;
      first = false;
      const char *set = opt_int(t, 96) && v->vlab_name ? v->vlab_name : v->name;
      s += std::string("  \\") + set;
      // This text stands after a comment mark, so further slashes do no harm. Line breaks are
      // still replaced, or the rest of the label would be read as schema text.
      if (v->label && *v->label && !opt_int(t, 96)) s += "\t\t\t// " + clean(v->label, "", true);
      s += le;
      for (int k = 0; k < v->n_vlabels; k++) {
        const value_label &e = v->vlabels[k];
        std::string text = clean_said(t, e.text ? e.text : "", "\"", "A value label", v);
        if (v->stype == 1) {
          std::string val = clean_said(t, e.svalue ? e.svalue : "", "'", "A labelled value", v);
          if (!opt_int(t, 95) && val.size() > 8) val.resize(8);
          // The single quotes mark the value as a string for the reader, and the double quotes
          // around the label keep it from setting that mark on numeric lines.
          s += "     '" + val + "' \"" + text + "\"" + le;
        } else {
          char b[64];
          dcv_gfmt(b, e.value);
          s += std::string("     ") + b + " \"" + text + "\"" + le;
        }
      }
    }
    s += std::string(le) + le;
  }
  if (mode == -1) {
    s += "DATA\n";  // the records follow in this file
    io_write(fp.out, s.data(), static_cast<int64_t>(s.size()));
    if (fp.out->error & 1) put_write_err(t, t->out_path, fp.out);
    // The stream stays open, because the records are written after the DATA line in the same file.
    return 0;
  }
  s += le;
  io_write(fp.out, s.data(), static_cast<int64_t>(s.size()));
  // The schema has to be finished here, because fp.out is then used for the data file.
  close_output_part(t, fp.out, t->out_path);
  if (!mode) return 0;
  fp.out = open_program_file(t, data, false);
  if (!fp.out) Put_err(t, "Cannot open output file: %s", data.c_str());
  note_made_file(t, data);
  return 0;
}

// Chooses where the records go: type 53 into the schema, type 55 into a file beside it, and other
// types beside it too unless option 64 asks for the schema alone.
int write_dcv_schema_out(td *t) {
  switch (t->fp.out_type) {
    case 53: return write_dcv_schema(t, -1);
    case 55: return write_dcv_schema(t, 1);
    default: return write_dcv_schema(t, opt_int(t, 64) ? 0 : 1);
  }
}

// A record of the fixed-column data beside a generated program or schema.
int write_gfixed(td *t) {
  auto &fp = t->fp;
  if (!fp.out) return -1;
  // With option 15 the copied widths and decimals apply, and another writer produces the record.
  if (opt_int(t, 15)) return wr_fixed_dat(t, 0);
  // The buffer is used again for each record. Blanking it clears the previous values and is also
  // what leaves a missing value as an empty field.
  memset(fp.out_rec, ' ', static_cast<size_t>(fp.out_reclen));
  bool ext = (t->opt_val[79 - 48] >> 8) & 0xff;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    char *field = fp.out_rec + v->out_pos;
    size_t w = v->out_width;
    std::string text;
    if (v->miss) {
      if (ext && v->stype != 1) {
        text = ".";
        // The codes are those of map_user_miss_to_extended: 2 is written as .a and 27 as .z, while
        // a plain missing value, code 1, stays a single period.
        if (v->miss >= 2 && v->miss <= 28) text += static_cast<char>(95 + v->miss);
        else if (v->miss > 28) text += '_';
      }
    } else if (v->stype == 1) {
      text = fp.rec + v->offset;
      // A string too long for its columns is cut without a message, unlike the numbers and dates
      // below.
      if (text.size() > w) text.resize(w);
      put_fixed_text(t, v, field, text.data(), text.size());
      continue;
    } else {
      double d = get_double(fp.rec + v->offset);
      char b[128];
      if (v->stype >= 7) {
        int kind = v->stype - 7;
        // A date that cannot be formatted gives an empty text, and its field stays blank.
        if (fmt_dcvdate(&d, date_pattern(t, 2, kind), date_names(t), kind, b, sizeof b) < 0) b[0] = 0;
      } else {
        dcv_gfmt(b, d);
      }
      text = b;
    }
    if (text.size() > w) {
      // never written outside the field: the field stays blank, with a warning
      char m[400];
      snprintf(m, sizeof m, "Warning: the value %s does not fit the %zu columns of variable %s", text.c_str(), w,
               v->name);
      info_msg(t, 0xffffff0u, "", m);
      continue;
    }
    // Dates and times start at the left of their field, numbers end at its right: 12.5 in 8
    // columns has four blanks before it.
    if (v->stype >= 7) memcpy(field, text.data(), text.size());
    else memcpy(field + (w - text.size()), text.data(), text.size());
  }
  // The record has a fixed length and no line end of its own, so that is written after it.
  io_write(fp.out, fp.out_rec, fp.out_reclen);
  const char *le = line_end(t);
  io_write(fp.out, le, static_cast<int64_t>(strlen(le)));
  return (fp.out->error & 1) ? -1 : 0;
}

}  // namespace dcv
