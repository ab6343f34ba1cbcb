// Output names: each format's rules for variable names, made legal and
// unique through a small hash table of the names already given out.
#include <cctype>
#include <string>

#include "dcv.h"
#include "formats/sas.h"

namespace dcv {

namespace {

const char *const reserved[] = {"AND", "BY", "EQ", "GE", "GT", "LE", "LT", "NE", "NOT", "OR", "TO", "WITH", "ADD"};

bool is_reserved(const char *name, int len) {
  for (const char *r : reserved)
    if (static_cast<int>(strlen(r)) == len && strnicmp(name, r, static_cast<size_t>(len)) == 0) return true;
  return false;
}

void apply_case(char *name, int case_rule) {
  if (case_rule == 1)
    for (char *p = name; *p; p++) *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
  else if (case_rule == 2)
    for (char *p = name; *p; p++) *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
}

// The characters of a set with its ranges expanded.
std::string expand_set(const char *set) {
  std::string out;
  for (const char *p = set; *p; p++) {
    if (p[1] == '-' && p[2]) {
      for (int c = static_cast<unsigned char>(p[0]); c <= static_cast<unsigned char>(p[2]); c++)
        out += static_cast<char>(c);
      p += 2;
    } else {
      out += *p;
    }
  }
  return out;
}

char replacement(char first, char refused) {
  unsigned char f = static_cast<unsigned char>(first);
  return static_cast<char>(isupper(static_cast<unsigned char>(refused)) ? toupper(f) : tolower(f));
}

}  // namespace

int hs_bucket(const char *name, int len) {
  uint64_t s = 0;
  for (int i = 0; i < len; i++) {
    unsigned c = static_cast<unsigned char>(tolower(static_cast<unsigned char>(name[i])));
    s += (i & 1) ? c * 256u : c;
  }
  return static_cast<int>(((s % 65536) * 40499 / 256) % 256);
}

int hs_table_init(hs_table **out) {
  *out = static_cast<hs_table *>(calloc(1, sizeof(hs_table)));
  return *out ? 0 : 1;
}

void hs_table_free(hs_table *t) {
  if (!t) return;
  for (hs_entry *&b : t->buckets) {
    while (b) {
      hs_entry *n = b->next;
      free(b->name);
      free(b);
      b = n;
    }
  }
  free(t);
}

int hs_insert(hs_table *t, const char *name, int len, void *payload) {
  hs_entry *e = static_cast<hs_entry *>(calloc(1, sizeof(hs_entry)));
  if (!e) return 1;
  e->name = static_cast<char *>(malloc(static_cast<size_t>(len) + 1));
  if (!e->name) {
    free(e);
    return 2;
  }
  memcpy(e->name, name, static_cast<size_t>(len));
  e->name[len] = 0;
  e->len = static_cast<uint8_t>(len);
  e->payload = payload;
  int b = hs_bucket(name, len);
  e->next = t->buckets[b];
  t->buckets[b] = e;
  return 0;
}

int hs_comp_str(const char *a, const char *b, int len) {
  return strnicmp(a, b, static_cast<size_t>(len)) == 0 ? 4 : 3;
}

static hs_entry *find_entry(hs_table *t, const char *name, int len, int *status) {
  hs_entry *e = t->buckets[hs_bucket(name, len)];
  if (!e) {
    *status = 0;
    return nullptr;
  }
  for (; e; e = e->next)
    if (e->len == len && hs_comp_str(e->name, name, len) == 4) {
      *status = 4;
      return e;
    }
  *status = 3;
  return nullptr;
}

int hs_find(hs_table *t, const char *name, int len, int, void **out) {
  int st;
  hs_entry *e = find_entry(t, name, len, &st);
  if (e && out) *out = e->payload;
  return st;
}

int hs_find_ex_mem(hs_table *t, const char *name, int len, void ***out) {
  int st;
  hs_entry *e = find_entry(t, name, len, &st);
  if (e && out) *out = &e->payload;
  return st;
}

bool is_good_char(int c, const char *set) {
  c &= 0xff;
  for (const char *p = set; *p; p++) {
    if (p[1] == '-' && p[2]) {
      if (c >= static_cast<unsigned char>(p[0]) && c <= static_cast<unsigned char>(p[2])) return true;
      p += 2;
    } else if (c == static_cast<unsigned char>(*p)) {
      return true;
    }
  }
  return false;
}

int hs_name_valid(char *name, int *len, const char *first_set, const char *other_set,
                  const char *last_set) {
  int n = *len;
  while (n > 0 && name[n - 1] == ' ') n--;
  name[n] = 0;
  *len = n;
  if (n == 0) return 6;
  if (is_reserved(name, n)) return 5;
  if (!first_set || !other_set || !last_set) return 0;
  if (!is_good_char(name[0], first_set)) {
    bool digits = true;
    for (int i = 0; i < n; i++) digits &= isdigit(static_cast<unsigned char>(name[i])) != 0;
    if (digits && n < 255) {
      memmove(name + 1, name, static_cast<size_t>(n) + 1);
      name[0] = static_cast<char>(toupper(static_cast<unsigned char>(first_set[0])));
      n++;
    } else {
      bool upper = n > 1 && isupper(static_cast<unsigned char>(name[1]));
      unsigned char f = static_cast<unsigned char>(first_set[0]);
      name[0] = static_cast<char>(upper ? toupper(f) : tolower(f));
    }
  }
  for (int i = 1; i < n; i++)
    if (!is_good_char(name[i], other_set)) name[i] = replacement(other_set[0], name[i]);
  if (!is_good_char(name[n - 1], last_set)) name[n - 1] = replacement(last_set[0], name[n - 1]);
  *len = n;
  return 0;
}

int hs_add_nam_suff(const char *base, char *out, int n, int *len, const char *suffix_set, int limit) {
  std::string alpha = expand_set(suffix_set ? suffix_set : "0-9");
  if (alpha.size() > 64) return 8;
  int k = static_cast<int>(alpha.size());
  if (k == 0) return 8;
  std::string suffix(1, alpha[static_cast<size_t>(n % k)]);
  n /= k;
  while (n > 0) {
    suffix.insert(suffix.begin(), alpha[static_cast<size_t>((n - 1) % k)]);
    n = (n - 1) / k;
  }
  int cur = *len;
  int sl = static_cast<int>(suffix.size());
  if (cur + sl > limit) cur -= sl;
  if (cur > limit - sl) cur = limit - sl;
  if (cur <= 0) return 6;
  std::string r(base, static_cast<size_t>(cur));
  r += suffix;
  memcpy(out, r.data(), r.size());
  out[r.size()] = 0;
  *len = static_cast<int>(r.size());
  return 0;
}

namespace {

bool wants_warnings(td *t) { return t->info_fn && (t->info_on & 1) && (t->info_mask & 16); }

// Makes one name legal and unique against the table: the common part of the
// dictionary walk, of split-string segments and of plain names.  `mode` 1
// adds no suffix and answers 4 when the name is taken.
int mangle_one(td *t, char *name, int limit, int case_rule, const char *first_set, hs_table *table,
               const char *other_set, const char *last_set, const char *suffix_set, int mode,
               void *payload, bool *changed) {
  *changed = false;
  if (limit > 255) limit = 255;
  char work[300];
  snprintf(work, sizeof work, "%s", name);
  int len = static_cast<int>(strlen(work));
  if (len > limit) {
    len = limit;
    work[len] = 0;
    *changed = true;
  }
  apply_case(work, case_rule);
  int r = hs_name_valid(work, &len, first_set, other_set, last_set);
  if (r == 6) return 6;
  // SPSS reads ALL as the keyword for every variable: pspp renames such a
  // variable in a system file and refuses a portable file that holds one
  const int out = t->fp.out_type;
  if (r == 0 && strcmpi(work, "ALL") == 0 && (out == 13 || out == 39 || out == 46 || out == 53 || out == 55)) r = 5;
  int first_n = 0;
  bool was_reserved = r == 5;
  if (was_reserved) {
    // A reserved word becomes variabl0, and further ones variabl1, variabl2...:
    // the base is "variabl" and the suffixes count from the second.
    snprintf(work, sizeof work, "variabl0");
    if (limit < 8) work[limit] = 0;
    len = static_cast<int>(strlen(work));
    first_n = 1;
    *changed = true;
  }
  if (len > limit) {  // a prefix may have made it one longer
    len = limit;
    work[len] = 0;
  }
  apply_case(work, case_rule);
  char cand[300];
  snprintf(cand, sizeof cand, "%s", work);
  int clen = len;
  if (was_reserved && len == 8) len = 7;  // suffixes replace the final 0
  for (int n = first_n; hs_find(table, cand, clen, limit, nullptr) == 4; n++) {
    if (mode == 1) return 4;
    clen = len;
    int s = hs_add_nam_suff(work, cand, n, &clen, suffix_set, limit);
    if (s) return s;
    apply_case(cand, case_rule);
    *changed = true;
  }
  int ir = hs_insert(table, cand, clen, payload);
  if (ir) return ir;
  (void)t;
  // a character made legal or a prefix added changes the name as well
  if (strcmpi(cand, name) != 0) *changed = true;
  memcpy(name, cand, static_cast<size_t>(clen) + 1);
  return 0;
}

void warn(td *t, const std::string &text) {
  if (wants_warnings(t)) info_msg(t, 16, "WARNING:", text.c_str());
}

}  // namespace

void say_name_changed(td *t, const std::string &old, const char *now) {
  warn(t, "The original name of var.[" + old + "][" + std::to_string(old.size()) + "] was changed to [" + now + "][" +
              std::to_string(strlen(now)) + "]");
}

namespace {

int seg_width(dict_var *v) {
  return v->out_width && v->out_width < v->print_width ? v->out_width : v->print_width;
}

int split_string(td *t, dict_var *v, hs_table *table, int split_width) {
  int width = seg_width(v);
  warn(t, std::string("Variable [") + v->name + "] will be transformed into several new variables");
  int n = width / 252 + (width % 252 ? 1 : 0);
  int rem = width % 252;
  int last_w = rem ? (rem + 3) / 4 * 4 : 255;
  dict_var *prev = nullptr;
  uint32_t off = v->offset;
  int left = width;
  for (int i = 0; i < n; i++) {
    dict_var *s = static_cast<dict_var *>(Pool_alloc(t, sizeof(dict_var), 0, -1));
    *s = *v;
    s->next = nullptr;
    s->segs = nullptr;
    int w = i == n - 1 ? last_w : 255;
    s->print_width = s->out_width = s->in_width = s->slot_width = static_cast<uint16_t>(w);
    s->offset = off;
    off += static_cast<uint32_t>(w);
    s->seg_chars = left <= 0 ? 0 : (left < split_width ? left : split_width);
    left -= split_width;
    if (i > 0) {
      bool changed;
      int r = mangle_one(t, s->name, 8, 1, nullptr, table, nullptr, nullptr, nullptr, 0, s->name, &changed);
      if (r) return r;
      s->name_len = static_cast<uint16_t>(strlen(s->name));
    }
    if (prev) prev->next = s;
    else v->segs = s;
    prev = s;
  }
  v->seg_chars = last_w;
  return 0;
}

int walk(td *t, int limit, int case_rule, int *total_out, const char *first_set,
         const char *other_set, const char *last_set, const char *suffix_set, int split_width) {
  hs_table *table;
  if (hs_table_init(&table)) return 1;
  int result = 0, total = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    std::string old = v->name;
    bool changed;
    int r = mangle_one(t, v->name, limit, case_rule, first_set, table, other_set, last_set, suffix_set, 0,
                       v->name, &changed);
    if (r) {
      result = r;
      break;
    }
    v->name_len = static_cast<uint16_t>(strlen(v->name));
    total += v->name_len;
    if (changed) say_name_changed(t, old, v->name);
    if (split_width && v->stype == 1 && seg_width(v) > split_width) {
      r = split_string(t, v, table, split_width);
      if (r) {
        result = r;
        break;
      }
    }
  }
  hs_table_free(table);
  if (total_out) *total_out = total;
  return result;
}

}  // namespace

