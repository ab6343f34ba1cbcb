// File types, the format dispatch and record transfer.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "dbglue.h"
#include "formats/sas.h"
#include "formats/sas_cport.h"
#include "formats/formats.h"
#include "formats/rdata_reader.h"
#include "formats/matlab.h"
#include "formats/sobject.h"
#include "formats/textcode.h"
#include "formats/triples.h"

namespace dcv {

// ---------------------------------------------------------------- staged outputs
namespace {

thread_local output_stage *running_stage = nullptr;

// The names of the temporaries not yet renamed or removed, where a signal
// handler can reach them without taking a lock or allocating.
constexpr int kTempSlots = 256;
std::atomic<char *> temp_slots[kTempSlots];

void remember_temp(const std::string &p) {
  char *c = strdup(p.c_str());
  if (!c) return;
  for (auto &slot : temp_slots) {
    char *empty = nullptr;
    if (slot.compare_exchange_strong(empty, c)) return;
  }
  free(c);  // beyond the slots only a terminating signal could leave it
}

void forget_temp(const std::string &p) {
  for (auto &slot : temp_slots) {
    char *c = slot.load();
    if (c && p == c && slot.compare_exchange_strong(c, nullptr)) {
      free(c);
      return;
    }
  }
}

// A new file beside a target, made exclusively with the permissions
// `perms` (the creation mask applied by the system).  -1 with errno.
int make_temp_beside(std::string &temp, const std::string &stem, mode_t perms) {
  static std::atomic<uint64_t> made{0};
  static const char digits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; attempt++) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    uint64_t k = (static_cast<uint64_t>(getpid()) << 40) ^ (made.fetch_add(1) * 0x9E3779B97F4A7C15ull) ^
                 static_cast<uint64_t>(ts.tv_nsec) ^ (static_cast<uint64_t>(ts.tv_sec) << 30);
    k ^= k >> 29;
    k *= 0xBF58476D1CE4E5B9ull;
    k ^= k >> 32;
    temp = stem;
    for (int i = 0; i < 6; i++, k /= 62) temp += digits[k % 62];
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, perms);
    if (fd < 0 && errno == EEXIST) continue;
    return fd;
  }
  errno = EEXIST;
  return -1;
}

// The name without a leading "./" (a writer may open "./x" and note "x").
std::string plain_name(const std::string &p) { return p.compare(0, 2, "./") == 0 ? p.substr(2) : p; }

void drop_temp(const staged_output &f) {
  unlink(f.temp.c_str());
  forget_temp(f.temp);
}

}  // namespace

output_stage_scope::output_stage_scope(output_stage *s) : saved(running_stage) { running_stage = s; }
output_stage_scope::~output_stage_scope() { running_stage = saved; }

bool is_staged_target(const output_stage &s, const std::string &path) {
  const std::string p = plain_name(path);
  for (const staged_output &f : s.files)
    if (plain_name(f.target) == p) return true;
  return false;
}

int open_staged_output(const char *path, bool replace) {
  output_stage *s = running_stage;
  if (!s || !s->armed || !path || !*path) return -2;
  struct stat st;
  bool existed = false;
  if (lstat(path, &st) == 0) {
    if (!S_ISREG(st.st_mode)) return -2;  // a device, pipe, link or folder: as before
    if (!replace && !is_staged_target(*s, path)) {
      errno = EEXIST;
      return -1;
    }
    // A file this process may not write is refused as opening it would be:
    // the rename would otherwise replace a write-protected file.
    if (access(path, W_OK) != 0) return -1;
    existed = true;
  } else if (errno != ENOENT) {
    return -1;
  }
  const std::string target = path;
  const size_t slash = target.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.size() > 200) base.resize(200);
  // A new output is made with the permissions a plain create gives, which
  // it keeps (nothing is asked of the system at the rename).  A file that
  // replaces another is private while it is written (the file it replaces
  // may be readable by its owner alone) and takes that file's permissions
  // when it takes its name, as when it is truncated.
  // The terminating signals wait while the temporary is made and noted:
  // one arriving between the two would find a file its handler does not
  // know of, and leave it beside the target.
  std::string temp;
  sigset_t ending, was;
  sigemptyset(&ending);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGXFSZ, SIGXCPU}) sigaddset(&ending, sig);
  pthread_sigmask(SIG_BLOCK, &ending, &was);
  int fd = make_temp_beside(temp, dir + "." + base + ".", existed ? 0600 : 0644);
  const int made_errno = errno;
  if (fd >= 0) remember_temp(temp);
  pthread_sigmask(SIG_SETMASK, &was, nullptr);
  if (fd < 0) {
    // A folder this process may not write into, holding a file it may:
    // the file is written in place, as before.
    if (made_errno == EACCES || made_errno == EPERM) return -2;
    errno = made_errno;
    return -1;
  }
  const mode_t mode = existed ? st.st_mode & 0777 : kKeepMode;
  // A target opened again (a writer that starts its file over) takes the
  // new temporary; the earlier one goes.
  for (auto it = s->files.begin(); it != s->files.end(); ++it)
    if (plain_name(it->target) == plain_name(target)) {
      drop_temp(*it);
      s->files.erase(it);
      break;
    }
  s->files.push_back({target, temp, mode});
  return fd;
}

int commit_outputs(output_stage &s, std::string *fail) {
  int r = 0;
  for (const staged_output &f : s.files) {
    if (r == 0 && ((f.mode != kKeepMode && chmod(f.temp.c_str(), f.mode) != 0) ||
                   rename(f.temp.c_str(), f.target.c_str()) != 0)) {
      r = -1;
      if (fail) *fail = "Error writing output file: " + f.target + ": " + strerror(errno);
    }
    if (r != 0) unlink(f.temp.c_str());
    forget_temp(f.temp);
  }
  s.files.clear();
  s.armed = false;
  return r;
}

void discard_outputs(output_stage &s) {
  for (const staged_output &f : s.files) drop_temp(f);
  s.files.clear();
  s.armed = false;
}

void discard_output(output_stage &s, const std::string &target) {
  for (auto it = s.files.begin(); it != s.files.end(); ++it)
    if (plain_name(it->target) == plain_name(target)) {
      drop_temp(*it);
      s.files.erase(it);
      return;
    }
}

