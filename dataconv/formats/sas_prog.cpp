// Generated SAS programs: code 40 writes a SAS program that reads the
// fixed-column data file written beside it, and a SAS version 6 or 7 to 9
// output with value labels can get a PROC FORMAT program beside it.  Every
// text from the data (paths, labels, values) is written as a single-quoted
// SAS literal with its quotes doubled, so that SAS resolves no macro (& or %)
// in it, and without control characters or line ends.
#include <cctype>
#include <set>

#include "program_text.h"
#include "sas.h"

namespace dcv {

namespace {

// A comment's text: no "*/" that would end it early.
std::string comment_text(std::string s) {
  for (size_t at; (at = s.find("*/")) != std::string::npos;) s.replace(at, 2, "* /");
  return s;
}

std::string num(double x) {
  char b[64];
  snprintf(b, sizeof b, "%.15g", x);
  return b;
}

bool is_int_type(const dict_var *v) { return v->stype >= 2 && v->stype <= 4; }
bool is_date_type(const dict_var *v) { return v->stype >= 7 && v->stype <= 9; }
bool has_miss(const dict_var *v) { return v->stype != 1 && v->miss_kind[0]; }

std::string path_dir(td *t, const std::string &path) {
  if (opt_int(t, 14)) return ".";
  std::string drive, dir;
  splitpath(path, &drive, &dir, nullptr, nullptr);
  std::string d = program_path(t, drive + dir);
  if (d.empty()) return ".";
  if (d.size() > 1 && d.back() == '/') d.pop_back();
  return d;
}

// The data set name: the output's base name made a SAS name of 8 characters.
std::string dataset_name(td *t) {
  std::string name;
  splitpath(t->out_path, nullptr, nullptr, &name, nullptr);
  if (name.empty() || !isalpha(static_cast<unsigned char>(name[0]))) name = "_" + name;
  for (char &c : name)
    if (!isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
  return name.substr(0, 8);
}

// A legal SAS user-format name: letters, digits and underscores, not
// beginning with a digit, not ending in one.
std::string fmt_name(td *t, const dict_var *v) {
  std::string n = v->vlab_name ? v->vlab_name : v->native_fmt[0] ? v->native_fmt : v->name;
  if (!n.empty() && n[0] == '$') n.erase(0, 1);
  size_t limit = t->old_version ? 8 : 32;
  for (char &c : n)
    if (!isalnum(static_cast<unsigned char>(c)) && c != '_') c = '_';
  if (n.empty() || isdigit(static_cast<unsigned char>(n[0]))) n = "_" + n;
  if (opt_int(t, 5) || isdigit(static_cast<unsigned char>(n.back()))) n += "F";
  if (n.size() > limit) n.resize(limit);
  if (isdigit(static_cast<unsigned char>(n.back()))) n.back() = 'F';
  return n;
}

// PROC FORMAT (bit 0, bit 2: no LIBNAME) and PROC DATASETS (bit 1).  Bit 3:
// the block is written inside a comment (option 69), which a quoted "*/"
// would end, since SAS comments do not heed quotes.
void write_formats(td *t, std::string &s, int flags, std::vector<std::pair<dict_var *, std::string>> *sets) {
  auto text_of = [&](const std::string &x) { return flags & 8 ? comment_text(x) : x; };
  const char *e = line_end(t);
  bool older = t->old_version != 0;
  auto &fp = t->fp;
  std::vector<std::pair<dict_var *, std::string>> local;
  if (!sets) sets = &local;
  if (flags & 1) {
    if (fp.out_type != 40 && !(flags & 4))
      s += std::string(e) + e + "libname library " + single_quoted(path_dir(t, t->out_path)) + " ;" + e + e;
    s += std::string("proc format library = library ;") + e;
    std::set<std::string> written;
    for (dict_var *v = fp.dict; v; v = v->next) {
      if (!v->selected || !v->n_vlabels) continue;
      if (opt_int(t, 96) && v->vl_share_no > 1) continue;
      std::string n = fmt_name(t, v);
      // Another set of the same name gets a last letter of its own.
      std::string base = n;
      for (char c = 'A'; written.count(n) && c <= 'Z'; c++) n = base.substr(0, base.size() - 1) + c;
      if (written.count(n)) Put_err(t, "The name of User Defined Format was not mangled properly", nullptr);
      written.insert(n);
      sets->push_back({v, n});
      s += "   value " + std::string(v->stype == 1 ? "$" : "") + n;
      if (!opt_int(t, 69) && v->label && *v->label) s += " /* " + comment_text(plain(v->label)) + " */";
      s += e;
      for (int k = 0; k < v->n_vlabels; k++) {
        const value_label &l = v->vlabels[k];
        std::string val;
        if (v->stype == 1) {
          std::string sv = l.svalue ? std::string(l.svalue, strnlen(l.svalue, static_cast<size_t>(l.value_len > 0 ? l.value_len : 32768))) : "";
          if (!opt_int(t, 95) && sv.size() > 16) sv.resize(16);
          val = "     " + single_quoted(text_of(plain(sv.c_str())));
        } else {
          val = "      " + num(l.value);
        }
        std::string text = text_of(plain(l.text, older ? 40 : 256));
        s += val + " = " + (text.empty() ? std::string("' '") : single_quoted(text)) + " " + (k + 1 == v->n_vlabels ? ";" : " ") + e;
      }
    }
    s += e;
  }
  if (flags & 2) {
    std::string name;
    splitpath(t->out_path, nullptr, nullptr, &name, nullptr);
    s += std::string("proc datasets library = library ;") + e + "modify " + dataset_name(t) + ";" + e;
    for (auto &p : *sets) {
      std::string n = p.first->name;
      if (n.size() < 9) n.insert(0, 9 - n.size(), ' ');
      s += "   format " + n + " " + (p.first->stype == 1 ? "$" : "") + p.second + ".;" + e;
    }
  }
  if (fp.out_type != 40) s += std::string("quit;") + e;
}

// Field widths and positions of the fixed-column data file.
int alloc_out_text(td *t) {
  auto &fp = t->fp;
  uint32_t pos = 0;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    int w = v->stype == 7 ? 11 : v->stype == 9 ? 20 : v->stype == 8 ? 8 : (v->out_width ? v->out_width : v->print_width);
    if (w < 1) w = 1;
    v->out_width = static_cast<uint16_t>(w);
    v->out_pos = pos;
    pos += static_cast<uint32_t>(w);
  }
  fp.out_reclen = static_cast<int>(pos);
  fp.out_rec = static_cast<char *>(Pool_alloc(t, pos + 4u, 1, -1));
  return 0;
}

// Whether a variable other than v has the value-label set name c.
bool already_there(td *t, const dict_var *v, const std::string &c) {
  for (dict_var *u = t->fp.dict; u; u = u->next)
    if (u != v && u->vlab_name && c == u->vlab_name) return true;
  return false;
}

}  // namespace

const char *sl_clean_up_tag(td *t, dict_var *v) {
  if (v->vlab_name && *v->vlab_name) return v->vlab_name;
  std::string n = (v->stype == 1 ? "$" : "") + std::string(v->name);
  if (n.size() > 8) n.resize(8);
  auto used = [&](const std::string &c) { return already_there(t, v, c); };
  const char *bare = n.c_str() + (n[0] == '$' ? 1 : 0);
  if (isdigit(static_cast<unsigned char>(n.back())) || is_sas_nfmt(bare) || is_sas_date_fmt(bare) || used(n)) {
    std::string base = n;
    for (char c = 'A'; c <= 'Z'; c++) {
      n = base.substr(0, base.size() - 1) + c;
      if (!used(n)) break;
    }
  }
  v->vlab_name = Pool_strdup(t, n.c_str());
  return v->vlab_name;
}

namespace {
// A FORMAT statement, three items to a line: without value-label sets the
// date format of each selected date variable, with them each variable's
// set.
void write_txt_fmts(td *t, std::string &s, const std::vector<std::pair<dict_var *, std::string>> *sets) {
  s += std::string("FORMAT") + line_end(t);
  wa_list f;
  wa_open(t, s, 3, 25, 80, &f);
  if (!sets) {
    for (dict_var *v = t->fp.dict; v; v = v->next)
      if (v->selected && is_date_type(v))
        wa_write(&f, "   " + std::string(v->name) + " " + (v->stype == 7 ? "DATE9." : v->stype == 9 ? "DATETIME20." : "TIME."));
  } else {
    for (auto &p : *sets)
      wa_write(&f, "   " + std::string(p.first->name) + " " + (p.first->stype == 1 ? "$" : "") + p.second + ".");
  }
  wa_write(&f, " ;");
  wa_close(&f);
}
}  // namespace

int write_sas_prog(td *t) {
  auto &fp = t->fp;
  const char *e = line_end(t);
  set_date_fmt(t, 2, 0, "%0d-%3-%Y");
  set_date_fmt(t, 2, 1, "%0H:%0M:%0S");
  set_date_fmt(t, 2, 2, "%0d-%3-%Y %0H:%0M:%0S");
  alloc_out_text(t);
  std::string data;
  make_out_spec(t, t->out_path, &data, nullptr, nullptr);
  std::string shown = smart_zap_code_paths(t, data);
  std::string s = write_user_comments(t);
  bool banner = !opt_int(t, 70);
  if (banner) {
    write_prog_plug(t, s, "SAS");
    s += std::string("/* The following line should contain the complete path and name of your raw data file */") + e;
  }
  s += "FILENAME datafile " + single_quoted(shown) + " ;" + e + e;
  if (banner)
    s += std::string("/* The following line should contain the directory in which you wish your SAS file to be stored */") + e;
  s += "libname library " + single_quoted(path_dir(t, t->out_path)) + " ;" + e + e;
  if (banner) s += std::string("/* The following line contains the name (without the extension) for your SAS dataset */") + e;
  s += "%LET dataset = " + dataset_name(t) + " ;" + e + e;
  if (hs_mangle_names(t, t->old_version ? 8 : 32, 1, nullptr, "vA-Za-z_", "_A-Za-z0-9", "0A-Za-z0-9_", "0-9", 0) != 0)
    Put_err(t, "Cannot make the variable names valid SAS names", nullptr);
  bool labels = false, miss = false, dates = false, ints = false, vlabels = false;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    labels |= v->label && *v->label;
    miss |= has_miss(v);
    dates |= is_date_type(v);
    ints |= is_int_type(v);
    vlabels |= v->n_vlabels > 0;
  }
  bool o69 = opt_int(t, 69) != 0;
  std::vector<std::pair<dict_var *, std::string>> sets;
  if (vlabels) {
    if (o69) s += std::string(" /* Remove this line and the one at the end of this block to include value labels. ") + e;
    write_formats(t, s, o69 ? 13 : 5, &sets);
    if (o69) s += std::string(" Remove this line to include value labels. */") + e;
  }
  // The data step.
  s += std::string("DATA library.&dataset ;") + e;
  s += "INFILE datafile LRECL=" + std::to_string(fp.out_reclen) + ";" + e;
  s += std::string("INPUT") + e;
  wa_list w;
  wa_open(t, s, 3, 25, 80, &w);
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    const char *inf = v->stype == 1 ? "$" : v->stype == 7 ? "DATE11." : v->stype == 9 ? "DATETIME18." : v->stype == 8 ? "TIME." : "";
    std::string it = "   " + std::string(v->name) + " " + inf;
    if (!is_date_type(v)) {
      it += " " + std::to_string(v->out_pos + 1);
      if (v->out_width > 1) it += "-" + std::to_string(v->out_pos + v->out_width);
    }
    wa_write(&w, it);
  }
  wa_write(&w, " ;");
  wa_close(&w);
  if (labels) {
    s += std::string("LABEL") + e;
    dict_var *last = nullptr;
    for (dict_var *v = fp.dict; v; v = v->next) last = v;
    for (dict_var *v = fp.dict; v; v = v->next) {
      if (!v->selected || !v->label || !*v->label) continue;
      s += "   " + std::string(v->name) + " = " + single_quoted(plain(v->label, t->old_version ? 40 : 256)) + (v == last ? " ;" : "") + e;
    }
    if (!last || !last->selected || !last->label || !*last->label) s += std::string(";") + e;
  }
  if (miss) {
    if (o69) s += std::string(" /* Remove this line and the one at the end of this block to include user missing values ") + e;
    else s += std::string(" /* User Missing Value Specifications */") + e;
    for (dict_var *v = fp.dict; v; v = v->next) {
      if (!v->selected || !has_miss(v)) continue;
      std::string n = v->name, line = "  IF " + n + " ";
      bool any = false;
      for (int k = 0; k < 3 && v->miss_kind[k]; k++) {
        std::string part;
        switch (v->miss_kind[k]) {
          case 1: part = "= " + num(v->miss_val[k]); break;
          case 2: part = ">= " + num(v->miss_val[k]); break;
          case 3: part = "<= " + num(v->miss_val[k]); break;
          case 4:
            if (k < 2 && v->miss_kind[k + 1] == 4) {
              part = ">= " + num(v->miss_val[k]) + " AND " + n + " <= " + num(v->miss_val[k + 1]);
              k++;
            }
            break;
          default: break;
        }
        if (part.empty()) continue;
        line += (any ? " OR " + n + " " : "") + part;
        any = true;
      }
      s += line + " THEN " + n + " =. ;" + e;
    }
    if (o69) s += std::string(" Remove this line to include user missing values */") + e;
  }
  if (dates) write_txt_fmts(t, s, nullptr);
  if (vlabels) {
    if (o69) s += std::string(" /* Remove this line and the one at the end of this block to include value labels ") + e;
    write_txt_fmts(t, s, &sets);
    if (o69) s += std::string(" Remove this line to include value labels */") + e;
  }
  if (ints) {
    s += std::string("LENGTH") + e;
    wa_list f;
    wa_open(t, s, 3, 25, 80, &f);
    for (dict_var *v = fp.dict; v; v = v->next)
      if (v->selected && is_int_type(v))
        wa_write(&f, "   " + std::string(v->name) + " " + (v->stype == 2 ? "3" : v->stype == 3 ? "4" : "6"));
    wa_write(&f, " ;");
    wa_close(&f);
  }
  s += std::string(e) + "RUN ;" + e;
  io_write(fp.out, s.data(), static_cast<int64_t>(s.size()));
  close_output_part(t, fp.out, t->out_path);
  if (opt_int(t, 64)) return 0;
  fp.out = io_std_create_excl(data.c_str(), 1, 8192);
  note_made_file(t, data);
  if (!fp.out)
    put_err_ext(t, "%s%s%s", "ERROR: \t",
                ("Cannot open output file: " + data + ". \n\tPossible reason - requested file has <READ ONLY> attribute. ")
                    .c_str(),
                "\n\tProcessing will be stopped.");
  return 0;
}