int hs_mangle_names(td *t, int limit, int case_rule, int *total_out, const char *first_set,
                    const char *other_set, const char *last_set, const char *suffix_set,
                    int split_width) {
  try {
    return walk(t, limit, case_rule, total_out, first_set, other_set, last_set, suffix_set, split_width);
  } catch (const Jump &) {
    return 1;
  }
}

int hs_mangle_names_uni(td *t, int limit, int *total_out, const char *first_set,
                        const char *other_set, const char *last_set, const char *suffix_set) {
  return walk(t, limit, 0, total_out, first_set, other_set, last_set, suffix_set, 0);
}

int hs_mangle_name(td *t, dict_var *v, int limit, int case_rule, const char *first_set,
                   hs_table *table, const char *other_set, const char *last_set,
                   const char *suffix_set) {
  bool changed;
  int r = mangle_one(t, v->name, limit, case_rule, first_set, table, other_set, last_set, suffix_set, 0,
                     v->name, &changed);
  if (r == 0) v->name_len = static_cast<uint16_t>(strlen(v->name));
  return r;
}

int hs_mangle_string(td *t, char *text, int limit, int case_rule, const char *first_set,
                     hs_table *table, const char *other_set, const char *last_set,
                     const char *suffix_set, int mode) {
  bool changed;
  return mangle_one(t, text, limit, case_rule, first_set, table, other_set, last_set, suffix_set, mode,
                    nullptr, &changed);
}

int zap_dups(td *t, int limit) {
  return hs_mangle_names(t, limit, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
}

void fix_chars(char *name, int n, const char *set) {
  int len = static_cast<int>(strlen(name));
  if (len > n) len = n;
  for (int i = 0; i < len; i++)
    if (!is_good_char(name[i], set)) name[i] = '_';
  name[len] = 0;
}

void prepend_char(char *name, int c) {
  if (name[0] == static_cast<char>(c)) return;
  size_t len = strlen(name);
  if (len > 254) len = 254;
  memmove(name + 1, name, len);
  name[0] = static_cast<char>(c);
  name[len + 1] = 0;
}

}  // namespace dcv

// Makes the output names legal SAS names (the SAS transport writer's rule).
extern "C" DCV_API int DCV_CheckSASNames(int h) {
  return dcv::guarded(h, -1, [](dcv::td *t) { return dcv::check_sas_name(t); });
}
