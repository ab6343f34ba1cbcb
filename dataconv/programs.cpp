// Generated SPSS and Stata programs that read fixed-column data written beside them.
#include <cctype>
#include <string>
#include <vector>

#include "dcv.h"
#include "program_text.h"

namespace dcv {

namespace {


// Gives at most 15 significant digits and drops trailing zeros: 5.0 becomes 5, 0.1 stays 0.1 and
// 1e20 becomes 1e+20.
std::string num(double x) {
  char b[64];
  snprintf(b, sizeof b, "%.15g", x);
  return b;
}

// Writes the program, closes it and, with the data-file flag, opens the
// data file beside it as the output.
void finish(td *t, const std::string &text, const std::string &data, int flag) {
  // On entry fp.out must be the open program file. The program has to be written and closed first,
  // because fp.out is then reused for the data file.
  auto &fp = t->fp;
  io_write(fp.out, text.data(), static_cast<int64_t>(text.size()));
  close_output_part(t, fp.out, t->out_path);
  // With flag 0 the caller wants the program alone, so no data file is made and fp.out gets no new
  // stream.
  if (!flag) return;
  // A null stream here means the query callback declined to replace an existing file; a failed
  // creation has already been raised inside open_program_file.
  fp.out = open_program_file(t, data, false);
  if (!fp.out) Put_err(t, "Cannot open output file: %s", data.c_str());
  note_made_file(t, data);
}

// Whether a path can stand in a Stata program as it is: between plain
// quotes and, through its macro, unquoted in the save command.
bool stata_plain_path(const std::string &p) {
  // The loop variable is unsigned because isalnum is undefined for negative values. A blank,
  // quote, backslash or $ makes the path unfit, and one such character is enough.
  for (unsigned char c : p)
    if (!isalnum(c) && !strchr("_./-+:@=~%", c)) return false;
  return true;
}

// The three slots are filled from the front and the loops over them stop at the first zero kind,
// so slot 0 alone tells whether there is a missing value.
bool has_miss(dict_var *v) { return v->miss_kind[0] != 0; }

// An SPSS missing value: a string between single quotes, a quote inside
// doubled.
std::string spss_miss(dict_var *v, double slot) {
  if (v->stype != 1) return num(slot);
  // fval puts a quote at each end of a string bound, so its result has at least two characters and
  // substr strips exactly those. The bytes of O'K padded with blanks come back as "O'K" and leave
  // here as 'O''K'.
  std::string q = fval(v, '"', slot);
  return single_quoted(plain(q.substr(1, q.size() - 2).c_str()));
}

// Says that a text from the data is written changed (text is what the
// program gets, literal what a Stata reader takes from it), as the
// data-list schemas say theirs: control characters and line ends, comment
// marks, quotes that would end the string and, under `#delimit ;`,
// semicolons cannot stand in a program as they are.
void say_stata_change(td *t, const char *what, const dict_var *v, const char *text, const std::string &literal,
                      bool delimited) {
  // Trailing blanks are cut from the original because plain() cuts them from the literal too;
  // without this, a label that merely ends in blanks would be reported as changed. A null text
  // counts as empty.
  std::string was = text ? text : "";
  while (!was.empty() && was.back() == ' ') was.pop_back();
  if (was == literal) return;
  char w[1200];
  // The buffer bounds only the message: a very long literal is cut in the warning, never in the
  // program.
  snprintf(w, sizeof w,
           "%s of variable %s holds what a Stata program cannot hold (a line break, a control character, a comment "
           "mark%s); it is written as %s",
           what, v->name, delimited ? ", a semicolon or a quote that would end the string" : " or a double quote",
           literal.c_str());
  info_msg(t, 0xffffff0u, "WARNING:", w);
}

// A label or value of a command under `#delimit ;`, in compound quotes, said
// when it changes.
std::string stata_quote_said(td *t, const char *what, const dict_var *v, const char *text) {
  // The comparison uses the literal before escaping, since Stata undoes the escapes when it reads
  // the string. "Yes; no" is written as "Yes, no" and reported, while "cost $5" is written with \$
  // and not reported.
  std::string literal = stata_literal(text ? text : "", true);
  say_stata_change(t, what, v, text, literal, true);
  return "`\"" + stata_escaped(literal) + "\"'";
}

// A label of the dictionary file between plain double quotes, said when it
// changes.
std::string stata_dict_label_said(td *t, const dict_var *v) {
  // The literal is left unescaped because a dictionary expands no macros, so a backslash added
  // here would show up in the label. Plain double quotes cannot hold a double quote, hence 5" pipe
  // becomes 5' pipe.
  std::string literal = stata_literal(v->label, false);
  for (char &c : literal)
    if (c == '"') c = '\'';
  say_stata_change(t, "The label", v, v->label, literal, false);
  return "\"" + literal + "\"";
}

// A Stata missing string in compound quotes (the replace commands are
// written under `#delimit ;`).
std::string stata_miss(td *t, dict_var *v, double slot) {
  std::string q = fval(v, '"', slot);
  return stata_quote_said(t, "A missing value", v, q.substr(1, q.size() - 2).c_str());
}

// The commented-out section that turns the date texts into Stata dates,
// then the variable order.
std::string stata_write_time_stuff(td *t) {
  const char *e = line_end(t);
  std::string s = std::string("/* Uncomment the following section if you are using Stata 10 and would like to convert the string") + e +
                  " representation of dates and times to Stata's internal, numeric representation */" + e + e + "/*" + e;
  bool first = true;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected || v->stype < 7 || v->stype > 9) continue;
    if (!first) s += e;
    first = false;
    // clock() yields milliseconds, which need a double to stay exact, while date() yields a day
    // count that fits a long.
    const char *type = v->stype == 7 ? "long" : "double";
    const char *fn = v->stype == 7 ? "date" : "clock";
    const char *mask = v->stype == 7 ? "DMY" : v->stype == 8 ? "hms" : "DMYhms";
    const char *fmt = v->stype == 7 ? "%td" : v->stype == 8 ? "%tcHH:MM:SS" : "%tc";
    std::string n = v->name;
    // Stata cannot change a string variable to a number in place, so the value is built under a
    // temporary name that then takes over the old one. For a date dob: generate long _dob =
    // date(dob,"DMY"), drop dob, rename _dob dob, format dob %td.
    s += "generate " + std::string(type) + " _" + n + "\t= " + fn + "(" + n + ",\"" + mask + "\")" + e;
    s += "drop  " + n + e;
    s += "rename _" + n + " " + n + e;
    s += "format " + n + " " + fmt + e;
    // The generated variable starts without a label, so the label is set again after the rename.
    if (v->label && *v->label) s += "label variable " + n + " " + stata_plain_quote(v->label, true) + e;
  }
  // Generated variables land at the end of the dataset; the order command puts them back in
  // dictionary order. The semicolon delimiter lets the name list run over several lines.
  s += std::string(e) + e + "#delimit ;" + e + "order" + e;
  wa_list w;
  wa_open(t, s, 4, 20, 120, &w);
  for (dict_var *v = t->fp.dict; v; v = v->next)
    if (v->selected) wa_write(&w, v->name);
  wa_close(&w);
  s += std::string(";") + e + "#delimit cr" + e + "*/" + e;
  return s;
}

}  // namespace

