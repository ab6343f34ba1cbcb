// The variable dictionary: records, layout, lookup and keep/drop selection.
#include <cctype>
#include <cmath>
#include <fstream>
#include <sstream>

#include "dcv.h"
#include "formats/formats.h"

namespace dcv {

// Links n fresh records in the order the pool hands them out and leaves t->fp.dict at the first.
// With n of 0 the loop does not run and the head stays null.
int allocdict(td *t, int n) {
  t->fp.n_alloc_vars = n;
  Dpool_init(t);
  dict_var *last = nullptr;
  t->fp.dict = nullptr;
  for (int i = 0; i < n; i++) {
    dict_var *v = Dpool_alloc(t);
    if (last) last->next = v;
    else t->fp.dict = v;
    last = v;
  }
  // The cursor that dictbynumb keeps may still point into the previous list, so it is marked
  // invalid before anyone looks up a number in the new one.
  t->fp.cur_index = -1;
  t->fp.n_by_number = 0;
  return 0;
}

// Puts a new record right after last. With a null last it goes to the end of the list, found by
// walking all links, and with an empty list it becomes the head whatever last is. Passing the real
// last record avoids the walk.
dict_var *add_new_var(td *t, dict_var *last) {
  dict_var *v = Dpool_alloc(t);
  if (!last || !t->fp.dict) {
    if (t->fp.dict && !last) {
      // append at the end of an existing list
      dict_var *e = t->fp.dict;
      while (e->next) e = e->next;
      e->next = v;
    } else {
      t->fp.dict = v;
    }
  } else {
    // The new record takes over last's successor before last is pointed at it; in the other order
    // the tail of the list would be lost.
    v->next = last->next;
    last->next = v;
  }
  t->fp.n_alloc_vars++;
  // An insertion shifts the numbers of the records after it, so the remembered position no longer
  // fits.
  t->fp.cur_index = -1;
  t->fp.n_by_number = 0;
  return v;
}

// Cuts the list after the n-th record and returns that record, the new end. With n of 3 the walk
// follows two links and ends the list at the third record. The records cut off are unlinked, not
// released here.
dict_var *trim_dict(td *t, int n) {
  if (!t->fp.dict) return nullptr;
  t->fp.n_alloc_vars = n;
  dict_var *v = t->fp.dict;
  for (int i = 1; i < n && v->next; i++) v = v->next;
  v->next = nullptr;
  t->fp.cur_index = -1;
  t->fp.n_by_number = 0;
  return v;
}

// Counts by following the links, so the result is the true length whatever n_alloc_vars says.
int n_dict(td *t) {
  int n = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next) n++;
  return n;
}

// Finds a record by its number, counted from 0, and returns -1 for a negative number or one past
// the end. The last hit is kept in cur_index and cur_var, so a caller going upward through the
// numbers moves one link per call instead of starting over.
int dictbynumb(td *t, int number, dict_var **out) {
  *out = nullptr;
  if (number < 0 || !t->fp.dict) return -1;
  dict_var *v;
  int i;
  // The links run forward only, so the cursor helps just for the same or a higher number; a lower
  // one has to start again at the head.
  if (t->fp.cur_index >= 0 && t->fp.cur_var && number >= t->fp.cur_index) {
    v = t->fp.cur_var;
    i = t->fp.cur_index;
  } else {
    v = t->fp.dict;
    i = 0;
  }
  while (v && i < number) {
    v = v->next;
    i++;
  }
  // A number past the end leaves the cursor at the last good hit.
  if (!v) return -1;
  t->fp.cur_index = i;
  t->fp.cur_var = v;
  *out = v;
  return 0;
}

// Turns a storage type into a class value that is a single bit: text 2, the five numeric types 1,
// and 4, 8 and 16 for types 7, 8 and 9. An unknown type gives 0.
int ttype_of_stype(int stype) {
  switch (stype) {
    case 1: return 2;
    case 2: case 3: case 4: case 5: case 6: return 1;
    case 7: return 4;
    case 8: return 8;
    case 9: return 16;
    default: return 0;
  }
}

