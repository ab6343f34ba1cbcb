// The engine's object files (file-type code 17): the reader and the writer
// as the conversion core reaches them.
#pragma once

#include "dcv.h"

namespace dcv {

int read_sdict(td *t);
int rd_sdata(td *t);
int tov_rewind(td *t);
int close_sobject(td *t);
int wr_sdict(td *t);
int wr_sdata(td *t);
int really_write_sdata(td *t);

}  // namespace dcv