// Builds the whole program in s, section by section, and hands it to finish in one piece. With
// flag set, finish also opens the data file that the program reads. Failures are raised as errors,
// so a return is always 0.
int write_spss_program(td *t, int flag) {
  auto &fp = t->fp;
  set_date_fmts(t);
  copy_out_width(t);
  alloc_spss_text(t);
  // Names are made valid before any section is built, because each section writes v->name and all
  // of them must agree on it.
  if (hs_mangle_names(t, t->old_version ? 8 : 32, t->old_version ? 1 : 0, nullptr, "vA-Za-z", "_A-Za-z0-9$@.#",
                      "0A-Za-z0-9$@#", "0-9", 0) != 0)
    Put_err(t, "Cannot make the variable names valid SPSS names", nullptr);
  std::string data, sav;
  make_out_spec(t, t->out_path, &data, &sav, ".sav");
  const char *e = line_end(t);
  std::string s = write_user_comments(t);
  if (!opt_int(t, 70)) {
    write_prog_plug(t, s, "SPSS");
    s += std::string("/* The following line should contain the complete path and name of your raw data file */") + e;
    s += std::string("/* The last line of this file contains the path to your output '.sav' file */") + e + e;
  }
  s += "FILE HANDLE DATA / NAME=" + double_quoted(smart_zap_code_paths(t, data)) + " /LRECL=" + std::to_string(fp.out_reclen) + " ." + e + e;
  s += std::string("DATA LIST FILE=DATA/") + e;
  wa_list w;
  wa_open(t, s, 3, 25, 80, &w);
  dict_var *last = nullptr;
  bool labels = false, miss = false, vlabels = false;
  // The closing period belongs on the last selected variable, which need not be the last in the
  // dictionary, so it is found beforehand.
  for (dict_var *v = fp.dict; v; v = v->next)
    if (v->selected) last = v;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    // out_pos counts from 0 and SPSS columns from 1: position 10 with width 5 gives 11-15. A width
    // of 1 gives the single column without a range.
    std::string it = "   " + std::string(v->name) + " " + std::to_string(v->out_pos + 1);
    if (v->out_width > 1) it += "-" + std::to_string(v->out_pos + v->out_width);
    if (v->stype == 1) it += " (A)";
    else if (v->stype == 7) it += " (DATE)";
    else if (v->stype == 9) it += " (DATETIME.)";
    else if (v->stype == 8) it += " (TIME)";
    if (v == last) it += " .";
    wa_write(&w, it);
    // These flags decide which later sections are written, so a command with nothing to list is
    // left out. Nothing else is added to s while the wrapped list is open.
    labels |= v->label && *v->label;
    miss |= has_miss(v);
    vlabels |= v->n_vlabels > 0;
  }
  wa_close(&w);
  bool decimals = false;
  for (dict_var *v = fp.dict; v; v = v->next) decimals |= v->selected && v->out_dec > 0;
  if (decimals) {  // print formats of the numbers that show decimals
    s += std::string(e) + "FORMATS" + e;
    wa_list f;
    wa_open(t, s, 3, 25, 80, &f);
    dict_var *last_dec = nullptr;
    for (dict_var *v = fp.dict; v; v = v->next)
      if (v->selected && v->out_dec > 0) last_dec = v;
    for (dict_var *v = fp.dict; v; v = v->next) {
      if (!v->selected || v->out_dec <= 0) continue;
      char b[320];
      snprintf(b, sizeof b, "  %s (F%d.%d) /%s", v->name, v->out_width + 1, v->out_dec, v == last_dec ? " ." : "");
      wa_write(&f, b);
    }
    wa_close(&f);
  }
  if (labels) {
    s += std::string(e) + "VARIABLE LABELS" + e;
    for (dict_var *v = fp.dict; v; v = v->next) {
      if (!v->selected || !v->label || !*v->label) continue;
      std::string l = plain(v->label);
      // Lengths are cut on the cleaned text, before single_quoted doubles any quotes, so the
      // limits count label characters and not program characters.
      if (l.size() > 255) l.resize(255);
      if (t->old_version && l.size() > 120) l.resize(120);
      if (l.size() <= 64) {
        s += "   " + std::string(v->name) + " " + single_quoted(l) + e;
      } else if (t->old_version) {
        // split once: at the last space among characters 52 to 66, else after character 50
        size_t cut = 50;
        // The search runs downwards, so with spaces at indexes 55 and 60 the cut is 60. The space
        // stays at the start of the second piece, so joining the pieces with + gives the label
        // back unchanged. The size test matters for a label of 65 characters, where index 65 is
        // past the end.
        for (size_t k = 65; k >= 51; k--)
          if (k < l.size() && l[k] == ' ') {
            cut = k;
            break;
          }
        s += "   " + std::string(v->name) + " " + single_quoted(l.substr(0, cut)) + " +" + e;
        s += "   " + single_quoted(l.substr(cut)) + e;
      } else {
        s += "   " + std::string(v->name) + " " + e;
        // A label of 150 characters becomes pieces of 65, 65 and 20, the first two followed by +.
        // Splitting before quoting keeps a doubled quote from being divided between two pieces.
        for (size_t k = 0; k < l.size(); k += 65) {
          bool more = k + 65 < l.size();
          s += "   " + single_quoted(l.substr(k, 65)) + (more ? " +" : "") + e;
        }
      }
    }
    s += std::string(".") + e;
  }
  if (vlabels) {
    bool first = true;
    for (dict_var *v = fp.dict; v; v = v->next) {
      if (!v->selected || !v->n_vlabels) continue;
      // Skipped variables must leave before the heading is written. If every labelled variable is
      // skipped, first stays true and neither the heading nor its closing period appears.
      if (v->stype == 1 && (v->print_width > 8 || v->out_width > 8)) {
        if (t->info_fn && (t->info_on & 1) && (t->info_mask & 16)) {
          std::string m = std::string("Variable ") + v->name + " has lost the assigned format due to its length - SPSS limitation";
          info_msg(t, 16, "WARNING:", m.c_str());
        }
        continue;
      }
      s += first ? std::string(e) + "VALUE LABELS" + e : std::string(e);
      first = false;
      s += " " + std::string(v->name) + e;
      for (int k = 0; k < v->n_vlabels; k++) {
        const value_label &lab = v->vlabels[k];
        std::string val = v->stype == 1 ? single_quoted(plain(lab.svalue ? lab.svalue : "", 8)) : num(lab.value);
        s += "     " + val + " " + single_quoted(plain(lab.text));
        // The slash ends this variable's list; the line end after it comes from the next
        // variable's opening or from the closing period below.
        s += k + 1 < v->n_vlabels ? std::string(e) : std::string(" /");
      }
    }
    if (!first) s += std::string(" .") + e + e;
  }
  if (miss) {
    t->opt_val[4] = 2;
    if (!opt_int(t, 70)) s += std::string("/* User Missing Value Specifications */") + e;
    s += std::string("MISSING VALUES") + e;
    wa_list m;
    wa_open(t, s, 3, 25, 80, &m);
    // Collected first so that the last entry is known and can carry the period.
    std::vector<dict_var *> mv;
    for (dict_var *v = fp.dict; v; v = v->next)
      if (v->selected && has_miss(v)) mv.push_back(v);
    for (size_t i = 0; i < mv.size(); i++) {
      dict_var *v = mv[i];
      std::string it = "  " + std::string(v->name) + " (";
      bool any = false;
      for (int k = 0; k < 3 && v->miss_kind[k]; k++) {
        std::string part;
        switch (v->miss_kind[k]) {
          case 1: part = spss_miss(v, v->miss_val[k]); break;
          case 2: part = spss_miss(v, v->miss_val[k]) + " THRU HIGHEST"; break;
          case 3: part = "LOWEST THRU " + spss_miss(v, v->miss_val[k]); break;
          case 4:
            // A range takes two neighbouring slots of kind 4, lower bound first, and the extra k++
            // steps over the upper one. Kinds 4, 4, 1 with values 90, 95, 99 give (90 THRU 95,
            // 99).
            if (k < 2 && v->miss_kind[k + 1] == 4) {
              part = spss_miss(v, v->miss_val[k]) + " THRU " + spss_miss(v, v->miss_val[k + 1]);
              k++;
            }
            break;
          default: break;
        }
        if (part.empty()) continue;
        if (any) it += ", ";
        it += part;
        any = true;
      }
      it += ")";
      if (i + 1 == mv.size()) it += " .";
      wa_write(&m, it);
    }
    wa_close(&m);
  }
  s += std::string(e) + "SAVE OUTFILE=" + single_quoted(smart_zap_code_paths(t, sav)) + "." + e;
  finish(t, s, data, flag);
  return 0;
}

