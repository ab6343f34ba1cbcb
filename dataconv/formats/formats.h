// Format modules of the statistical packages' files.
#pragma once

namespace dcv {

struct td;

// SPSS system files (.sav), input code 22.
int rd_spssw_dict(td *t);
int rd_spssw(td *t);
void reset_spss_read(td *t);

// Stata data files (.dta, formats 102 to 114), input code 14.
int rdstdict(td *t);
int rdstdata(td *t);

}  // namespace dcv