// Removes the output of a failed pair: a regular file only (the path may
// name a device, a pipe or a link, which must never be unlinked).
static void remove_failed_output(td *t) {
  struct stat st;
  if (lstat(t->out_path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(t->out_path.c_str());
}

// Removes the files made beside a failed output (regular files only).
static void remove_made_files(td *t) {
  struct stat st;
  for (const std::string &p : t->fp.made_files)
    if (lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(p.c_str());
  t->fp.made_files.clear();
}

void note_made_file(td *t, const std::string &path) {
  struct stat st;
  // A staged file is not on disk under its name until the pair succeeds:
  // what is there is the user's old file, never this pair's to remove.
  if (is_staged_target(t->fp.stage, path)) return;
  if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) t->fp.made_files.push_back(path);
}

FILE *create_companion(const std::string &path, std::string *why) {
  // O_EXCL makes a new file and never follows a link; an existing name is
  // opened without following one and without blocking (a pipe without a
  // reader fails at once), and only a regular file is truncated.
  int fd = open_staged_output(path.c_str(), true);
  if (fd >= 0) {
    FILE *f = fdopen(fd, "wb");
    if (f) return f;
    close(fd);
    if (why) *why = strerror(errno);
    return nullptr;
  }
  if (fd == -1) {
    if (why) *why = strerror(errno);
    return nullptr;
  }
  fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0 && errno == EEXIST) fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  int e = errno;
  struct stat st;
  if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    close(fd);
    fd = -1;
    e = EINVAL;
  }
  if (fd >= 0 && (ftruncate(fd, 0) != 0 || fcntl(fd, F_SETFL, 0) != 0)) {
    e = errno;
    close(fd);
    fd = -1;
  }
  FILE *f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (f) return f;
  if (fd >= 0) {
    e = errno;
    close(fd);
  }
  if (why) {
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) *why = "it is a symbolic link, which is not followed";
    else if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) *why = "it is a directory";
    else if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) *why = "it is not a regular file";
    else *why = strerror(e);
  }
  return nullptr;
}

io_stream *create_companion_stream(td *t, const std::string &path) {
  std::string why;
  FILE *f = create_companion(path, &why);
  if (!f) put_err_ext(t, "Cannot open output file: %s: %s", path.c_str(), why.c_str());
  io_stream *s = io_std_from_file(f, path.c_str(), 8192);
  note_made_file(t, path);
  return s;
}

void set_write_msg(td *t, const std::string &path, const io_stream *s) {
  int e = s ? s->write_errno : 0;
  set_msg(t, "Error writing output file: %s%s%s", path.c_str(), e ? ": " : "", e ? strerror(e) : "");
}

void put_write_err(td *t, const std::string &path, const io_stream *s) {
  set_write_msg(t, path, s);
  std::string m = t->msg;
  Put_err(t, "%s", m.c_str());
}

// The words of an output that could not be written: the writer's own
// message with the file and the system's reason after it where it leaves
// them out, or the file and the reason alone when the writer said nothing.
static std::string failed_output_words(const std::string &said, const std::string &path, int err) {
  std::string why = err ? strerror(err) : "";
  if (said.find_first_not_of(" \t\r\n") == std::string::npos)
    return "Error writing output file: " + path + (why.empty() ? "" : ": " + why);
  if (said.find(path) == std::string::npos) return said + " (" + path + (why.empty() ? "" : ": " + why) + ")";
  if (!why.empty() && said.find(why) == std::string::npos) return said + " (" + why + ")";
  return said;
}

// A writer that stopped while its output stream had failed (a header or a
// record that did not reach the file): the message names the file the
// stream writes (a data file beside a program has its own name) and the
// system's reason.
static void say_failed_output(td *t) {
  io_stream *s = t->fp.out;
  if (!s || !(s->write_errno != 0 || (s->error & 1))) return;
  const std::string &path = s->name.empty() ? t->out_path : s->name;
  std::string m = failed_output_words(t->msg ? t->msg : "", path, s->write_errno);
  set_msg(t, "%s", m.c_str());
}

void close_output_part(td *t, io_stream *&s, const std::string &path) {
  if (!s) return;
  io_flush(s);
  int e = s->write_errno;
  bool bad = e != 0 || (s->error & 1);
  if (io_close(s) != 0) {
    bad = true;
    if (!e) e = errno;
  }
  s = nullptr;
  if (bad) put_err_ext(t, "Error writing output file: %s%s%s", path.c_str(), e ? ": " : "", e ? strerror(e) : "");
}