// The data file is wanted unless option 64 is on; write_extra_code_files turns that option on
// around its writer calls to get the program alone.
int write_spss_prog(td *t) { return write_spss_program(t, !opt_int(t, 64)); }

// Produces up to three files that belong together: the program, a .dct dictionary describing the
// columns, and with flag set the data file. The dictionary is written and closed here, before
// finish writes the program that names it.
int write_stata_program(td *t, int flag) {
  auto &fp = t->fp;
  set_date_fmts(t);
  copy_out_width(t);
  bool miss = alloc_stata_text(t);
  check_stata_name(t);
  std::string data, dta;
  make_out_spec(t, t->out_path, &data, &dta, ".dta");
  // Relies on dta ending in the four characters ".dta": out/survey.dta gives out/survey.dct.
  std::string dct = dta.substr(0, dta.size() - 4) + ".dct";
  const char *e = line_end(t);
  std::string s = write_user_comments(t);
  bool banner = !opt_int(t, 70);
  if (banner) {
    write_prog_plug(t, s, "Stata");
    s += std::string("/* The following line should contain the complete path and name of your raw data file */") + e;
  }
  // Paths of letters, digits and a few marks are written as they are;
  // any other path goes between compound quotes with its macro characters
  // escaped, and so do the macros that name it.
  std::string dat_p = smart_zap_code_paths(t, data), dta_p = smart_zap_code_paths(t, dta), dct_p = smart_zap_code_paths(t, dct);
  // One unusual path switches all three to compound quotes, because the infile command below has a
  // single form for both of its macros and must match how they were defined.
  bool odd = !stata_plain_path(dat_p) || !stata_plain_path(dta_p) || !stata_plain_path(dct_p);
  auto path_text = [&](const std::string &p) { return odd ? "`\"" + stata_escaped(p) + "\"'" : "\"" + p + "\""; };
  s += "local dat_name " + path_text(dat_p) + e + e;
  if (banner) s += std::string("/* The following line should contain the path to your output '.dta' file */") + e;
  s += "local dta_name " + path_text(dta_p) + e + e;
  if (banner) s += std::string("/* The following line should contain the path to the data dictionary file */") + e;
  s += "local dct_name " + path_text(dct_p) + e + e;
  if (odd)
    s += std::string("infile using `\"`dct_name'\"', using(`\"`dat_name'\"') clear ") + e + e;
  else
    s += std::string("infile using \"`dct_name'\", using(\"`dat_name'\") clear ") + e + e;
  // the dictionary file
  std::string d = std::string("infile dictionary {") + e;
  bool vlabels = false, dates = false;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    // Kinds 7 to 9 are the date and time variables that stata_write_time_stuff later converts.
    dates |= v->stype >= 7 && v->stype <= 9;
    char col[32], type[32], fmt[32], line[512];
    snprintf(col, sizeof col, "_column(%u)", v->out_pos + 1);
    // Dates and times are read as text, like strings: width 11 gives str11 and %11s. The table in
    // the other branch has entries for kinds up to 6 only, so higher kinds must be caught here.
    if (v->stype == 1 || v->stype >= 7) {
      snprintf(type, sizeof type, "str%d", v->out_width);
      snprintf(fmt, sizeof fmt, "%%%ds", v->out_width);
    } else {
      static const char *types[] = {"", "", "byte", "int", "long", "float", "double"};
      snprintf(type, sizeof type, "%s", types[v->stype]);
      snprintf(fmt, sizeof fmt, "%%%df", v->out_width);
    }
    snprintf(line, sizeof line, "  %12s %10s %34s %5s", col, type, v->name, fmt);
    d += line;
    // The label is added outside the fixed line buffer, so its length cannot cause it to be cut.
    if (v->label && *v->label) d += "  " + stata_dict_label_said(t, v);
    d += e;
    vlabels |= v->stype != 1 && v->n_vlabels > 0;
  }
  d += std::string("}") + e;
  // made new, or replaced without following a link
  io_stream *f = io_std_create_excl(dct.c_str(), 1, 8192);
  if (!f) put_err_ext(t, "Cannot write the data dictionary file: %s", dct.c_str());
  note_made_file(t, dct);
  io_write(f, d.data(), static_cast<int64_t>(d.size()));
  // The error bit is read while the stream is still open, then the result of closing is added, so
  // a failure at either point raises the error.
  bool bad = (f->error & 1) != 0;
  if (io_close(f) != 0) bad = true;
  if (bad) put_err_ext(t, "Cannot write the data dictionary file: %s", dct.c_str());
  if (vlabels) {
    s += std::string("#delimit ;") + e;
    for (dict_var *v = fp.dict; v; v = v->next) {
      if (!v->selected || v->stype == 1 || !v->n_vlabels) continue;
      s += " label define " + std::string(v->name) + e;
      for (int k = 0; k < v->n_vlabels; k++) {
        char b[64];
        snprintf(b, sizeof b, "%4lld ", static_cast<long long>(v->vlabels[k].value));
        s += b + stata_quote_said(t, "A value label", v, v->vlabels[k].text);
        s += k + 1 < v->n_vlabels ? std::string(e) : std::string(";") + e + e;
      }
    }
    // Each label set carries its variable's name and is attached after all sets are defined,
    // giving lines such as "label values sex sex ;".
    for (dict_var *v = fp.dict; v; v = v->next)
      if (v->selected && v->stype != 1 && v->n_vlabels)
        s += " label values " + std::string(v->name) + " " + v->name + " ;" + e;
  }
  if (miss) {
    t->opt_val[4] = 2;
    // The value label section has already switched the delimiter if it was written. Both sections
    // share the one switch back to line ends further down.
    if (!vlabels) s += std::string("#delimit ;") + e;
    s += e;
    if (banner) s += std::string(" /* User Missing Value Specifications */") + e;
    for (dict_var *v = fp.dict; v; v = v->next) {
      if (!v->selected || !v->miss_kind[0]) continue;
      bool str = v->stype == 1;
      std::string n = v->name;
      // All conditions of a variable go into one replace command, joined by |. Kinds 2 and 1 with
      // values 97 and -1 give "replace x = .  if x >= 97 | x == -1 ;".
      s += " replace " + n + " = " + (str ? "\"\"" : ".") + "  if ";
      bool any = false;
      for (int k = 0; k < 3 && v->miss_kind[k]; k++) {
        std::string val = str ? stata_miss(t, v, v->miss_val[k]) : num(v->miss_val[k]);
        std::string part;
        switch (v->miss_kind[k]) {
          case 1: part = n + " == " + val; break;
          case 2: part = n + " >= " + val; break;
          case 3: part = n + " <= " + val; break;
          case 4:
            if (k < 2 && v->miss_kind[k + 1] == 4) {
              part = n + " >= " + val + " && " + n + " <= " + num(v->miss_val[k + 1]);
              k++;
            }
            break;
          default: break;
        }
        if (part.empty()) continue;
        if (any) s += " | ";
        s += part;
        any = true;
      }
      s += std::string(" ;") + e;
    }
  }
  if (vlabels || miss) s += std::string("#delimit cr") + e;
  if (dates && banner) s += stata_write_time_stuff(t);  // commented-out code: only with the automatic comments
  // The unquoted form works only because stata_plain_path has ruled out blanks and quotes in the
  // path.
  s += std::string(e) + (odd ? "save `\"`dta_name'\"', replace" : "save `dta_name', replace") + e;
  finish(t, s, data, flag);
  return 0;
}

int write_stata_prog(td *t) { return write_stata_program(t, !opt_int(t, 64)); }

}  // namespace dcv
