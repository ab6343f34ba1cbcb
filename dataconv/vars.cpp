// Variables, values and value labels through the interface.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "dcv.h"

using namespace dcv;

namespace {

// Turns a handle and a variable number counted from 0 into a dictionary entry, then reads or
// writes that entry's attributes, its slot in the current record, or its value labels. The entry
// is found through the cursor in t->fp (cur_var with cur_index), through the table by_number, or
// by a walk with dictbynumb. A value lies at fp.rec + offset, and v->miss says whether it counts
// as missing. Value labels take two steps: DCV_GetNValueLabels or DCV_SetNValueLabels leaves its
// variable in fp.vl_var, and the calls for single entries then work on that variable.
[[gnu::noinline]] dict_var *var_by_walk(td *t, int i) {
  dict_var *v;
  return dictbynumb(t, i, &v) == 0 ? v : nullptr;
}

// The variable after the last one asked for, as a caller going through a
// record asks, inline and without walking the dictionary.
// The first variable likewise (a caller starts each record there): what
// the walk would find, the head of the dictionary, unless the variable
// held is the first already.
inline dict_var *var_at(td *t, int i) {
  // The cursor is a pair that must agree: cur_var is the entry numbered cur_index. With cur_index
  // 4, a request for 5 is answered by c->next. The test for a negative index matters because -1 +
  // 1 would otherwise pass for a request for variable 0.
  auto &fp = t->fp;
  dict_var *c = fp.cur_var;
  if (fp.dict && fp.cur_index >= 0 && c && i == fp.cur_index + 1 && c->next) {
    fp.cur_var = c->next;
    fp.cur_index = i;
    return c->next;
  }
  if (i == 0 && fp.dict && fp.cur_index != 0) {
    fp.cur_var = fp.dict;
    fp.cur_index = 0;
    return fp.dict;
  }
  return var_by_walk(t, i);
}

// Copies at most room - 1 bytes and ends them with a zero, so room counts the terminator: "abcdef"
// with room 4 gives "abc" and returns 3. A null source counts as empty text, and with room 0
// nothing is written.
size_t copy_bounded(char *dst, const char *src, size_t room) {
  if (room == 0) return 0;
  size_t n = strnlen(src ? src : "", room - 1);
  if (n) memcpy(dst, src, n);
  dst[n] = 0;
  return n;
}

// Text form of the value for DCV_CopyVarDataStr, which has already checked that there is a record
// and that the value is not missing. A string ends at its first zero byte or at slot_width,
// whichever comes first, so a full slot needs no terminator.
std::string value_text(td *t, dict_var *v) {
  char *slot = t->fp.rec + v->offset;
  if (v->stype == 1) return std::string(slot, strnlen(slot, v->slot_width));
  double d;
  // The offset need not suit the alignment of a double, so the eight bytes are copied out rather
  // than read through a cast pointer.
  memcpy(&d, slot, 8);
  char buf[512];
  if (v->stype >= 2 && v->stype <= 6) {
    if (t->use_gformat) {
      // This form is padded on the right and the fixed one below on the left: 2.5 with width 8 and
      // 2 decimals becomes four blanks and "2.50" there.
      snprintf(buf, sizeof buf, "%-*.9g", static_cast<int>(v->print_width), d);
    } else {
      int dec = v->decimals < 0 ? 6 : v->decimals;
      snprintf(buf, sizeof buf, "%*.*f", static_cast<int>(v->print_width), dec, d);
    }
    return buf;
  }
  // The same kind number picks the pattern and steers the formatting, so both calls must get the
  // same one. A value that fmt_dcvdate refuses comes out as empty text.
  int kind = v->stype == 7 ? 0 : v->stype == 8 ? 1 : 2;
  char out[129];
  if (fmt_dcvdate(&d, date_pattern(t, 2, kind), date_names(t), kind, out, sizeof out) < 0) return "";
  return out;
}

// Cuts a string value to the key that lookup_vlab compares: at most 16 bytes, or 32768 with option
// 95, and no trailing blanks. One character is kept, so "AB  " gives "AB" but three blanks give
// one blank, not an empty key.
std::string label_key(td *t, dict_var *v, const char *slot) {
  size_t lim = opt_int(t, 95) ? 32768 : 16;
  std::string k(slot, strnlen(slot, std::min<size_t>(lim, v->slot_width)));
  while (k.size() > 1 && k.back() == ' ') k.pop_back();
  return k;
}

// Finds the label for the value in the slot by going through the entries in order, so the first of
// two equal values wins. Numbers must be exactly equal, and a NaN matches nothing. No match gives
// empty text.
const char *lookup_vlab(td *t, dict_var *v, const char *slot) {
  if (v->stype == 1) {
    std::string key = label_key(t, v, slot);
    for (int i = 0; i < v->n_vlabels; i++) {
      const value_label &e = v->vlabels[i];
      // The lengths are compared first, so memcmp stays within both texts and "A" does not match
      // "AB".
      if (e.value_len == static_cast<int>(key.size()) && e.svalue &&
          memcmp(e.svalue, key.data(), key.size()) == 0)
        return e.text ? e.text : "";
    }
    return "";
  }
  double d;
  memcpy(&d, slot, 8);
  // For input type 17 the value is first taken as a position counted from 1: 3.7 is cut to 3 and
  // picks the entry at index 2. A value outside 1 to n_vlabels goes on to the search by value.
  if (t->fp.in_type == 17) {
    double k = std::trunc(d);
    if (k >= 1 && k <= v->n_vlabels) return v->vlabels[static_cast<int>(k) - 1].text;
  }
  for (int i = 0; i < v->n_vlabels; i++)
    if (v->vlabels[i].value == d) return v->vlabels[i].text ? v->vlabels[i].text : "";
  return "";
}

// A number of the record: 0 copied, 1 missing, -1 not a number.
inline int copy_numb(td *t, dict_var *v, double *dst) {
  // On both nonzero results dst is left untouched, so the caller must test the result before using
  // the number.
  if (!v || v->stype < 2 || v->stype > 6 || !t->fp.rec) return -1;
  if (v->miss) return 1;
  memcpy(dst, t->fp.rec + v->offset, 8);
  return 0;
}

[[gnu::noinline]] int copy_numb_walk(td *t, int i, double *dst) { return copy_numb(t, var_by_walk(t, i), dst); }

}  // namespace

