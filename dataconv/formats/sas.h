// SAS files: IBM hexadecimal numbers, SAS dates and format names, and the
// transport (XPORT) reader.
#pragma once

#include "../dcv.h"

namespace dcv {

// ---------------------------------------------------------------- IBM numbers
// Representation codes: 0 native, 1 transport (IBM hexadecimal, big-endian),
// 2 IEEE big-endian, 3 IEEE little-endian.
extern const double XPORT_MAXIMAL_POS_NUMBER;
extern const double XPORT_MAXIMAL_NEG_NUMBER;
extern const double XPORT_MINIMAL_POS_NUMBER;
extern const double XPORT_MINIMAL_NEG_NUMBER;
int cnxptiee(const void *from, int from_type, void *to, int to_type);
void xpt2ieee(const unsigned char *ibm, unsigned char *ieee);
void ieee2xpt(const unsigned char *ieee, unsigned char *ibm);
void REVERSE(void *buffer, int n);

// ---------------------------------------------------------------- SAS dates
constexpr double seconds_in_day = 86400.0;
int is_sas_date_fmt(const char *name);
int is_sas_nfmt(const char *name);
double from_sas_date(const dict_var *var, double x);
double to_sas_date(const dict_var *var, double x);
int strcmpilen(const char *name, const char *entry);

// ---------------------------------------------------------------- transport
int get_spmembers(td *t);
int sas_get_nmembers(td *t);
int get_mnmame_by_numb(td *t, int n, char *out);
int select_sasmem(td *t, const char *name);
void select_firstmem(td *t);
const char *get_spmemname(td *t);
int get_sas_dict(td *t);
int find_sasdata(td *t);
int rd_sasdata(td *t);
void sas_port_rewind(td *t);
// Scans the members when a transport input is opened.
int sas_xpt_open(td *t);

}  // namespace dcv

namespace dcv {
// ---------------------------------------------------------------- SAS 7 to 9 data sets
int read_sas_dict(td *t);
int read_sas_data(td *t);
int sas_dataset_rewind(td *t);
// Frees the reader state and clears data-set information item 0; 19 when
// there is no state.
int close_sas_v89(td *t);
// The record path's building blocks, each answering the reader's code (0,
// 38 at the end of the data, or a failure code): the next data page, the
// next row of an uncompressed and of a compressed data set.
int sasr_get_data_block(td *t);
int read_rec_from_file(td *t);
int read_rec_from_compress_file(td *t);
int check_sas_miss(td *t, const double *value, int length, int unused, int scheme);
}  // namespace dcv

namespace dcv {
// ---------------------------------------------------------------- transport writer
int check_sas_name(td *t);
int wr_sasdict(td *t);
int wr_sasrec(td *t);
int close_sas(td *t);
}  // namespace dcv

namespace dcv {
// ---------------------------------------------------------------- SAS 7 to 9 writer
int set_sas8_style(td *t, int style);
double sas_convert_double(double x);
int sas_v8_write_dict(td *t);
int sas_v8_write_data(td *t);
int sas_v8_close_wr(td *t);
// ---------------------------------------------------------------- SAS version 6 data sets
int set_sas_style(td *t, int style);
int get_sasw_dict(td *t);
int rd_sasw(td *t);
int sas_rewind(td *t);
int wr_saswdict(td *t);
int wr_saswrec(td *t);
int close_sasw(td *t);
// ... and the PC DOS 6.04 data sets.
int read_sas_pcdoc_dict(td *t);
int rd_sas_pcdos(td *t);
int sas_pcdos_rewind(td *t);
int close_sas_pcdos(td *t);
}  // namespace dcv

namespace dcv {
// ---------------------------------------------------------------- SAS user formats
int formats_are_needed(td *t);
int get_sas_fmts(td *t);
}  // namespace dcv

namespace dcv {
// ---------------------------------------------------------------- generated SAS programs
int write_sas_prog(td *t);
int write_sas_fmts(td *t);
// The format program, created for writing (null when it cannot be made).
io_stream *open_cmd_file(td *t);
// The SAS format name of a variable's value-label set (kept as its set name).
const char *sl_clean_up_tag(td *t, dict_var *v);
}  // namespace dcv