// Gives each variable its offset in the data record and returns the length of the laid-out part, a
// multiple of 8. The room needed beyond that goes to fp.rec_extra, so whoever allocates the record
// must add the two. Selection has to be settled first, since it decides what is laid out.
int calc_offsets(td *t) {
  auto &fp = t->fp;
  fp.n_sel = 0;
  fp.n_num = fp.n_str = 0;
  uint64_t off = 0;
  uint64_t left_out = 0;
  int maxw = opt_int(t, 83);
  fp.has_compute = false;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (v->compute) fp.has_compute = true;
    // A variable marked as needed is selected here even if a drop list had cleared it, and it
    // stays selected afterwards.
    if (v->needed) v->selected = 1;
    // Mode 2 lays out all variables, selected or not.
    if (!v->selected && fp.mode != 2) {
      // Left out of the record: a spare slot of its own after the record's
      // (below), where a number given to it goes, and no room for text.
      v->slot_width = 0;
      v->miss = 1;
      left_out++;
      continue;
    }
    v->name_len = static_cast<uint16_t>(strlen(v->name));
    unsigned slot;
    if (v->stype == 1) {
      fp.n_str++;
      v->offset = static_cast<uint32_t>(off);
      // Width plus terminator, rounded up to an even size: widths 4 and 5 both give 6. The offset
      // then moves on by the reserve here and by the slot below, so a string of width 5 at offset
      // 0 leaves off at 12.
      unsigned reserve = (v->print_width + 1u + 1u) & ~1u;
      off += reserve;
      slot = reserve;
      // The whole value up to 32767 bytes (the largest width any format
      // holds) and its terminator; each writer holds it to its own format's
      // limit.  A non-zero option 83 limits it further, to values of that
      // many bytes.
      unsigned lim = maxw == 0 ? 32768u : maxw < 0 ? ~0u : static_cast<unsigned>(maxw) + 1u;
      if (slot > lim) slot = lim;
    } else if (v->stype <= 9) {
      fp.n_num++;
      // Doubles start on a multiple of 8; after a string that ended at 12 the next number goes to
      // 16.
      off = (off + 7) & ~uint64_t(7);
      v->offset = static_cast<uint32_t>(off);
      slot = t->complex_mode ? 16 : 8;
    } else {
      char num[16];
      snprintf(num, sizeof num, "%d", v->stype);
      // No slot size has been set on this branch, so the code below relies on this call not
      // returning.
      put_err_ext(t, "Internal Error -- Unsupported Type %d - variable: %s", v->stype, v->name);
    }
    v->slot_width = static_cast<uint16_t>(slot);
    off += slot;
    fp.n_sel++;
  }
  off = (off + 7) & ~uint64_t(7);
  // The record is allocated with more room than the layout: 8 bytes, so
  // that a number given to a text slot narrower than 8 bytes at its end
  // (DCV_SetVarDouble takes any variable) stays inside it, then the spare
  // slots of the variables left out.
  uint64_t extra = 8;
  if (left_out) {
    const unsigned spare = t->complex_mode ? 16 : 8;
    // The spare slots can be placed only now that the final length is known. With off at 40 and
    // two variables left out, in simple mode, they get offsets 48 and 56, and rec_extra ends at
    // 24.
    for (dict_var *v = fp.dict; v; v = v->next) {
      if (v->selected || fp.mode == 2) continue;
      v->offset = static_cast<uint32_t>(off + extra);
      extra += spare;
    }
  }
  fp.rec_extra = static_cast<int>(extra);
  return static_cast<int>(off);
}

// Recounts the selection without touching the layout. Types 7 to 9 are counted in n_str here,
// while calc_offsets counts them in n_num, so the two sets of totals are not interchangeable.
int countvars(td *t) {
  auto &fp = t->fp;
  fp.n_sel = 0;
  fp.n_num = fp.n_str = 0;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    if (v->stype == 0) Put_err(t, "Internal Error - Unsupported type\n", nullptr);
    fp.n_sel++;
    if (v->stype >= 2 && v->stype <= 6) fp.n_num++;
    else fp.n_str++;
  }
  return fp.n_sel;
}

// Tells whether a variable may change its type. For the input types listed any change will do; for
// others the change must stay within text, numbers or dates and times. So 3 to 5 and 7 to 9 pass,
// 1 to 5 does not, and a type outside 1 to 9 is refused.
bool changes_ok(td *t, int from, int to) {
  int c = t->fp.in_type;
  if (c == 0 || c == 7 || c == 11 || c == 18 || c == 48) return true;
  auto cls = [](int s) { return s == 1 ? 1 : (s >= 2 && s <= 6) ? 2 : (s >= 7 && s <= 9) ? 3 : 0; };
  return cls(from) != 0 && cls(from) == cls(to);
}

