// SAS user formats as value labels: after the dictionary of a SAS input the
// variables that name a user format get that format's single values as
// value labels, read from a format catalog (sas7bcat) or from a format
// control data set (a transport member or a version 6 data set) through a
// second environment.  A ".loc" file lists several format files; each entry
// is resolved against the list file's directory and opened for reading only.
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "sas_catalog.h"
#include "sas_cport.h"

namespace dcv {

namespace {

// Finds the format file for an input, reads it and hangs the single values of its formats on the
// variables that need them. get_sas_fmts settles the path, checks access and hands the file to
// get_sas_fmts_int, which picks the catalog, CPORT catalog or control data set reader by the
// path's text. The readers ask needed_format what a variable wants, build one_value lists and pass
// them to attach, which copies them into the pool of the main environment. Missing formats bring
// warnings or messages, while failures stop the run unless formats_go_on is set.
constexpr uint32_t C_ERROR = 0xF, C_WARN = 0xFFFFFF0, C_INFO = 0x30000000;
const char *const G = "\n\tProcessing will be continued without user defined formats,\n\tresult will contain raw/incomplete data.";
const char *const S = "\n\tProcessing will be stopped.";

void say(td *t, uint32_t cls, const std::string &text) {
  const char *prefix = cls == C_ERROR ? "ERROR: \t" : cls == C_WARN ? "WARNING:" : cls == C_INFO ? "INFO: \t" : "DATA: \t";
  info_msg(t, cls, prefix, text.c_str());
}

// The user format a variable names ("" when it needs none).
std::string needed_format(const dict_var *v) {
  // A variable that already has labels needs nothing, so labels attached from one format file are
  // not replaced by a later one.
  if (v->n_vlabels || !v->native_fmt[0]) return "";
  // Built-in numeric and date formats describe display only and have no labels to look up.
  if (is_sas_nfmt(v->native_fmt) || is_sas_date_fmt(v->native_fmt)) return "";
  // The name is returned bare, "$SEX" as "SEX"; the catalog readers put the "$" back in their keys
  // by looking at native_fmt again.
  const char *n = v->native_fmt[0] == '$' ? v->native_fmt + 1 : v->native_fmt;
  return n;
}

// A code outside 0 to 63 counts as not set, and the range test must come first because the code
// indexes the arrays.
bool opt_is_set(td *t, int code) { return code >= 0 && code < 64 && (t->opt_is_str[code] || t->opt_val[code]); }
std::string opt_text(td *t, int code) {
  return code >= 0 && code < 64 && t->opt_is_str[code] && t->opt_str[code] ? t->opt_str[code] : "";
}

// Exactly one of x and s holds the value, as is_str tells; x is left unset for strings and must
// not be read then.
struct one_value {
  bool is_str;
  double x;
  std::string s, label;
};

// Attaches a format's values to a variable, chaining it to the format's
// earlier sharers.
void attach(td *t, dict_var *v, const std::string &set_name, const std::vector<one_value> &vals, dict_var **last,
            int *uses) {
  // A format without usable values still asks for room for one label, so the request is never for
  // zero bytes. The strings are copied to the pool as well, so the caller may drop its list and
  // close its file afterwards.
  auto *vl = static_cast<value_label *>(Pool_alloc(t, sizeof(value_label) * (vals.size() ? vals.size() : 1), 1, -1));
  for (size_t i = 0; i < vals.size(); i++) {
    if (vals[i].is_str) {
      vl[i].svalue = Pool_strdup(t, vals[i].s.c_str());
      vl[i].value_len = static_cast<int>(vals[i].s.size());
    } else {
      vl[i].value = vals[i].x;
    }
    vl[i].text = Pool_strdup(t, vals[i].label.c_str());
  }
  v->vlabels = vl;
  // The count field has 16 bits, so it is capped: 70000 values would otherwise wrap to 4464.
  v->n_vlabels = static_cast<uint16_t>(std::min<size_t>(vals.size(), 65535));
  v->vlab_name = Pool_strdup(t, set_name.c_str());
  // Numbers start at 1: three variables sharing a format get 1, 2 and 3 and are linked in that
  // order. The counter and last pointer belong to the format's own record, so they must outlive
  // the whole walk over the dictionary.
  v->vl_share_no = ++*uses;
  if (*last) (*last)->vl_next = v;
  *last = v;
  t->fp.vlab_present = 1;
}

std::string cut_string(td *t, std::string s) {
  // Exactly 32768 bytes pass untouched; a longer value is shortened with a warning and still gets
  // its label.
  if (s.size() > 32768) {
    s.resize(32768);
    say(t, C_WARN, " SAS catalog: Length of the variable value will be limited to 32768 bytes");
  }
  return s;
}

// Formats from a catalog: 0, or -1 with the message in msg_buf.
int get_cat_fmts(td *t, const std::string &path) {
  say(t, C_INFO, "SAS catalog (" + path + " ) will be processed.");
  sas_catalog *c = nullptr;
  int st = sas_read_and_process_catalog(path.c_str(), &c, nullptr);
  // st holds what ends the work, while last holds the status of the latest lookup, where 28 means
  // the entry is not in the catalog. Keeping them apart lets a missing format go by without
  // failing the run.
  int found = 0, last = st;
  if (st == 0 && sas_get_all_entries_num(c) == 0) {
    // A catalog without entries is no failure: the text is left in msg_buf and 0 is returned.
    snprintf(t->msg_buf, sizeof t->msg_buf, "SAS format catalog ( %s )\n\tcontains 0 user defined formats.",
             path.c_str());
    sas_clean_catalog_storage(c);
    return 0;
  }
  if (st == 0) {
    say(t, C_INFO, "SAS catalog contains " + std::to_string(sas_get_all_entries_num(c)) + " entries.");
    for (dict_var *v = t->fp.dict; v && st == 0; v = v->next) {
      std::string name = needed_format(v);
      if (name.empty()) continue;
      // A character format is looked up with its "$".
      std::string key = v->native_fmt[0] == '$' ? "$" + name : name;
      say(t, C_INFO, "SAS catalog:looking for <" + key + ">");
      int idx;
      last = sas_get_entry_info_by_name_ex(t, c, key.c_str(), &idx, nullptr);
      if (last == 28) {
        say(t, C_WARN, "SAS catalog:<" + key + ">  entry is not present in the catalog");
        continue;
      }
      if (last) {
        st = last;
        break;
      }
      // The entry is counted twice, first with mask 0 and then with 0x3F, the mask used again to
      // fetch the items. With 10 items of which 8 are usable, the warning speaks of 2 ignored
      // ones.
      int all = 0, usable = 0;
      int r = sas_get_num_items_from_entry_by_index(c, idx, 0, &all);
      if (r == 0) r = sas_get_num_items_from_entry_by_index(c, idx, 0x3F, &usable);
      if (r == 17) continue;  // nothing usable
      if (r) {
        st = last = r;
        break;
      }
      if (all != usable || !usable)
        say(t, C_WARN, "SAS catalog:<" + key + "> contains " + std::to_string(all - usable) + " ignored items. ");
      std::vector<cat_item> items;
      r = sas_get_items_labels_from_entry_by_index(c, idx, 0x3F, usable ? usable : 1, &items);
      if (r) {
        st = last = r;
        break;
      }
      std::vector<one_value> vals;
      for (auto &it : items) {
        if ((it.flags & 0x20) || it.start != it.end) continue;  // ranges and the other values
        one_value ov;
        ov.label = it.label;
        if (it.attribute == 1) {
          // A numeric value is eight raw bytes; any other length is skipped, which keeps the
          // indexes of the reversal below within the string.
          if (it.start.size() != 8) continue;
          unsigned char b[8];
          for (int i = 0; i < 8; i++) b[i] = static_cast<unsigned char>(it.start[7 - i]);  // big-endian
          double x;
          memcpy(&x, b, 8);
          x = sas_convert_double(x);
          // Missing values get no label here, and the test follows the conversion because it works
          // on the finished double.
          if (check_sas_miss(t, &x, 8, 0, 0)) continue;
          ov.is_str = false;
          ov.x = x;
        } else {
          std::string s = cut_string(t, it.start);
          while (s.size() > 1 && s.back() == ' ') s.pop_back();
          // Blanks were trimmed first, keeping one character so that an all-blank value stays a
          // single blank. Without option 95 the value is then held to 16 bytes.
          if (!opt_int(t, 95) && s.size() > 16) s.resize(16);
          ov.is_str = true;
          ov.s = s;
        }
        vals.push_back(ov);
      }
      cat_entry &e = c->entries[static_cast<size_t>(idx)];
      // The sharing state sits in the catalog entry, so the catalog can be released only after the
      // loop over the variables.
      attach(t, v, name, vals, &e.last_var, &e.uses);
      found++;
      say(t, C_INFO, "<" + key + "> - was processed");
    }
  }
  if (c) sas_clean_catalog_storage(c);
  // Formats that were not found lead to a message but still to 0; the two texts tell whether
  // anything was attached at all.
  if (st == 0 && last == 28) {
    if (found)
      snprintf(t->msg_buf, sizeof t->msg_buf,
               "Not all required formats were found in the input catalog:\n\t%s or they could be ignored \n\tbecause "
               "they have unsupported specification.",
               path.c_str());
    else
      snprintf(t->msg_buf, sizeof t->msg_buf,
               "SAS format catalog ( %s )\n\tdoes not contain required formats or\n\tthey could be ignored because "
               "they have unsupported specification.",
               path.c_str());
    return 0;
  }
  if (st == 0) return 0;
  snprintf(t->msg_buf, sizeof t->msg_buf,
           "SAS format catalog ( %s )\n\twas processed with error (%d );\n\tplease try again or email a complete "
           "description of your problem to technical support.",
           path.c_str(), st);
  return -1;
}

// One format of a control data set; last and uses carry the chain of variables sharing it from one
// attach call to the next.
struct fmt_entry {
  std::string name;
  bool chr;
  std::vector<one_value> vals;
  dict_var *last = nullptr;
  int uses = 0;
};

std::string cell(int h, int k) {
  void *p;
  int type;
  // A failed read and a missing value both come back as empty text, so callers cannot tell them
  // apart.
  if (DCV_GetVarData(h, k, &p, &type) != 0 || DCV_GetVarMissing(h, k)) return "";
  if (type == 2) return static_cast<const char *>(p);
  char b[64];
  // Seventeen significant digits are enough for strtod to restore the same double in
  // read_sas_records; 0.1 is written as 0.10000000000000001.
  snprintf(b, sizeof b, "%.17g", *static_cast<double *>(p));
  return b;
}

// Builds the format list from a control data set read by environment h.
int read_sas_records(td *t, int h, std::vector<fmt_entry> *out) {
  td *f = get_handle_to_td(h);
  int n = f ? f->fp.n_vars : 0;
  // Columns are taken by position, not by name, and the highest one read is 16, so at least 17
  // variables must exist. A null environment counts as having none.
  if (n < 17) {
    // A message already present is kept, which is why get_ctl_fmts empties the buffer before
    // calling.
    if (!t->msg_buf[0]) snprintf(t->msg_buf, sizeof t->msg_buf, "%s", "Some of mandatory variables have not been found in the file.");
    return -1;
  }
  while (DCV_ReadRecord(h) == 0) {
    std::string name = cell(h, 0), start = cell(h, 1), end = cell(h, 2), label = cell(h, 3), type = cell(h, 13),
                hlo = cell(h, 16);
    while (!hlo.empty() && hlo.back() == ' ') hlo.pop_back();
    // Only plain single values pass: a type of N or C, nothing but blanks in the seventeenth
    // column, and equal start and end. The comparison is of text, which works for numeric cells
    // too because equal numbers are printed alike.
    if ((type != "N" && type != "C") || !hlo.empty() || start != end) continue;
    if (name.size() > 8) name.resize(8);
    one_value ov;
    ov.label = label;
    if (type == "N") {
      char *endp;
      double x = strtod(start.c_str(), &endp);
      // strtod gives 0 for text that is no number, so a zero is believed only if the text has a 0
      // in it: "0.0" is kept and "." is skipped.
      if (x == 0 && start.find('0') == std::string::npos) continue;
      ov.is_str = false;
      ov.x = x;
    } else {
      std::string s = cut_string(t, start);
      // The cut comes before the trimming, so blanks exposed at the new end go too; an all-blank
      // value becomes empty here.
      if (!opt_int(t, 95) && s.size() > 16) s.resize(16);
      while (!s.empty() && s.back() == ' ') s.pop_back();
      for (char &ch : s)
        if (ch == '"') ch = '\'';
      ov.is_str = true;
      ov.s = s;
    }
    // Only neighbouring rows are grouped, so the rows of a format must stand together. A name that
    // returns later opens a second entry, which lookup_fmts does not reach because it stops at the
    // first match.
    if (out->empty() || out->back().name != name) out->push_back({name, type == "C", {}, nullptr, 0});
    out->back().vals.push_back(ov);
  }
  // No usable row at all counts as failure, even when the data set itself was read without
  // trouble.
  return out->empty() ? -1 : 0;
}

// The list is taken by reference and not const because attach updates the sharing state in its
// entries. The returned count matters: get_ctl_fmts treats 0 as a failure.
int lookup_fmts(td *t, std::vector<fmt_entry> &list, int type) {
  const char *src = type == 12 ? "SAS Transport file" : type == 49 ? "SAS CPORT dataset" : "SAS dataset";
  int count = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    std::string name = needed_format(v);
    if (name.empty()) continue;
    say(t, C_INFO, std::string(src) + ":looking for <" + name + ">");
    bool any = false;
    for (auto &f : list) {
      // Names match without regard to case, and without the "$", which needed_format has removed.
      if (strcasecmp(f.name.c_str(), name.c_str()) != 0) continue;
      say(t, C_INFO, std::string(src) + ":<" + name + "> - was processed");
      attach(t, v, name, f.vals, &f.last, &f.uses);
      count++;
      any = true;
      break;
    }
    if (!any) say(t, C_WARN, std::string(src) + ":<" + name + ">  entry is not present in the catalog");
  }
  say(t, C_INFO, std::to_string(count) + " formats from " + src + " were processed");
  return count;
}

// Chooses the data-set member of a control file in the format environment
// f: a transport file (type 12) through its member list, a CPORT file
// (type 49) by scanning its members and taking the data set of that name; a
// SAS data set (type 129) is its own member.  0, or the member reader's
// status.
int select_CPORT_dat_member_to_process(td *f, const std::string &member, int type) {
  if (type == 12) return select_sasmem(f, member.c_str());
  if (type == 49) {
    // The members must be scanned before one can be selected by name. The last argument 1 asks for
    // a data set, where the catalog selection passes 2.
    int st = scpr_get_pmembers(f);
    return st != 0 ? st : scpr_select_member_by_name(f, member.c_str(), 1);
  }
  return 0;
}

// Formats from a control data set; 0, or -1 with the stopping text in err.
int get_ctl_fmts(td *t, const std::string &path, std::string *err) {
  std::string ext;
  splitpath(path, nullptr, nullptr, nullptr, &ext);
  // The mark may stand anywhere in the path, directories included, and is tested in this order:
  // fmts.xpt gives 12, fmts.stc gives 49 and a path with no mark gives 129.
  int type = path.find("xpt") != std::string::npos || path.find("tpt") != std::string::npos ? 12
             : path.find("stc") != std::string::npos                                        ? 49
                                                                                            : 129;
  int h = DCV_OpenEnvironment();
  // Every failure goes through here, so formats_go_on is weighed in one place: when set, the text
  // is only reported and the result is 0; otherwise err is filled and the caller stops. A result
  // of 0 therefore does not prove that formats were attached.
  auto fail = [&](const std::string &text) {
    if (t->formats_go_on) {
      say(t, C_ERROR, text + G);
      return 0;
    }
    *err = "\n\t" + text + S;
    return -1;
  };
  if (h < 0) return fail(path + ";\n\tNew enviroment was not created, please try again later.");
  td *f = get_handle_to_td(h);
  // The second environment borrows the reporting settings of the first, so its messages reach the
  // same receiver under the same mask.
  f->info_fn = t->info_fn, f->info_on = t->info_on, f->info_mask = t->info_mask, f->info_user = t->info_user;
  int r = 0;
  if (DCV_OpenInputFile(h, type, path.c_str()) != 0) {
    r = fail("Problem with opening format file: " + path + ";" + DCV_GetErrorMsg(h));
  } else {
    std::string member = opt_text(t, 90).empty() ? "SAS_FMTS" : opt_text(t, 90);
    if (select_CPORT_dat_member_to_process(f, member, type) != 0) {
      r = fail("The requested member-dataset [" + member + "] is invalid.");
    } else if (DCV_ReadDict(h) < 0) {
      r = fail("Problem with reading dictionary of format file\n\t" + path + ";" + DCV_GetErrorMsg(h));
    } else {
      if (type != 129) say(t, C_INFO, "Dataset " + path + "/" + member + (opt_text(t, 90).empty() ? " (name by default) will be processed." : " will be processed."));
      // Since read_sas_records addresses columns by position, all variables are selected, and this
      // must precede the start of reading.
      DCV_SelectAllVars(h);
      DCV_InitReadOnly(h);
      std::vector<fmt_entry> list;
      t->msg_buf[0] = 0;
      if (read_sas_records(t, h, &list) < 0)
        r = fail(std::string("Problem with reading dictionary of format file.\n\t") + t->msg_buf);
      else if (lookup_fmts(t, list, type) == 0)
        r = fail("No formats in the data file were matched to those in the \n\tformat file: " + path);
    }
  }
  // Failures after the environment was opened also arrive here. Their texts were built into
  // strings beforehand, so closing does not disturb them.
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
  return r;
}

// Chooses the catalog member of the CPORT file open in the format
// environment f (option 89, "FORMATS" by default) and reads its directory;
// 0, or -1 with the text saying why not.
int select_CPORT_cat_member_to_process(td *t, td *f, const std::string &path, std::string *text) {
  std::string member = opt_text(t, 89).empty() ? "FORMATS" : opt_text(t, 89);
  // The steps depend on each other: list the members, select the catalog, then read its directory.
  // Success is reported only when all three have returned 0.
  if (int st = scpr_get_pmembers(f); st != 0) {
    dcv_get_error_message(f, 1, st, 1, f->msg_buf, 0, sizeof f->msg_buf);
    *text = f->msg_buf;
  } else if (scpr_select_member_by_name(f, member.c_str(), 2) != 0) {
    *text = "INFO: \tSAS CPORT library: " + path + " does not contain member: " + member +
            (opt_text(t, 89).empty() ? "(used by default)." : "");
  } else if (int st2 = scpr_cat_check_and_read_dic_recs(f); st2 != 0) {
    *text = "SAS CPORT format catalog ( " + path + " )\n\twas processed with error (" + std::to_string(st2) + " );";
  } else {
    return 0;
  }
  return -1;
}

// Formats from the catalog member of a CPORT file; 0, or -1 with the text.
int get_cport_cat_fmts(td *t, const std::string &path, std::string *text) {
  int h = DCV_OpenEnvironment();
  if (h < 0) {
    *text = path + ";\n\tNew enviroment was not created, please try again later.";
    return -1;
  }
  td *f = get_handle_to_td(h);
  f->info_fn = t->info_fn, f->info_on = t->info_on, f->info_mask = t->info_mask, f->info_user = t->info_user;
  // The result starts as failure and turns to 0 only once a catalog member is ready, so the
  // branches above need only supply their text.
  int r = -1, found = 0, wanted = 0;
  if (DCV_OpenInputFile(h, 49, path.c_str()) != 0) {
    *text = "Problem with opening format file: " + path + ";" + DCV_GetErrorMsg(h);
  } else if (select_CPORT_cat_member_to_process(t, f, path, text) == 0) {
    say(t, C_INFO, "SAS CPORT catalog " + path + "will be processed");
    r = 0;
    for (dict_var *v = t->fp.dict; v && r == 0; v = v->next) {
      std::string name = needed_format(v);
      if (name.empty()) continue;
      wanted++;
      std::string key = v->native_fmt[0] == '$' ? "$" + name : name;
      say(t, C_INFO, "SAS CPORT catalog:looking for <" + key + ">");
      cport_object *o = nullptr;
      if (scpr_cat_info_by_name_ex(f, v, key.c_str(), &o) != 0) {
        say(t, C_WARN, "SAS CPORT catalog:<" + key + ">  entry is not present in the catalog");
        continue;
      }
      std::vector<cport_range> ranges;
      std::vector<cport_label> labels;
      int st = scpr_cat_get_items_labels_from_entry_by_index(f, *o, &ranges, &labels);
      std::vector<one_value> vals;
      for (auto &cr : ranges) {
        // If fetching the items failed, st is already set and no range is looked at.
        if (st) break;
        const cport_label *l = nullptr;
        // The search runs to the end, so with a repeated number the last label is taken.
        for (auto &x : labels)
          if (x.number == cr.label) l = &x;
        if (!l) {
          st = 24;  // a label number that names no label
          break;
        }
        // A NaN never equals itself, so a pair of NaNs is accepted explicitly. Without that, a
        // labelled missing value would be reported as a range and not reach the missing-value test
        // below.
        bool single = cr.kind == 1 ? cr.x_start == cr.x_end || (std::isnan(cr.x_start) && std::isnan(cr.x_end))
                                   : cr.s_start == cr.s_end;
        if (cr.flags != 0 || !single) {
          say(t, C_WARN, "SAS CPORT catalog:<" + key + "> : UDF(<NOT_ONE_TO_ONE>:<" + l->text + ">) - IGNORED");
          continue;
        }
        one_value ov;
        ov.label = l->text;
        if (cr.kind == 1) {
          if (check_sas_miss(t, &cr.x_start, 8, 0, 0)) {
            say(t, C_WARN, "SAS CPORT catalog:<" + key + "> : UDF(<MISSING VALUE>:<" + l->text + ">) - IGNORED");
            continue;
          }
          ov.is_str = false;
          ov.x = cr.x_start;
        } else {
          std::string sv = cr.s_start;
          // Unlike in the other readers, trailing blanks are kept; only the 16-byte limit applies,
          // so a 20-byte value loses its last four unless option 95 is set.
          if (!opt_int(t, 95) && sv.size() > 16) sv.resize(16);
          ov.is_str = true;
          ov.s = sv;
        }
        vals.push_back(ov);
      }
      // One bad item gives up the whole format and ends the walk; variables served earlier keep
      // their labels.
      if (st) {
        *text = "SAS CPORT format catalog ( " + path + " )\n\twas processed with error (" + std::to_string(st) + " );";
        r = -1;
        break;
      }
      attach(t, v, name, vals, &o->last_var, &o->uses);
      found++;
      say(t, C_INFO, "SAS CPORT catalog:<" + key + "> - was processed");
    }
    // Some or all formats missing is still success, with a text left in msg_buf for the caller.
    if (r == 0 && found < wanted)
      snprintf(t->msg_buf, sizeof t->msg_buf, "%s",
               (found ? "Not all required formats were found in the input catalog:\n\t" + path +
                            " or they could be ignored \n\tbecause they have unsupported specification."
                      : "SAS CPORT format catalog ( " + path +
                            " )\n\tdoes not contain required formats or\n\tthey could be ignored because they have "
                            "unsupported specification.")
                   .c_str());
  }
  // The catalog data hold the sharing state used in the loop, so they are released only now, and
  // before the environment is closed.
  scpr_cat_cleanup(f);
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
  return r;
}

// Reads one format file: 0 go on, -1 stop (text in err).
int get_sas_fmts_int(td *t, const std::string &path, std::string *err) {
  if (path.find("sas7bcat") != std::string::npos || path.find("sc7") != std::string::npos) {
    // The buffer is emptied first because the failure text below is taken from it.
    t->msg_buf[0] = 0;
    if (get_cat_fmts(t, path) == 0) return 0;
    if (t->formats_go_on) {
      say(t, C_ERROR, std::string(t->msg_buf) + G);
      return 0;
    }
    *err = std::string("\n\t") + t->msg_buf + S;
    return -1;
  }
  if (path.find("stc") == std::string::npos || !opt_text(t, 90).empty()) return get_ctl_fmts(t, path, err);
  // A CPORT file's catalog member.
  std::string text;
  if (get_cport_cat_fmts(t, path, &text) == 0) return 0;
  // get_cport_cat_fmts only supplies a text, so the choice between going on and stopping is made
  // here, whereas get_ctl_fmts makes it itself.
  if (t->formats_go_on) {
    say(t, C_ERROR, text + G);
    return 0;
  }
  *err = "\n\t" + text + S;
  return -1;
}

// 0 go on, 1 skip this file, -1 stop (text in err).
int sas_fmt_check_file_access(td *t, const std::string &path, std::string *err, bool from_list) {
  if (access(path.c_str(), R_OK) == 0) {
    say(t, C_INFO, "The file " + path + " with user defined formats will be processed");
    return 0;
  }
  // With option 2 at zero or less an unreadable file is not reported, so 0 does not promise that
  // the file can be opened; get_sas_fmts tests access again before reading a single file.
  if (opt_int(t, 2) <= 0) return 0;
  if (from_list) {
    // An entry of a list that cannot be read is passed over with a warning.
    say(t, C_WARN, "Cannot find format file: " + path +
                       "\n\tProcessing will be continued, but without processing\n\tof the user defined formats, "
                       "stored in this file.");
    return 1;
  }
  say(t, C_ERROR, "Cannot find format file: " + path + G);
  // A missing single file is passed over if catalog_go_on is set or the query answers 1. Any other
  // answer stops the run, and so does having no query function.
  if (t->catalog_go_on) return 1;
  if (t->query_fn) {
    if (t->query_fn(2, path.c_str(), 0, t->query_user) == 1) return 1;
    *err = "\n\tUser canceled the current operation.";
    return -1;
  }
  char b[600];
  // snprintf cuts a very long path to fit the buffer, so the message may end early.
  snprintf(b, sizeof b, "\n\tCannot open file: %s, this version of dcv does\nnot work without catalog, if it was set.",
           path.c_str());
  *err = b;
  return -1;
}

}  // namespace