// The table of the variables by number: false when there are none or the
// table could not be made (the walk serves then).
bool dcv::fill_by_number(td *t) {
  auto &fp = t->fp;
  try {
    fp.by_number.clear();
    for (dict_var *v = fp.dict; v; v = v->next) fp.by_number.push_back(v);
  } catch (const std::bad_alloc &) {
    // A half-built table must not survive, because a variable beyond its end would then look like
    // one that does not exist.
    fp.by_number.clear();
  }
  // The count is kept as an int, so a longer list gets no table at all rather than a wrong count.
  if (fp.by_number.size() > static_cast<size_t>(INT32_MAX)) fp.by_number.clear();
  // DCV_CopyVarDataNumb reads the record without testing it when the table answers, so a table may
  // stand only while there is a record.
  if (!fp.rec) fp.by_number.clear();
  // Callers test their number against n_by_number and then index the vector unchecked, so the two
  // must change together.
  fp.n_by_number = static_cast<int>(fp.by_number.size());
  return fp.n_by_number > 0;
}

namespace {

// A number of the record without the table at hand: the table made first
// when the reader keeps its list, else the variable found by the walk.
[[gnu::noinline]] int copy_numb_first(td *t, int i, double *dst) {
  auto &fp = t->fp;
  // Once a table stands, a number that gets here lies outside it and is left to the walk. After
  // the first successful fill, DCV_CopyVarDataNumb takes numbers within the table directly and
  // does not come here for them.
  if (fp.rd_keeps_dict && fp.n_by_number == 0 && fp.rec && i >= 0 && fill_by_number(t))
    return copy_numb(t, static_cast<unsigned>(i) < static_cast<unsigned>(fp.n_by_number) ? fp.by_number[static_cast<size_t>(i)] : nullptr, dst);
  return copy_numb_walk(t, i, dst);
}

// DCV_SetVarDouble for a variable other than the one after the last set:
// the first one (where a caller starts each record) without a walk.
[[gnu::noinline]] void set_double_slow(td *t, int i, const double *d) {
  auto &fp = t->fp;
  dict_var *v;
  // The cursor goes back to the head even when cur_index is 0 already, a case var_at would leave
  // to the walk. The next request, for variable 1, can then follow c->next.
  if (i == 0 && fp.dict) {
    v = fp.dict;   // what the walk finds
    fp.cur_var = v;
    fp.cur_index = 0;
  } else {
    v = var_at(t, i);
  }
  if (!v || !t->fp.rec) return;
  memcpy(t->fp.rec + v->offset, d, 8);
  v->miss = 0;
}

}  // namespace

