// Numbered options, dictionary options, missing-value texts and the
// one-purpose setters.
#include <cctype>
#include <cstdlib>

#include "formats/rdata_reader.h"
#include "dcv.h"
#include "formats/formats.h"
#include "formats/sas.h"
#include "formats/sas_cport.h"

namespace dcv {

static int set_opt_tab(td *t, int slot, int value, const char *str) {
  if (slot < 0 || slot > 63) return -1;
  if (str) {
    char *copy = strdup(str);
    if (!copy) return -1;
    if (t->opt_is_str[slot]) free(t->opt_str[slot]);
    t->opt_str[slot] = copy;
    t->opt_is_str[slot] = 1;
    t->opt_val[slot] = 0;
    return 0;
  }
  // An integer replaces a string held by the slot: the string is freed.
  if (t->opt_is_str[slot]) {
    free(t->opt_str[slot]);
    t->opt_str[slot] = nullptr;
    t->opt_is_str[slot] = 0;
  }
  if (slot == 35 && value > 32768) value = 32768;
  t->opt_val[slot] = value;
  return 0;
}

// Stores an integer option by its code (a string held there is freed).
int set_opt_int(td *t, int code, int value) {
  if (code >= 0 && code <= 15) return set_opt_tab(t, code, value, nullptr);
  if (code >= 64 && code <= 111) return set_opt_tab(t, code - 48, value, nullptr);
  return -1;
}

void gauss_96(td *t, int flag) { t->gauss96 = flag; }

// Chooses the Stata format through the release option that the Stata writer
// reads: 2 gives 111 with the Stata/SE form, another positive value 108, 0
// gives 110 and a negative value 105.
void set_stata_ver4(td *t, int v) {
  int release = v == 2 ? 0x107 : v > 0 ? 6 : v == 0 ? 7 : 5;
  set_opt_tab(t, 77 - 48, release, nullptr);
}

}  // namespace dcv

using namespace dcv;

#define TD_OR(ret)                 \
  td *t = get_handle_to_td(h);     \
  if (!t) return ret

