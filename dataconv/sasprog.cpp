// Code 40: a SAS program that reads the fixed-column data written beside
// it into a SAS data set, with its labels, value-label formats, missing
// values and date formats.  Texts reach the program only inside single
// quotes (a quote doubled), where SAS resolves no macro references, and
// comments never hold "*/".
#include <cctype>
#include <string>
#include <vector>

#include "dcv.h"

namespace dcv {

namespace {

// Option 72 set to 1 selects CRLF line ends; any other value gives a plain newline.
const char *le(td *t) { return opt_int(t, 72) == 1 ? "\r\n" : "\n"; }

// Text without control characters, cut to `limit` characters.
std::string plain(const char *s, size_t limit) {
  std::string out;
  // A null pointer yields an empty text. Trailing blanks are dropped after the cut, so a result
  // can be shorter than the limit.
  for (; s && *s && out.size() < limit; s++) {
    unsigned char c = static_cast<unsigned char>(*s);
    // Line breaks become blanks here as well, which keeps each quoted text on a single program
    // line.
    out += c < 32 || c == 127 ? ' ' : static_cast<char>(c);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// SAS text between single quotes, a quote inside doubled.
std::string sas_quote(const std::string &s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

// A comment's text: "*/" would end it early.
std::string comment_text(const std::string &s) {
  std::string out = s;
  for (size_t k; (k = out.find("*/")) != std::string::npos;) out.replace(k, 2, "* /");
  return out;
}

// Items padded to 25 columns, three to a line of at most 80.
struct Wrap {
  td *t;
  // A reference to the program text itself. Items wait in `line` until flush, so a caller must
  // flush before it appends anything to that text directly, or the order of the program is lost.
  std::string &out;
  std::string line;
  int items = 0;
  void write(const std::string &item) {
    std::string it = item;
    if (it.size() < 25) it.append(25 - it.size(), ' ');
    // The test for a non-empty line lets a single item longer than 80 columns through on a line of
    // its own. Items of 25 columns or more get no padding and are kept apart only by the blanks
    // the next item begins with.
    if (items > 0 && (items >= 3 || line.size() + it.size() > 80)) flush();
    line += it;
    items++;
  }
  void flush() {
    if (!items) return;
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + le(t);
    line.clear();
    items = 0;
  }
};

const char *date_informat(int stype) { return stype == 7 ? "DATE11." : stype == 9 ? "DATETIME18." : "TIME."; }
const char *date_format(int stype) { return stype == 7 ? "DATE9." : stype == 9 ? "DATETIME20." : "TIME."; }
bool is_date(int stype) { return stype >= 7 && stype <= 9; }

// The data set's name: the output's base name, "_" in front unless it
// begins with a letter, other characters than 0-9_A-Za-z replaced, 8 at most.
std::string dataset_name(const std::string &base) {
  std::string n = base;
  // "2020-data" becomes "_2020-data" here, then "_2020_data", and is returned as "_2020_da".
  if (n.empty() || !isalpha(static_cast<unsigned char>(n[0]))) n = "_" + n;
  for (char &c : n)
    if (!isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
  return n.substr(0, 8);
}

// The PROC FORMAT block; every variable with value labels is given the
// format name it is written under, which the FORMAT statement then uses.
std::string write_formats(td *t, std::vector<std::string> &fmt_names) {
  auto &fp = t->fp;
  const char *e = le(t);
  int limit = t->old_version ? 8 : 32;
  bool shared = opt_int(t, 96) != 0;
  size_t label_limit = t->old_version ? 40 : 256;
  std::string s = std::string("proc format library = library ;") + e;
  hs_table *table = nullptr;
  if (hs_table_init(&table) != 0) Put_err(t, "Hash table was not allocated. Processing is canceled.", nullptr);
  std::vector<std::pair<dict_var *, std::string>> done;  // first sharer of a set and its format name
  size_t idx = 0;
  // idx counts every variable, selected or not, and steps in the loop header so that `continue`
  // keeps it aligned with fmt_names. The FORMAT statement in write_sas_program counts the same
  // way.
  for (dict_var *v = fp.dict; v; v = v->next, idx++) {
    if (!v->selected || !v->n_vlabels) continue;
    // Only the first sharer of a set writes a VALUE statement. A sharer whose set is not found in
    // `done` keeps an empty name, and the FORMAT statement leaves it out.
    if (shared && v->vl_share_no > 1) {
      // a later sharer takes the name its set was written under
      for (auto &d : done)
        if (d.first->vlab_name && v->vlab_name && strcmp(d.first->vlab_name, v->vlab_name) == 0)
          fmt_names[idx] = d.second;
      continue;
    }
    // A set without a name of its own is written under the variable's name.
    bool from_var = !v->vlab_name;
    char name[300];
    snprintf(name, sizeof name, "%s", from_var ? v->name : v->vlab_name);
    if (strlen(name) > 32) name[32] = 0;
    size_t n = strlen(name);
    // SAS takes digits at the end of a format reference as its width, so a format name may not end
    // in one: AGE1 becomes AGE1F. The cut to 32 above comes first, and the buffer has room for the
    // extra letter.
    if (opt_int(t, 5) || (n && isdigit(static_cast<unsigned char>(name[n - 1])))) strcat(name, "F");
    // The call works on the buffer itself, and what it leaves there becomes the format name. The
    // table is shared by all calls of this loop, which lets a name be compared with those already
    // given.
    int r = hs_mangle_string(t, name, limit, 1, "$A-Z", table, "_A-Z0-9", "A-Z", "A-Z", from_var ? 0 : 1);
    if (r == 4) {  // a set already written: the variable takes its name
      for (auto &d : done)
        if (d.first->vlab_name && strcmp(d.first->vlab_name, v->vlab_name) == 0) fmt_names[idx] = d.second;
      continue;
    }
    if (r != 0) {
      // The code below counts on Put_err not returning, since the next round would use the table
      // freed here.
      hs_table_free(table);
      Put_err(t, "The name of User Defined Format was not mangled properly", nullptr);
    }
    std::string fmt = name;
    // SAS requires formats for character values to have names that begin with "$".
    if (v->stype == 1 && fmt[0] != '$') fmt = "$" + fmt;
    fmt_names[idx] = fmt;
    done.push_back({v, fmt});
    s += "   value " + fmt;
    // With option 69 the whole block is written inside one SAS comment. SAS comments do not nest,
    // so a label comment in it would end the outer one early. A shared set gets no label because
    // it belongs to several variables.
    if (!shared && !opt_int(t, 69) && v->label && *v->label)
      s += " /* " + comment_text(plain(v->label, 256)) + " */";
    s += e;
    for (int k = 0; k < v->n_vlabels; k++) {
      const value_label &lab = v->vlabels[k];
      if (v->stype == 1) {
        std::string val(lab.svalue ? lab.svalue : "", lab.svalue ? static_cast<size_t>(lab.value_len) : 0);
        // Character values are cut to 16 bytes unless option 95 is set; the blanks at the end are
        // removed after the cut.
        if (!opt_int(t, 95) && val.size() > 16) val.resize(16);
        while (!val.empty() && val.back() == ' ') val.pop_back();
        s += "     " + sas_quote(plain(val.c_str(), val.size()));
      } else {
        char b[64];
        // Fifteen significant digits print 0.1 as 0.1, where seventeen would show the binary
        // rounding.
        snprintf(b, sizeof b, "      %.15g", lab.value);
        s += b;
      }
      std::string text = plain(lab.text, label_limit);
      // An empty label is written as one quoted blank. The semicolon follows only the last label,
      // as it ends the VALUE statement.
      s += " = " + (text.empty() ? std::string("' '") : sas_quote(text)) + " " + (k + 1 == v->n_vlabels ? ";" : " ");
      s += e;
    }
  }
  hs_table_free(table);
  return s + e;
}

}  // namespace

// Builds the whole program in memory, writes it to fp.out and closes that stream. With a nonzero
// flag it then leaves fp.out open on the data file, ready for the records; with 0 only the program
// is made and fp.out stays null.
int write_sas_program(td *t, int flag) {
  auto &fp = t->fp;
  set_date_fmt(t, 2, 0, "%0d-%3-%Y");
  set_date_fmt(t, 2, 1, "%0H:%0M:%0S");
  set_date_fmt(t, 2, 2, "%0d-%3-%Y %0H:%0M:%0S");
  // Must come before the text is built: the INPUT columns and LRECL below are read from out_pos,
  // out_width and out_reclen.
  layout_fixed_columns(t);
  const char *e = le(t);
  std::string drive, dir, base, ext;
  splitpath(t->out_path, &drive, &dir, &base, &ext);
  std::string data = makepath(drive, dir, base, ".dat");
  std::string libdir = drive + dir;
  // "/home/x/" becomes "/home/x", while a lone "/" is kept because removing it would leave no
  // directory.
  if (!libdir.empty() && (libdir.back() == '/' || libdir.back() == '\\') && libdir.size() > 1) libdir.pop_back();
  // An output path without a directory means the current one, or "." when its name cannot be had.
  if (libdir.empty()) {
    char cwd[4096];
    libdir = get_path(cwd, sizeof cwd) == 0 ? cwd : ".";
  }
  std::string shown_data = data;
  // Option 14 changes only the paths shown in the program; the data file is still opened at the
  // full path in `data`.
  if (opt_int(t, 14)) {
    shown_data = "./" + base + ".dat";
    libdir = ".";
  }
  std::string s = user_comments(t);
  bool comments = !opt_int(t, 70);
  if (comments) {
    s += std::string("/* This SAS program was automatically generated by DataConv */") + e + e;
    s += std::string("/* The following line should contain the complete path and name of your raw data file */") + e;
  }
  s += "FILENAME datafile " + sas_quote(shown_data) + " ;" + e + e;
  if (comments) s += std::string("/* The following line should contain the directory in which you wish your SAS file to be stored */") + e;
  s += "libname library " + sas_quote(libdir) + " ;" + e + e;
  if (comments) s += std::string("/* The following line contains the name (without the extension) for your SAS dataset */") + e;
  s += "%LET dataset = " + dataset_name(base) + " ;" + e + e;

  // Has to run before write_formats, which can build format names from variable names, and before
  // the data step, so that every statement uses the same spelling.
  if (hs_mangle_names(t, t->old_version ? 8 : 32, 1, nullptr, "vA-Za-z_", "_A-Za-z0-9", "0A-Za-z0-9_", "0-9", 0) != 0)
    Put_err(t, "Cannot make the variable names valid SAS names", nullptr);

  size_t nvars = 0;
  bool labels = false, miss = false, dates = false, ints = false, vlabels = false;
  dict_var *last = nullptr, *last_sel = nullptr;
  for (dict_var *v = fp.dict; v; v = v->next) {
    nvars++;
    // The last variable of the whole dictionary, selected or not; the LABEL statement depends on
    // this when it places its semicolon.
    last = v;
    if (!v->selected) continue;
    last_sel = v;
    labels |= v->label && *v->label;
    miss |= v->miss_kind[0] != 0;
    dates |= is_date(v->stype);
    ints |= v->stype >= 2 && v->stype <= 4;
    vlabels |= v->n_vlabels > 0;
  }
  // One slot for each dictionary variable, including those not selected, to match the idx
  // counters.
  std::vector<std::string> fmt_names(nvars);
  bool o69 = opt_int(t, 69) != 0;
  if (vlabels) {
    // The comment opened here is closed only by the line after the block, so the formats stay
    // inactive until a user deletes both lines.
    if (o69) s += std::string(" /* Remove this line and the one at the end of this block to include value labels. ") + e;
    s += write_formats(t, fmt_names);
    if (o69) s += std::string(" Remove this line to include value labels. */") + e;
  }

  // the data step
  s += std::string("DATA library.&dataset ;") + e;
  s += "INFILE datafile LRECL=" + std::to_string(fp.out_reclen) + ";" + e;
  s += std::string("INPUT") + e;
  Wrap w{t, s, "", 0};
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    std::string it = "   " + std::string(v->name);
    if (v->stype == 1) it += " $";
    else if (is_date(v->stype)) it += std::string(" ") + date_informat(v->stype);
    // Date variables carry an informat in place of a column range.
    if (!is_date(v->stype)) {
      // out_pos counts from 0 and SAS columns from 1: position 4 with width 3 gives "5-7", and
      // with width 1 just "5".
      it += " " + std::to_string(v->out_pos + 1);
      if (v->out_width > 1) it += "-" + std::to_string(v->out_pos + v->out_width);
    }
    w.write(it);
  }
  w.write(" ;");
  w.flush();

  if (labels) {
    size_t limit = t->old_version ? 40 : 256;
    s += std::string("LABEL") + e;
    bool last_written = false;
    for (dict_var *v = fp.dict; v; v = v->next) {
      if (!v->selected || !v->label || !*v->label) continue;
      last_written = v == last;
      s += "   " + std::string(v->name) + " = " + sas_quote(plain(v->label, limit)) + (v == last ? " ;" : "") + e;
    }
    // When the dictionary's last variable is unselected or has no label, no line above carried the
    // semicolon, so it is written by itself.
    if (!last_written) s += std::string(";") + e;
  }

  if (miss) {
    set_opt_int(t, 4, 2);
    if (o69) s += std::string(" /* Remove this line and the one at the end of this block to include user missing values ") + e;
    else if (comments) s += std::string(" /* User Missing Value Specifications */") + e;
    for (dict_var *v = fp.dict; v; v = v->next) {
      if (!v->selected || !v->miss_kind[0]) continue;
      std::string n = v->name;
      std::string it = "  IF " + n + " ";
      bool any = false;
      for (int k = 0; k < 3 && v->miss_kind[k]; k++) {
        // The first and last characters of fval's text result are dropped because sas_quote adds
        // quotes of its own.
        std::string val = v->stype == 1 ? sas_quote(fval(v, '\'', v->miss_val[k]).substr(1, fval(v, '\'', v->miss_val[k]).size() - 2))
                                        : fval(v, '\'', v->miss_val[k]);
        std::string part;
        switch (v->miss_kind[k]) {
          case 1: part = "= " + val; break;
          case 2: part = ">= " + val; break;
          case 3: part = "<= " + val; break;
          // A range takes two neighbouring slots of kind 4, low then high, and k++ skips the
          // second. For a numeric X with kinds 4, 4, 1 and values 1, 5, 9 the result is "IF X >= 1
          // AND X <= 5 OR X = 9 THEN X =. ;". No parentheses are needed, as AND binds tighter than
          // OR in SAS.
          case 4:
            if (k < 2 && v->miss_kind[k + 1] == 4) {
              part = ">= " + val + " AND " + n + " <= " + fval(v, '\'', v->miss_val[k + 1]);
              k++;
            }
            break;
          default: break;
        }
        // A slot of kind 4 without a partner, or of an unknown kind, adds no condition; if none is
        // left, no IF statement is written.
        if (part.empty()) continue;
        if (any) it += " OR " + n + " ";
        it += part;
        any = true;
      }
      if (!any) continue;
      it += " THEN " + n + (v->stype == 1 ? " = ' ' ;" : " =. ;");
      s += it + e;
    }
    if (o69) s += std::string(" Remove this line to include user missing values */") + e;
  }

  if (dates) {
    s += std::string("FORMAT") + e;
    Wrap f{t, s, "", 0};
    for (dict_var *v = fp.dict; v; v = v->next)
      if (v->selected && is_date(v->stype)) f.write("   " + std::string(v->name) + " " + date_format(v->stype));
    f.write(" ;");
    f.flush();
  }

  if (vlabels) {
    // This block is commented out together with the PROC FORMAT block, since its names refer to
    // formats that would not exist otherwise.
    if (o69) s += std::string(" /* Remove this line and the one at the end of this block to include value labels ") + e;
    s += std::string("FORMAT") + e;
    Wrap f{t, s, "", 0};
    size_t idx = 0;
    for (dict_var *v = fp.dict; v; v = v->next, idx++)
      if (v->selected && v->n_vlabels && !fmt_names[idx].empty())
        f.write("   " + std::string(v->name) + " " + fmt_names[idx] + ".");
    f.write(" ;");
    f.flush();
    if (o69) s += std::string(" Remove this line to include value labels */") + e;
  }

  if (ints) {
    // For numeric variables LENGTH sets only the bytes stored in the data set, so it may follow
    // INPUT. SAS holds whole numbers exactly up to 8192 in 3 bytes and up to 2097152 in 4.
    s += std::string("LENGTH") + e;
    Wrap f{t, s, "", 0};
    // Found beforehand so that the semicolon lands on the last integer variable actually written,
    // whatever follows it in the dictionary.
    dict_var *last_int = nullptr;
    for (dict_var *v = fp.dict; v; v = v->next)
      if (v->selected && v->stype >= 2 && v->stype <= 4) last_int = v;
    for (dict_var *v = fp.dict; v; v = v->next) {
      if (!v->selected || v->stype < 2 || v->stype > 4) continue;
      std::string it = "   " + std::string(v->name) + " " + (v->stype == 2 ? "3" : v->stype == 3 ? "4" : "6");
      if (v == last_int) it += " ;";
      f.write(it);
    }
    f.flush();
  }
  (void)last_sel;
  s += std::string(e) + "RUN ;" + e;

  io_write(fp.out, s.data(), static_cast<int64_t>(s.size()));
  // Pushes buffered text out before the error bit is tested, so that a full disk is reported here.
  if (fp.out->kind == 1 && fp.out->fp && fflush(fp.out->fp) != 0) fp.out->error |= 1;
  if (fp.out->error & 1) Put_err(t, "Error writing output file: %s", t->out_path.c_str());
  io_close(fp.out);
  // io_close has deleted the stream, so the pointer must not be kept.
  fp.out = nullptr;
  if (!flag) return 0;
  fp.out = open_program_file(t, data, false);
  if (!fp.out) Put_err(t, "Cannot open output file: %s", data.c_str());
  return 0;
}

// Option 64 asks for the program alone, without opening the data file.
int write_sas_prog(td *t) { return write_sas_program(t, !opt_int(t, 64)); }

}  // namespace dcv