int formats_are_needed(td *t) {
  for (dict_var *v = t->fp.dict; v; v = v->next)
    if (!needed_format(v).empty()) return 1;
  return 0;
}

int get_sas_fmts(td *t) {
  t->err_flag = 0;
  t->msg_buf[0] = 0;
  // When no variable needs a format, no path is built or tested, so an absent format file goes
  // unmentioned.
  if (!formats_are_needed(t)) return 0;
  std::string drive, dir, name, ext;
  splitpath(t->in_path, &drive, &dir, &name, &ext);
  // The directory is joined to the file name as it is, so it must end with its separator: "/data/"
  // leads to "/data/formats.sas7bcat".
  std::string here = opt_int(t, 14) || (drive.empty() && dir.empty()) ? "./" : drive + dir;
  std::string path;
  if (!opt_is_set(t, 3)) path = here + "formats.sas7bcat";
  else if (!opt_text(t, 3).empty()) {
    path = opt_text(t, 3);
    sub_macro(t, path);
  } else {
    // Option 3 set without text selects a file with the input's own extension; for an input ending
    // in .xpt that is sas_fmts.xpt.
    path = here + "sas_fmts" + ext;
  }
  std::string err;
  int result = 0;
  if (path.find(".loc") != std::string::npos) {
    std::ifstream list(path);
    if (!list) {
      err = "\n\tCannot open the file  " + path + "\n\tcontaining the list of files with user defined formats.\n\t";
      say(t, C_ERROR, err);
      return -1;
    }
    std::string ldir;
    splitpath(path, &drive, &ldir, nullptr, nullptr);
    std::string line;
    while (std::getline(list, line)) {
      while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
      if (line.empty()) continue;
      // A relative entry names a file beside the list file.
      std::string entry = line[0] == '/' ? line : drive + ldir + line;
      int a = sas_fmt_check_file_access(t, entry, &err, true);
      if (a < 0) {
        result = -1;
        break;
      }
      if (a == 1) continue;
      // Entries are read in list order, and variables labelled by one are passed over in the next,
      // so the earlier file wins. Unless option 2 is 1, entries are only checked for access. The
      // first failing entry ends the list.
      if (opt_int(t, 2) == 1 && get_sas_fmts_int(t, entry, &err) != 0) {
        result = -1;
        break;
      }
    }
    // The loop also ends at the normal end of the file; only bad() shows that reading itself
    // failed.
    if (list.bad()) {
      say(t, C_ERROR, "\n\tError of reading of the file  " + path +
                          "\n\tcontaining the list of files with user defined formats.\n\t");
      return -1;
    }
  } else {
    int a = sas_fmt_check_file_access(t, path, &err, false);
    if (a < 0) result = -1;
    else if (a == 0 && access(path.c_str(), R_OK) == 0) {
      // Option 2 at 1 reads the file without asking; otherwise the query function must answer 1,
      // and with no such function the file is left unread and the result stays 0.
      if (opt_int(t, 2) == 1 || (t->query_fn && t->query_fn(5, path.c_str(), 0, t->query_user) == 1))
        result = get_sas_fmts_int(t, path, &err);
    }
  }
  say(t, C_INFO, "The file " + path + " was already processed.");
  // The helpers only fill err, and it is issued once here. The text goes in as an argument because
  // a path may contain percent signs.
  if (!err.empty()) Put_err(t, "%s", err.c_str());
  return result;
}

}  // namespace dcv
