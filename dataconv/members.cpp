// Members of multi-member inputs and the tables of database inputs.
#include "dbglue.h"
#include "formats/rdata_reader.h"
#include "formats/sas.h"
#include "formats/sas_cport.h"
#include "formats/triples.h"

using namespace dcv;

namespace {

bool db_input(td *t) { return (t->fp.in_flags & 1) != 0; }

}  // namespace

extern "C" {

DCV_API int DCV_FormatHasMembers(int h) {
  td *t = get_handle_to_td(h);
  if (!t) return -1;
  int c = t->fp.in_type;
  return c == 12 || (c >= 23 && c <= 28) || c == 49 || c == 51 || c == 57 || c == 58;
}

DCV_API int DCV_FormatHasTables(int h) { return DCV_FormatHasMembers(h); }

DCV_API int DCV_ReadMembers(int h) {
  return guarded(h, -1, [&](td *t) -> int {
    if (db_input(t)) return db_get_ntables(t);
    if (t->fp.in_type == 12 && t->fp.in_open) return sas_get_nmembers(t);
    if (t->fp.in_type == 49 && t->fp.in_open) return scpr_get_pmembers(t) == 0 ? scpr_get_nmembers(t, 1) : -1;
    if (t->fp.in_type == 51 && t->fp.in_open) return get_rdata_nmembers(t, 1);
    if (t->fp.in_type == 57 && t->fp.in_open) return get_trpl_nmembers(t);
    return -1;
  });
}

DCV_API int DCV_GetNTables(int h) { return DCV_ReadMembers(h); }

DCV_API int DCV_GetMemberName(int h, int index, char *buf, void *) {
  if (!buf) return -1;
  buf[0] = 0;
  return guarded(h, -1, [&](td *t) -> int {
    if (db_input(t)) return db_get_tname_by_numb(t, index, buf);
    if (t->fp.in_type == 12 && t->fp.in_open) {
      char name[DCV_MAX_NAME];
      int r = get_mnmame_by_numb(t, index, name);
      if (r == 0) snprintf(buf, DCV_MAX_NAME, "%s", name);
      return r;
    }
    if (t->fp.in_type == 49 && t->fp.in_open) return scpr_get_mnmame_by_numb(t, 1, index, buf);
    if (t->fp.in_type == 51 && t->fp.in_open) return get_rdata_name_by_num(t, 5, index, buf);
    if (t->fp.in_type == 57 && t->fp.in_open) return get_trpl_name_by_num(t, index, buf);
    return -1;
  });
}

DCV_API int DCV_GetTableName(int h, int index, char *buf, void *p) {
  return DCV_GetMemberName(h, index, buf, p);
}

DCV_API int DCV_SetMember(int h, const char *name) {
  return guarded(h, -1, [&](td *t) -> int {
    if (db_input(t)) return db_select_table(t, name);
    if (t->fp.in_type == 12 && t->fp.in_open) return select_sasmem(t, name);
    if (t->fp.in_type == 49 && t->fp.in_open) return scpr_select_member_by_name(t, name, 1);
    if (t->fp.in_type == 51 && t->fp.in_open) return select_rdata_member_by_name(t, name, 5);
    if (t->fp.in_type == 57 && t->fp.in_open) return select_trpl_member_by_name(t, name);
    return -1;
  });
}

DCV_API int DCV_SetTable(int h, const char *name) { return DCV_SetMember(h, name); }

DCV_API int DCV_SetFirstMember(int h) {
  return guarded(h, -1, [&](td *t) -> int {
    int r = -1;
    if (t->fp.in_type == 12 && t->fp.in_open) {
      select_firstmem(t);
      r = 0;
    }
    if (t->fp.in_type == 49 && t->fp.in_open) r = scpr_select_pmembers(t, 0, 1);
    if (t->fp.in_type == 51 && t->fp.in_open) r = select_rdata_pmembers(t, 0, 5);
    if (t->fp.in_type == 57 && t->fp.in_open) r = select_trpl_nmember(t, 0);
    if (t->db_in) r = db_select_firsttab(t);
    return r;
  });
}

DCV_API int DCV_SetFirstTable(int h) { return DCV_SetFirstMember(h); }

// Data-set information: 0 the SAS 7 reader's signature flags, 1 its text
// (copied into the buffer the name argument points to when it fits the
// capacity in the result word), 2 the kind of a database table, 3 and 4 the
// R data and Matlab readers' values.
DCV_API int DCV_GetDatasetInfo(int h, int item, int *result, void *name) {
  if (h < 0 || h >= env_table_size()) return -2;
  td *t = get_handle_to_td(h);
  if (!t || !result) return -1;
  switch (item) {
    case -1: return 0;
    case 0:
      if (!t->ds_info_kind) return -9;
      *result = t->ds_info_kind;
      return 0;
    case 1: {
      size_t n = strnlen(t->ds_info_text, sizeof t->ds_info_text);
      if (n == 0) return -9;
      char *buf = name ? *static_cast<char **>(name) : nullptr;
      if (!buf || *result < 0 || n >= static_cast<size_t>(*result)) return -10;
      memcpy(buf, t->ds_info_text, n);  // without a terminator
      return 0;
    }
    case 2: {
      if (!db_input(t) || !t->db_in) return -8;
      *result = 3;
      const char *want = static_cast<const char *>(name);
      db_side *s = t->db_in;
      if (s->cur_table && want && strcmpi(s->cur_table->name, want) == 0) {
        *result = s->cur_table->kind;
        return 0;
      }
      for (db_table *e = s->tables; e; e = e->next)
        if (want && strcmpi(e->name, want) == 0) {
          *result = e->kind;
          break;
        }
      return 0;
    }
    default: return -8;  // no R data or Matlab reader state
  }
}

}  // extern "C"
