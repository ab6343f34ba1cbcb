// Triple-S surveys (file-type code 57): an XML definition with its data
// file beside it, fixed-width or comma-separated text.
#pragma once

#include "dcv.h"

namespace dcv {

// Reader: the open (definition parsed, data file opened, dictionary built),
// its members (the text modes), the dictionary texts of the selected mode
// and the records; the state is released by the close of the file pair.
int get_trpl_members(td *t);
int get_trpl_nmembers(td *t);
int get_trpl_name_by_num(td *t, int n, char *buffer);
int select_trpl_member_by_name(td *t, const char *name);
int select_trpl_nmember(td *t, int n);
int read_trpls_dict(td *t);
int read_trpls_data(td *t);
void trpl_rewind(td *t);
void close_trpl(td *t);

// Writer: the definition at the open, one comma-separated data line per
// record, the data file finished at the close.
int write_trpl_dict(td *t);
int write_trpl_data(td *t);
int close_trpl_write(td *t);

}  // namespace dcv
