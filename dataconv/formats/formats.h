// Format modules of the statistical packages' files.
#pragma once

namespace dcv {

struct td;

// SPSS system files (.sav), input code 22.
int rd_spssw_dict(td *t);
int rd_spssw(td *t);
void reset_spss_read(td *t);
// ... and output code 22.
int wr_spsswdict(td *t);
int spssw_wrrec(td *t);
int close_spssw(td *t);

// Stata data files (.dta, formats 102 to 114), input code 14.
int rdstdict(td *t);
int rdstdata(td *t);
// ... and output code 14 (formats 104 to 114).
int wrstfront(td *t);
int wrstdata(td *t);
int close_stata(td *t);

// SPSS portable files (.por), input code 13; the position helpers keep the
// line state with the stream position.
int get_xpt_dict(td *t);
int read_xpt_dat(td *t);
void xpt_save_state(td *t);
void xpt_restore_state(td *t);

}  // namespace dcv
