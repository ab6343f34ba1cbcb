// Internal declarations of the conversion library.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cfb.h"
#include "include/dataconv.h"

namespace dcv {

// An error report unwinds to the interface call with this.
struct Jump {};

struct td;
struct Expr;
struct wks_env;

// ---------------------------------------------------------------- pools
struct pmp;
pmp *pmp_create(int threshold);
void *pmp_alloc(pmp *p, size_t size, int position);
void pmp_close(pmp *p);
// For tests: what a pool holds.
struct pmp_stats { int used; int count; bool last_was_large; };
pmp_stats pmp_info(const pmp *p);

// ---------------------------------------------------------------- streams
struct mf_library;
struct io_stream {
  int kind = 0;   // 1 plain, 2 compound-file stream, 4 memory file, 64 memory buffer
  int error = 0;  // bit 0: short transfer or end of data
  // The system's error number of the first write, flush or close of an
  // output that failed; kept through seeks, so that a header patched at the
  // close cannot hide a record that never reached the file.
  int write_errno = 0;
  int ole_mode = 0;
  FILE *fp = nullptr;
  bool own_fp = true;
  cfb_storage *storage = nullptr;  // compound-file streams: the open compound file,
  cfb_dir *root = nullptr;         // its root storage
  cfb_stream *ole_stream = nullptr;  // and the open stream
  int mf_index = 0;
  int64_t buf_pos = 0;
  const unsigned char *buf_data = nullptr;
  int64_t buf_size = 0;
  mf_library *mf_lib = nullptr;
  int pushback = -1;          // compound-file getc look-ahead undo
  // The stdio buffer: its bytes left uninitialised, so that its pages are
  // touched only as the stream fills them (by a writer that writes around
  // the stream, never).
  struct raw_buffer {
    // n bytes (none when they cannot be had).
    void assign(size_t n) {
      p_.reset(new (std::nothrow) char[n]);
      n_ = p_ ? n : 0;
    }
    char *data() { return p_.get(); }
    size_t size() const { return n_; }