// Changes the type of the first variable with this name, ignoring case. Returns 0 when done, -1
// for an unknown name and -2 when changes_ok refuses.
int set_type(td *t, const char *name, int stype) {
  for (dict_var *v = t->fp.dict; v; v = v->next)
    if (strcmpi(v->name, name) == 0) {
      if (!changes_ok(t, v->stype, stype)) return -2;
      v->stype = static_cast<uint16_t>(stype);
      // ttype is derived from stype, so both must change together.
      v->ttype = static_cast<uint16_t>(ttype_of_stype(stype));
      return 0;
    }
  return -1;
}

// Compares fp.n_sel with the limit of the output type, so calc_offsets or countvars must have run
// since the selection last changed. Returns 1 with a message set when there are too many.
int over_var_limit(td *t) {
  int lim = 0;
  switch (t->fp.out_type) {
    case 0: case 1: case 15: case 7: case 8: case 10: case 11: case 23: lim = 255; break;  // 48: the writer's own message
    case 5: lim = 32; break;
    case 6: lim = t->old_version ? 128 : 255; break;
    case 12: lim = 9999; break;
    // Stata/SE holds 32767 variables (the file's count is 16-bit)
    case 14: lim = is_stata_SE(t) ? 32767 : 2047; break;
    case 33: lim = 900; break;
    default: lim = 0;
  }
  // A limit of 0 means that nothing is checked for this output type. With out_type 0 and 300
  // selected variables, 300 is above 255 and the call returns 1.
  if (lim && t->fp.n_sel > lim) {
    if (t->fp.out_type == 14 && lim == 2047)
      set_msg(t, "Standard (Intercooled) Stata has limit of 2047 variables, you should select Stata/SE.");
    else
      set_msg(t, "Too many variables for output file type\n -- The limit is %d variables.", lim);
    return 1;
  }
  return 0;
}

// Picks a numeric storage type from decimals and width. Any decimals give 5; whole numbers give 2
// up to width 2, 3 up to width 4, 4 up to width 9 and 6 beyond. A negative decimals value is set
// to 0 in the record itself.
int num_type(dict_var *v) {
  if (v->decimals < 0) v->decimals = 0;
  if (v->decimals != 0) return 5;
  int w = v->print_width;
  if (w == 1 || w == 2) return 2;
  if (w == 3 || w == 4) return 3;
  // Width 0, where no width is known, is treated like widths 5 to 9.
  if (w == 0 || (w >= 5 && w <= 9)) return 4;
  return 6;
}

// Puts n at the end of name, cutting the name so that the result fits in max characters: INCOME
// with 12 and a max of 6 becomes INCO12. The buffer must have room for the terminator as well.
void inc_variable(char *name, int n, int max) {
  char num[16];
  int k = snprintf(num, sizeof num, "%d", n);
  int len = static_cast<int>(strlen(name));
  if (len + k > max) len = max - k;
  if (len < 0) len = 0;
  // The extra byte copied is the terminator that snprintf wrote after the digits.
  memcpy(name + len, num, static_cast<size_t>(k) + 1);
}

// Upper case; in each run of wildcard characters the "?" first and at most
// one "*".
std::string normalize_wc(const std::string &s) {
  std::string r;
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '?' || s[i] == '*') {
      int q = 0;
      bool star = false;
      while (i < s.size() && (s[i] == '?' || s[i] == '*')) {
        if (s[i] == '?') q++;
        else star = true;
        i++;
      }
      // Within a run the order of the characters does not change what it matches, so a*?*b can be
      // written as A?*B.
      r += std::string(static_cast<size_t>(q), '?');
      if (star) r += '*';
    } else {
      r += static_cast<char>(toupper(static_cast<unsigned char>(s[i++])));
    }
  }
  return r;
}

