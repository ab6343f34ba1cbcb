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
// ... and output code 13.
int wxptdict(td *t);
int wxptdata(td *t);
int closexpt(td *t);
// Makes the selected variables' names legal SPSS names of 8 characters.
void check_spss_name(td *t);

// Gauss data sets, code 9.
int getgsdict(td *t);
int rdgsdata(td *t);
int wgshdr(td *t);
int wgauss(td *t);
int close_gauss(td *t);

// Limdep data files, code 33.
int rd_limdep_dict(td *t);
int rd_limdep_rec(td *t);
int init_limdep_write(td *t);
int write_limdep_rec(td *t);
int close_limdep(td *t);

// Systat data files, code 16.
int getsysdict(td *t);
int rdsysdata(td *t);
int wsyshdr(td *t);
int wrsysdata(td *t);
int closfort(td *t);
void check_systat_name(td *t);

// Worksheets and workbooks (Lotus, Quattro Pro, Excel BIFF and XLSX), input
// codes 0, 1, 7, 11, 15, 48 and 54.
int open_worksheet_input(td *t, const char *path);
int get_wdbdict(td *t);
int get_wksdb(td *t);
void wks_save_posn(td *t);
void wks_restore_posn(td *t);
void close_dcv_worksheet(td *t);
void wks_transfer_starts(td *t);
int set_wks_page_by_name(td *t, const char *name);

}  // namespace dcv