namespace {

// Output codes whose files come in pairs: the path given names one file and
// the other is made beside it (a data file, a schema, a dictionary).
bool needs_companion(td *t, int code) {
  switch (code) {
    case 34: case 41: case 55: case 57: return true;
    case 39: case 40: case 46: return opt_int(t, 64) == 0;
    default: return false;
  }
}

bool is_worksheet(int c) { return c == 0 || c == 1 || c == 7 || c == 11 || c == 15 || c == 48 || c == 54; }
bool is_database(int c) { return is_db_code(c); }

int db_kind_of(int c) { return (c == 23 || c == 24 || c == 58) ? 1 : c >= 42 ? c - 39 : 2; }

// Record reader and writer of database sides: the driver's entries.
int db_rd_rec(td *t) {
  int r = t->db_in && t->db_in->rd_data ? t->db_in->rd_data(t) : -1;
  t->msg = t->db_msg;
  return r;
}
int db_wr_rec(td *t) {
  int r = t->db_out && t->db_out->wcase ? t->db_out->wcase(t) : -1;
  if (r < 0) t->msg = t->db_msg;
  return r < 0 ? r : 0;
}

// Input codes with a dictionary reader in the table of file types.
bool has_reader(int c) {
  switch (c) {
    case 4: case 21: case 30: case 31: case 39: case 40: case 41: case 47: case 56: return false;
    default: return c >= 0 && (c <= 58 || c == 129);
  }
}

// Output codes with a record writer in the table of file types.
bool has_writer(int c) {
  switch (c) {
    case 4: case 30: case 36: case 49: case 50: case 52: return false;
    default: return c >= 0 && c <= 57;
  }
}

// Format modules present in this library: the dictionary reader and its
// record reader, by input code.
struct reader_entry {
  int code;
  int (*read_dict)(td *);
  int (*rd_data)(td *);
  bool text;  // needs the text line buffer
};
const reader_entry readers[] = {{18, get_delim_dict, get_delim, true},
                                {19, get_fixed_dict, get_fixed, true},
                                {2, read_dbase_headers, rdbdata, false},
                                {3, read_dbase_headers, rdbdata, false},
                                {5, read_dbase_headers, rdbdata, false},
                                {6, read_dbase_headers, rdbdata, false},
                                {8, read_dbase_headers, rdbdata, false},
                                {46, rd_dcv_schema_dict, get_sch_fixed, true},
                                {53, rd_dcv_schema_dict, get_sch_fixed, true},
                                {55, rd_dcv_schema_dict, get_sch_fixed, true},
                                {12, get_sas_dict, rd_sasdata, false},
                                {38, read_sas_dict, read_sas_data, false},
                                {20, get_sasw_dict, rd_sasw, false},
                                {49, read_scpr_dict, read_scpr_data, false},
                                {52, get_sasw_dict, rd_sasw, false},
                                {129, get_sasw_dict, rd_sasw, false},
                                {22, rd_spssw_dict, rd_spssw, false},
                                {14, rdstdict, rdstdata, false},
                                {13, get_xpt_dict, read_xpt_dat, false},
                                {9, getgsdict, rdgsdata, false},
                                {33, rd_limdep_dict, rd_limdep_rec, false},
                                {16, getsysdict, rdsysdata, false},
                                {0, get_wdbdict, get_wksdb, false},
                                {1, get_wdbdict, get_wksdb, false},
                                {7, get_wdbdict, get_wksdb, false},
                                {11, get_wdbdict, get_wksdb, false},
                                {15, get_wdbdict, get_wksdb, false},
                                {48, get_wdbdict, get_wksdb, false},
                                {54, get_wdbdict, get_wksdb, false},
                                {32, rd_epi_dict, rd_epi_rec, false},
                                {34, read_mineset_schema, read_mineset, false},
                                {10, px_read_dict, px_put_fields_data_to_dict, false},
                                {35, read_jmp_dict, read_jmp_data, false},
                                {37, read_minitab_dict, read_minitab_data, false},
                                {36, read_osiris_dict, read_osiris_data, false},
                                {51, read_rdata_dict, read_rdata_data, false},
                                {17, read_sdict, rd_sdata, false},
                                {29, get_matlab_dict, rd_matlab_data, false},
                                {57, read_trpls_dict, read_trpls_data, false}};

// A delimited or fixed-format text input that opens with a byte-order mark:
// UTF-8's is noted for the line reader to pass over; a UTF-16 text (either
// byte order) is made UTF-8 in memory, so that the readers, which take text
// a byte at a time, see the library's own text.  An unpaired surrogate
// becomes U+FFFD.
int open_text_encoding(td *t) {
  auto &fp = t->fp;
  unsigned char head[3] = {0, 0, 0};
  int64_t k = io_read_any(fp.in, head, 3);
  if (io_seek(fp.in, 0, 0) != 0) return 0;
  fp.in->error = 0;
  if (k == 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
    fp.bom_len = 3;
    fp.in_encoding = "UTF-8";
    return 0;
  }
  if (k < 2 || !((head[0] == 0xFF && head[1] == 0xFE) || (head[0] == 0xFE && head[1] == 0xFF))) return 0;
  const bool little = head[0] == 0xFF;
  std::string raw;
  char chunk[65536];
  for (;;) {
    int64_t n = io_read_any(fp.in, chunk, sizeof chunk);
    if (n > 0) raw.append(chunk, static_cast<size_t>(n));
    if (n < static_cast<int64_t>(sizeof chunk)) break;
  }
  std::string text;
  text.reserve(raw.size());
  utf16_decoder dec;
  for (size_t i = 2; i + 1 < raw.size(); i += 2) {
    unsigned a = static_cast<unsigned char>(raw[i]), b = static_cast<unsigned char>(raw[i + 1]);
    dec.put(text, little ? a | (b << 8) : (a << 8) | b);
  }
  if (raw.size() % 2) utf8_put(text, 0xFFFD);  // a last, odd byte
  dec.finish(text);
  std::string name = fp.in->name;
  free_stream(&fp.in);
  fp.in_text = std::move(text);
  fp.in = io_buf_open(fp.in_text.data(), static_cast<int64_t>(fp.in_text.size()), name.c_str());
  if (!fp.in) Put_err(t, "Out of memory at position %s", "0");
  fp.in_encoding = "UTF-8";
  return 0;
}

const reader_entry *find_reader(int code) {
  for (auto &r : readers)
    if (r.code == code) return &r;
  return nullptr;
}

std::vector<writer_entry> &writers() {
  static std::vector<writer_entry> w = {
      {18, open_delim_out, write_delim, nullptr},
      {19, open_fixed_out, write_fixed, nullptr},
      {31, open_html_out, html_write, html_close},
      {2, wdb3hdr, wrdbdata, closedb3},
      {3, wdb3hdr, wrdbdata, closedb3},
      {5, wdb2hdr, wrdbdata, closedb2},
      {6, wdb3hdr, wrdbdata, closedb3},
      {8, wdb3hdr, wrdbdata, closedb3},
      {46, write_dcv_schema_out, write_gfixed, nullptr},
      {53, write_dcv_schema_out, write_gfixed, nullptr},
      {55, write_dcv_schema_out, write_delim, nullptr},
      {39, write_spss_prog, write_gfixed, nullptr},
      {41, write_stata_prog, write_gfixed, nullptr},
      {57, write_trpl_dict, write_trpl_data, close_trpl_write},
  };
  return w;
}

const writer_entry *find_writer(int code) {
  for (auto &w : writers())
    if (w.code == code) return &w;
  return nullptr;
}

bool path_exists(const std::string &p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

void alloc_ascii_buffer(td *t) {
  t->fp.sense_eof = 0;
  t->fp.sensed_blank = 0;
  t->fp.line_buf = static_cast<char *>(Pool_alloc(t, static_cast<size_t>(t->txt.max_width) + 4, 1, -1));
  if (!t->fp.dict) allocdict(t, t->txt.max_cols);
}

}  // namespace

const writer_entry *find_format_writer(int code) { return find_writer(code); }

void register_format_writer(int code, int (*wdict)(td *), int (*wcase)(td *), int (*closew)(td *)) {
  for (auto &w : writers())
    if (w.code == code) {
      w = {code, wdict, wcase, closew};
      return;
    }
  writers().push_back({code, wdict, wcase, closew});
}

int close_files(td *t) {
  auto &fp = t->fp;
  int result = 0;
  std::string fail;
  // A transfer that stopped on an error left an incomplete output file: the
  // pair fails with the transfer's message, and the output is removed below.
  // (A database table keeps what its driver committed; the driver decides.)
  if (fp.transfer_failed && fp.out_open && fp.mode != 1 && !(fp.out_flags & 1)) {
    result = -1;
    fail = t->msg && *t->msg ? t->msg : "The record transfer stopped on an error";
  }
  if (fp.out_open && (fp.out_flags & 1)) {
    int r = t->db_out && t->db_out->closew ? t->db_out->closew(t) : 0;
    t->msg = t->db_msg;
    if (r < 0) {
      result = -1;
      fail = t->db_msg[0] ? t->db_msg : "Error writing to the database";
    }
  } else if (fp.out_open && fp.mode != 1) {
    const writer_entry *w = find_writer(fp.out_type);
    int r = 0;
    if (w && w->closew) {
      try {
        r = w->closew(t);
      } catch (const Jump &) {
        r = -1;
      }
    }
    // The finisher's own failure is the latest word.
    if (r < 0) {
      result = -1;
      fail = t->msg;
    }
  }
  // The output is pushed to the file and closed here, so that a failed
  // flush or close (a full device) is never taken for a complete output.
  if (fp.out) {
    // (the stream's own name: the data file beside a generated program is
    // not the path given)
    const std::string path = fp.out->name.empty() ? t->out_path : fp.out->name;
    if (result < 0) io_drop_spool(fp.out);  // a gathered output that failed: none of it is sent
    io_flush(fp.out);
    int bad_errno = fp.out->write_errno;
    bool bad = bad_errno != 0 || (fp.out->error & 1);
    if (io_close(fp.out) != 0) {
      bad = true;
      if (!bad_errno) bad_errno = errno;
    }
    fp.out = nullptr;
    if (bad) {
      // The writer's own words when it failed, and the file and the reason.
      fail = failed_output_words(result == 0 ? "" : fail, path, bad_errno);
      result = -1;
    }
  }
  if (result < 0 && fail.empty()) fail = "Error writing output file: " + t->out_path;
  // Extra programs beside a complete output (option 13); the output stays
  // when one of them fails.
  bool extras_failed = false;
  if (result == 0 && fp.out_open && fp.mode != 1 && !(fp.out_flags & 1) && opt_int(t, 13) &&
      write_extra_code_files(t) != 0) {
    result = -1;
    fail = t->msg;
    extras_failed = true;
  }

  // An output that did not finish is not left behind as if complete; the
  // files it was to replace stay as they were.  A complete one takes its
  // targets' names now (with the programs beside it that were written).
  if (result < 0 && !extras_failed) {
    discard_outputs(fp.stage);
    if (fp.out_created) remove_failed_output(t);
    remove_made_files(t);
  } else if (!fp.out_open) {
    discard_outputs(fp.stage);  // an output that never opened: nothing takes a name
  } else {
    std::string why;
    if (commit_outputs(fp.stage, &why) != 0) {
      discard_outputs(fp.stage);
      if (result == 0) {
        result = -1;
        fail = why;
      }
    }
  }
  fp.stage.armed = false;
  if (fp.in_type == 49 && fp.fmt_state) close_scpr(t);
  if (fp.in_type == 38) close_sas_v89(t);
  if (fp.in_type == 10) px_close_in_storage(t);
  free_stream(&fp.in);
  if (is_worksheet(fp.in_type)) close_dcv_worksheet(t);
  if ((fp.in_flags & 1) && fp.in_open && t->db_in && t->db_in->closer) t->db_in->closer(t);
  if (fp.in_type == 51) close_rdata(t);
  if (fp.in_type == 17) close_sobject(t);
  if (fp.in_type == 29) mlab_clean_rd_storage(t);
  if (fp.in_type == 57) close_trpl(t);
  if (fp.pools_open || fp.tpool || fp.dpool) Pool_close(t);
  for (Expr *e : fp.exprs) expr_free(e);
  fp.stage.files.clear();
  fp = file_pair();
  if (result < 0) {
    snprintf(t->msg_buf, sizeof t->msg_buf, "%s", fail.c_str());
    t->msg = t->msg_buf;
    t->err_flag = 1;
  }
  return result;
}

// The computed variables and the condition of the record just read: true
// when the record is kept.
static bool keep_record(td *t) {
  auto &fp = t->fp;
  if (fp.has_compute)
    for (dict_var *v = fp.dict; v; v = v->next)
      if (v->compute && v->selected) calc_to_buf(t, v, fp.rec);
  if (fp.where) {
    double val;
    if (!calc_where(t, fp.where, fp.rec, &val)) {
      if (fp.mode == 1) fp.n_moved--;
      return false;
    }
  }
  return true;
}

// Records read until one is kept, within the first (o65) and last (o66)
// records asked for.
[[gnu::noinline]] static int read_kept_record(td *t, int o65, int o66) {
  auto &fp = t->fp;
  for (;;) {
    if (o66 && fp.n_read >= o66) return -1;
    if (!fp.rd_rec) return -1;
    int r = fp.rd_rec(t);
    fp.n_read += 1;
    if (r != 0) return r;
    if (o65 && fp.n_read < o65) continue;
    if (fp.mode == 1) fp.n_moved++;
    if (keep_record(t)) return 0;
  }
}

// The next kept record; inline in the interface's record call.
[[gnu::always_inline]] static inline int read_next_record(td *t) {
  auto &fp = t->fp;
  const int o65 = opt_int(t, 65), o66 = opt_int(t, 66);
  if (__builtin_expect((o65 | o66) != 0 || !fp.rd_rec, 0)) return read_kept_record(t, o65, o66);
  // No first or last record asked for: the next record, and the loop only
  // when a condition passes it by.
  int r = fp.rd_rec(t);
  fp.n_read += 1;
  if (r != 0) return r;
  if (fp.mode == 1) fp.n_moved++;
  if (__builtin_expect(!fp.has_compute && !fp.where, 1) || keep_record(t)) return 0;
  return read_kept_record(t, 0, 0);
}

int read_a_record(td *t) { return read_next_record(t); }

// One record written; inline in the interface's record call.
[[gnu::always_inline]] static inline int write_next_record(td *t) {
  auto &fp = t->fp;
  if (fp.mode == 2 && fp.where) {
    fp.n_read += 1;
    double val;
    if (!calc_where(t, fp.where, fp.rec, &val)) return 1;
  }
  if (!fp.wr_rec) return -1;
  int r = fp.wr_rec(t);
  if (r == 0 && fp.out && (fp.out->error & 1)) r = -1;
  if (r < 0) say_failed_output(t);
  if (r >= 0) fp.n_moved++;
  return r;
}

int write_a_record(td *t) { return write_next_record(t); }

static bool read_ready(td *t) {
  auto &fp = t->fp;
  return fp.in_open && fp.dict_read && fp.dict && (fp.out_open || fp.mode == 1);
}

static bool write_ready(td *t) { return t->fp.out_open && t->fp.dict; }

}  // namespace dcv