extern "C" {

DCV_API int DCV_SetOption(int h, int code, int value, const void *str) {
  TD_OR(-1);
  const char *s = static_cast<const char *>(str);
  switch (code) {
    case 16: set_rand_seed(value); return 0;
    case 17: set_delimiter_ext(t, value, 1); return 0;
    case 18: set_delimiter_ext(t, value, 0); return 0;
    case 19: set_quote_ext(t, value, 1); return 0;
    case 20: set_quote_ext(t, value, 0); return 0;
    case 21: t->mem_in = str; t->mem_in_len = value; return 0;
    case 22: t->txt.default_type = value == 2 ? 1 : 5; return 0;
    case 23: return s ? set_wks_page_by_name(t, s) : -1;
    case 24: t->fp.mode = value; return 0;
    case 113: return docfile(s);
    case 114: return s ? set_type(t, s, value) : -1;
    case 115:
      if (!str) return -1;
      return compute_crc(t, static_cast<uint32_t *>(const_cast<void *>(str)));
    case 116: {
      dict_var *v;
      if (dictbynumb(t, value, &v) < 0) return -1;
      return (v->flags & 128) ? 1 : 0;
    }
    default: break;
  }
  if (code >= 0 && code <= 15) return set_opt_tab(t, code, value, s);
  if (code >= 64 && code <= 111) return set_opt_tab(t, code - 48, value, s);
  return -1;
}

DCV_API int DCV_SetDictOption(int h, int code, int value, const void *data) {
  TD_OR(-1);
  if (code == 1) {
    if (!data) return -5;
    if (value == 1) {
      const char *s = static_cast<const char *>(data);
      if (strcmp(s, ",") == 0) return -7;
      if (strlen(s) != 1) return -6;
      switch (s[0]) {
        case 'd': t->info_mask = 0xc0000000u; break;
        case 'e': t->info_mask = 15; break;
        case 'n': t->info_mask = 0; break;
        case 'v': t->info_mask = 0x3fffffffu; break;
        case 'w': t->info_mask = 0xfffffffu; break;
        default: return 0;
      }
      t->info_mask_set = 1;
      return 0;
    }
    if (value == 2 || value == 3) {
      int b = *static_cast<const unsigned char *>(data) == 1;
      if (value == 2) t->catalog_go_on = b;
      else t->formats_go_on = b;
      t->info_mask_set = 1;
      return 0;
    }
    return -5;
  }
  if (code >= 4 && code <= 8) {
    // SAS user formats of the open input, and the catalog members of a
    // CPORT input; an error report answers -1.
    return guarded(h, -1, [&](td *t) -> int {
      if (code == 4) return t->fp.in_open ? get_sas_fmts(t) : -1;
      if (t->fp.in_type != 49 || !t->fp.in_open) return 0;
      switch (code) {
        case 5: return scpr_get_pmembers(t) == 0 ? scpr_get_nmembers(t, 2) : -1;
        case 6: return scpr_get_pmembers(t) == 0 ? scpr_select_pmembers(t, 0, 2) : -1;
        case 7: {
          if (!data) return -1;
          char *buf = static_cast<char *>(const_cast<void *>(data));
          buf[0] = 0;
          return scpr_get_pmembers(t) == 0 ? scpr_get_mnmame_by_numb(t, 2, value, buf) : -1;
        }
        default: return scpr_get_pmembers(t) == 0
                            ? scpr_select_member_by_name(t, static_cast<const char *>(data), 2)
                            : -1;
      }
    });
  }
  if (code == 9 && t->fp.out_type == 51) return set_rdata_table_name(t, static_cast<const char *>(data));
  if (code == 10 && t->fp.out_type == 51) return set_rdata_discard(t, value);
  if (code == 9 || code == 10) return 0;
  return -5;
}

DCV_API int DCV_SetNaString(int h, int side, const char *text) {
  TD_OR(-1);
  if (!text) return -1;
  unsigned char *flags = reinterpret_cast<unsigned char *>(&t->opt_val[79 - 48]);
  int idx = side == 2 ? 1 : 0;
  char *dst = side == 2 ? t->out_na_string : t->na_string;
  if (strcmpi(text, "extended") == 0) {
    flags[idx] = 1;
    dst[0] = 0;
    return 0;
  }
  if (strlen(text) > 11) return -1;
  flags[idx] = 0;
  snprintf(dst, 12, "%s", text);
  return 0;
}

DCV_API int DCV_TxtMaxCols(int h, int v) { TD_OR(-1); set_max_cols(t, v); return 0; }
DCV_API int DCV_TxtReadVnames(int h, int v) { TD_OR(-1); read_first_row_vname(t, v); return 0; }
DCV_API int DCV_TxtWriteVnames(int h, int v) { TD_OR(-1); write_first_row_vname(t, v); return 0; }
DCV_API int DCV_TxtLookMaxLines(int h, int v) { TD_OR(-1); max_rows_to_read(t, v); return 0; }
DCV_API int DCV_TxtMaxLineWidth(int h, int v) { TD_OR(-1); set_max_width(t, v); return 0; }
DCV_API int DCV_TxtQuoteChar(int h, int v) { TD_OR(-1); set_quote(t, v); return 0; }
DCV_API int DCV_TxtDelimiter(int h, int v) { TD_OR(-1); set_delimiter(t, v); return 0; }
DCV_API int DCV_TxtDateOrder(int h, int v) { TD_OR(-1); set_date_order(t, v); return 0; }
DCV_API int DCV_TxtDatePunct(int h, int v) { TD_OR(-1); set_date_punct(t, v); return 0; }
DCV_API int DCV_TxtCurrencyMark(int h, int v) { TD_OR(-1); set_currency_mark(t, v); return 0; }
DCV_API int DCV_TxtDecimalPoint(int h, int v) { TD_OR(-1); set_dec_point(t, v); return 0; }
DCV_API int DCV_Txt000Punct(int h, int v) { TD_OR(-1); set_000_punct(t, v); return 0; }
DCV_API int DCV_TxtCenturyCutoff(int h, int v) { TD_OR(-1); return set_cent_cutoff(t, v); }
DCV_API int DCV_TxtWriteCentury(int h, int v) { TD_OR(-1); set_write_cent(t, v); return 0; }
DCV_API int DCV_TxtWriteSchema(int h, int v) { TD_OR(-1); set_write_schema(t, v); return 0; }
DCV_API int DCV_TxtWritePrecision(int h, int v) { TD_OR(-1); t->txt.write_precision = static_cast<uint8_t>(v); return 0; }
DCV_API int DCV_TxtSetRange(int h, int first_row, int last_row, int first_col, int last_col) {
  TD_OR(-1);
  set_delim_range(t, first_row, last_row, first_col, last_col);
  return 0;
}
DCV_API int DCV_PreserveCase(int h, int flag) { TD_OR(-1); t->preserve_case = flag; return 0; }
DCV_API int DCV_SetOutBtOrd(int h, int order) { TD_OR(-1); t->out_byte_order = order; return 0; }
DCV_API int DCV_SetOldVersion(int h, int flag) { TD_OR(-1); t->old_version = flag; return 0; }
DCV_API int DCV_ComplexFileSet(int h, int flag) { TD_OR(-1); t->complex_mode = flag; return 0; }
DCV_API int DCV_ComplexFileGet(int h) { TD_OR(-1); return t->complex_mode; }
DCV_API int DCV_UseGFormat(int h, int flag) { TD_OR(-1); t->use_gformat = flag; return 0; }
DCV_API int DCV_OleNoInit(int h, ...) {
  TD_OR(-1);
  dont_init_ole(t);
  return 0;
}
DCV_API int DCV_CenturyOn(int h, int flag) { TD_OR(-1); t->century_on = flag; return 0; }
DCV_API int DCV_SetGauss96(int h, int flag) { TD_OR(-1); gauss_96(t, flag); return 0; }
DCV_API int DCV_SetStataVer4(int h, int release) { TD_OR(-1); set_stata_ver4(t, release); return 0; }

}  // extern "C"
