// Pieces shared by the writers of generated programs and schemas: the
// user header copied at the top, value texts of missing-value bounds, the
// program file opened beside the output, and the extra programs written
// when the files are closed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dcv.h"
#include "program_text.h"

namespace dcv {

// A path as a generated program names it.  Repeated slashes name the same
// place and are made one (so no "//" is mistaken for a comment); a path
// that no program line can hold whole is refused rather than altered.
std::string program_path(td *t, const std::string &path) {
  std::string p;
  for (char c : path)
    if (c != '/' || p.empty() || p.back() != '/') p += c;
  bool ok = p.find("/*") == std::string::npos && p.find("*/") == std::string::npos &&
            p.find("\"'") == std::string::npos && p.find("`\"") == std::string::npos && (p.empty() || p.back() != '`');
  for (unsigned char c : p) ok &= c >= 32 && c != 127;
  if (!ok) Put_err(t, "Cannot name the file %s in a generated program", path.c_str());
  return p;
}

std::string get_ext(const std::string &path) {
  std::string ext;
  splitpath(path, nullptr, nullptr, nullptr, &ext);
  return ext.empty() ? ext : ext.substr(1);
}

// Option 71 names a path whose directory holds the header files: the one
// named after the output's extension with ".sth" is copied verbatim, and
// option 70 then turns the automatic comment lines off.
std::string user_comments(td *t) {
  const char *where = t->opt_is_str[71 - 48] ? t->opt_str[71 - 48] : nullptr;
  if (!where || !*where) return "";
  std::string drive, dir;
  splitpath(where, &drive, &dir, nullptr, nullptr);
  std::string path = makepath(drive, dir, get_ext(t->out_path), ".sth");
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) close(fd);
    put_err_ext(t, "Cannot open user header file: %s", path.c_str());
  }
  std::string text;
  char buf[8192];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      close(fd);
      put_err_ext(t, "Cannot open user header file: %s", path.c_str());
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > (size_t(1) << 24)) {  // a header, not a data file
      close(fd);
      put_err_ext(t, "User header file too large: %s", path.c_str());
    }
  }
  close(fd);
  set_opt_int(t, 70, 1);
  return text;
}

// A missing-value bound as program text: a string variable's eight bytes
// (trailing blanks removed) between quotes, a number with "%.15g".
std::string fval(const dict_var *v, char quote, double value) {
  if (v->stype == 1) {
    char b[9];
    memcpy(b, &value, 8);
    b[8] = 0;
    size_t m = strnlen(b, 8);
    while (m > 0 && b[m - 1] == ' ') m--;
    return std::string(1, quote) + std::string(b, m) + std::string(1, quote);
  }
  char b[64];
  snprintf(b, sizeof b, "%.15g", value);
  return b;
}

// Opens a generated text file for writing: the query callback is asked
// before an existing file is replaced (a refusal gives null); a file that
// cannot be made raises the output error.
io_stream *open_program_file(td *t, const std::string &path, bool text_mode) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && t->query_fn && (t->query_mask & 1) &&
      t->query_fn(1, path.c_str(), text_mode ? 2 : 0, t->query_user) != 1)
    return nullptr;
  io_stream *s = io_std_create_excl(path.c_str(), 1, 8192);
  if (!s)
    put_err_ext(t, "%s%s%s", "ERROR: \t",
                ("Cannot open output file: " + path +
                 ". \n\tPossible reason - requested file has <READ ONLY> attribute. ")
                    .c_str(),
                "\n\tProcessing will be stopped.");
  return s;
}

// Option 13: a SAS (bit 0), SPSS (bit 1) or Stata (bit 2) program beside
// the output, each passed over when the output is that program.  The option
// and the user header are cleared first; 0, or -1 with the message.
int write_extra_code_files(td *t) {
  int mask = opt_int(t, 13);
  set_opt_int(t, 13, 0);
  set_opt_int(t, 71, 0);
  if (!mask) return 0;
  struct { int bit, code; const char *ext; } progs[] = {{1, 40, ".sas"}, {2, 39, ".sps"}, {4, 41, ".do"}};
  auto &fp = t->fp;
  std::string drive, dir, name, ext;
  splitpath(t->out_path, &drive, &dir, &name, &ext);
  if (dir.empty()) {
    char cwd[4096];
    if (get_path(cwd, sizeof cwd) == 0) dir = cwd;
  }
  std::string saved_out = t->out_path;
  io_stream *main_out = fp.out;
  for (auto &p : progs) {
    if (!(mask & p.bit) || fp.out_type == p.code) continue;
    std::string path = makepath(drive, dir, name, p.ext);
    bool opened = false;
    try {
      if (!fp.out_beside_ok) throw Jump();  // nothing is made beside a device
      io_stream *s = open_program_file(t, path, false);
      if (!s) continue;  // the client declined to replace it
      opened = true;
      fp.out = s;
      t->out_path = path;
      // the program writer of its code, with option 64 on: no data file
      const writer_entry *w = find_format_writer(p.code);
      if (!w || !w->wdict) throw Jump();
      int o64 = opt_int(t, 64);
      set_opt_int(t, 64, 1);
      int r;
      try {
        r = w->wdict(t);
      } catch (const Jump &) {
        set_opt_int(t, 64, o64);
        throw;
      }
      set_opt_int(t, 64, o64);
      if (r != 0) throw Jump();
      close_output_part(t, fp.out, path);  // the writer closes it; this is for safety
      fp.out = main_out;
      t->out_path = saved_out;
    } catch (const Jump &) {
      if (fp.out && fp.out != main_out) io_close(fp.out);
      fp.out = main_out;
      t->out_path = saved_out;
      // No half-written program is left (a regular file only: never a device).
      struct stat st;
      if (opened && lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
      set_msg(t, "Error writing extra program file: %s", saved_out.c_str());
      return -1;
    }
  }
  return 0;
}

}  // namespace dcv