// Creates the format program: at option 1's path (file-name macros
// expanded) or at the output's path with the extension ".sas"; null when
// it cannot be made, or when it would go beside an output that is not a
// regular file.
io_stream *open_cmd_file(td *t) {
  bool named = t->opt_is_str[1] && t->opt_str[1];
  if (!named && !t->fp.out_beside_ok) return nullptr;
  std::string path;
  if (named) path = t->opt_str[1];
  else make_out_spec(t, t->out_path, nullptr, &path, ".sas");
  if (t->opt_is_str[1]) sub_macro(t, path);
  return io_std_create_excl(path.c_str(), 1, 8192);
}

int write_sas_fmts(td *t) {
  bool any = false;
  for (dict_var *v = t->fp.dict; v; v = v->next) any |= v->selected && v->n_vlabels;
  if (!any) return 0;
  bool named = t->opt_is_str[1] && t->opt_str[1];
  // A program beside the data set is made only beside a regular file.
  if (!named && !t->fp.out_beside_ok) return -1;
  std::string s;
  write_formats(t, s, 3, nullptr);
  io_stream *out = open_cmd_file(t);
  if (!out) return -1;
  io_write(out, s.data(), static_cast<int64_t>(s.size()));
  bool bad = (out->error & 1) != 0;
  if (io_close(out) != 0) bad = true;
  return bad ? -1 : 0;
}

namespace {
struct registrar {
  registrar() { register_format_writer(40, write_sas_prog, write_gfixed, nullptr); }
} const registered;
}  // namespace

}  // namespace dcv
