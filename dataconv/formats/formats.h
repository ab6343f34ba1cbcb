// Format modules of the statistical packages' files.
#pragma once

#include <cstdint>
#include <string>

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
// The Stata/SE flag of the output as option 77 sets it (the variable limit's test).
int is_stata_SE(td *t);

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

// Epi Info data files (.rec), code 32.
int rd_epi_dict(td *t);
int rd_epi_rec(td *t);
int wr_epi_dict(td *t);
int wr_epi_rec(td *t);

// MineSet schema and data files, code 34.
int read_mineset_schema(td *t);
int read_mineset(td *t);
void clean_ms_spec(td *t);
int wr_mineset_schema(td *t);
int write_mineset(td *t);

// Paradox tables (.db), code 10.
int px_read_dict(td *t);
int px_put_fields_info_to_dict(td *t, const char *path);
int px_put_fields_data_to_dict(td *t);
void px_rewind(td *t);
int px_close_in_storage(td *t);
int px_wdict(td *t);
int px_write_fields_info_into_db(td *t, const char *path);
int px_write_fields_data_into_db(td *t);
int px_close_out_storage(td *t);
void px_day_to_date(int64_t n, int *year, int *month, int *day);
int64_t px_date_to_day(int year, int month, int day);
// Field values of a Paradox record.  The decoders read a field's bytes (a
// big-endian value with its top bit inverted; doubles inverted whole when
// negative) and answer 0, or 38 for a time or timestamp outside the
// calendar; px_is_null answers 1 for a null field of that type.
int px_is_null(int type, const unsigned char *field, int size);
int px_decode_short(const unsigned char *field, int *value);
int px_decode_long_autoinc(const unsigned char *field, int32_t *value);
int px_decode_numeric_money(const unsigned char *field, double *value);
int px_decode_date(const unsigned char *field, int *year, int *month, int *day);
int px_decode_time(const unsigned char *field, int32_t *ms);
int px_decode_timestamp(const unsigned char *field, int64_t *days, int32_t *ms);
int px_decode_bcd(const unsigned char *field, double *value);
int px_decode_logical(const unsigned char *field, int *value);
// The setters encode a value into its field: 0, 42 for a text longer than
// its field, 38 for a date or time that does not exist, 33 for a number the
// field cannot hold.
int px_add_alpha_field_val_in_rec(unsigned char *field, int size, const char *text, size_t len);
int px_add_short_field_val_in_rec(unsigned char *field, double x);
int px_add_longint_field_val_in_rec(unsigned char *field, double x);
int px_add_num_money_field_val_in_rec(unsigned char *field, double x);
int px_add_date_field_val_in_rec(unsigned char *field, int year, int month, int day);
int px_add_time_field_val_in_rec(unsigned char *field, int hour, int minute, int second, int msec);
int px_add_timestamp_field_val_in_rec(unsigned char *field, int year, int month, int day, int hour, int minute,
                                      int second, int msec);

int px_add_logical_field_val_in_rec(unsigned char *field, int value);
// The table layer under the reader and writer.  Each answers 0, or a small
// code: 1 memory, 11 empty file, 12 a short read (or a header, block or
// record that lies outside the file), 27 storage already in use, 28 a
// version below 5, 29 a field count not 1 to 255 (or fields not all
// described), 30 field number 0, 31 a field number beyond the fields,
// 32 a name longer than 25, 33 a type that cannot be written, 34 a second
// autoincrement field, 35 an alpha size not 1 to 255, 36 the record size
// limit, 43 no storage, 44 a block size the version cannot have, 45 no more
// blocks can be numbered, 46 a block write, 47 a header write came up
// short, 48 no block storage, 52 no output file, 53 no record buffer,
// 56 the header could not be written at creation, 62 field offsets beyond
// the record size, 63 no more records, 64 a file type other than 0 or 2.
struct px_db_info {
  int record_size, header_size, file_type, block_size;  // block size in bytes
  int64_t n_records;
  int n_fields, key_fields;
  int byte41, byte56, version, word58, byte61;
  int32_t auto_increment, protection;
  int code_page;
  char sort_order[32];    // the sort-order name
  char table_name[261];
};
// Reading: the whole file of the input stream into a new reader storage,
// its header and fields decoded; the table information; field i (from 1):
// type, size, name and offset; the walk over the records in file order;
// field i of the current record; letting go of the storage.
int px_read_and_process_db(td *t);
int px_get_db_info(td *t, px_db_info *info);
int px_get_field_info_by_index(td *t, int i, int *type, int *size, const char **name, int *offset);
int px_goto_first_record(td *t);
int px_get_next_record(td *t);
int px_get_field_value_by_index(td *t, int i, const unsigned char **bytes, const char **name, int *type, int *size);
int px_clean_storage(td *t);
// Writing: a new writer storage; room for n fields; field i (from 1)
// described by name, type and size (the size counts for alpha fields
// only); whether a type can be written; the header image for a version and
// a block size in KB; the record buffer (all fields null), handed out;
// the header written to the output stream; an autoincrement value (the
// header's, advanced) into a field; the record into the current block,
// a full block written first; letting go of the storage.
int px_inti_new_db_storage(td *t);
int px_init_new_fields_array(td *t, int n);
int px_fill_new_fields_array_with_one_record(td *t, int index, const char *name, int type, int size);
int px_check_acceptable_field_type(int type);
int px_create_db_header(td *t, int version, int block_kb);
int px_int_new_rec_buffer(td *t, unsigned char **record);
int px_create_db_file(td *t);
int px_add_auto_inc_field_val_in_rec(td *t, unsigned char *field);
int px_put_record_in_cache(td *t);
int px_clean_new_db_storage(td *t);

// JMP data tables, code 35.
int read_jmp_dict(td *t);
int read_jmp_data(td *t);
void jmp_rewind(td *t);
int write_jmp_dict(td *t);
int write_jmp_data(td *t);
int close_jmp_write(td *t);

// Minitab worksheets, code 37.
int read_minitab_dict(td *t);
int read_minitab_data(td *t);
void minitab_rewind(td *t);
int write_minitab_dict(td *t);
int write_minitab_data(td *t);
int close_minitab_write(td *t);
std::string mtw_convert_text(const unsigned char *s, int64_t n, int version);

// OSIRIS dictionaries and their data, code 36 (read only); the EBCDIC table.
extern const unsigned char e2a[256];
void to_ascii(unsigned char *buffer, int64_t n);
int read_osiris_dict(td *t);
int read_osiris_data(td *t);
double cnvt_ebcdic_numb(td *t, const unsigned char *text, int n, int decimals, int *digits);

}  // namespace dcv