using namespace dcv;

namespace {

// A failed open or dictionary read whose message does not say which file
// it is about names the input file after it ("Not a Stata file (file:
// x.dta)"), as the messages that name it do; a database's are left.
int name_failed_input(int h, int r) {
  td *t = r < 0 ? get_handle_to_td(h) : nullptr;
  if (!t || (t->fp.in_flags & 1) || t->in_path.empty() || !t->msg || !*t->msg) return r;
  if (strstr(t->msg, t->in_path.c_str())) return r;
  std::string m = t->msg;
  while (!m.empty() && (m.back() == '\n' || m.back() == ' ' || m.back() == '\t')) m.pop_back();
  set_msg(t, "%s (file: %s)", m.c_str(), t->in_path.c_str());
  return r;
}

}  // namespace

extern "C" {

DCV_API int DCV_OpenInputFile(int h, int code, const char *path) {
  return name_failed_input(h, guarded(h, -1, [&](td *t) -> int {
    t->msg = "\n\tError: No Message Available.";
    t->db_msg[0] = 0;
    t->msg_buf[0] = 0;
    t->err_flag = 0;
    if (t->fp.dict || t->fp.in_open) close_files(t);
    if (!path) path = "";
    std::string p = path;
    if (code == 12 || code == 49) sub_macro(t, p);
    t->in_path = p;
    if (Tpool_init(t) < 0) Put_err(t, "Out of memory at position %s", "0");
    t->fp.pools_open = 1;
    t->fp.in_type = code;
    if (is_database(code)) {
      t->fp.in_flags |= 1;
      if (db_open_file(t) < 0) return -1;
      t->fp.n_moved = 0;
      t->fp.in_open = 1;
      return 0;
    }
    if (is_worksheet(code)) return open_worksheet_input(t, p.c_str());
    struct stat st;
    if (t->mem_in) {
      t->fp.in = io_buf_open(t->mem_in, t->mem_in_len, p.c_str());
    } else if (stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      // A directory opens for reading on this system but holds no data:
      // it fails as a file that cannot be opened (its size read as the
      // largest offset had readers ask for that much memory).
      t->fp.in = nullptr;
    } else {
      // The MAT-file reader takes its data by positioned reads and large
      // reads past the buffer: the stream serves only the headers.
      t->fp.in = io_std_open(t, p.c_str(), "rb", code == 29 ? 4096 : 32767);
    }
    if (!t->fp.in) {
      if (!path_exists(p)) {
        set_msg(t, "The file: %s does not exist.", p.c_str());
        return -1;
      }
      set_msg(t, "Can't open: %s - It is being used by another application.", p.c_str());
      return -2;
    }
    t->fp.n_moved = 0;
    t->fp.n_cases = 0;
    t->fp.pct_per_case = 0;
    t->fp.in_open = 1;
    if (code == 18 || code == 19) open_text_encoding(t);
    if (code == 12) return sas_xpt_open(t);
    if (code == 49) return scpr_open(t);
    if (code == 51) return rdata_open(t);
    if (code == 57) return get_trpl_members(t);
    return 0;
  }));
}

DCV_API int DCV_ReadDict(int h) {
  return name_failed_input(h, guarded(h, -1, [&](td *t) -> int {
    auto &fp = t->fp;
    fp.cur_index = -1;
    fp.cur_var = nullptr;
    fp.n_by_number = 0;
    fp.rd_keeps_dict = false;
    if (!fp.in_open) return -1;
    t->msg = "Error reading dictionary";
    int code = fp.in_type;
    if (fp.in_flags & 1) {
      if (!t->db_in || !t->db_in->read_dict) return -1;
      t->db_msg[0] = 0;
      int a = t->db_in->read_dict(t);
      if (a < 0) {
        if (t->db_msg[0]) t->msg = t->db_msg;
        return a;
      }
      fp.rd_rec = db_rd_rec;
    } else if (has_reader(code)) {
      const reader_entry *r = find_reader(code);
      if (!r) {
        set_msg(t, "File type %d: its format module is not part of this library", code);
        return -1;
      }
      if (r->text) alloc_ascii_buffer(t);
      fp.rd_rec = nullptr;
      int a = r->read_dict(t);
      if (a < 0) return a;
      // A dictionary reader may choose the record reader itself.
      if (!fp.rd_rec) fp.rd_rec = r->rd_data;
      // SAS inputs take their user formats as value labels.
      bool sas_in = fp.in_type == 12 || fp.in_type == 20 || fp.in_type == 52 || fp.in_type == 38 || fp.in_type == 49;
      if (sas_in && code != 129 && opt_int(t, 2) == 1 && get_sas_fmts(t) < 0) return -1;
    }
    fp.pct_per_case = fp.n_cases ? 100.0 / static_cast<double>(fp.n_cases) : 0;
    int n = 0;
    for (dict_var *v = fp.dict; v; v = v->next, n++) v->ttype = static_cast<uint16_t>(ttype_of_stype(v->stype));
    fp.n_vars = n;
    fp.dict_read = 1;
    t->msg = "";
    return n;
  }));
}

DCV_API int DCV_OpenOutFile(int h, int code, const char *path) {
  return guarded(h, -1, [&](td *t) -> int {
    output_stage_scope outputs(&t->fp.stage);
    auto &fp = t->fp;
    if (code == 21) return -2;
    if (!fp.dict) return -1;
    // A stream an earlier output left open (never closed with
    // DCV_CloseFiles, or stopped by an error) is closed here, not lost with
    // its descriptor and buffer.
    if (fp.out) {
      io_close(fp.out);
      fp.out = nullptr;
      fp.out_open = 0;
    }
    t->out_path = path ? path : "";
    fp.out_type = code;
    if (opt_int(t, 5) == 1) number_out_vnames(t);
    t->msg = "";
    int size = calc_offsets(t);
    if (over_var_limit(t)) return -2;
    if (is_database(code)) {
      fp.rec = static_cast<char *>(Pool_alloc(t, static_cast<size_t>(size) + static_cast<size_t>(t->fp.rec_extra), 1, -1));
      if (db_load_func(t, db_kind_of(code), 2) < 0) return -1;
      if (!t->db_out->wdict) {
        set_msg(t, "%s", "The database driver cannot write tables");
        return -1;
      }
      t->db_msg[0] = 0;
      if (t->db_out->wdict(t) != 0) {
        set_msg(t, "%s", t->db_msg[0] ? t->db_msg : "Error creating the database table");
        return -1;
      }
      fp.out_flags |= 1;
      fp.wr_rec = db_wr_rec;
      fp.n_read = 0;
      fp.out_open = 1;
      return 0;
    }
    if (code > 57 || !has_writer(code)) Put_err(t, "Invalid file format for writing", nullptr);
    // The path "stdout" is the process's standard output (the stream layer's
    // rule): nothing is made beside it, asked about or removed.
    const bool to_stdout = t->out_path == "stdout";
    // Nothing is made beside a device, a pipe or another special file.
    const std::string looked_at = t->out_path;
    struct stat out_st;
    const bool found = !to_stdout && lstat(looked_at.c_str(), &out_st) == 0;
    fp.out_beside_ok = !to_stdout && !(found && !S_ISREG(out_st.st_mode));
    if (!fp.out_beside_ok && needs_companion(t, code))
      put_err_ext(t, "Cannot write %s: file type %d makes a second file beside its output, "
                  "and the output is not a regular file", t->out_path.c_str(), code);
    if (code == 34) clean_ms_spec(t);
    const writer_entry *w = find_writer(code);
    if (!w) {
      set_msg(t, "File type %d: its format module is not part of this library", code);
      return -1;
    }
    fp.rec = static_cast<char *>(Pool_alloc(t, static_cast<size_t>(size) + static_cast<size_t>(t->fp.rec_extra), 1, -1));
    // (asked once: the same name was looked at above)
    bool exists = !to_stdout && (t->out_path == looked_at ? found : path_exists(t->out_path));
    bool replace = true;
    if (exists && t->query_fn && (t->query_mask & 1)) {
      if (t->query_fn(1, t->out_path.c_str(), 0, t->query_user) != 1) return -1;
    }
    // From here the output and the files beside it are written under
    // temporary names until the pair closes.
    discard_outputs(fp.stage);
    fp.stage.armed = !to_stdout;
    fp.out = to_stdout ? io_std_open(t, "stdout", "wb", 8192) : io_std_create_excl(t->out_path.c_str(), replace, 8192);
    if (!fp.out)
      put_err_ext(t, "%s%s%s", "ERROR: \t",
                  ("Cannot open output file: " + t->out_path +
                   ". \n\tPossible reason - requested file has <READ ONLY> attribute. ")
                      .c_str(),
                  "\n\tProcessing will be stopped.");
    // Only a regular file this pair wrote is removed when the pair fails.
    {
      struct stat st;
      fp.out_created = fp.out && !to_stdout && !is_staged_target(fp.stage, t->out_path) &&
                       stat(t->out_path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
    int hr = 0;
    if (w->wdict) {
      try {
        hr = w->wdict(t);
      } catch (const Jump &) {
        hr = -1;
      }
    }
    if (hr != 0) {
      say_failed_output(t);
      std::string m = t->msg;
      free_stream(&fp.out);
      discard_outputs(fp.stage);
      if (fp.out_created) remove_failed_output(t);
      remove_made_files(t);
      fp.out_created = false;
      set_msg(t, "%s", m.c_str());
      return -1;
    }
    fp.wr_rec = w->wcase;
    fp.n_read = 0;
    fp.out_open = 1;
    fp.transfer_failed = false;
    return 0;
  });
}

DCV_API int DCV_CloseFiles(int h) {
  return guarded(h, -1, [&](td *t) {
    output_stage_scope outputs(&t->fp.stage);
    return close_files(t);
  });
}

DCV_API void DCV_SavePosn(int h) {
  guarded(h, 0, [&](td *t) {
    if (t->fp.in_open && t->fp.in) t->fp.saved_pos = io_tell(t->fp.in);
    if (t->fp.in_open && is_worksheet(t->fp.in_type)) wks_save_posn(t);
    if (t->fp.in_type == 13) xpt_save_state(t);
    return 0;
  });
}

DCV_API int DCV_RestorePosn(int h) {
  return guarded(h, -1, [&](td *t) {
    auto &fp = t->fp;
    if (fp.in_open && is_worksheet(fp.in_type)) wks_restore_posn(t);
    if (fp.in_open && fp.in) {
      if (fp.in_type == 18) fp.line_no = 0;
      if (fp.in_type == 12) sas_port_rewind(t);
      if (fp.in_type == 38) sas_dataset_rewind(t);
      if (fp.in_type == 20 || fp.in_type == 129) sas_rewind(t);
      if (fp.in_type == 52) sas_pcdos_rewind(t);
      if (fp.in_type == 49) scpr_rewind(t);
      if (fp.in_type == 51) rdata_rewind(t);
      if (fp.in_type == 17) tov_rewind(t);
      if (fp.in_type == 29) mlab_dataset_rewind(t);
      if (fp.in_type == 22) reset_spss_read(t);
      if (fp.in_type == 13) xpt_restore_state(t);
      if (fp.in_type == 10) px_rewind(t);
      if (fp.in_type == 35) jmp_rewind(t);
      if (fp.in_type == 37) minitab_rewind(t);
      io_seek(fp.in, fp.saved_pos, 0);
      if (fp.in_type == 57) trpl_rewind(t);
      fp.in->error = 0;
    }
    fp.n_moved = 0;
    return 0;
  });
}

DCV_API int DCV_TransferData(int h, int in_code, const char *in_path, int out_code,
                             const char *out_path) {
  td *t = get_handle_to_td(h);
  if (!t) return -1;
  output_stage_scope outputs(&t->fp.stage);
  // A failed transfer leaves no output behind.
  auto fail = [&]() {
    std::string m = t->msg;
    bool created = t->fp.out_created;
    try {
      close_files(t);
    } catch (const Jump &) {
    }
    if (created) remove_failed_output(t);
    set_msg(t, "%s", m.c_str());
    return -1;
  };
  if (DCV_OpenInputFile(h, in_code, in_path) < 0) return fail();
  if (DCV_ReadDict(h) < 0) return fail();
  DCV_SelectAllVars(h);
  if (DCV_OpenOutFile(h, out_code, out_path) < 0) return fail();
  int n = DCV_TransferAllRecords(h);
  if (n < 0) return fail();
  if (DCV_CloseFiles(h) != 0) return -1;
  return n;
}

DCV_API int DCV_FileHasVarLabels(int h) {
  td *t = get_handle_to_td(h);
  if (!t) return -1;
  static const int codes[] = {12, 13, 14, 20, 22, 23, 24, 30, 35, 36, 38, 49, 51, 57, 58};
  bool can = false;
  for (int c : codes) can |= c == t->fp.in_type;
  if (!can) return 0;
  for (dict_var *v = t->fp.dict; v; v = v->next)
    if (v->label && *v->label) return 1;
  return 0;
}

// ---------------------------------------------------------------- records
DCV_API int DCV_ReadRecord(int h) {
  return guarded(h, -2, [&](td *t) {
    if (t->fp.n_moved == 0 && !read_ready(t)) return -3;
    return read_next_record(t);
  });
}

DCV_API int DCV_WriteRecord(int h) {
  return guarded(h, -1, [&](td *t) {
    auto &fp = t->fp;
    if (fp.n_moved == 0 && !write_ready(t)) return -2;
    // Set when the writer fails or unwinds: the output is incomplete.
    int r;
    try {
      r = write_next_record(t);
    } catch (...) {
      fp.transfer_failed = true;
      throw;
    }
    if (r < 0) fp.transfer_failed = true;
    return r;
  });
}

DCV_API int DCV_TransferOneRecord(int h) {
  return guarded(h, -3, [&](td *t) {
    if (!t->fp.in_open || !t->fp.out_open) return -3;
    bool before = t->fp.transfer_failed;
    t->fp.transfer_failed = true;  // until the record is through
    int r = read_a_record(t);
    if (r != 0) {
      t->fp.transfer_failed = before || r != -1;
      return -1;
    }
    if (write_a_record(t) < 0) return -2;
    t->fp.transfer_failed = before;
    return 0;
  });
}

DCV_API int DCV_TransferNRecords(int h, int n) {
  return guarded(h, -4, [&](td *t) {
    output_stage_scope outputs(&t->fp.stage);
    if (!t->fp.in_open || !t->fp.out_open) return -3;
    int count = 0;
    bool before = t->fp.transfer_failed;
    t->fp.transfer_failed = true;  // until the records are through
    for (int i = 0; n < 0 || i < n; i++) {
      int r = read_a_record(t);
      if (r == -1) break;
      if (r < -1 || r > 0) return -2;
      if (write_a_record(t) < 0) return -3;
      count++;
    }
    t->fp.transfer_failed = before;
    return count;
  });
}

DCV_API int DCV_TransferAllRecords(int h) {
  return guarded(h, -3, [&](td *t) {
    output_stage_scope outputs(&t->fp.stage);
    wks_transfer_starts(t);
    if (!t->fp.in_open || !t->fp.out_open) return -3;
    bool before = t->fp.transfer_failed;
    t->fp.transfer_failed = true;  // until the records are through
    // A MAT-file to a MAT-file: the rows at hand in the reader's windows
    // go a column at a time, the rest (the row that fills the windows
    // again, and any row not all doubles) record by record.
    const bool columns = t->fp.in_type == 29 && t->fp.wr_rec == wr_matlab_case;
    for (;;) {
      if (columns) mlab_move_columns(t);
      int r = read_a_record(t);
      if (r == -1) break;
      if (r != 0) return -1;
      if (write_a_record(t) < 0) return -2;
    }
    t->fp.transfer_failed = before;
    return t->fp.n_moved > static_cast<uint64_t>(INT_MAX) ? INT_MAX : static_cast<int>(t->fp.n_moved);
  });
}

DCV_API void *DCV_InitReadOnly(int h) {
  td *t = get_handle_to_td(h);
  if (!t) return nullptr;
  try {
    t->fp.mode = 1;
    int size = calc_offsets(t);
    t->fp.rec = static_cast<char *>(Pool_alloc(t, static_cast<size_t>(size) + static_cast<size_t>(t->fp.rec_extra), 1, -1));
    t->fp.n_read = 0;
    return t->fp.rec;
  } catch (const Jump &) {
    return nullptr;
  }
}

DCV_API int DCV_InitUserDict(int h, int n) {
  return guarded(h, -1, [&](td *t) {
    auto &fp = t->fp;
    if (n < 0) put_err_ext(t, "Invalid number of variables: %d", n);
    fp.mode = 2;
    if (Tpool_init(t) < 0) Put_err(t, "Out of memory at position %s", "3");
    fp.pools_open = 1;
    allocdict(t, n);
    fp.n_moved = 0;
    fp.n_alloc_vars = fp.n_vars = n;
    fp.dict_read = 1;
    return 0;
  });
}

DCV_API int DCV_SetTextEncoding(int h, const char *name) {
  return guarded(h, -1, [&](td *t) {
    t->fp.in_encoding = name ? name : "";
    return 0;
  });
}

DCV_API const char *DCV_GetTextEncoding(int h) {
  td *t = get_handle_to_td(h);
  return t ? t->fp.in_encoding.c_str() : "";
}

static int stype_of_ttype(int tt) {
  switch (tt) {
    case 1: return 5;
    case 2: return 1;
    case 4: return 7;
    case 8: return 8;
    case 16: return 9;
    default: return -1;
  }
}

static bool width_too_large(td *t, int width) {
  int o83 = opt_int(t, 83);
  return o83 == 0 ? width >= 256 : width > o83;
}

DCV_API int DCV_AddUserVar(int h, int index, const char *name, int ttype, int width, int dec) {
  return guarded(h, -1, [&](td *t) {
    dict_var *v;
    if (dictbynumb(t, index, &v) < 0) return -1;
    int st = stype_of_ttype(ttype);
    if (st < 0) return -1;
    if (width_too_large(t, width)) return -2;
    snprintf(v->name, sizeof v->name, "%s", name ? name : "");
    v->ttype = static_cast<uint16_t>(ttype);
    v->stype = static_cast<uint16_t>(st);
    v->in_width = v->print_width = static_cast<uint16_t>(width < 0 ? 0 : width);
    v->decimals = static_cast<int8_t>(st == 1 ? 0 : dec);
    v->selected = 1;
    return 0;
  });
}

DCV_API int DCV_DefineAsciiVar(int h, int index, const char *name, int ttype, int width, int dec,
                               int line, int column) {
  return guarded(h, -1, [&](td *t) {
    auto &fp = t->fp;
    if (column > fp.max_start_col) fp.max_start_col = column;
    if (index == -1) {
      int w = fp.max_start_col + 256;
      fp.line_buf = static_cast<char *>(Pool_alloc(t, static_cast<size_t>(w) + 4, 1, -1));
      set_max_width(t, w);
      fp.max_start_col = 0;
      fp.last_defined = nullptr;
      // The definition is complete: records are read by the fixed-column reader.
      fp.rd_rec = get_fixed;
      return 0;
    }
    if (index == 0) {
      fp.last_defined = nullptr;
      if (!fp.dpool) Dpool_init(t);
    }
    // The type and width are checked before the dictionary changes.
    int st = ttype == 1 ? 5 : ttype == 2 ? 1 : ttype == 4 ? 7 : -1;
    if (st < 0) return -1;
    if (width_too_large(t, width)) return -2;
    if (Tpool_init(t) < 0) Put_err(t, "Out of memory at position %s", "4");
    fp.pools_open = 1;
    dict_var *last = fp.last_defined;
    if (!last && index != 0 && fp.dict) {
      last = fp.dict;
      while (last->next) last = last->next;
    }
    if (index == 0) {
      fp.dict = nullptr;
      fp.n_vars = 0;
      last = nullptr;
    }
    dict_var *v = add_new_var(t, last);
    snprintf(v->name, sizeof v->name, "%s", name ? name : "");
    v->ttype = static_cast<uint16_t>(ttype);
    v->stype = static_cast<uint16_t>(st);
    v->in_width = v->print_width = static_cast<uint16_t>(width < 0 ? 0 : width);
    if (dec < 0) v->implied_dec = static_cast<int16_t>(-dec);
    else v->decimals = static_cast<int8_t>(dec);
    v->aux_pos = static_cast<uint16_t>(line < 0 ? 0 : line);
    v->in_pos = static_cast<uint32_t>(column < 0 ? 0 : column);
    fp.dict_read = 1;
    fp.n_vars++;
    v->selected = 1;
    fp.last_defined = v;
    return 0;
  });
}

DCV_API int DCV_ParseWhere(int h, const char *text, int keep) {
  return guarded(h, -1, [&](td *t) {
    const char *s = text ? text : "";
    while (*s == ' ' || *s == '\t') s++;
    if (strnicmp(s, "WHERE", 5) == 0) {
      s += 5;
      while (*s == ' ' || *s == '\t') s++;
    }
    if (!*s) {
      t->fp.where = nullptr;
      return 0;
    }
    if (keep) {
      t->fp.where = nullptr;
      Expr *e = nullptr;
      int r = parse_if(t, s, &e);
      t->fp.where = e;
      if (r == 0 && e) calc_dependencies(e);
      return r;
    }
    return parse_if(t, s, nullptr);
  });
}

DCV_API int DCV_DoVarSelect(int h, const char *text, int mode, int reset) {
  return guarded(h, 0, [&](td *t) {
    t->msg = t->msg_buf;
    return do_var_select(t, text, mode, reset);
  });
}

DCV_API int DCV_GetNCases(int h) {
  td *t = get_handle_to_td(h);
  if (!t) return -1;
  if (!t->fp.in_open || t->fp.n_cases == 0) return -1;
  return t->fp.n_cases > INT_MAX ? INT_MAX : static_cast<int>(t->fp.n_cases);
}

DCV_API int64_t DCV_GetCasesMoved(int h) {
  td *t = get_handle_to_td(h);
  if (!t) return -1;
  return static_cast<int64_t>(t->fp.n_moved);
}

DCV_API int DCV_GetPercentTransferred(int h) {
  td *t = get_handle_to_td(h);
  if (!t) return -1;
  if (t->fp.pct_per_case == 0) return -1;
  if (t->fp.n_moved & 8) {
    double p = static_cast<double>(t->fp.n_moved) * t->fp.pct_per_case;
    t->fp.pct_done = p > 100 ? 100 : static_cast<int>(p);
  }
  return t->fp.pct_done;
}

DCV_API void dcvi_remove_unfinished_outputs(void) {
  for (auto &slot : temp_slots)
    if (const char *p = slot.load(std::memory_order_acquire)) unlink(p);
}

}  // extern "C"