// Matches a whole name against a pattern, ignoring case.
bool match_wc(const char *p, const char *s) {
  // iterative matcher with backtracking to the last star
  const char *star = nullptr, *ss = nullptr;
  while (*s) {
    // A star in the pattern is kept out of the plain comparison, or it would be used up as an
    // ordinary character by a name that holds a star.
    if (*p == '?' || (*p && *p != '*' && toupper(static_cast<unsigned char>(*p)) ==
                                             toupper(static_cast<unsigned char>(*s)))) {
      p++;
      s++;
    } else if (*p == '*') {
      // The star first stands for nothing, and both positions are remembered for a retry.
      star = p++;
      ss = s;
    } else if (star) {
      // On a mismatch the last star takes in one more character and matching resumes after it. For
      // A*C against ABC, C fails on B, the star takes the B, and C then matches.
      p = star + 1;
      s = ++ss;
    } else {
      return false;
    }
  }
  while (*p == '*') p++;
  // The name is used up; stars left in the pattern can stand for nothing, anything else means no
  // match.
  return !*p;
}

static bool has_wc(const std::string &s) { return s.find_first_of("*?") != std::string::npos; }

static bool name_matches(const std::string &spec, const dict_var *v) {
  if (has_wc(spec)) return match_wc(spec.c_str(), v->name);
  return strcmpi(spec.c_str(), v->name) == 0;
}

// Sets selected to value for what one token names: a class such as _NUMBERS, a range, a wildcard
// pattern or a plain name. Returns how many variables were set, 0 when the name was not found, and
// -1 when a known class has no members, which do_var_select does not treat as an error.
int select_vars(td *t, const char *token, int value) {
  std::string tok = token;
  // The first hyphen or colon makes the token a range, so a name that holds one of them cannot be
  // given by itself.
  size_t split = tok.find_first_of("-:");
  std::string first = split == std::string::npos ? tok : tok.substr(0, split);
  std::string last = split == std::string::npos ? "" : tok.substr(split + 1);
  first = has_wc(first) ? normalize_wc(first) : first;
  if (!last.empty() && has_wc(last)) last = normalize_wc(last);
  int count = 0;
  if (split == std::string::npos && first.size() > 1 && first[0] == '_') {
    std::string cls = first.substr(1);
    for (auto &c : cls) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    int lo = 0, hi = 0;
    // DATES takes in types 7 to 9 and so the times too, while TIMES is type 8 alone. Any other
    // word after the underscore leaves lo at 0 and is looked up as an ordinary name below.
    if (cls == "NUMBERS") lo = 2, hi = 6;
    else if (cls == "DATES") lo = 7, hi = 9;
    else if (cls == "TIMES") lo = 8, hi = 8;
    if (lo) {
      for (dict_var *v = t->fp.dict; v; v = v->next)
        if (v->stype >= lo && v->stype <= hi) {
          v->selected = static_cast<int16_t>(value);
          count++;
        }
      return count ? count : -1;
    }
  }
  if (split != std::string::npos) {
    dict_var *v = t->fp.dict;
    while (v && !name_matches(first, v)) v = v->next;
    if (!v) return 0;
    v->selected = static_cast<int16_t>(value);
    count = 1;
    // The range runs in dictionary order from the first match. When no later variable matches the
    // second name, it goes on to the end of the dictionary.
    for (v = v->next; v; v = v->next) {
      v->selected = static_cast<int16_t>(value);
      count++;
      if (name_matches(last, v)) break;
    }
    return count;
  }
  bool wc = has_wc(first);
  // of two names that differ only in case, the one written exactly so
  if (!wc)
    for (dict_var *v = t->fp.dict; v; v = v->next)
      if (strcmp(first.c_str(), v->name) == 0) {
        v->selected = static_cast<int16_t>(value);
        return 1;
      }
  for (dict_var *v = t->fp.dict; v; v = v->next)
    if (name_matches(first, v)) {
      v->selected = static_cast<int16_t>(value);
      count++;
      // A plain name sets one variable; a pattern goes on through the whole list.
      if (!wc) break;
    }
  return count;
}

