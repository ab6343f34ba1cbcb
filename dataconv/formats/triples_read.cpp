// Triple-S surveys (input code 57): the XML definition names the variables
// of one record, their positions in the data file and their texts in one or
// more text modes; the data file beside it holds one record per line, in
// fixed columns or as comma-separated fields.
//
// The open parses the whole definition with libxml2's tree parser (no DTD,
// no external entity, no network; entity references are left unexpanded),
// opens the data file and builds the dictionary, a "multiple" variable
// becoming one dictionary variable per response.  The members of the input
// are its text modes ("basic_mode" and the declared ones); reading the
// dictionary applies the selected mode's labels.  Records are read a line at
// a time.  Variables whose value labels have the same codes and texts share
// one label set ("VLABA", "VLABB", ...).
#include "formats/triples.h"
#include "xmlzip.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <unordered_map>

namespace dcv {

namespace {

// The values follow the order of the types table in read_variable, which stores index + 1, so 0 is
// left to mean that no type was recognised.
enum { T_SINGLE = 1, T_MULTIPLE, T_QUANTITY, T_CHARACTER, T_LOGICAL, T_DATE, T_TIME };
// F_UNKNOWN lasts from the parse until open_data_file settles on one of the other two;
// build_dictionary and the record readers count on that.
enum { F_UNKNOWN = -1, F_FIXED = 0, F_CSV = 1 };

// Keeps the text's size within the int that xmlReadMemory takes.
constexpr size_t kMaxDefinition = 64u << 20;  // bytes of a definition file
constexpr size_t kMaxLine = 16u << 20;        // bytes of a data line
constexpr int kMaxModes = 10;                 // "basic_mode" and nine declared
// Limits both the variables of the definition and the parts made from them, since one multiple can
// become many dictionary variables.
constexpr int kMaxDictVars = 32767;
constexpr int kMaxWidth = 32767;

// A failed step: its code, whether the message takes the closing line, and
// a detail line naming what was wrong.
struct trpl_fail {
  int code;
  int support;
  std::string detail;
};

// One text per mode; `has` says which modes gave one.
struct mode_texts {
  std::vector<std::string> text;
  std::vector<char> has;
  void set(int mode, const std::string &s) {
    // mode_index answers -1 for an undeclared mode; ignoring it here lets callers pass its answer
    // on untested.
    if (mode < 0) return;
    // Both vectors grow together and new flags are 0, so modes that were jumped over count as
    // absent: set(2, s) on an empty object leaves has = {0, 0, 1}.
    if (text.size() <= static_cast<size_t>(mode)) text.resize(static_cast<size_t>(mode) + 1), has.resize(text.size());
    text[static_cast<size_t>(mode)] = s;
    has[static_cast<size_t>(mode)] = 1;
  }
  const std::string *get(int mode) const {
    if (mode >= 0 && static_cast<size_t>(mode) < has.size() && has[static_cast<size_t>(mode)])
      return &text[static_cast<size_t>(mode)];
    // A mode without a text of its own falls back to the basic text; null means that neither
    // exists.
    if (!has.empty() && has[0]) return &text[0];
    return nullptr;
  }
};

// For a literal variable scode holds the code as written and code stays 0; for a numeric one code
// holds the number and scode the tidied text.
struct trpl_value {
  double code = 0;
  std::string scode;  // literal variables
  mode_texts texts;
};

struct trpl_variable {
  int type = 0, ident = 0, use = 0, format = 2;  // format 1 literal, 2 numeric
  std::string name;
  mode_texts label;
  // start counts from 1: a column in a fixed file, a field number in a comma-separated one. A
  // value of 0 in these fields means the definition did not give it.
  int size = 0, start = 0, finish = 0, subfields = 0, spread_width = 0;
  bool spread = false;
  int width = 1;  // the computed width
  std::vector<trpl_value> values;
  // The largest numeric code, from which build_dictionary sizes a multiple stored as one character
  // per response.
  double max_code = 0;
  std::string range_from, range_to;
};

// One dictionary variable: the Triple-S variable it reads and where.
struct trpl_part {
  dict_var *v = nullptr;
  int var = 0;         // index into the variable table
  int part = 1;        // from 1, for the parts of a multiple
  int nparts = 1;
  bool multiple = false, bitstring = false;
  int offset = 0;      // fixed: column from 0; comma-separated: character in the field
  int length = 1;      // characters of the field (or part)
  int width = 1;       // characters kept of a text
};

// Allocated by get_trpl_members, kept in t->fp.fmt_state and freed by close_trpl. The parse fills
// the variables and modes, the open settles the format, and the record readers then walk parts.
struct trpl_reader {
  std::string def_path;
  int format = F_UNKNOWN;
  std::string href;
  int skip = 0;
  int64_t total_width = 0;
  std::vector<trpl_variable> vars;
  std::vector<int> order;  // comma-separated: variables by field number
  std::vector<trpl_part> parts;
  std::vector<std::string> modes{"basic_mode"};
  int selected = 0;
  // Set once the skip lines are behind the read position; trpl_rewind clears it.
  bool skipped = false;
  std::vector<char> line;
  int64_t lines_read = 0;
};

// The cast is made for input code 57 alone, so callers must expect null and in_type must be set
// before the state can be found.
trpl_reader *reader(td *t) {
  return t->fp.in_type == 57 ? static_cast<trpl_reader *>(t->fp.fmt_state) : nullptr;
}

// Callers must run under a handler for trpl_fail: the entry points that parse or read catch it and
// turn it into a message through compose.
[[noreturn]] void fail(int code, const std::string &detail = std::string(), int support = 0) {
  throw trpl_fail{code, support, detail};
}

// Sets the environment's message for a failed step (side 1, phase 1 or 2).
void compose(td *t, const trpl_fail &f, int phase) {
  char buf[1024] = {0};
  dcv_get_error_message(t, 1, f.code, phase, buf, f.support, sizeof buf);
  std::string m = buf;
  if (!f.detail.empty()) m += "\n" + f.detail;
  // The text goes through "%s" because the detail can quote the definition, where a percent sign
  // would otherwise act as a format.
  set_msg(t, "%s", m.c_str());
  t->err_flag = 1;
}

// ---------------------------------------------------------------- XML

// Text from libxml2, which is UTF-8 like the library's, kept as it is.
std::string utf8_text(const xmlChar *s) { return s ? std::string(reinterpret_cast<const char *>(s)) : std::string(); }

// Accepts null, so an absent root element simply fails the test. The name compared carries no
// namespace prefix.
bool named(const xmlNode *n, const char *name) {
  return n && n->type == XML_ELEMENT_NODE && n->name && strcmp(reinterpret_cast<const char *>(n->name), name) == 0;
}

// The attribute's text, and whether it is there.
bool attr(const xmlNode *n, const char *name, std::string &out) {
  xmlChar *v = xmlzip()->xmlGetNoNsProp(n, reinterpret_cast<const xmlChar *>(name));
  // out is left as it was when the attribute is missing; callers that reuse a string must clear it
  // first or test the answer.
  if (!v) return false;
  out = utf8_text(v);
  // xmlGetNoNsProp hands over a copy that the caller owns, so it is freed once its text has been
  // taken.
  xmlzip()->xml_free(v);
  return true;
}

// Leading white space and trailing characters that are not printable go.
std::string tidy(const std::string &s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\n' || s[a] == '\r')) a++;
  while (b > a && !isprint(static_cast<unsigned char>(s[b - 1])) && static_cast<unsigned char>(s[b - 1]) < 0x80) b--;
  // A trailing blank is printable and stays, so " Yes \n" gives "Yes ". Bytes from 0x80 up are
  // never cut, which keeps a final UTF-8 character whole.
  return s.substr(a, b - a);
}

// The element's own text (its text children, not those of its elements);
// `pieces` counts the separate non-blank runs.
std::string own_text(const xmlNode *n, int *pieces = nullptr) {
  std::string s;
  int count = 0;
  // A child element or a comment splits the text into separate runs. Line breaks that only indent
  // the child elements are blank runs and are not counted.
  for (const xmlNode *c = n->children; c; c = c->next) {
    if (c->type != XML_TEXT_NODE && c->type != XML_CDATA_SECTION_NODE) continue;
    std::string piece = utf8_text(c->content);
    if (!tidy(piece).empty()) count++;
    s += piece;
  }
  if (pieces) *pieces = count;
  return tidy(s);
}

// A whole number with optional blanks around it, within [lo, hi].
bool to_int(const std::string &s, long lo, long hi, long *out) {
  const char *p = s.c_str();
  while (*p == ' ') p++;
  if (!*p) return false;
  char *end;
  // strtol reports overflow only through errno, which it does not clear on success, so an old
  // value must be removed first.
  errno = 0;
  long v = strtol(p, &end, 10);
  if (end == p || errno) return false;
  while (*end == ' ') end++;
  // Anything left after the number refuses the text: " 12 " gives 12, "12a" gives false. *out is
  // written on success only.
  if (*end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// A missing attribute gives 0, which the callers read as "not given"; one that is present but
// malformed or out of range ends the open. hi must not exceed INT_MAX, because the result is cast
// to int.
int int_attr(const xmlNode *n, const char *name, long lo, long hi, const trpl_variable *var) {
  std::string s;
  if (!attr(n, name, s)) return 0;
  long v;
  if (!to_int(s, lo, hi, &v))
    fail(66, std::string("Not a valid number in the attribute ") + name + " of <" +
                 reinterpret_cast<const char *>(n->name) + ">" + (var ? " of variable " + var->name : "") + ": " + s);
  return static_cast<int>(v);
}

int mode_index(const trpl_reader *r, const xmlNode *n) {
  std::string m;
  if (!attr(n, "mode", m)) return -1;
  // Starts at 1 because the basic text is the element's own text and is not chosen by a mode
  // attribute.
  for (size_t k = 1; k < r->modes.size(); k++)
    if (r->modes[k] == m) return static_cast<int>(k);
  return -1;  // a mode not declared is not used
}

// var.format must be final before this runs, since it decides whether codes are parsed as numbers
// or kept as text.
void read_values(trpl_reader *r, trpl_variable &var, const xmlNode *values) {
  for (const xmlNode *c = values->children; c; c = c->next) {
    if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && !tidy(utf8_text(c->content)).empty())
      fail(57, "A text without a value in the values of variable " + var.name);
    if (named(c, "range")) {
      attr(c, "from", var.range_from);
      attr(c, "to", var.range_to);
      continue;
    }
    if (!named(c, "value")) continue;
    trpl_value val;
    std::string code;
    if (!attr(c, "code", code)) {
      // An empty value element without a code is passed over; one with a text is an error, as its
      // label would belong to no code.
      if (!own_text(c).empty()) fail(57, "A value without a code in variable " + var.name);
      continue;
    }
    val.scode = var.format == 1 ? code : tidy(code);  // the code of a text variable
    if (var.format != 1) {
      char *end;
      std::string s = tidy(code);
      errno = 0;
      double d = strtod(s.c_str(), &end);
      // The whole text must be consumed. strtod also accepts "inf" and "nan", which isfinite turns
      // away, and errno catches a code beyond the range of a double.
      if (s.empty() || *end || errno || !std::isfinite(d))
        fail(66, "Not a valid value code in variable " + var.name + ": " + code);
      val.code = d;
      // The first code is taken whatever its sign, so a list of negative codes does not leave the
      // maximum at 0.
      if (var.values.empty() || d > var.max_code) var.max_code = d;
    }
    int pieces = 0;
    std::string text = own_text(c, &pieces);
    // With two runs, as in "Yes<text>..</text>No", it would be unclear which one is the label.
    if (pieces > 1) fail(32, "A second text of value " + code + " in variable " + var.name);
    // Without a run no basic text is recorded, so a mode that lacks its own text has nothing to
    // fall back on and read_trpls_dict reports the value.
    if (pieces) val.texts.set(0, text);
    for (const xmlNode *x = c->children; x; x = x->next)
      if (named(x, "text")) val.texts.set(mode_index(r, x), own_text(x));
    // The dictionary holds the number of labels in 16 bits, so a longer list could not be counted
    // there.
    if (var.values.size() >= 65535) fail(58, "More than 65535 values in variable " + var.name);
    var.values.push_back(std::move(val));
  }
}

void read_variable(trpl_reader *r, const xmlNode *n) {
  trpl_variable var;
  std::string s;
  long v;
  // A missing ident leaves s empty, and 0 is refused like a malformed number. The limits make the
  // cast to int below exact.
  if (!attr(n, "ident", s) || !to_int(s, INT_MIN, INT_MAX, &v) || v == 0) fail(14, "Variable ident: " + s);
  var.ident = static_cast<int>(v);
  static const char *const types[] = {"single", "multiple", "quantity", "character", "logical", "date", "time"};
  // attr leaves s alone when there is no type; without the clear, the message would quote the
  // ident as the type.
  s.clear();
  attr(n, "type", s);
  for (int k = 0; k < 7; k++)
    if (s == types[k]) var.type = k + 1;
  if (!var.type) fail(16, "Variable type: " + s);
  if (attr(n, "use", s)) {
    if (s == "serial") var.use = 1;
    else if (s == "weight") var.use = 2;
    else fail(17, "Variable use: " + s);
  }
  if (attr(n, "format", s)) {
    if (s == "literal") var.format = 1;
    else if (s == "numeric") var.format = 2;
    else fail(18, "Variable format: " + s);
  }
  // The children are taken in document order, so a message about an element that precedes the name
  // element cannot name the variable.
  for (const xmlNode *c = n->children; c; c = c->next) {
    if (named(c, "name")) {
      var.name = own_text(c);
    } else if (named(c, "label")) {
      int pieces;
      std::string own = own_text(c, &pieces);
      // A label holding nothing but text elements gets no basic text, rather than an empty one.
      if (pieces) var.label.set(0, own);
      for (const xmlNode *x = c->children; x; x = x->next)
        if (named(x, "text")) var.label.set(mode_index(r, x), own_text(x));
    } else if (named(c, "size")) {
      if (!to_int(own_text(c), 0, kMaxWidth, &v)) fail(66, "Not a valid size of variable " + var.name + ": " + own_text(c));
      var.size = static_cast<int>(v);
    } else if (named(c, "position")) {
      // Half of INT_MAX leaves room for the offsets that build_dictionary computes from the start
      // in int.
      var.start = int_attr(c, "start", 0, INT_MAX / 2, &var);
      var.finish = int_attr(c, "finish", 0, INT_MAX / 2, &var);
    } else if (named(c, "spread")) {
      var.spread = true;
      var.subfields = int_attr(c, "subfields", 0, kMaxDictVars, &var);
      var.spread_width = int_attr(c, "width", 0, kMaxWidth, &var);
    } else if (named(c, "values")) {
      read_values(r, var, c);
    }
  }
  // A variable without a name is called after its ident: ident 12 gives "V12".
  if (var.name.empty()) var.name = "V" + std::to_string(var.ident);
  if (var.name.size() > 200) var.name.resize(200);
  // The computed width.
  if (r->format == F_FIXED && var.finish > 0) {
    if (var.start < 1 || var.finish < var.start || var.finish - var.start >= kMaxWidth)
      fail(66, "Position of variable " + var.name + ": " + std::to_string(var.start) + " to " +
                   std::to_string(var.finish));
    // Both ends count, so columns 5 to 8 give 4. In a declared fixed format the position comes
    // before the size; otherwise the size is tried first, then the position, then the subfields
    // times their width, and at last 1.
    var.width = var.finish - var.start + 1;
    r->total_width += var.width;
  } else if (var.size > 0) {
    var.width = var.size;
  } else if (var.start > 0 && var.start < var.finish && var.finish - var.start < kMaxWidth) {
    var.width = var.finish - var.start + 1;
  } else if (var.subfields > 0 && var.spread_width > 0 &&
             static_cast<int64_t>(var.subfields) * var.spread_width <= kMaxWidth) {
    var.width = var.subfields * var.spread_width;
  } else {
    var.width = 1;
  }
  // build_dictionary divides the width by the subfields when the spread states no width, so 0 must
  // not get that far.
  if (var.spread && var.type == T_MULTIPLE && var.subfields < 1)
    fail(66, "A spread without subfields in variable " + var.name);
  if (r->vars.size() >= static_cast<size_t>(kMaxDictVars)) fail(48, "More than 32767 variables");
  r->vars.push_back(std::move(var));
}

void read_record(trpl_reader *r, const xmlNode *rec) {
  std::string s;
  // A missing ident is accepted. For an empty one c_str()[0] is the terminating NUL, which is not
  // a letter, so it is refused.
  if (attr(rec, "ident", s) && !isalpha(static_cast<unsigned char>(s.c_str()[0]))) fail(8, "Record ident: " + s);
  r->skip = int_attr(rec, "skip", 0, INT_MAX, nullptr);
  if (attr(rec, "href", s)) r->href = s;
  // The format has to be known before the variables are read, because read_variable computes the
  // width from it. Without the attribute it stays F_UNKNOWN and open_data_file works it out.
  if (attr(rec, "format", s)) {
    if (s == "fixed") r->format = F_FIXED;
    else if (s == "csv") r->format = F_CSV;
    else fail(10, "Record format: " + s);
  }
  for (const xmlNode *c = rec->children; c; c = c->next)
    if (named(c, "variable")) read_variable(r, c);
}

// Parses the definition text: modes, the record and its variables.
void parse_definition(trpl_reader *r, std::string &text) {
  // As an element, a line break would split a label into two runs, which read_values refuses for a
  // value. "Very<br/>good" becomes "Very good".
  for (size_t at; (at = text.find("<br/>")) != std::string::npos;) text.replace(at, 5, " ");
  // the XML library is loaded here, at the first definition
  if (!xmlzip()) fail(34, xmlzip_why());
  // The parser prints nothing itself; a failure is fetched through xmlGetLastError below.
  // XML_PARSE_NOCDATA delivers CDATA sections as ordinary text nodes.
  xmlDocPtr doc = xmlzip()->xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA);
  if (!doc) {
    const xmlError *e = xmlzip()->xmlGetLastError();
    fail(34, e && e->message ? "Not well-formed XML at line " + std::to_string(e->line) + ": " + tidy(e->message)
                             : std::string("Not well-formed XML"));
  }
  // Frees the tree however the function is left, including the exceptions thrown while records and
  // variables are read. Nodes do not outlive this function, so whatever is kept has been copied
  // into strings.
  struct doc_guard {
    xmlDocPtr d;
    ~doc_guard() { xmlzip()->xmlFreeDoc(d); }
  } guard{doc};
  const xmlNode *root = xmlzip()->xmlDocGetRootElement(doc);
  if (!named(root, "sss")) fail(64, "The root element is not <sss>");
  std::string modes;
  if (attr(root, "modes", modes)) {
    size_t a = modes.find_first_not_of(" \t\r\n"), b = modes.find_last_not_of(" \t\r\n");
    modes = a == std::string::npos ? std::string() : modes.substr(a, b - a + 1);
    // An attribute that is empty or blank has NUL as its first character here and is refused as
    // well.
    if (!isalpha(static_cast<unsigned char>(modes.c_str()[0]))) fail(50, "Modes: " + modes);
    for (size_t p = 0; p < modes.size();) {
      size_t q = modes.find_first_of(" \t\r\n", p);
      if (q == std::string::npos) q = modes.size();
      // Names beyond the limit are dropped without an error. "interview analysis" gives interview
      // index 1 and analysis index 2, after basic_mode at 0.
      if (q > p && r->modes.size() < static_cast<size_t>(kMaxModes)) r->modes.push_back(modes.substr(p, q - p));
      p = modes.find_first_not_of(" \t\r\n", q);
      if (p == std::string::npos) break;
    }
  }
  // The modes must be complete by now, since mode_index looks them up while the texts are read.
  // Only the first survey is used; if it has no record, the variable list stays empty and
  // build_dictionary refuses it.
  for (const xmlNode *survey = root->children; survey; survey = survey->next) {
    if (!named(survey, "survey")) continue;
    for (const xmlNode *c = survey->children; c; c = c->next)
      if (named(c, "record")) {
        read_record(r, c);
        return;  // one record per survey
      }
    return;
  }
}

// ---------------------------------------------------------------- data file

// One line of the data stream without its line end; false at the end.
bool next_line(td *t, trpl_reader *r) {
  io_stream *s = t->fp.in;
  r->line.clear();
  // Tells an empty line (true, with line empty) from the end of the stream (false).
  bool any = false;
  for (;;) {
    int c = io_getc(s);
    if (c == -1) break;
    any = true;
    if (c == '\n') break;
    // A line may end in LF, CR LF or a lone CR; after a lone CR the character read ahead belongs
    // to the next line and is put back.
    if (c == '\r') {
      int d = io_getc(s);
      if (d != '\n' && d != -1) io_ungetc(d, s);
      break;
    }
    // Dropping NUL bytes keeps a line usable as a C string; get_triple_delim measures its fields
    // with strlen.
    if (c == 0) continue;
    if (r->line.size() >= kMaxLine) fail(62, "A data line longer than 16 MiB");
    r->line.push_back(static_cast<char>(c));
  }
  if (!any) return false;
  r->lines_read++;
  return true;
}

int commas_outside_quotes(const std::vector<char> &line) {
  int n = 0;
  bool quoted = false;
  for (char c : line) {
    // A doubled quote inside a field flips the state twice and so changes nothing: "a,""b""",c
    // counts one comma.
    if (c == '"') quoted = !quoted;
    else if (c == ',' && !quoted) n++;
  }
  return n;
}

bool exists(const std::string &p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

// The data file's path: the href beside the definition, which must stay in
// its folder (no absolute path, no "..", no URL or drive), or the
// definition's own name with ".asc" (".csv" when only that exists).
std::string data_path(const trpl_reader *r) {
  std::string drive, dir, name, ext;
  splitpath(r->def_path, &drive, &dir, &name, &ext);
  if (!r->href.empty()) {
    const std::string &h = r->href;
    // The colon covers both a drive letter and the scheme of a URL. h is not empty here, so h[0]
    // exists.
    bool bad = h[0] == '/' || h[0] == '\\' || h.find(':') != std::string::npos;
    for (size_t p = 0; !bad && p <= h.size();) {
      size_t q = h.find_first_of("/\\", p);
      if (q == std::string::npos) q = h.size();
      // Whole path components are compared, with either slash as separator: "sub/../x" is refused
      // while "a..b" passes.
      if (h.compare(p, q - p, "..") == 0) bad = true;
      p = q + 1;
    }
    if (bad)
      fail(65, "The href of the record must name a file in the definition's folder (no absolute path, \"..\" "
               "or URL): " + h, 1);
    std::string p = drive + dir + h;
    return dir.empty() && drive.empty() ? "./" + p : p;
  }
  std::string base = drive + dir + name;
  if (dir.empty() && drive.empty()) base = "./" + base;
  // When neither file exists the ".asc" name is the one tried, and so the one the message shows.
  return exists(base + ".asc") || !exists(base + ".csv") ? base + ".asc" : base + ".csv";
}

void open_data_file(td *t, trpl_reader *r) {
  std::string path = data_path(r);
  // From here on t->fp.in is the data file; the definition must have been read completely before.
  io_close(t->fp.in);
  t->fp.in = io_std_open(t, path.c_str(), "rb", 32767);
  if (!t->fp.in) Put_err(t, "Cannot open data file: %s", path.c_str());
  // The format is guessed from the commas of the first line and, if there is one, the second,
  // counted from the top of the file with any skip lines included. Three variables need two
  // commas, so 1,"a,b",5 passes; a second line with another count turns the guess to fixed
  // columns.
  if (r->format == F_UNKNOWN) {
    if (!next_line(t, r)) fail(46, "The data file " + path + " is empty", 1);
    int n = commas_outside_quotes(r->line);
    r->format = F_FIXED;
    if (static_cast<size_t>(n) + 1 == r->vars.size()) {
      r->format = F_CSV;
      if (next_line(t, r) && commas_outside_quotes(r->line) != n) r->format = F_FIXED;
    }
    // The lines used for the guess are data too, so the stream and the line count go back to the
    // start.
    io_seek(t->fp.in, 0, 0);
    t->fp.in->error = 0;
    r->lines_read = 0;
  }
}

// ---------------------------------------------------------------- dictionary

void set_name(dict_var *v, const std::string &name) {
  snprintf(v->name, sizeof v->name, "%s", name.c_str());
  // Measured after the copy, because snprintf may have cut the name to the size of its field.
  v->name_len = static_cast<uint16_t>(strlen(v->name));
}

void build_dictionary(td *t, trpl_reader *r) {
  size_t nv = r->vars.size();
  if (nv == 0) fail(67, "The definition declares no variable", 1);
  r->order.clear();
  for (size_t k = 0; k < nv; k++) r->order.push_back(static_cast<int>(k));
  for (auto &var : r->vars)
    if (var.start < 1 || (r->format == F_CSV && static_cast<size_t>(var.start) > nv))
      fail(55, "Position of variable " + var.name + ": " + std::to_string(var.start), 1);
  // Fields are later handed out one per variable in this order. The sort is stable, so variables
  // with equal starts keep the definition's order; fixed files keep that order throughout.
  if (r->format == F_CSV)
    std::stable_sort(r->order.begin(), r->order.end(),
                     [&](int a, int b) { return r->vars[static_cast<size_t>(a)].start < r->vars[static_cast<size_t>(b)].start; });
  // Parts of every variable.
  r->parts.clear();
  for (int idx : r->order) {
    trpl_variable &var = r->vars[static_cast<size_t>(idx)];
    trpl_part p;
    p.var = idx;
    // In a fixed file offsets count from the start of the line, in a comma-separated one from the
    // start of the variable's own field.
    int base = r->format == F_CSV ? 0 : var.start - 1;
    if (var.type == T_MULTIPLE) {
      p.multiple = true;
      int n, step;
      if (var.spread) {
        n = var.subfields;
        // Without a stated width the total is shared out: 5 subfields in columns 11 to 20 have
        // width 10 and step 2, giving offsets 10, 12, 14, 16 and 18 in a fixed file.
        step = var.spread_width > 0 ? var.spread_width : var.width / var.subfields;
        if (step < 1) step = 1;
      } else {
        // Without a spread each response has one character. The number of responses is the larger
        // of the width and the highest code: a comma-separated variable with no size and codes 1
        // to 6 has width 1 and gets 6 parts.
        p.bitstring = true;
        double most = var.format == 1 ? 0 : var.max_code;
        // Compared as a double, because converting a code too large for an int would be undefined.
        if (most > kMaxDictVars) fail(66, "Too many responses in variable " + var.name, 1);
        n = std::max(var.width, static_cast<int>(most));
        step = 1;
      }
      if (n < 1) n = 1;
      if (r->parts.size() + static_cast<size_t>(n) > static_cast<size_t>(kMaxDictVars))
        fail(48, "More than 32767 dictionary variables", 1);
      for (int k = 1; k <= n; k++) {
        trpl_part q = p;
        q.part = k, q.nparts = n;
        // Stays within int even at the limits: 1073741822 + 32766 * 32767 = 2147385344, just below
        // INT_MAX.
        q.offset = base + (k - 1) * step;
        q.length = q.width = step;
        r->parts.push_back(q);
      }
      continue;
    }
    p.offset = base;
    p.length = var.width;
    if (var.type == T_CHARACTER || (var.type == T_SINGLE && var.format == 1)) {
      // For texts the stated size comes before the width that the position gave.
      p.length = var.size > 0 ? var.size : var.width;
      p.width = p.length;
    }
    r->parts.push_back(p);
  }
  allocdict(t, static_cast<int>(r->parts.size()));
  // The new dictionary is a linked list walked in step with parts; each part keeps the pointer
  // through which the record readers store.
  dict_var *v = t->fp.dict;
  for (trpl_part &p : r->parts) {
    if (!v) fail(37, "", 1);
    const trpl_variable &var = r->vars[static_cast<size_t>(p.var)];
    p.v = v;
    // In this reader stype 1 is text and the others are stored as 8-byte numbers, with 7 and 8
    // parsed as date and time by store_field.
    int stype, width, dec = 0;
    switch (var.type) {
      case T_SINGLE:
        if (var.format == 1) stype = 1, width = p.width;
        else stype = 4, width = 10;
        break;
      case T_MULTIPLE: stype = 3, width = 5; break;
      case T_QUANTITY: stype = 6, width = 12, dec = -1; break;
      case T_CHARACTER: stype = 1, width = p.width; break;
      case T_LOGICAL: stype = 2, width = 1; break;
      case T_DATE: stype = 7, width = 8; break;
      case T_TIME: stype = 8, width = 8; break;
      default: fail(42, "", 1);
    }
    if (p.multiple) {
      // The suffix follows the case of the name's last letter (q7_r1, Q5_R1).
      bool lower = false;
      // Searched from the end; a name without any letter takes "_R".
      for (size_t k = var.name.size(); k-- > 0;)
        if (isalpha(static_cast<unsigned char>(var.name[k]))) {
          lower = islower(static_cast<unsigned char>(var.name[k])) != 0;
          break;
        }
      set_name(v, var.name + (lower ? "_r" : "_R") + std::to_string(p.part));
    } else {
      set_name(v, var.name);
    }
    v->stype = static_cast<uint16_t>(stype);
    v->print_width = v->in_width = static_cast<uint16_t>(width);
    v->decimals = static_cast<int8_t>(dec);
    // Counts from 1: the column in a fixed file, the character within the field in a
    // comma-separated one, so 1 for a variable that is not a multiple.
    v->in_pos = static_cast<uint32_t>(p.offset + 1);
    v->selected = 1;
    v = v->next;
  }
  t->fp.n_vars = static_cast<int>(r->parts.size());
}

// Column letters of a set number from 0: A to Z, AA to ZZ, AAA...
std::string column_letters(int c) {
  std::string s;
  // 0 to 25 give A to Z. The two-letter names add 26 * 26 = 676 and so end at 701: 26 is AA, and
  // 701 is ZZ (701 / 26 - 1 = 25, 701 % 26 = 25).
  if (c < 26) return s + static_cast<char>('A' + c);
  if (c < 702) return s + static_cast<char>('A' + c / 26 - 1) + static_cast<char>('A' + c % 26);
  c = (c - 702) % 17576;
  return s + static_cast<char>('A' + c / 676) + static_cast<char>('A' + (c / 26) % 26) + static_cast<char>('A' + c % 26);
}

std::string part_label(const trpl_variable &var, const trpl_part &p, int mode) {
  const std::string *l = var.label.get(mode);
  if (!p.multiple) return l ? *l : std::string();
  // A multiple without a label still gets one for each part, such as "Response 3".
  if (!l || l->empty()) return "Response " + std::to_string(p.part);
  // The added word follows the case of the label's first letter: "Brands - Response 2", "brands -
  // response 2".
  bool lower = islower(static_cast<unsigned char>((*l)[0]));
  return *l + (lower ? " - response " : " - Response ") + std::to_string(p.part);
}

// ---------------------------------------------------------------- fields

// Day number of an eight-digit date (yyyymmdd); false when it is not one.
bool parse_date8(const char *s, int n, double *out) {
  while (n > 0 && s[n - 1] == ' ') n--;
  while (n > 0 && *s == ' ') s++, n--;
  if (n != 8) return false;
  for (int k = 0; k < 8; k++)
    if (!isdigit(static_cast<unsigned char>(s[k]))) return false;
  auto num = [&](int a, int len) {
    int v = 0;
    for (int k = a; k < a + len; k++) v = v * 10 + (s[k] - '0');
    return v;
  };
  int y = num(0, 4), m = num(4, 2), d = num(6, 2);
  // Checks ranges only; the length of the month is not looked at here, and a nonzero answer from
  // to_dcvdate makes the text no date.
  if (d < 1 || d > 31 || m < 1 || m > 12 || y < 1 || y > 9999) return false;  // the years the writer writes
  date_parts p;
  memset(&p, 0, sizeof p);
  // date_parts counts months from 0: "20240315" gives year 2024, month 2, day 15. Flag 1 goes with
  // a date, flag 2 with a time in parse_time6.
  p.year = y, p.month = m - 1, p.day = d, p.flags = 1;
  return to_dcvdate(&p, out) == 0;
}

// Day fraction of a six-digit time (hhmmss); false when it is not one.
bool parse_time6(const char *s, int n, double *out) {
  while (n > 0 && s[n - 1] == ' ') n--;
  while (n > 0 && *s == ' ') s++, n--;
  if (n != 6) return false;
  for (int k = 0; k < 6; k++)
    if (!isdigit(static_cast<unsigned char>(s[k]))) return false;
  int h = (s[0] - '0') * 10 + (s[1] - '0'), mi = (s[2] - '0') * 10 + (s[3] - '0'), se = (s[4] - '0') * 10 + (s[5] - '0');
  if (h > 24 || mi > 59 || se > 59) return false;
  date_parts p;
  memset(&p, 0, sizeof p);
  // "134500" gives hour 13, minute 45, second 0.
  p.hour = h, p.minute = mi, p.second = se, p.flags = 2;
  return to_dcvdate(&p, out) == 0;
}

void store_number(dict_var *v, char *rec, double d, int miss) {
  // A missing number is stored as 0 with the flag in v->miss, so the slot never keeps the value of
  // the previous record.
  if (miss) d = 0;
  // Copied as bytes because the slot's offset need not be aligned for a double.
  memcpy(rec + v->offset, &d, 8);
  v->miss = static_cast<uint16_t>(miss);
}

void store_text(dict_var *v, char *rec, const char *s, int n, int width) {
  char *slot = rec + v->offset;
  while (n > 0 && s[n - 1] == ' ') n--;
  // slot_width includes the terminating NUL: a slot of 9 holds 8 bytes of text.
  int room = v->slot_width ? v->slot_width - 1 : 0;
  if (n > width) n = width;
  if (n > room) n = room;
  if (n > 0) memcpy(slot, s, static_cast<size_t>(n));
  slot[n > 0 ? n : 0] = 0;
  // A text that is empty or all blanks counts as missing.
  v->miss = n > 0 ? 0 : 1;
}

// One field (or part of one) into its dictionary variable.
void store_field(td *t, const trpl_part &p, const char *s, int n, bool csv) {
  dict_var *v = p.v;
  char *rec = t->fp.rec;
  if (n <= 0) {
    if (v->stype == 1) store_text(v, rec, "", 0, 0);
    else store_number(v, rec, 0, 1);
    return;
  }
  switch (v->stype) {
    case 1: store_text(v, rec, s, n, p.width); return;
    case 7:
    case 8: {
      double d = 0;
      bool ok = v->stype == 7 ? parse_date8(s, n, &d) : parse_time6(s, n, &d);
      // A date or time that cannot be parsed becomes missing; it does not stop the read.
      store_number(v, rec, d, ok ? 0 : 1);
      return;
    }
    default: {
      double d = 0;
      int miss;
      if (csv && !p.multiple) {
        int dec, dig, reason;
        d = bnumb(t, s, n, &miss, &dec, &dig, &reason);
      } else {
        miss = smart_n_atof(t, s, n, 0, &d);
      }
      // A one-character response becomes its own number, so that it matches the value codes: a 1
      // in part 4 is stored as 4, any other number as 0. Parts of a spread keep the code they
      // hold.
      if (!miss && p.bitstring) d = d == 1 ? p.part : 0;
      store_number(v, rec, d, miss);
    }
  }
}

void drop_skip_lines(td *t, trpl_reader *r) {
  if (r->skipped) return;
  // Set before reading, so a file with fewer lines than skip is not tried again at the next
  // record.
  r->skipped = true;
  for (int k = 0; k < r->skip; k++)
    if (!next_line(t, r)) break;
}

int get_triple_fixed(td *t, trpl_reader *r) {
  drop_skip_lines(t, r);
  // Empty lines are passed over in a fixed file, whereas get_triple_delim takes one as a record
  // with missing values.
  do {
    if (!next_line(t, r)) return -1;
  } while (r->line.empty());
  const char *line = r->line.data();
  int len = static_cast<int>(r->line.size());
  for (const trpl_part &p : r->parts) {
    if (!p.v->selected) continue;
    // A short line cuts the field or leaves it missing: with 80 characters, a field at offset 78
    // of length 4 gets 2, and one at offset 80 gets none.
    int n = p.offset >= len ? 0 : std::min(p.length, len - p.offset);
    store_field(t, p, n > 0 ? line + p.offset : "", n, false);
  }
  return 0;
}

// Cuts comma-separated fields with double quotes, whatever the
// environment's text settings.
struct csv_settings {
  td *t;
  char delim, quote;
  explicit csv_settings(td *tt) : t(tt), delim(tt->txt.delimiter), quote(tt->txt.quote) {
    t->txt.delimiter = ',';
    t->txt.quote = '"';
  }
  // Puts the caller's settings back on any way out, exceptions included.
  ~csv_settings() {
    t->txt.delimiter = delim;
    t->txt.quote = quote;
  }
};

int get_triple_delim(td *t, trpl_reader *r) {
  drop_skip_lines(t, r);
  if (!next_line(t, r)) {
    r->lines_read = 0;
    return -1;
  }
  size_t len = r->line.size();
  // Two zero bytes follow the text for the field cutter, while end still marks the real end. The
  // resize must come before data(), because it can move the buffer.
  r->line.resize(len + 2, 0);
  char *cur = r->line.data(), *end = cur + len;
  csv_settings guard(t);
  char *field = nullptr;
  int flen = 0;
  bool ended = len == 0;
  for (const trpl_part &p : r->parts) {
    // The field is cut even if the variable is not selected; otherwise the following variables
    // would read the wrong fields. Later parts of a multiple reuse field and flen.
    if (p.part == 1) {  // a variable's first part takes the next field
      // "1,2" read for three variables leaves the third missing, and ended then holds for the rest
      // of the line.
      if (cur >= end && &p != &r->parts.front()) ended = true;  // the line ended before this field
      if (!ended) {
        int quoted;
        cur = getmmfield(t, cur, end, &field, &quoted);
        flen = static_cast<int>(strlen(field));
      }
    }
    if (!p.v->selected) continue;
    if (ended) {
      store_field(t, p, "", 0, true);
      continue;
    }
    if (p.multiple) {
      // Parts beyond the end of the field are missing: "101" for five responses stores 1, 0 and 3,
      // and the last two parts are missing.
      int n = p.offset >= flen ? 0 : std::min(p.length, flen - p.offset);
      if (n <= 0) {
        store_number(p.v, t->fp.rec, 0, 1);
        continue;
      }
      store_field(t, p, field + p.offset, n, true);
    } else {
      store_field(t, p, field, flen, true);
    }
  }
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- entries

void close_trpl(td *t) {
  trpl_reader *r = reader(t);
  delete r;
  // The state is left alone under another input code. Clearing the pointer makes a second close
  // harmless; the data stream is not closed here.
  if (t->fp.in_type == 57) t->fp.fmt_state = nullptr;
}

int get_trpl_members(td *t) {
  // Frees the state of an earlier open before the new one takes its place. t->fp.in must be open
  // on the definition, and t->in_path must be its path.
  close_trpl(t);
  auto *r = new trpl_reader;
  // Stored before anything can fail, so that close_trpl finds it in the handlers below.
  t->fp.fmt_state = r;
  r->def_path = t->in_path;
  try {
    std::string text;
    char buf[65536];
    for (;;) {
      int64_t n = io_read(t->fp.in, buf, sizeof buf);
      if (n > 0) text.append(buf, static_cast<size_t>(n));
      if (text.size() > kMaxDefinition) fail(63, "The definition is larger than 64 MiB");
      // A short read, an error included, ends the loop; the ferror test below tells an error from
      // the end of the file.
      if (n < static_cast<int64_t>(sizeof buf)) break;
    }
    if (t->fp.in->kind == 1 && t->fp.in->fp && ferror(t->fp.in->fp)) fail(62, "The definition could not be read");
    // The order matters: the parse gives href, format and the number of variables, the open needs
    // these to find the file and guess its format, and the dictionary needs the final format.
    parse_definition(r, text);
    open_data_file(t, r);
    build_dictionary(t, r);
  } catch (const trpl_fail &f) {
    compose(t, f, 1);
    close_trpl(t);
    return -1;
  } catch (...) {
    // An exception of another kind goes on to the caller, but the state is freed first.
    close_trpl(t);
    throw;
  }
  if (get_trpl_nmembers(t) <= 0) {
    close_trpl(t);
    return -1;
  }
  return 0;
}

int get_trpl_nmembers(td *t) {
  trpl_reader *r = reader(t);
  return r ? static_cast<int>(r->modes.size()) : -1;
}

int get_trpl_name_by_num(td *t, int n, char *buffer) {
  trpl_reader *r = reader(t);
  if (!r) return -1;
  if (n < 0 || n >= static_cast<int>(r->modes.size())) return 53;
  // At most 32 bytes of the name are given, without trailing blanks; buffer must have room for
  // DCV_MAX_NAME bytes.
  std::string name = r->modes[static_cast<size_t>(n)].substr(0, 32);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  snprintf(buffer, DCV_MAX_NAME, "%s", name.c_str());
  return 0;
}

int select_trpl_member_by_name(td *t, const char *name) {
  trpl_reader *r = reader(t);
  if (!r) return -1;
  for (size_t k = 0; name && k < r->modes.size(); k++)
    if (r->modes[k] == name) {
      r->selected = static_cast<int>(k);
      return 0;
    }
  // The earlier selection stays when the name is null or matches no mode exactly.
  return 52;
}

int select_trpl_nmember(td *t, int n) {
  trpl_reader *r = reader(t);
  if (!r) return -1;
  if (n < 0 || n >= static_cast<int>(r->modes.size())) return 51;
  // Takes effect on the labels when read_trpls_dict next runs.
  r->selected = n;
  return 0;
}

// Answers 1 on success and -1 on failure. It can run again after another mode is selected, since
// it resets the label fields of each variable before filling them.
int read_trpls_dict(td *t) {
  trpl_reader *r = reader(t);
  try {
    if (!r) fail(56, "", 1);
    if (r->selected < 0) fail(54, "", 1);
    int mode = r->selected;
    std::unordered_map<std::string, std::pair<int, dict_var *>> sets;  // labels -> set number, last user
    int nsets = 0;
    t->fp.vlab_present = 0;
    for (trpl_part &p : r->parts) {
      const trpl_variable &var = r->vars[static_cast<size_t>(p.var)];
      dict_var *v = p.v;
      std::string label = part_label(var, p, mode);
      v->label = label.empty() ? nullptr : Pool_strdup(t, label.c_str());
      v->vlabels = nullptr;
      v->n_vlabels = 0;
      v->vlab_name = nullptr;
      v->vl_next = nullptr;
      v->vl_share_no = 0;
      if (var.values.empty()) continue;
      size_t n = var.values.size();
      auto *tab = static_cast<value_label *>(Pool_alloc(t, sizeof(value_label) * n, 1, 58));
      // The first letter keeps sets with text codes apart from sets with numeric ones, whose bytes
      // might otherwise agree.
      std::string key(1, var.format == 1 && v->stype == 1 ? 's' : 'n');
      for (size_t k = 0; k < n; k++) {
        const trpl_value &val = var.values[k];
        const std::string *text = val.texts.get(mode);
        if (!text) {
          char c[64];
          if (var.format == 1) snprintf(c, sizeof c, "%.40s", val.scode.c_str());
          else dcv_gfmt(c, val.code);
          // Neither the selected mode nor the basic one has a text. The variables before this one
          // have already received their labels.
          fail(24, "Value " + std::string(c) + " of variable " + var.name + " has no text", 1);
        }
        tab[k].text = Pool_strdup(t, text->c_str());
        if (v->stype == 1) {
          tab[k].svalue = Pool_strdup(t, val.scode.c_str());
          tab[k].value_len = static_cast<int>(val.scode.size());
          key += val.scode;
        } else {
          // A literal variable can still have a numeric dictionary variable, as a multiple does;
          // its codes are then converted here.
          tab[k].value = var.format == 1 ? dcv_atof(val.scode.c_str()) : val.code;
          char c[40];
          memcpy(c, &tab[k].value, 8);
          // The eight raw bytes may include zeros, so they are appended by length.
          key.append(c, 8);
        }
        // The separators keep different pairs apart: code "1" with text "2x" and code "12" with
        // text "x" would otherwise give the same key. The order of the values counts too.
        key += '\0';
        key += *text;
        key += '\0';
      }
      v->vlabels = tab;
      // Fits in 16 bits because read_values stops at 65535 values.
      v->n_vlabels = static_cast<uint16_t>(n);
      t->fp.vlab_present = 1;
      // Variables whose codes and texts are equal share the first one's set.
      auto it = sets.find(key);
      if (it == sets.end()) {
        std::string col = column_letters(nsets++);
        v->vlab_name = Pool_strdup(t, ("VLAB" + col).c_str());
        v->vl_share_no = 1;
        sets.emplace(key, std::make_pair(1, v));
      } else {
        dict_var *last = it->second.second;
        v->vlab_name = last->vlab_name;
        // Users of a set are numbered from 1 and chained through vl_next. The parts of a multiple
        // have the same values, so five parts share one name and get the numbers 1 to 5.
        v->vl_share_no = ++it->second.first;
        last->vl_next = v;
        it->second.second = v;
      }
    }
  } catch (const trpl_fail &f) {
    compose(t, f, 1);
    return -1;
  }
  return 1;
}

// Answers 0 for a record, -1 at the end of the data and -2 after a failure, whose message has then
// been set.
int read_trpls_data(td *t) {
  trpl_reader *r = reader(t);
  try {
    if (!r) fail(59, "", 1);
    if (!t->fp.rec) fail(59, "", 1);
    return r->format == F_CSV ? get_triple_delim(t, r) : get_triple_fixed(t, r);
  } catch (const trpl_fail &f) {
    compose(t, f, 2);
    return -2;
  }
}

// After the core moved the data stream back to a saved position: the skip
// lines are dropped again when that position is the start of the data.
void trpl_rewind(td *t) {
  trpl_reader *r = reader(t);
  if (r && t->fp.saved_pos == 0) {
    // At a later position the skip lines already lie behind, so clearing the flag there would drop
    // records instead.
    r->skipped = false;
    r->lines_read = 0;
  }
}

}  // namespace dcv