extern "C" {

// The pointer is the dictionary's own text, not a copy, so the caller must not free it. A bad
// handle or number gives empty text rather than null.
DCV_API const char *DCV_GetVarName(int h, int i) {
  td *t = get_handle_to_td(h);
  dict_var *v = t ? var_at(t, i) : nullptr;
  return v ? v->name : "";
}

// buf must have room for DCV_MAX_NAME bytes, terminator included. An unknown variable gives empty
// text and 0; only a bad handle or a null buf gives -1.
DCV_API int DCV_CopyVarName(int h, int i, char *buf) {
  td *t = get_handle_to_td(h);
  if (!t || !buf) return -1;
  dict_var *v = var_at(t, i);
  return static_cast<int>(copy_bounded(buf, v ? v->name : "", DCV_MAX_NAME));
}

// The lowest bit of v->flags holds the answer. A bad handle or number also reads as 0, so this
// call cannot tell them from a plain no.
DCV_API int DCV_VarNameMadeUp(int h, int i) {
  td *t = get_handle_to_td(h);
  dict_var *v = t ? var_at(t, i) : nullptr;
  return v && (v->flags & 1) ? 1 : 0;
}

// Declares t and v in the calling function and leaves it with ret when either cannot be found. It
// therefore stands first in the body, once, and expects parameters named h and i.
#define VAR_OR(ret)                                  \
  td *t = get_handle_to_td(h);                       \
  if (!t) return ret;                                \
  dict_var *v = var_at(t, i);                        \
  if (!v) return ret

DCV_API int DCV_GetVarType(int h, int i) { VAR_OR(-1); return v->ttype; }
// A variable with value labels reports 64 in place of its own type, the same code that
// DCV_GetVarDataExt gives.
DCV_API int DCV_GetVarTypeExt(int h, int i) { VAR_OR(-1); return v->n_vlabels ? 64 : v->ttype; }
DCV_API int DCV_GetVarPrintWidth(int h, int i) { VAR_OR(-1); return v->print_width; }
DCV_API int DCV_GetVarNDec(int h, int i) { VAR_OR(-1); return v->decimals < 0 ? 0 : v->decimals; }
// Interface codes lie one below the storage types: a string, storage type 1, is 0 here. Storage
// type 0 gives -1, the same as an unknown variable.
DCV_API int DCV_GetTType(int h, int i) { VAR_OR(-1); return v->stype - 1; }
// Returns the storage type, not the code passed in: tt 4 stores 5 and returns 5. A tt of -1 stores
// 0 and returns 0, after which DCV_SetVarSelect no longer touches the variable.
DCV_API int DCV_SetTType(int h, int i, int tt) {
  VAR_OR(-1);
  // Storage types run from 0 (none) to 9 (date-time); any other code would
  // lay the record out for a type no reader or writer knows.
  if (tt < -1 || tt > 8) return -1;
  v->stype = static_cast<uint16_t>(tt + 1);
  v->ttype = static_cast<uint16_t>(ttype_of_stype(tt + 1));
  v->flags |= 128;
  return tt + 1;
}

DCV_API void DCV_SetDictVarToString(int h, int i, int width) {
  td *t = get_handle_to_td(h);
  if (!t) return;
  dict_var *v = var_at(t, i);
  if (!v) return;
  // This must come before stype is overwritten, since afterwards nothing else here tells that the
  // variable held a date or time.
  if (v->stype >= 7 && v->stype <= 9) v->flags |= 16;
  v->stype = 1;
  v->ttype = 2;
  // A width of zero or less keeps the print width the variable had.
  if (width > 0) v->print_width = static_cast<uint16_t>(width);
}

DCV_API int DCV_GetNativeFormat(int h, int i, const char **fmt) {
  VAR_OR(-1);
  // -2 says that the variable exists but the input type is neither 38 nor 20, while -1 says that
  // the handle or number was not found.
  if (t->fp.in_type != 38 && t->fp.in_type != 20) return -2;
  if (fmt) *fmt = v->native_fmt;
  return 0;
}

DCV_API void DCV_SetVarSelect(int h, int i, int flag) {
  td *t = get_handle_to_td(h);
  if (!t) return;
  dict_var *v = var_at(t, i);
  if (v && v->stype) v->selected = static_cast<int16_t>(flag);
}

DCV_API int DCV_GetVarSelect(int h, int i) { VAR_OR(-1); return v->selected; }

DCV_API int DCV_SelectAllVarsExt(int h, int flag) {
  td *t = get_handle_to_td(h);
  if (!t || !t->fp.dict) return -1;
  for (dict_var *v = t->fp.dict; v; v = v->next) v->selected = static_cast<int16_t>(flag);
  return 0;
}

DCV_API int DCV_SelectAllVars(int h) { return DCV_SelectAllVarsExt(h, 1); }

// Takes one variable or a range joined by '-' or ':', each end given as a name or a number.
// Numbers in the text count from 1 and the result counts from 0: "3-5" flags the third to the
// fifth variable and returns 4, the index of the last one flagged.
DCV_API int DCV_SetVarSelectName(int h, const char *spec, int flag) {
  td *t = get_handle_to_td(h);
  if (!t || !spec) return -1;
  std::string s = spec;
  size_t sp = s.find_first_of("-:");
  std::string a = sp == std::string::npos ? s : s.substr(0, sp);
  std::string b = sp == std::string::npos ? "" : s.substr(sp + 1);
  auto matches = [](const std::string &item, dict_var *v, int pos) {
    // An item made of digits alone is a position and is not compared with the names. Other items
    // match a name without regard to case.
    if (!item.empty() && std::all_of(item.begin(), item.end(), [](char c) { return isdigit(static_cast<unsigned char>(c)); }))
      return atoi(item.c_str()) == pos;
    return strcmpi(item.c_str(), v->name) == 0;
  };
  int pos = 1, idx = 0;
  dict_var *v = t->fp.dict;
  while (v && !matches(a, v, pos)) v = v->next, pos++, idx++;
  // When the start is not found, no variable has been changed yet.
  if (!v) return -1;
  if (sp == std::string::npos) {
    v->selected = static_cast<int16_t>(flag);
    return idx;
  }
  // The flag is set before the end is tested, so the end variable is included. If the end lies
  // before the start or does not exist, the variables from the start to the end of the list have
  // been flagged by the time -1 is returned.
  for (; v; v = v->next, pos++, idx++) {
    v->selected = static_cast<int16_t>(flag);
    if (matches(b, v, pos)) return idx;
  }
  return -1;
}

DCV_API const char *DCV_GetVarLabel(int h, int i) {
  td *t = get_handle_to_td(h);
  dict_var *v = t ? var_at(t, i) : nullptr;
  return v && v->label ? v->label : "";
}

DCV_API int DCV_CopyVarLabel(int h, int i, char *buf) {
  td *t = get_handle_to_td(h);
  if (!t || !buf) return -1;
  dict_var *v = var_at(t, i);
  return static_cast<int>(copy_bounded(buf, v && v->label ? v->label : "", DCV_MAX_LABEL));
}

DCV_API int DCV_SetVarLabel(int h, int i, const char *text) {
  VAR_OR(-1);
  // Null or empty text keeps the present label and still counts as success, so this call cannot
  // clear a label.
  if (text && *text) {
    try {
      // The label is a copy in the transfer pool, so the caller may release its own text. A Jump
      // thrown by the pool becomes -1, because it must not cross the C interface.
      v->label = Pool_strdup(t, text);
    } catch (const Jump &) {
      return -1;
    }
  }
  return 0;
}

// *value points into the record itself, so its content changes with the record. A missing value
// returns 1 but still fills *value and *type, unlike in DCV_GetVarDataExt.
DCV_API int DCV_GetVarData(int h, int i, void **value, int *type) {
  VAR_OR(-1);
  if (!v->selected || !t->fp.rec) return -1;
  if (value) *value = t->fp.rec + v->offset;
  if (type) *type = v->ttype;
  return v->miss ? 1 : 0;
}

DCV_API int DCV_GetVarDataExt(int h, int i, void **value, const char **label, int *type) {
  VAR_OR(-1);
  // Set before the other tests, so the caller has a valid text even when the result is -1 for an
  // unselected variable or 1 for a missing value.
  if (label) *label = "";
  if (!v->selected || !t->fp.rec) return -1;
  if (v->miss) return 1;
  char *slot = t->fp.rec + v->offset;
  if (value) *value = slot;
  if (v->n_vlabels) {
    if (label) *label = lookup_vlab(t, v, slot);
    if (type) *type = 64;
  } else if (type) {
    *type = v->ttype;
  }
  return 0;
}

// buf needs DCV_MAX_DATASTR bytes. An unselected variable, a missing value and an absent record
// all give empty text and 0, so the result alone does not tell them apart.
DCV_API int DCV_CopyVarDataStr(int h, int i, char *buf) {
  VAR_OR(-1);
  if (!buf) return -1;
  buf[0] = 0;
  if (!v->selected || v->miss || !t->fp.rec) return 0;
  return static_cast<int>(copy_bounded(buf, value_text(t, v).c_str(), DCV_MAX_DATASTR));
}

DCV_API int DCV_CopyVarDataNumb(int h, int i, double *dst) {
  // The variable is found by its number in a table, when the reader keeps
  // the list of variables as it reads, so that a caller going through a
  // record pays a few instructions a value and no walk along the list.
  td *t = get_handle_to_td(h);
  if (!t) return -1;
  auto &fp = t->fp;
  dict_var *v;
  // As an unsigned number a negative i becomes huge, so one comparison rejects both ends. With no
  // table the count is 0 and nothing passes.
  if (__builtin_expect(static_cast<unsigned>(i) < static_cast<unsigned>(fp.n_by_number), 1)) {
    // The table stands only while there is a record (fp.rec is not null).
    v = fp.by_number[static_cast<size_t>(i)];
  } else if (fp.rd_keeps_dict) {
    return copy_numb_first(t, i, dst);
  } else {
    // The other readers: the variable after the last one asked for is
    // found without a walk.
    dict_var *c = fp.cur_var;
    const int ci = fp.cur_index;
    // The condition itself stores c->next in v, which is why its branch is empty. c must be tested
    // before c->next is read.
    if (__builtin_expect(i == ci + 1 && ci >= 0 && c && (v = c->next) && fp.dict, 1)) {
    } else if (i == 0 && fp.dict && ci != 0) {
      v = fp.dict;   // what the walk finds, as var_at says
    } else {
      return copy_numb_walk(t, i, dst);
    }
    // The cursor moves before the record and type are tested, so a caller that meets a string
    // variable can still go on to the next number without a walk.
    fp.cur_var = v;
    fp.cur_index = i;
    if (!fp.rec) return -1;   // as copy_numb
  }
  // One comparison covers types 2 to 6: type 6 gives 4 and passes, while type 1 gives -1, which is
  // huge as an unsigned number and is refused.
  if (static_cast<unsigned>(v->stype - 2) > 4u) return -1;   // as copy_numb
  if (v->miss) return 1;
  memcpy(dst, fp.rec + v->offset, 8);
  return 0;
}

// The number is the result, and the status bytes explain it: byte 0 is 0 for a value, 1 for
// missing and 2 for not available, byte 1 is the type and byte 2 the length of a string. Strings
// and failures return -99, which may also be a real value, so the caller must look at status.
DCV_API double DCV_GetVarDataVB(int h, int i, char *buf, unsigned char *status) {
  td *t = get_handle_to_td(h);
  if (status) memset(status, 0, 4);
  dict_var *v = t ? var_at(t, i) : nullptr;
  if (!v || !v->selected || !t->fp.rec) {
    if (status) status[0] = 2;
    return -99;
  }
  if (status) status[1] = static_cast<unsigned char>(v->ttype);
  char *slot = t->fp.rec + v->offset;
  if (v->stype == 1) {
    size_t n = strnlen(slot, v->slot_width);
    // buf needs slot_width + 1 bytes, because a string that fills its slot still gets a
    // terminator.
    if (buf) {
      memcpy(buf, slot, n);
      buf[n] = 0;
    }
    // The length has one byte to fit in: a string of 300 bytes reports 255, though buf receives
    // all of it.
    if (status) status[2] = static_cast<unsigned char>(n > 255 ? 255 : n);
    return -99;
  }
  if (v->miss) {
    if (status) status[0] = 1;
    return -99;
  }
  double d;
  memcpy(&d, slot, 8);
  return d;
}

// A result above 0 is v->miss as it stands, which may be a code from DCV_SetVarMissingExt. -1
// means not selected and -2 not found.
DCV_API int DCV_GetVarMissing(int h, int i) {
  td *t = get_handle_to_td(h);
  if (!t) return -2;
  dict_var *v = var_at(t, i);
  if (!v) return -2;
  if (!v->selected) return -1;
  return v->miss;
}

// Leaves the setter without a word when the handle, variable, record or slot is absent. The test
// of slot_width is needed because several setters write slot[0] without looking at the width.
#define SETVAR_OR()                          \
  td *t = get_handle_to_td(h);               \
  if (!t) return;                            \
  dict_var *v = var_at(t, i);                \
  if (!v || !t->fp.rec || !v->slot_width) return; \
  char *slot = t->fp.rec + v->offset

DCV_API void DCV_SetVarData(int h, int i, const void *src) {
  SETVAR_OR();
  // A string is cut to slot_width - 1 bytes and terminated. For other types src must point to at
  // least slot_width bytes.
  if (v->stype == 1) copy_bounded(slot, static_cast<const char *>(src), v->slot_width);
  else memcpy(slot, src, v->slot_width);
  v->miss = 0;
}

DCV_API void DCV_SetVarDouble(int h, int i, const double *d) {
  // A writer's caller sets a record's numbers one after another: the
  // variable is taken from the table by number where it stands, else the
  // one after the last one set without a call, so the usual value costs no
  // stack frame; any other goes through set_double_slow.
  td *t = get_handle_to_td(h);
  if (!t) return;
  auto &fp = t->fp;
  dict_var *v;
  // The table by number, where it stands, costs no chain of loads from one
  // value to the next (its bound tested first, the record after).
  if (__builtin_expect(static_cast<unsigned>(i) < static_cast<unsigned>(fp.n_by_number), 1)) {
    char *const rec = fp.rec;
    if (__builtin_expect(rec != nullptr, 1)) {
      // The cursor is not moved here. Its two halves still agree with each other, so a later
      // var_at stays correct.
      v = fp.by_number[static_cast<unsigned>(i)];
      memcpy(rec + v->offset, d, 8);
      v->miss = 0;
      return;
    }
  }
  char *const rec = fp.rec;
  dict_var *const c = fp.cur_var;
  const int ci = fp.cur_index;
  if (__builtin_expect(i == ci + 1 && ci >= 0 && c && (v = c->next) && fp.dict && rec, 1)) {
    fp.cur_var = v;
    fp.cur_index = i;
    memcpy(rec + v->offset, d, 8);
    v->miss = 0;
    return;
  }
  set_double_slow(t, i, d);
}

DCV_API void DCV_SetVarString(int h, int i, const char *text) {
  SETVAR_OR();
  // Null or empty text makes the value missing rather than an empty string that is present.
  if (!text || !*text) {
    slot[0] = 0;
    v->miss = 1;
    return;
  }
  copy_bounded(slot, text, v->slot_width);
  v->miss = 0;
}

// Converts by storage type: 1 takes the text as it is, 5 a number, and 7 a date as month/day/year.
// For other types the value becomes missing. miss is cleared first, so each branch that fails must
// set it again.
DCV_API void DCV_SetVarAnyFromStr(int h, int i, const char *text) {
  SETVAR_OR();
  v->miss = 0;
  if (!text) text = "";
  if (v->stype == 1) {
    copy_bounded(slot, text, v->slot_width);
  } else if (v->stype == 5) {
    double d = dcv_atof(text);
    memcpy(slot, &d, 8);
  } else if (v->stype == 7) {
    // Parts that are not given stay 0 and text after a third slash is ignored. "3/15/2024" gives
    // 3, 15 and 2024.
    int parts[3] = {0, 0, 0};
    std::string s = text;
    size_t at = 0;
    for (int k = 0; k < 3; k++) {
      size_t e = s.find('/', at);
      std::string p = s.substr(at, e == std::string::npos ? std::string::npos : e - at);
      parts[k] = atoi(p.substr(0, 19).c_str());
      if (e == std::string::npos) {
        at = s.size();
        for (int r = k + 1; r < 3; r++) parts[r] = 0;
        break;
      }
      at = e + 1;
    }
    // mdy_tolot gets the year counted from 1900, and only years from 200 up are taken as written
    // in full: 2024 becomes 124, while 1999 and 99 both give 99.
    int year = parts[2] >= 200 ? parts[2] - 1900 : parts[2];
    double d;
    // A date that is refused leaves the old bytes in the slot, and only miss tells that they no
    // longer count.
    if (mdy_tolot(parts[0], parts[1], year, &d) != 0) {
      v->miss = 1;
      return;
    }
    memcpy(slot, &d, 8);
  } else {
    v->miss = 1;
  }
}

DCV_API void DCV_SetVarMissing(int h, int i) {
  SETVAR_OR();
  v->miss = 1;
  // Clearing the first byte makes a string slot read as empty. For numbers it is miss that counts.
  slot[0] = 0;
}

DCV_API void DCV_SetVarMissingExt(int h, int i, int code) {
  SETVAR_OR();
  // The code must not be 0, since 0 in miss means that the value is present.
  v->miss = static_cast<uint16_t>(code);
  slot[0] = 0;
}

DCV_API int DCV_GetNValueLabels(int h, int i) {
  td *t = get_handle_to_td(h);
  if (!t) return -1;
  dict_var *v = var_at(t, i);
  // The variable is kept even when it has no labels or was not found, so that later entry calls
  // fail instead of answering from the variable asked about before.
  t->fp.vl_var = v;
  if (!v || !v->n_vlabels) return -1;
  return v->n_vlabels;
}

// Entries count from 0 to n_vlabels - 1 of the variable in vl_var. The pointer leads into the
// variable's present table, which DCV_SetNValueLabels replaces.
static value_label *vl_entry(td *t, int entry) {
  dict_var *v = t->fp.vl_var;
  if (!v || entry < 0 || entry >= v->n_vlabels) return nullptr;
  return &v->vlabels[entry];
}

DCV_API int DCV_GetValueLabel(int h, int entry, int *value, const char **text) {
  td *t = get_handle_to_td(h);
  if (!t) return -1;
  value_label *e = vl_entry(t, entry);
  if (!e) return -1;
  // The fraction is dropped, so a label on 2.9 is reported under 2.
  if (value) *value = static_cast<int>(e->value);
  if (text) *text = e->text ? e->text : "";
  return 0;
}

DCV_API int DCV_GetValueLabelStr(int h, int entry, const char **value, const char **text) {
  td *t = get_handle_to_td(h);
  if (!t) return -1;
  value_label *e = vl_entry(t, entry);
  if (!e) return -1;
  // A variable that is not a string gets a null value, as its labels are keyed by number.
  if (value) *value = t->fp.vl_var->stype == 1 ? e->svalue : nullptr;
  if (text) *text = e->text ? e->text : "";
  return 0;
}

// The result names the output that applies: 2 for the text in vbuf, 1 for the number in dv. Either
// pointer may be null when the caller does not want that output.
DCV_API int DCV_GetValueLabelExt(int h, int entry, double *dv, char *vbuf, char *lbuf, int lsize) {
  td *t = get_handle_to_td(h);
  if (!t) return -1;
  value_label *e = vl_entry(t, entry);
  if (!e) return -1;
  int r;
  if (t->fp.vl_var->stype == 1) {
    std::string s(e->svalue ? e->svalue : "", static_cast<size_t>(e->value_len));
    // The cut comes before the blanks are dropped, because cutting at 16 bytes can leave a blank
    // at the end.
    if (!opt_int(t, 95) && s.size() > 16) s.resize(16);
    while (s.size() > 1 && s.back() == ' ') s.pop_back();
    if (vbuf) memcpy(vbuf, s.data(), s.size());
    r = 2;
  } else {
    if (dv) *dv = std::trunc(e->value);
    r = 1;
  }
  if (lbuf && lsize > 0) copy_bounded(lbuf, e->text ? e->text : "", static_cast<size_t>(lsize));
  return r;
}

// Starts a new label table for the variable and makes it the one that DCV_SetValueLabel and
// DCV_SetValueLabelExt fill. Entries of an earlier table are not carried over. The limit of 65535
// is what the 16-bit n_vlabels can hold.
DCV_API int DCV_SetNValueLabels(int h, int i, int n) {
  td *t = get_handle_to_td(h);
  if (!t) return -1;
  dict_var *v = var_at(t, i);
  t->fp.vl_var = v;
  if (!v || n < 0 || n > 65535) return -1;
  try {
    v->vlabels = static_cast<value_label *>(Pool_alloc(t, sizeof(value_label) * (n ? n : 1), 1, -1));
  } catch (const Jump &) {
    return -1;
  }
  // The count changes only once the table exists, so a failed allocation leaves the old table with
  // its own count.
  v->n_vlabels = static_cast<uint16_t>(n);
  t->fp.vlab_present = 1;
  return 0;
}

DCV_API int DCV_SetValueLabel(int h, int entry, int value, const char *label) {
  td *t = get_handle_to_td(h);
  if (!t) return -1;
  value_label *e = vl_entry(t, entry);
  if (!e) return -1;
  try {
    e->value = value;
    e->text = Pool_strdup(t, label ? label : "");
  } catch (const Jump &) {
    return -1;
  }
  return 0;
}

// The variable's type decides which argument is the key: vtext for a string, dv for anything else,
// and the other one is ignored.
DCV_API int DCV_SetValueLabelExt(int h, int entry, const char *vtext, const char *label, double dv) {
  td *t = get_handle_to_td(h);
  if (!t) return -1;
  value_label *e = vl_entry(t, entry);
  if (!e) return -1;
  try {
    e->text = Pool_strdup(t, label ? label : "");
    if (t->fp.vl_var->stype != 1) {
      e->value = dv;
      return 0;
    }
    // Looks one byte past the limit of 32768, so that a text that is too long can be told from one
    // that just fits without reading it to its end.
    std::string s = vtext ? std::string(vtext, strnlen(vtext, 32769)) : "";
    if (s.size() > 32768) {
      s.resize(32768);
      info_msg(t, 0xffffff0u, "",
               "WARNING: Length of the submitted variable value will be limited to 32768 bytes");
    }
    while (s.size() > 1 && s.back() == ' ') s.pop_back();
    if (!opt_int(t, 95) && s.size() > 16) s.resize(16);
    e->svalue = Pool_strdup(t, s.c_str());
    // lookup_vlab compares this length before the bytes, so it must be the length after trimming
    // and cutting.
    e->value_len = static_cast<int>(s.size());
  } catch (const Jump &) {
    return -1;
  }
  return 0;
}

// DCV_SetNValueLabels raises this flag even for a count of 0, so 1 does not prove that a variable
// has labels.
DCV_API int DCV_AreValueLabelsPresent(int h) {
  td *t = get_handle_to_td(h);
  if (!t) return -1;
  return t->fp.vlab_present;
}

}  // extern "C"