// Applies a keep or drop list. Mode 0 takes the keyword from the text itself, mode 2 keeps, and
// other modes drop. Returns the count for keep, its negative for drop, and 0 with a message set on
// an error.
int do_var_select(td *t, const char *text, int mode, int reset) {
  std::string s = text ? text : "";
  auto split = [](const std::string &str, const char *delims) {
    std::vector<std::string> w;
    size_t i = 0;
    while (i < str.size()) {
      while (i < str.size() && strchr(delims, str[i])) i++;
      size_t j = i;
      while (j < str.size() && !strchr(delims, str[j])) j++;
      if (j > i) w.push_back(str.substr(i, j - i));
      i = j;
    }
    return w;
  };
  int keep;
  std::string rest;
  if (mode == 0) {
    size_t i = s.find_first_not_of("= ");
    // For keep=a b the keyword ends at the equals sign; the rest still begins with it, and the
    // split below removes it as a separator.
    size_t j = i == std::string::npos ? i : s.find_first_of("= ", i);
    std::string kw = i == std::string::npos ? "" : s.substr(i, j == std::string::npos ? j : j - i);
    if (strcmpi(kw.c_str(), "keep") == 0) keep = 1;
    else if (strcmpi(kw.c_str(), "drop") == 0) keep = 0;
    else {
      set_msg(t, "Incorrect Syntax in Drop/Keep statement: %s", s.c_str());
      return 0;
    }
    rest = j == std::string::npos ? "" : s.substr(j);
  } else {
    keep = mode == 2;
    rest = s;
  }
  std::vector<std::string> words = split(rest, " ,=");
  // A first word such as @names.txt takes the whole list from that file, and the other words of
  // the text are not used.
  if (!words.empty() && words[0][0] == '@') {
    std::ifstream f(words[0].substr(1));
    if (!f) {
      set_msg(t, "Cannot open variable name file: %s", words[0].substr(1).c_str());
      return 0;
    }
    std::string all, line;
    while (std::getline(f, line)) {
      size_t c = line.find("//");
      if (c != std::string::npos) line.resize(c);
      // Characters that do not print, such as a carriage return or a tab, are dropped without
      // leaving a gap, so names in the file must be parted by blanks, commas, equals signs or line
      // ends.
      for (char ch : line)
        if (isprint(static_cast<unsigned char>(ch))) all += ch;
      // Without this blank the last name of a line would run into the first name of the next.
      all += ' ';
    }
    words = split(all, " ,=");
  }
  // Before a keep list everything is cleared, before a drop list everything is selected, so the
  // words below only mark the exceptions. Without reset they add to the selection already there.
  if (reset)
    for (dict_var *v = t->fp.dict; v; v = v->next)
      if (v->stype) v->selected = static_cast<int16_t>(!keep);
  int count = 0;
  for (auto &w : words) {
    int r = select_vars(t, w.c_str(), keep);
    if (r == -1) continue;  // an empty class is passed over
    if (r == 0) {
      // With option 92 set an unknown name is reported and passed over. Otherwise it ends the
      // call, and what the earlier words have set stays set.
      if (opt_int(t, 92)) {
        if (t->info_fn && (t->info_on & 1) && (t->info_mask & 0xffffff0u)) {
          std::string m = "WARNING: Bad variable: " + w + " in Keep/Drop processing";
          t->info_fn(1, m.c_str(), 0, t->info_user);
        }
        continue;
      }
      set_msg(t, "Bad variable: %s in Keep/Drop processing", w.c_str());
      return 0;
    }
    count += r;
  }
  set_msg(t, "%d variable%s %s", count, count == 1 ? " was" : "s were", keep ? "kept" : "dropped");
  return keep ? count : -count;
}

}  // namespace dcv

