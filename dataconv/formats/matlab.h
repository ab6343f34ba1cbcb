// MAT-files (file-type code 29): the reader of versions 4, 5 and 7 and the
// version 4 writer, as the conversion core reaches them.
#pragma once

#include "dcv.h"
#include "formats/bigbuf.h"

namespace dcv {

int get_matlab_dict(td *t);
// The dictionary of a version 5 or 7 file: 1, or -1 with the message
// composed and the reader's storage freed.
int get_matlab5_dict(td *t);
int rd_matlab_data(td *t);
int mlab_dataset_rewind(td *t);
// Frees every column, buffer and variable record of the reader.
int mlab_clean_rd_storage(td *t);
int wr_matlab_hdr(td *t);
int wr_matlab_case(td *t);
int close_matlab(td *t);
// A MAT-file converted to one: the rows at hand moved a column at a time.
int64_t mlab_move_columns(td *t);

}  // namespace dcv

namespace dcv {

int wr_matlab7_dict(td *t);
int wr_matlab7_data(td *t);
int close_matlab7(td *t);

}  // namespace dcv