   private:
    std::unique_ptr<char[]> p_;
    size_t n_ = 0;
  } iobuf;
  std::vector<unsigned char> scratch;
  std::string name;
  // An output that cannot be positioned, gathered in a temporary file (fp)
  // and sent here whole when the stream closes (io_spool_unseekable).
  FILE *spool_to = nullptr;
  bool spool_own = true;
  raw_buffer spool_buf;  // the buffer spool_to was given
};
io_stream *io_std_open(td *env, const char *path, const char *mode, int bufsize);
io_stream *io_std_create_excl(const char *path, int replace, int bufsize);
io_stream *io_mem_open(mf_library *lib);
io_stream *io_buf_open(const void *data, int64_t size, const char *name);
io_stream *io_ole_open(const char *path, const char *stream_name, int mode);
// Closes *s when it is open and sets it to null; io_close's answer (0 when
// nothing was open).
int free_stream(io_stream **s);
// Writes n line ends through putc: CR LF when option 72 is 1, else LF; -1
// when a character could not be written.
int io_line_end(io_stream *s, td *env, int n);
// Puts n line ends of generated text (CR LF when option 72 is 1, else LF)
// into buf, terminated; the number of characters.
int line_end_buf(td *env, char *buf, int n);
// The text of one line end of generated output, for text that a writer
// assembles before writing it.
const char *line_end(td *env);
io_stream *io_ole_open_file(FILE *fp, const char *name, const char *stream_name, int mode);
io_stream *io_std_from_file(FILE *fp, const char *name, int bufsize);
// Closes and frees the stream; -1 when a write, flush or close failed.
int io_close(io_stream *s);
// Pushes buffered output to the file; -1 (and write_errno set) on failure.
int io_flush(io_stream *s);
// For a writer that goes back to patch what it wrote, called before its
// first byte: an output that cannot be positioned (a FIFO, a pipe, a
// socket) is gathered in an unnamed temporary file and sent on whole when
// the stream closes.  0 when the stream can be positioned or is now
// gathered; -1 (errno set) when no temporary file could be made.
int io_spool_unseekable(io_stream *s);
// Drops what a gathered output holds (a failed conversion), so that its
// reader gets nothing rather than part of a file.
void io_drop_spool(io_stream *s);
// 1 when a write, flush or close of the stream has failed.
inline int io_write_failed(const io_stream *s) { return s && s->write_errno != 0; }
int64_t io_read_any(io_stream *s, void *dst, int64_t n);
int64_t io_write_any(io_stream *s, const void *src, int64_t n);
// Reads and writes; a plain file whose stdio buffer holds the bytes (or
// has room for them) is served from it inline, as getc and putc serve a
// byte: most records and fields are a few bytes.
inline int64_t io_read(io_stream *s, void *dst, int64_t n) {
#ifdef __GLIBC__
  if (s->kind == 1 && n > 0 && n <= s->fp->_IO_read_end - s->fp->_IO_read_ptr) {
    memcpy(dst, s->fp->_IO_read_ptr, static_cast<size_t>(n));
    s->fp->_IO_read_ptr += n;
    return n;
  }
#endif
  return io_read_any(s, dst, n);
}
inline int64_t io_write(io_stream *s, const void *src, int64_t n) {
#ifdef __GLIBC__
  if (s->kind == 1 && n > 0 && n <= s->fp->_IO_write_end - s->fp->_IO_write_ptr) {
    memcpy(s->fp->_IO_write_ptr, src, static_cast<size_t>(n));
    s->fp->_IO_write_ptr += n;
    return n;
  }
#endif
  return io_write_any(s, src, n);
}
int io_seek(io_stream *s, int64_t off, int whence);
int64_t io_tell(io_stream *s);
int io_getc(io_stream *s);
int io_putc(int c, io_stream *s);
// The buffered bytes of an input stream (count, or 0 at the end of the
// data, or -1 when the kind of stream does not show them) and their use.
int64_t io_window(io_stream *s, const unsigned char **p);
void io_consume(io_stream *s, int64_t n);
int io_ungetc(int c, io_stream *s);
int64_t io_read_swap(io_stream *s, void *dst, int64_t n, int swap);
int64_t io_write_swap(io_stream *s, const void *src, int64_t n, int swap);
int io_copy(io_stream *src, io_stream *dst);
int io_ncopy(io_stream *src, io_stream *dst, int64_t n);
int docfile(const char *command);
void *io_alloc_scratchpad(io_stream *s, int size);
int io_copy_nclose(io_stream *src, io_stream *dst);
int io_copy_and_rewind(io_stream *src, io_stream *dst);
int io_ole_open_new_stream(io_stream *s, const char *name, int mode);
void dont_init_ole(td *env);

// memory-file library
struct mf_file;
struct mf_library {
  uint32_t init_mark = 0;
  int open_count = 0;
  int block_size = 0;
  int max_files = 0;
  mf_file **files = nullptr;
  uint64_t max_bytes = 0;  // growth cap of each file (0: none)
  int32_t checksum = 0;    // integrity value of the fields above (check mode only)
  int last_error = 0;
  int checks = 0;
};
constexpr uint32_t MF_MAGIC = 0xA5148469u;
int init_virt_lib(int block_size, int max_files, int checks, mf_library *lib);
int de_inint_virt_lib(mf_library *lib);
int mf_open(mf_library *lib);
void mf_close(mf_library *lib, int i);
int mf_ferror(mf_library *lib);
int64_t mf_tell(mf_library *lib, int i);
int mf_eof(mf_library *lib, int i);
int64_t mf_read(mf_library *lib, int i, void *dst, int64_t n);
int64_t mf_write(mf_library *lib, int i, const void *src, int64_t n);
int mf_getc(mf_library *lib, int i);
int mf_putc(int ch, mf_library *lib, int i);
int mf_ungetc(int ch, mf_library *lib, int i);
int64_t mf_seek(mf_library *lib, int i, uint64_t off, int whence);
int64_t mf_size(mf_library *lib, int i);
int64_t mf_nblocks(mf_library *lib, int i);
// For tests: the data of block b of a file.
unsigned char *mf_block_data(mf_library *lib, int i, size_t b);

// ---------------------------------------------------------------- dictionary
struct value_label {
  double value;        // numbers
  const char *svalue;  // strings
  int value_len;
  const char *text;
};

struct dict_var {
  dict_var *next;
  uint16_t stype;
  int16_t selected;
  int16_t needed;
  int16_t deps_done;
  uint16_t miss;
  uint16_t in_width;
  uint16_t aux_pos;
  uint32_t in_pos;
  uint32_t offset;
  uint16_t slot_width;
  uint16_t ttype;
  uint16_t out_width;
  uint16_t print_width;
  int16_t implied_dec;
  int8_t decimals;
  int8_t out_dec;         // decimals shown by generated program formats (option 15)
  uint8_t miss_code[3];
  uint8_t miss_kind[3];
  double miss_val[3];
  uint16_t n_vlabels;
  value_label *vlabels;
  const char *label;
  uint32_t flags;
  Expr *compute;
  uint32_t out_pos;  // output start column of fixed-column text
  const char *vl_ref;    // data-list schema: the value-label set the variable names
  const char *vlab_name; // name of the value-label set attached
  dict_var *vl_next;     // next variable sharing that set
  int vl_share_no;       // 1 for the first sharer of a set, 2 for the second...
  dict_var *segs;    // segments of a string split for an output's width limit
  int64_t seg_chars; // split variable: width of its last segment; segment: characters carried
  char native_fmt[32];
  const char *cell_note;  // note of the variable's heading cell (transfer pool)
  const char *cell_note2; // second note text of the variable
  uint16_t name_len;
  uint8_t cut_said;  // a reader has said that a value of this variable was cut
  // Delimited text: values of this numeric or date column that did not
  // convert and were read as missing, and the record and line of the first.
  int32_t n_unread;
  int32_t first_unread;
  int32_t first_unread_line;
  uint8_t unread_said;  // and that has been said
  uint8_t range_said;  // a writer has said: 1 a value of this variable is beyond its file's numbers, 2 a
                       // kind of missing value its file lacks, 4 a value beyond its integer column, 8 a
                       // value written with fewer digits than it has, 16 a time written without
                       // its fraction of a second, 32 a time of day a date field drops
  char name[256];
};

// dict_var::flags bit: print_width and decimals are the input's own print
// format (an SPSS file's), which writers of formats keep as they are.
constexpr uint32_t VF_OWN_FORMAT = 256;

int allocdict(td *t, int n);
dict_var *add_new_var(td *t, dict_var *last);
dict_var *trim_dict(td *t, int n);
int dictbynumb(td *t, int number, dict_var **out);
int calc_offsets(td *t);
int countvars(td *t);
int set_type(td *t, const char *name, int stype);
bool changes_ok(td *t, int from, int to);
int over_var_limit(td *t);
int do_var_select(td *t, const char *text, int mode, int reset);
int select_vars(td *t, const char *token, int value);
int num_type(dict_var *v);
void inc_variable(char *name, int n, int max);
bool match_wc(const char *pattern, const char *text);
std::string normalize_wc(const std::string &s);
int n_dict(td *t);
int ttype_of_stype(int stype);
void drop_dict_link(td *t, dict_var *var);
void number_out_vnames(td *t);
int vname_comp(const dict_var *a, const dict_var *b);
int lookup_label(const dict_var *v, int value, char *out);
int miss_used(int code, const uint8_t *codes, int count);
void map_user_miss_to_extended(td *t);
void i_check_val_labels(td *t);
unsigned add_crc(unsigned crc, int c);
int compute_crc(td *t, uint32_t *out);

// ---------------------------------------------------------------- dates
struct date_parts {
  int leap, year, month, day, yday, wday, hour, minute, second, msec, pm, flags;
};
int mkdate(date_parts *p);
int localdate(int count, date_parts *p);
int to_dcvdate(date_parts *p, double *out);
int from_dcvdate(double value, date_parts *p);
// Seconds of a fraction of a day, to the microsecond: a day number holds a
// time only to about a microsecond, so the digits below are noise.
double day_seconds(double frac);
// The same for the fraction of the day number `day`, rounded to the finest
// decimal step of a second that `day` can hold (10 microseconds in 2101).
double day_seconds(double frac, double day);
int strfdate(char *out, int room, const char *pattern, const char *const *names,
             date_parts *p);
int fmt_dcvdate(const double *value, const char *pattern, const char *const *names, int kind,
                char *out, int room);
int parse_date(const char *const *names, const char *pattern, const char *text, date_parts *p,
               int cutoff);
int mdy_tolot(int month, int day, int year, double *out);
int lot_tomdy(int *month, int *day, int *year, double value);
int is_it_a_leap_year(int y);
int years_to_days(int y);
// Days before month m (1 to 12) of a year, one more after February of a leap year.
int months_to_days(int m, int leap);
int compute_date(int count, int years, int months, int weeks, int days);
extern const char *const builtin_date_names[40];
int set_date_fmt(td *t, int kind, int slot, const char *text);
// The slot of a date pattern (kinds 1 to 3) or of a month or day name (4 to
// 8) that set_date_fmt stores into; null for a kind and slot
// validate_fmt_codes refuses.
std::string *get_date_fmtstring(td *t, int kind, int slot);
// 1 when kind (1 to 8) has a pattern or name slot numbered slot, else 0.
int validate_fmt_codes(int kind, int slot);
int next_day_of_week(int count, int wday);
int previous_day_of_week(int count, int wday);
int first_day_of_month(int count);
int last_day_of_month(int count);
int format_out_date(td *t, dict_var *v, double value, char *out);
int get_date_width(td *t, int type);
int lot_to_alpha(td *t, double value, char *out, size_t room);
const char *date_pattern(td *t, int kind, int slot);
int to_date(const char *text, int form);
int date_to_string(char *out, int count, int form, const char *const *names);
void brkdate(int n, int *month, int *day, int *yy);
int lot_to_ndate(double value, int *out);
int lot_to_greg(double value, char *out, size_t room);
int datlot(const char *text, double *out);
int time_to_date(time_t when);
int date(int *out);
int time_now(date_parts *p);
int getsydat(int *month, int *day, int *yy);
int test_date();

// ---------------------------------------------------------------- random numbers
int genr_rand_port(int r);
void init_rand_port(int seed);
int rand_port();
double rand_rect_port();
int64_t skip_ahead(int64_t m, int64_t r, int64_t modulus, int64_t k);
int64_t mult_mod(int64_t a, int64_t b, int64_t modulus);
void set_rand_seed(int seed);
void seed_rand();
double samp_rand(double p);
double samp_fixed(double k, double n);
double samp_syst(double k);
// The generator's residue and the sampling counters, taken and put back
// around a pass that reads the records once before they are transferred,
// so that the transfer draws the same numbers and keeps the same records.
struct rand_state {
  int residue;
  bool started;
  double hits, cases, syst_pos, syst_interval;
};
rand_state get_rand_state();
void set_rand_state(const rand_state &s);

// ---------------------------------------------------------------- utilities
int sub_fmacro(const std::string &in_path, const std::string &out_path, std::string &text);
// sub_fmacro with the environment's input and output paths.
int sub_macro(td *t, std::string &text);
int lookup_macro(const std::string &in_path, const std::string &out_path, const std::string &name,
                 std::string &out);
void get_ppart(const std::string &in_path, const std::string &out_path, int kind,
               std::string &out);
int find_free_file(const std::string &pattern, const std::string &counter, std::string &out);
void splitpath(const std::string &path, std::string *drive, std::string *dir, std::string *name,
               std::string *ext);
std::string _makepath(const std::string &drive, const std::string &dir, const std::string &name,
                     const std::string &ext);
int strcmpi(const char *a, const char *b);
int strnicmp(const char *a, const char *b, size_t n);
void to_proper(char *s);
int dcv_gfmt(char *buf, double x);
int dcv_gfmtx(char *buf, int *decimals, double x);
double dcv_atof(const char *text);
void dcv_log(const char *format, const char *argument);
int get_line(char *buf, int max, FILE *f, int *len);
void swapbytes(void *buf, size_t n);
char *strcpyi(char *dst, const char *src, size_t n);
char *safe_strcpy(char *dst, const char *src, size_t n);
char *dcv_strdupl(const char *src);
char *dup_it(char **p, const char *src);
char *smart_strdup(char **p, const char *src, int owned);
const char *str_repl_and_trim(const char *s, char *buf, size_t room, const char *pattern,
                              const char *repl, int *len);
char *strupr(char *s);
char *strlwr(char *s);
void fltcpy(void *out, const double *in);
int get_path(char *out, size_t room);
int erase_file(const char *path);
int cast_uint2_to_int4(const void *p, int big_endian);
int cast_le_uint2_to_int4(const void *p);

// ---------------------------------------------------------------- byte order
void swapto(void *dst, const void *src, size_t n);
int cast_int2(const void *p, int swap);
int32_t cast_int4(const void *p, int swap);
float cast_flt(const void *p, int swap);
double cast_dbl(const void *p, int swap);
void set_uint2_bo(unsigned v, void *dst, int swap);
void set_uint4_bo(uint32_t v, void *dst, int swap);
void set_int8_bo(int64_t v, void *dst, int swap);
void set_double_bo(void *dst, int swap, double v);
void cast_bytes2(unsigned v, void *dst);
void cast_bytes4(uint32_t v, void *dst);
int rle_int2(const void *p);
unsigned rle_uint2(const void *p);
int32_t rle_int4(const void *p);
uint32_t rle_uint4(const void *p);
int64_t rle_int8(const void *p);
float rle_float(const void *p);
double rle_double(const void *p);
void wle_int2(int v, void *p);
void wle_uint2(unsigned v, void *p);
void wle_int4(int32_t v, void *p);
void wle_uint4(uint32_t v, void *p);
void wle_int8(int64_t v, void *p);
void wle_float(float v, void *p);
void wle_double(double v, void *p);
int check_finite(const double *p);
// Host-order loads and stores at any address (the stores answer the
// destination; set_int's third argument is not used).
unsigned get_byte(const void *p);
void *set_byte(void *dst, unsigned v);
signed char dcv_get_char(const void *p);
void *set_char(void *dst, int c);
unsigned get_uint2(const void *p);
void *set_uint2(void *dst, unsigned v);
int32_t get_int(const void *p);
void *set_int(void *dst, int32_t v, int unused = 0);
uint32_t get_uint4(const void *p);
void *set_uint4(void *dst, uint32_t v);
double get_double(const void *p);
void *set_double(void *dst, double v);
void *set_int8(void *dst, int64_t v);

// ---------------------------------------------------------------- expressions
extern const double MISSING_VALUE;  // 2 to the power 333
bool is_missing_value(double x);
int parse_if(td *t, const char *text, Expr **out);
int parse_string(td *t, const char *text, Expr **out);
int calc_dependencies(Expr *e);
int calc_where(td *t, Expr *e, char *record, double *value);
void calc_to_buf(td *t, dict_var *v, char *record);
void expr_free(Expr *e);
const std::vector<unsigned char> &expr_code(const Expr *e);  // the compiled code

// ---------------------------------------------------------------- text
void init_ascii_opt(td *t);
// The text option setters (the work of the DCV_Txt calls and of option
// codes 17 to 20; `input` 0 is the output side).
void set_delimiter(td *t, int c);
void set_delimiter_ext(td *t, int c, int input);
void set_quote(td *t, int c);
void set_quote_ext(td *t, int c, int input);
int get_date_order(td *t);
void set_date_punct(td *t, int c);
void set_currency_mark(td *t, int c);
void set_dec_point(td *t, int c);
void set_000_punct(td *t, int c);
void set_write_schema(td *t, int v);
void set_write_cent(td *t, int v);
void set_max_cols(td *t, int n);
void read_first_row_vname(td *t, int v);
void write_first_row_vname(td *t, int v);
void max_rows_to_read(td *t, int n);
void set_max_width(td *t, int n);
void set_delim_range(td *t, int first_row, int last_row, int first_col, int last_col);
int get_delim_dict(td *t);
int get_delim(td *t);
// One line of text input; with `quoted`, a quoted field may hold line ends.
int rd_line(td *t, char *&buf, int *len, bool quoted = false);
char *getmmfield(td *t, char *cur, char *end, char **field, int *quoted, size_t *flen = nullptr);
double bnumb(td *t, const char *text, int n, int *miss, int *decimals, int *digits, int *reason);
double bnumb_len(td *t, const char *text, int len, int *miss, int *decimals, int *digits, int *reason);
int get_date(td *t, double *value, const char *text, int n, int *type);
int set_cent_cutoff(td *t, int v);
void set_date_order(td *t, int n);
int order_by_str(td *t, const char *text);
int smart_atof(td *t, const char *text, double *value);
int smart_n_atof(td *t, const char *text, int n, int implied, double *value);
int is_all_blank(const char *text, int n);
int get_sch_delim_date(td *t, dict_var *v, const char *text, double *value);
int alloc_big_ascii_buffers(td *t);

// ---------------------------------------------------------------- environment
using rd_fn = int (*)(td *);
using wr_fn = int (*)(td *);

struct text_opts {
  char delimiter = ',';
  char quote = '"';
  uint8_t date_order = 1, year_pos = 2, month_pos = 0, day_pos = 1;
  char date_punct = '/';
  char currency_mark = '$';
  char dec_point = '.';
  char punct_000 = ',';
  uint8_t write_cent = 1;
  uint8_t cent_cutoff = 20;
  uint8_t schema_out = 1;
  uint8_t sense_vnames = 1;
  uint8_t sense_delimiter = 0;
  uint8_t write_vnames = 1;
  uint8_t date_punct_set = 0;
  char out_delimiter = ',';
  char out_quote = '"';
  uint8_t default_type = 5;
  uint8_t write_precision = 0;
  int32_t max_cols = 255;
  int32_t vname_row = 0;
  int32_t look_max_lines = 16;
  int32_t max_width = 4096;
  int32_t first_row = 0, last_row = 0, first_col = 0, last_col = 0;
  int32_t cent_cutoff_value = 20;
};

// Everything that belongs to one file pair; cleared by DCV_CloseFiles.
// ---------------------------------------------------------------- outputs
// While a conversion is under way each output file (and each file made
// beside it) is written to a temporary made exclusively in the target's
// directory; the pair's close renames the temporaries over their targets
// when the whole conversion succeeded and removes them otherwise, so that a
// failed conversion leaves the files that were there as they were.  Names
// that are not regular files (a device, a pipe, a link) are written in place
// as before.
constexpr mode_t kKeepMode = static_cast<mode_t>(-1);
struct staged_output {
  std::string target, temp;
  // Given to the file when it takes the target's name; kKeepMode for a
  // file made with the permissions it keeps.
  mode_t mode = kKeepMode;
};
struct output_stage {
  bool armed = false;  // an output is being made: outputs are staged
  std::vector<staged_output> files;
};
// The stage of the call running on this thread, set for the call's length
// by the calls that open, write and close outputs.
struct output_stage_scope {
  explicit output_stage_scope(output_stage *s);
  ~output_stage_scope();
  output_stage_scope(const output_stage_scope &) = delete;
  output_stage_scope &operator=(const output_stage_scope &) = delete;
  output_stage *saved;
};
// A descriptor open for writing on a temporary beside path, noted in the
// running call's stage; -2 when the output is not staged (no conversion
// under way, or the name holds something other than a regular file: the
// caller opens it in place), -1 with errno when it cannot be made.
int open_staged_output(const char *path, bool replace);
// True when path is a target of the stage (its old file is not this
// pair's to remove).
bool is_staged_target(const output_stage &s, const std::string &path);
// Renames every temporary over its target; 0, or -1 with the words of the
// first that failed in *fail (the rest are removed).
int commit_outputs(output_stage &s, std::string *fail);
// Removes every temporary (or the one of target), leaving the targets alone.
void discard_outputs(output_stage &s);
void discard_output(output_stage &s, const std::string &target);

// A converter from the input's named character encoding to UTF-8, opened
// on first use (recode.cpp).
struct text_recoder {
  void *cd = nullptr;  // the iconv descriptor; (void *)-1 for Windows-1252 byte by byte
  std::string from;
  text_recoder() = default;
  text_recoder(const text_recoder &) = delete;
  text_recoder &operator=(const text_recoder &) = delete;
  text_recoder &operator=(text_recoder &&o) noexcept {
    if (this != &o) {
      close();
      cd = o.cd, from = std::move(o.from);
      o.cd = nullptr;
    }
    return *this;
  }
  ~text_recoder() { close(); }
  void close();
};

struct file_pair {
  io_stream *in = nullptr;
  io_stream *out = nullptr;
  double n_read = 0;
  char *rec = nullptr;
  // Bytes the record holds beyond the layout's size (calc_offsets): room
  // for a number at its last slot and the spare slots of the variables
  // left out of it.
  int rec_extra = 0;
  int mode = 0;
  int out_open = 0, in_open = 0, dict_read = 0, n_vars = 0;
  int pct_done = 0;
  double pct_per_case = 0;
  int pools_open = 0;
  int in_type = -1, in_flags = 0, out_type = -1, out_flags = 0;
  dict_var *dict = nullptr;
  int n_alloc_vars = 0;
  int n_sel = 0;
  // Whether a variable carries a compute expression: settled when the
  // record's layout is (calc_offsets); until then assumed.
  bool has_compute = true;
  int64_t n_cases = 0;
  // Where the first record of a file of fixed-length records begins (the
  // dBASE reader: a file that ends before its header's count of records).
  int64_t in_data_at = 0;
  uint32_t n_num = 0, n_str = 0;
  uint64_t n_moved = 0;
  int vlab_present = 0;
  Expr *where = nullptr;
  std::vector<Expr *> exprs;  // every compiled expression of the pair
  rd_fn rd_rec = nullptr;
  wr_fn wr_rec = nullptr;
  int64_t saved_pos = 0;
  int cur_index = -1;
  dict_var *cur_var = nullptr;
  // The variables by number, for the calls that copy values out of each
  // record: made on the first such call when the reader leaves the list of
  // variables as it is while it reads records (rd_keeps_dict), and dropped
  // (n_by_number = 0) wherever the list changes, as cur_index is.
  bool rd_keeps_dict = false;
  int n_by_number = 0;
  std::vector<dict_var *> by_number;
  dict_var *vl_var = nullptr;
  pmp *dpool = nullptr;
  pmp *tpool = nullptr;
  // text reader work area
  char *line_buf = nullptr;
  int line_no = 0, rd_started = 0, grow_lines = 0, sense_eof = 0;
  int text_recs = 0;  // records the delimited-text reader has given
  int sensed_blank = 0;  // the dictionary pass sensed a blank as the delimiter
  // client-defined fixed columns
  int max_start_col = 0;
  dict_var *last_defined = nullptr;
  bool out_created = false;  // the output file was made by this pair
  // Files may be made beside the output (schemas, data files, programs):
  // the output path names a regular file or nothing yet, never a device.
  bool out_beside_ok = true;
  // A record transfer into the output stopped on an error: the output is
  // incomplete and is removed when the pair is closed.
  bool transfer_failed = false;
  // Files this pair made beside the output (data files, schemas,
  // dictionaries): removed with the output when the pair fails.
  std::vector<std::string> made_files;
  // The files of the output written under temporary names beside their
  // targets, renamed over them when the pair closes complete.
  output_stage stage;
  // output record of fixed-column text and dBASE tables
  char *out_rec = nullptr;
  int out_reclen = 0;
  int html_rows = 0;
  int sch_records = 1;     // records per case of data-list fixed data
  int sch_first_line = 0;  // FIRST LINE of a data-list schema
  char *in_rec = nullptr;  // input record of a dBASE table
  int in_reclen = 0;
  struct opt_stat *opt_stats = nullptr;  // statistics of a storage-type pass
  int64_t n_written = 0;
  void *fmt_state = nullptr;  // a format reader's own state, from the transfer pool
  void *fmt_wstate = nullptr;  // the output format module's writer state
  std::string in_encoding;     // the character encoding the input names for its text ("UTF-8", ...), or empty
  // Text input with a byte-order mark: the UTF-8 mark's length, which the
  // line reader passes over at the start of the data; a UTF-16 input's text
  // made UTF-8, which the input stream then reads.
  int bom_len = 0;
  std::string in_text;
  text_recoder recoder;        // the input's encoding to UTF-8, for outputs that hold UTF-8 (recode.cpp)
};

struct td {
  int window_handle = 0;
  int64_t info_user = 0;
  int info_on = 0;
  dcv_info_fn info_fn = nullptr;
  int formats_go_on = 0, catalog_go_on = 0;
  uint32_t info_mask = 0;
  int info_mask_set = 0;
  dcv_query_fn query_fn = nullptr;
  int64_t query_user = 0;
  int query_mask = 0;
  text_opts txt;
  char na_string[12] = {0};
  char out_na_string[12] = {0};
  int preserve_case = 0, wks_read_mode = 0;
  std::string date_pat[10];     // reading 0-3, writing 4-6, text 7-9
  std::string date_names[40];
  bool names_set = false;
  int64_t opt_val[64] = {0};
  char *opt_str[64] = {nullptr};
  int opt_is_str[64] = {0};
  int old_version = 0, rdata_opt = 0, century_on = 0, use_gformat = 0, wks_heading = 0;
  int complex_mode = 0, out_byte_order = 0, wks_no_vnames = 0;
  int gauss96 = 0;            // Gauss output in the Gauss 96 form
  std::string db_driver_dir;  // folder the client named for database drivers (empty: the library's own)
  int ds_info_kind = 0;       // data-set information item 0 (set by the SAS 7 reader)
  char ds_info_text[44] = {0};  // data-set information item 1
  int err_flag = 0;
  file_pair fp;
  std::string out_path, in_path;
  const void *mem_in = nullptr;
  int64_t mem_in_len = 0;
  const char *msg = "";
  char db_msg[512] = {0};
  char msg_buf[512] = {0};
  mf_library *vlib = nullptr;
  std::string sheet_name;
  double sheet_numb = 0;
  const char *date_name_ptrs[40] = {nullptr};
  bool date_name_ptrs_ready = false;   // date_name_ptrs made from date_names (cleared when one is set)
  struct db_side *db_in = nullptr, *db_out = nullptr;  // database driver sides
  std::shared_ptr<wks_env> wks;  // worksheet reader settings and the open worksheet
};

// A numeric option of the environment (0 for a text option or an unknown
// code); inline, as the record loops ask for some on every record.
inline int opt_int(td *t, int code) {
  int slot = code <= 15 ? code : code - 48;
  if (slot < 0 || slot > 63 || t->opt_is_str[slot]) return 0;
  return static_cast<int>(t->opt_val[slot]);
}

void gauss_96(td *t, int flag);
void set_stata_ver4(td *t, int v);

// Declared hidden, as they are defined (the library exports neither), so
// that every interface call reads them straight rather than through the
// table of global addresses.
extern td **env_handles __attribute__((visibility("hidden")));
extern int env_handles_n __attribute__((visibility("hidden")));
// The environment of handle h, or null; inline, as every interface call
// starts with it.
inline td *get_handle_to_td(int h) {
  // The table exists exactly when its size is above 0.
  return static_cast<unsigned>(h) < static_cast<unsigned>(env_handles_n) ? env_handles[h] : nullptr;
}
int td_to_handle(td *t);
// Makes the table of the variables by number (file_pair::by_number).
bool fill_by_number(td *t);
[[noreturn]] void Put_err(td *t, const char *format, const char *text);
[[noreturn]] void put_err_ext(td *t, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
void set_msg(td *t, const char *format, ...) __attribute__((format(printf, 2, 3)));
// A file of records without a count of them, found to end part way through
// the next record: the message names the kind of file, the file (path, or
// the input's path) and the record; answers -2, the record readers' failure.
int record_cut(td *t, const char *kind, const char *path = nullptr);
int Tpool_init(td *t);
int Dpool_init(td *t);
void *Pool_alloc(td *t, size_t size, int zero, int position);
char *Pool_strdup(td *t, const char *text);
dict_var *Dpool_alloc(td *t);
void Pool_close(td *t);
void *Huge_Alloc(td *t, size_t size);
void info_msg(td *t, uint32_t cls, const char *prefix, const char *text);
// Warnings of writers whose file holds less than a variable carries, given
// once per variable as the writer lays out its output: the values of string
// variable v, `width` characters wide, are cut to the `limit` that the output
// `file` holds (nothing is said when they fit); or v is left out of a file
// that holds numbers only.
void say_string_cut(td *t, const dict_var *v, int width, const char *file, int limit);
// A time or date-time `value` of v with a fraction of a second (to the
// hundredth) that `pattern` (null: the default, which has none) writes no
// digits of: said once a variable, as a text of `file` keeps the second only.
void say_fraction_cut(td *t, dict_var *v, double value, const char *pattern, const char *file);
void say_string_left_out(td *t, const dict_var *v, const char *file);
// A text of `full` bytes cut to its first `n` (n <= full) keeps whole UTF-8
// characters: when the cut falls inside a character (a lead byte in the last
// three kept bytes whose whole sequence lies in the text and runs past n), the
// cut moves back to that character's start.  Other bytes (Latin-1 text, stray
// continuation bytes) are cut where asked.
size_t whole_chars(const char *s, size_t n, size_t full);
// The n bytes of input text at s as UTF-8: s itself when they are UTF-8
// already, else their conversion from the input's named encoding (Windows-
// 1252 when it names none), held in buf (recode.cpp).
std::string_view input_text_converted(td *t, const char *s, size_t n, std::string &buf);
inline std::string_view input_text(td *t, const char *s, size_t n, std::string &buf) {
  unsigned char any = 0;  // plain ASCII, the common case, without a call
  for (size_t i = 0; i < n; i++) any |= static_cast<unsigned char>(s[i]);
  return any < 0x80 ? std::string_view(s, n) : input_text_converted(t, s, n, buf);
}
// A SAS data set's encoding code and its name: the name of a code (null for
// one without a name here), and the code of a name (20, UTF-8, for none; 0
// for a name without a code).
const char *sas_encoding_name(int code);
int sas_encoding_code(const std::string &name);
// Text and worksheet outputs have no number for an infinity: true when d is
// one, which the caller then writes as missing; said once a variable.
bool infinite_as_missing(td *t, dict_var *v, double d);
// A special missing value (.a to .z, ._: missing codes 2 and up) written as
// the plain missing value of a `file` that lacks its kind: said once a variable.
void say_missing_kind(td *t, dict_var *v, const char *file);
// An integer column (of a type chosen from the lines read for the
// dictionary) holds whole numbers from lo to hi: true when d, truncated, is
// beyond them (or not finite), which the caller then writes as missing
// rather than wrapped; said once a variable.
bool beyond_int_column(td *t, dict_var *v, double d, double lo, double hi, const char *file);
// A label of variable v held to the `limit` bytes its output `file` holds, cut
// at a whole character; a cut is said (a value label: when *said is false,
// which it then becomes, so that a variable's value labels are said once).
std::string held_label(td *t, const dict_var *v, const char *text, size_t limit, const char *file,
                       bool *said = nullptr);
int set_opt_int(td *t, int code, int value);
const char *const *date_names(td *t);

// Runs body for an open handle; answers -1 for a handle that names none and
// jump_code when an error report unwinds.
template <class F>
int guarded(int h, int jump_code, F body) {
  td *t = get_handle_to_td(h);
  if (!t) return -1;
  try {
    return body(t);
  } catch (const Jump &) {
    return jump_code;
  } catch (const std::bad_alloc &) {
    snprintf(t->msg_buf, sizeof t->msg_buf, "Out of memory");
    t->msg = t->msg_buf;
    t->err_flag = 1;
    return jump_code;
  }
}

// Header writer, record writer and finisher of an output file-type code.
struct writer_entry {
  int code;
  int (*wdict)(td *);
  int (*wcase)(td *);
  int (*closew)(td *);
};
void register_format_writer(int code, int (*wdict)(td *), int (*wcase)(td *), int (*closew)(td *));
const writer_entry *find_format_writer(int code);
int env_table_size();


// ---------------------------------------------------------------- output names
struct hs_entry {
  hs_entry *next;
  char *name;
  uint8_t len;
  void *payload;
};
struct hs_table {
  hs_entry *buckets[256];
};
int hs_bucket(const char *name, int len);
int hs_table_init(hs_table **out);
void hs_table_free(hs_table *t);
int hs_insert(hs_table *t, const char *name, int len, void *payload);
int hs_find(hs_table *t, const char *name, int len, int limit, void **out);
int hs_find_ex_mem(hs_table *t, const char *name, int len, void ***out);
int hs_comp_str(const char *a, const char *b, int len);
bool is_good_char(int c, const char *set);
int hs_name_valid(char *name, int *len, const char *first_set, const char *other_set,
                  const char *last_set);
int hs_add_nam_suff(const char *base, char *out, int n, int *len, const char *suffix_set, int limit);
int hs_mangle_names(td *t, int limit, int case_rule, int *total_out, const char *first_set,
                    const char *other_set, const char *last_set, const char *suffix_set,
                    int split_width);
int hs_mangle_names_uni(td *t, int limit, int *total_out, const char *first_set,
                        const char *other_set, const char *last_set, const char *suffix_set);
int hs_mangle_name(td *t, dict_var *v, int limit, int case_rule, const char *first_set,
                   hs_table *table, const char *other_set, const char *last_set,
                   const char *suffix_set);
int hs_mangle_string(td *t, char *text, int limit, int case_rule, const char *first_set,
                     hs_table *table, const char *other_set, const char *last_set,
                     const char *suffix_set, int mode);
int zap_dups(td *t, int limit);
// Says that a writer changed a variable's name (cut it to its format's
// length or gave it a suffix), in the words of the uniqueness pass.
void say_name_changed(td *t, const std::string &old, const char *now);
void fix_chars(char *name, int n, const char *set);
void prepend_char(char *name, int c);

// ---------------------------------------------------------------- format messages
void dcv_get_error_message(td *t, int direction, int code, int step, char *buffer, int support,
                           size_t room = 512);

// ---------------------------------------------------------------- storage-type pass
struct opt_stat {
  double min, max;
  int16_t has_frac, needs_double, width, dec;
  int64_t count;
};
int expofd(const double *x);
// 1 when the double can be stored as a single-precision float (with the
// storage-type pass's exactness flag: without loss).
int couldbefloat(const double *x);

// ---------------------------------------------------------------- text output
const char *get_date_fmt(td *t, int kind);
int write_delim(td *t);
int write_vname_row(td *t);
int open_delim_out(td *t);
int open_html_out(td *t);
int html_write(td *t);
int html_close(td *t);
int write_schema(td *t, const char *path, int type);
FILE *open_schema(const std::string &path, const char *mode, std::string *base);
int read_schema(td *t, const char *path);
int get_dchar(const char *text);
std::string make_dstring(int c);
int lookup_type(const char *word);
int get_fixed_dict(td *t);
int get_fixed(td *t);
// A variant of the fixed-column record reader (not installed by the
// dispatch): every line is read, numbers are converted as dBASE fields,
// strings always lose trailing blanks, an all-missing case is skipped.
int get_fixed_gen(td *t);
// The reading pattern of kind 1 (date), 2 (time) or 3 (date-time), or its
// default.
const char *get_date_fmt_read(td *t, int kind);
// A fixed-column schema after a storage-type pass over the open input (a
// variant of write_schema that the dispatch does not use); 0 or -1.
int write_fixed_schema(td *t, const char *path, int type);
int rd_line_fixed(td *t, char *buf, int *len);
int open_fixed_out(td *t);
int write_fixed(td *t);
int alloc_out_ascii(td *t);
void check_dbtypes(td *t, int stype, int *width, int *dec);
int wr_fixed_dat(td *t, int dbase);
void put_fixed_text(td *t, dict_var *v, char *field, const char *s, size_t n);
int format_date(td *t, double value, char *out, size_t room);
int to_print(int c);

// ---------------------------------------------------------------- data-list schemas
// Reads a data-list schema from the input stream into the dictionary and
// opens its data (the file it names, or the .dat file beside it, unless the
// data follow in the schema); 0 with `delimited` set.  Syntax errors raise.
int rd_dcv_schema(td *t, int *delimited);
// Passes over the lines before FIRST LINE.
void chew_sch_lines(td *t);
// With *len 0 one text line (rd_line's answer); otherwise exactly *len
// bytes, terminated: 0, or -1 when the stream came up short.
int read_sch_line(td *t, char *&buf, int *len);
// The dictionary reader of codes 46, 53 and 55: the schema, its record
// reader, and the lines before FIRST LINE.
int rd_dcv_schema_dict(td *t);
int get_sch_fixed(td *t);
int checkmiss(td *t, dict_var *v, double x);
int checkmiss_str(td *t, dict_var *v, const char *text);
int write_dcv_schema_out(td *t);
int write_gfixed(td *t);
int write_spss_prog(td *t);
int write_stata_prog(td *t);
int write_spss_program(td *t, int flag);
int write_stata_program(td *t, int flag);
std::string get_ext(const std::string &path);
// The writing patterns of the data beside generated SPSS and Stata programs.
void set_date_fmts(td *t);
// Beside the output path: the data file (".dat") and the file with `ext`;
// an output path without a directory is taken in the working directory.
void make_out_spec(td *t, const std::string &out_path, std::string *data_path, std::string *prog_path,
                   const char *ext);
// The path a generated program names: with option 14 "./" and the file
// name, otherwise the path itself.
std::string smart_zap_code_paths(td *t, const std::string &path);
// The banner line of a generated program of that kind, with two line ends.
void write_prog_plug(td *t, std::string &out, const char *name);
// Word-wrapped lists: items padded to `col_width`, at most `per_line` of
// them on a line of at most `line_width` (80 to 255, else 255) characters.
struct wa_list {
  td *t = nullptr;
  std::string *out = nullptr;
  int per_line = 0, col_width = 0, line_width = 255;
  std::string line;
  int items = 0;
};
void wa_open(td *t, std::string &out, int per_line, int col_width, int line_width, wa_list *w);
void wa_write(wa_list *w, const std::string &item);
void wa_flush(wa_list *w);
void wa_close(wa_list *w);
// The user header (option 71) that goes at the start of a generated file;
// copying it sets option 70, which turns the automatic comments off.
std::string write_user_comments(td *t);
std::string fval(const dict_var *v, char quote, double value);
io_stream *open_program_file(td *t, const std::string &path, bool text_mode);
int write_extra_code_files(td *t);
// Closes a finished part of the output (a program or schema written before
// the data file that follows it); a failed write, flush or close raises
// "Error writing output file: PATH: reason".
void close_output_part(td *t, io_stream *&s, const std::string &path);
// The message of a failed write to an output file: "Error writing output
// file: PATH", with the system's reason when the stream knows it.
void set_write_msg(td *t, const std::string &path, const io_stream *s);
[[noreturn]] void put_write_err(td *t, const std::string &path, const io_stream *s);
// Notes a file made beside the output (a regular file only), so that it goes
// with the output when the pair fails.
void note_made_file(td *t, const std::string &path);
// Makes a file that goes beside an output (a schema, a data file) as the
// output itself is made: created new, or an existing regular file replaced;
// a symbolic link is never followed and a directory, pipe or device is not
// opened.  Null, with the reason in `why`, when it cannot be made.
FILE *create_companion(const std::string &path, std::string *why);
// The same as a stream, noted as made; raises "Cannot open output file:
// PATH: reason" when the file cannot be made.
io_stream *create_companion_stream(td *t, const std::string &path);
void check_stata_name(td *t);
// The fixed-column layout of the data beside a generated program or schema
// (the widths copied first with option 15); alloc_stata_text also answers
// whether a selected variable has user missing values.
void copy_out_width(td *t);
int alloc_spss_text(td *t);
int alloc_stata_text(td *t);

// ---------------------------------------------------------------- dBASE tables
int read_dbase_headers(td *t);
int rdbdata(td *t);
int db_stod(const char *text, int width, double *out);
int wdb3hdr(td *t);
int wdb2hdr(td *t);
int wrdbdata(td *t);
int closedb3(td *t);
int closedb2(td *t);

int read_a_record(td *t);
int write_a_record(td *t);
int close_files(td *t);

}  // namespace dcv