namespace dcv {

// Takes a record out of the list without freeing it; var->next keeps its value. Walking with a
// pointer to the link makes the head no special case, and a record that is not in the list changes
// nothing.
void drop_dict_link(td *t, dict_var *var) {
  dict_var **pp = &t->fp.dict;
  while (*pp && *pp != var) pp = &(*pp)->next;
  if (!*pp) return;
  *pp = var->next;
  t->fp.n_alloc_vars--;
  t->fp.cur_index = -1;
  t->fp.n_by_number = 0;
}

// Overwrites the names of the selected variables with V1, V2 and so on, without gaps for the ones
// left out. The former names are not kept.
void number_out_vnames(td *t) {
  int k = 1;
  for (dict_var *v = t->fp.dict; v; v = v->next)
    if (v->selected) snprintf(v->name, sizeof v->name, "V%d", k++);
}

// Orders by name without regard to case, then by storage type.
int vname_comp(const dict_var *a, const dict_var *b) {
  int c = strcmpi(a->name, b->name);
  return c ? c : static_cast<int>(a->stype) - static_cast<int>(b->stype);
}

// Gives the first letter, in upper case, of the label for this value. Returns 0 when there is no
// such label or it does not begin with a letter; out is then left alone.
int lookup_label(const dict_var *v, int value, char *out) {
  for (int i = 0; i < v->n_vlabels; i++) {
    if (v->vlabels[i].value != value) continue;
    const char *s = v->vlabels[i].text;
    if (!s || !isalpha(static_cast<unsigned char>(s[0]))) return 0;
    *out = static_cast<char>(toupper(static_cast<unsigned char>(s[0])));
    return 1;
  }
  return 0;
}

int miss_used(int code, const uint8_t *codes, int count) {
  for (int i = 0; i < count; i++)
    if (codes[i] == code) return 1;
  return 0;
}

// Gives the three missing-value slots of each variable different codes, from 2 upward, where 2
// stands for a, 3 for b and so on. A label on the missing value can choose the letter.
void map_user_miss_to_extended(td *t) {
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    for (int s = 0; s < 3; s++) {
      int code = s + 2;
      while (miss_used(code, v->miss_code, s)) code++;
      char letter;
      // (a string's slot holds its bytes, not a number to look up)
      if (v->stype != 1 && v->miss_kind[s] == 1 &&
          lookup_label(v, static_cast<int>(std::trunc(v->miss_val[s])), &letter)) {
        // A is 65 and gives 2, Z gives 27; a value labelled Refused gets 82 - 63 = 19. If an
        // earlier slot has that letter, the running code is used.
        int lc = letter - 63;
        if (!miss_used(lc, v->miss_code, s)) code = lc;
      }
      v->miss_code[s] = static_cast<uint8_t>(code);
    }
  }
}

// Removes labels on values that are not whole numbers, with a message for each. String variables
// are passed over because their labels hang on text, not on the number in value.
void i_check_val_labels(td *t) {
  bool removed = false;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected || !v->n_vlabels || v->stype == 1) continue;
    int w = 0;
    for (int i = 0; i < v->n_vlabels; i++) {
      value_label &e = v->vlabels[i];
      if (e.value != std::trunc(e.value)) {
        removed = true;
        char m[600];
        snprintf(m, sizeof m,
                 "WARNING: Value label <%s> for variable <%s> was excluded from transfer because "
                 "it labels non-integer value <%g>",
                 e.text ? e.text : "", v->name, e.value);
        info_msg(t, 0xffffff0u, "", m);
        continue;
      }
      // The labels that stay are moved down within the same array; w is at most i, so nothing is
      // overwritten before it is read.
      v->vlabels[w++] = e;
    }
    v->n_vlabels = static_cast<uint16_t>(w);
  }
  if (removed) {
    // A variable may have lost its last label, so the flag is worked out again from what is left.
    t->fp.vlab_present = 0;
    for (dict_var *v = t->fp.dict; v; v = v->next)
      if (v->selected && v->n_vlabels) t->fp.vlab_present = 1;
  }
}

// Adds one character to a 16-bit checksum. c must be in the range of unsigned char, as isprint
// requires, and a character that does not print leaves the sum unchanged.
unsigned add_crc(unsigned crc, int c) {
  if (!isprint(c)) return crc;
  crc ^= static_cast<unsigned>(c) << 8;
  for (int k = 0; k < 8; k++) crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) : (crc << 1);
  // Bits above the sixteenth pile up during the shifts but are not tested there, so one mask at
  // the end is enough.
  return crc & 0xffff;
}

// Sums names, type letters and part of the labels of all variables, selected or not. The order of
// the variables counts, and so does the choice of characters: changing either gives another result
// for the same dictionary.
int compute_crc(td *t, uint32_t *out) {
  static const char letters[] = "xsBiLfD/:-";
  unsigned crc = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    for (const char *p = v->name; *p; p++) crc = add_crc(crc, static_cast<unsigned char>(*p));
    crc = add_crc(crc, v->stype <= 9 ? letters[v->stype] : 'x');
    // Starting at the second character, every other one of the label goes in: Income adds n, o and
    // e.
    if (v->label)
      for (size_t i = 1; i < strlen(v->label); i += 2)
        crc = add_crc(crc, static_cast<unsigned char>(v->label[i]));
  }
  *out = crc;
  return 0;
}

}  // namespace dcv
