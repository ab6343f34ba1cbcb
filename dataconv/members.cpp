// Members of multi-member inputs and the tables of database inputs.
#include "dbglue.h"
#include "formats/rdata_reader.h"
#include "formats/sas.h"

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
    if (t->fp.in_type == 51 && t->fp.in_open) return get_rdata_nmembers(t, 1);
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
    if (t->fp.in_type == 51 && t->fp.in_open) return get_rdata_name_by_num(t, 5, index, buf);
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
    if (t->fp.in_type == 51 && t->fp.in_open) return select_rdata_member_by_name(t, name, 5);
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
    if (t->fp.in_type == 51 && t->fp.in_open) r = select_rdata_pmembers(t, 0, 5);
    if (t->db_in) r = db_select_firsttab(t);
    return r;
  });
}

DCV_API int DCV_SetFirstTable(int h) { return DCV_SetFirstMember(h); }

}  // extern "C"
