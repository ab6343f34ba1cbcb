// R workspaces (file-type code 51): the reader as the conversion core
// reaches it (open, members, dictionary, records, rewind, close).
#pragma once

#include "dcv.h"

namespace dcv {

int rdata_open(td *t);
int get_rdata_pmembers(td *t);
int get_rdata_nmembers(td *t, int kind);
int get_rdata_name_by_num(td *t, int kind, int n, char *buffer);
int select_rdata_member_by_name(td *t, const char *name, int kind);
int select_rdata_pmembers(td *t, int n, int kind);
int read_rdata_dict(td *t);
int read_rdata_data(td *t);
int rdata_rewind(td *t);
int close_rdata(td *t);
int get_rdata_get_type(td *t, int *out);
int set_rdata_table_name(td *t, const char *name);
int set_rdata_discard(td *t, int on);

}  // namespace dcv
