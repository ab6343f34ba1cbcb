// File-name macros, paths, text helpers, number texts and the log.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "dcv.h"

namespace dcv {

static bool file_exists(const std::string &p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

void splitpath(const std::string &path, std::string *drive, std::string *dir, std::string *name,
               std::string *ext) {
  size_t start = 0;
  std::string d;
  if (path.size() >= 2 && path[1] == ':') {
    d = path.substr(0, 2);
    start = 2;
  }
  size_t slash = path.find_last_of("/\\");
  std::string di, rest;
  if (slash != std::string::npos && slash >= start) {
    di = path.substr(start, slash + 1 - start);
    rest = path.substr(slash + 1);
  } else {
    rest = path.substr(start);
  }
  size_t dot = rest.rfind('.');
  std::string nm = dot == std::string::npos ? rest : rest.substr(0, dot);
  std::string ex = dot == std::string::npos ? "" : rest.substr(dot);
  if (drive) *drive = d;
  if (dir) *dir = di;
  if (name) *name = nm;
  if (ext) *ext = ex;
}

std::string _makepath(const std::string &drive, const std::string &dir, const std::string &name,
                     const std::string &ext) {
  std::string r;
  if (!drive.empty()) r += std::string(1, drive[0]) + ":";
  if (!dir.empty()) {
    r += dir;
    if (dir.back() != '/' && dir.back() != '\\') r += "/";
  }
  r += name;
  if (!ext.empty()) {
    if (ext[0] != '.') r += ".";
    r += ext;
  }
  return r;
}

void get_ppart(const std::string &in_path, const std::string &out_path, int kind,
               std::string &out) {
  const std::string &p = kind <= 3 ? in_path : out_path;
  std::string drive, dir, name, ext;
  splitpath(p, &drive, &dir, &name, &ext);
  switch ((kind - 1) % 3) {
    case 0: {
      std::string d = drive + dir;
      if (d.empty()) {
        char cwd[4096];
        d = getcwd(cwd, sizeof cwd) ? cwd : ".";
      } else if (d.back() == '\\') {
        d.pop_back();
      }
      out = d;
      break;
    }
    case 1: out = name; break;
    default: out = ext.empty() ? "" : ext.substr(1); break;
  }
}

int lookup_macro(const std::string &in_path, const std::string &out_path, const std::string &name,
                 std::string &out) {
  static const char *names[] = {"ipath", "iname", "iext", "opath", "oname", "oext"};
  for (int k = 0; k < 6; k++)
    if (strcmpi(name.c_str(), names[k]) == 0) {
      get_ppart(in_path, out_path, k + 1, out);
      return 0;
    }
  return 1;
}

int find_free_file(const std::string &pattern, const std::string &counter, std::string &out) {
  auto subst = [&](const std::string &s) {
    std::string r = pattern;
    size_t at = r.find("%s");
    if (at != std::string::npos) r.replace(at, 2, s);
    return r;
  };
  out = subst("");
  for (int i = 1; file_exists(out); i++) {
    if (i > 9999) return -1;
    char num[64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    snprintf(num, sizeof num, counter.c_str(), i);
#pragma GCC diagnostic pop
    out = subst(num);
  }
  return 0;
}

int sub_fmacro(const std::string &in_path, const std::string &out_path, std::string &text) {
  std::string r, counter;
  bool have_counter = false;
  int last_replaced = 0;
  size_t i = 0, n = text.size();
  while (i < n) {
    char c = text[i];
    bool opens = (c == '%' || c == '[') && i + 1 < n && !isspace(static_cast<unsigned char>(text[i + 1]));
    if (!opens) {
      r += c;
      i++;
      continue;
    }
    if (c == '%') {
      size_t j = i + 1;
      while (j < n && text[j] != '%' && !isspace(static_cast<unsigned char>(text[j])) && text[j] != '"')
        j++;
      std::string name = text.substr(i + 1, j - i - 1), val;
      if (lookup_macro(in_path, out_path, name, val) == 0) {
        r += val;
        i = (j < n && text[j] == '%') ? j + 1 : j;
        last_replaced = 1;
      } else {
        r += '%';
        i++;
        last_replaced = 0;
      }
    } else {
      size_t j = i + 1;
      std::string fmt;
      while (j < n && text[j] != ']') {
        if (!isspace(static_cast<unsigned char>(text[j])) && text[j] != '"') fmt += text[j];
        j++;
      }
      counter = fmt;
      have_counter = true;
      r += "%s";
      i = j < n ? j + 1 : j;
    }
  }
  if (have_counter) {
    std::string out;
    if (find_free_file(r, counter, out) == 0) r = out;
  }
  text = r;
  return last_replaced;
}

int sub_macro(td *t, std::string &text) { return sub_fmacro(t->in_path, t->out_path, text); }

int strcmpi(const char *a, const char *b) {
  for (;; a++, b++) {
    int ca = tolower(static_cast<unsigned char>(*a)), cb = tolower(static_cast<unsigned char>(*b));
    if (ca != cb || !ca) return ca - cb;
  }
}

int strnicmp(const char *a, const char *b, size_t n) {
  for (size_t i = 0; i < n; i++) {
    int ca = tolower(static_cast<unsigned char>(a[i])), cb = tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
    if (!ca) return 0;
  }
  return 0;
}

void to_proper(char *s) {
  for (size_t i = 0; s[i]; i++) {
    if (i == 0) {
      s[i] = static_cast<char>(toupper(static_cast<unsigned char>(s[i])));
    } else if (isalnum(static_cast<unsigned char>(s[i - 1]))) {
      s[i] = static_cast<char>(tolower(static_cast<unsigned char>(s[i])));
    } else {
      s[i] = static_cast<char>(toupper(static_cast<unsigned char>(s[i])));
    }
  }
}

// Copies at most n - 1 characters of src and terminates (n bytes of room).
char *strcpyi(char *dst, const char *src, size_t n) {
  if (n == 0) return dst;
  size_t k = strnlen(src, n - 1);
  memcpy(dst, src, k);
  dst[k] = 0;
  return dst;
}

// Copies at most n characters of src and a terminator (n + 1 bytes of room).
char *safe_strcpy(char *dst, const char *src, size_t n) {
  size_t k = strnlen(src, n);
  memcpy(dst, src, k);
  dst[k] = 0;
  return dst;
}

// A heap copy of a text; null for a null text or when memory runs out.
char *dcv_strdupl(const char *src) { return src ? strdup(src) : nullptr; }

// *p becomes a heap copy of src (the caller frees it).
char *dup_it(char **p, const char *src) { return *p = dcv_strdupl(src); }

// Replaces *p by a heap copy of src unless it already is src; the old text
// is freed when the caller owns it.
char *smart_strdup(char **p, const char *src, int owned) {
  if (*p == src) return *p;
  if (owned) free(*p);
  return *p = dcv_strdupl(src);
}

// Writes s with every occurrence of pattern replaced by repl into buf (room
// bytes); answers buf, s itself when the pattern does not occur, or null
// (buf empty) when the result does not fit.
const char *str_repl_and_trim(const char *s, char *buf, size_t room, const char *pattern,
                              const char *repl, int *len) {
  size_t pl = strlen(pattern);
  if (pl == 0 || !strstr(s, pattern)) {
    if (len) *len = static_cast<int>(strlen(s));
    return s;
  }
  std::string r;
  for (const char *q = s;;) {
    const char *hit = strstr(q, pattern);
    if (!hit) {
      r += q;
      break;
    }
    r.append(q, hit);
    r += repl;
    q = hit + pl;
  }
  if (room == 0 || r.size() >= room) {
    if (room) buf[0] = 0;
    if (len) *len = 0;
    return nullptr;
  }
  memcpy(buf, r.c_str(), r.size() + 1);
  if (len) *len = static_cast<int>(r.size());
  return buf;
}

char *strupr(char *s) {
  for (char *q = s; *q; q++) *q = static_cast<char>(toupper(static_cast<unsigned char>(*q)));
  return s;
}

char *strlwr(char *s) {
  for (char *q = s; *q; q++) *q = static_cast<char>(tolower(static_cast<unsigned char>(*q)));
  return s;
}

// Stores a double as a 4-byte single-precision value.
void fltcpy(void *out, const double *in) {
  float f = static_cast<float>(*in);
  memcpy(out, &f, sizeof f);
}

// The current directory from its first "/" into out (room bytes); 0, or -1
// (out empty) when it cannot be found or does not fit.
int get_path(char *out, size_t room) {
  if (room == 0) return -1;
  out[0] = 0;
  std::vector<char> cwd(4096);
  while (!getcwd(cwd.data(), cwd.size())) {
    if (errno != ERANGE || cwd.size() > (1u << 20)) return -1;
    cwd.resize(cwd.size() * 2);
  }
  const char *slash = strchr(cwd.data(), '/');
  if (!slash || strlen(slash) >= room) return -1;
  memcpy(out, slash, strlen(slash) + 1);
  return 0;
}

// Deletes a file; 0, or -1 when it could not be removed.
int erase_file(const char *path) { return unlink(path) == 0 ? 0 : -1; }

// An unsigned 16-bit value, big-endian when the flag is set, else in the
// machine's order.
int cast_uint2_to_int4(const void *p, int big_endian) {
  const auto *b = static_cast<const unsigned char *>(p);
  if (big_endian) return (b[0] << 8) | b[1];
  uint16_t v;
  memcpy(&v, p, 2);
  return v;
}

// An unsigned 16-bit little-endian value.
int cast_le_uint2_to_int4(const void *p) {
  const auto *b = static_cast<const unsigned char *>(p);
  return b[0] | (b[1] << 8);
}

// Shortest digit string that reads back exactly, then laid out in the
// library's own positional or exponent form.
int dcv_gfmtx(char *buf, int *decimals, double x) {
  char *p = buf;
  if (std::signbit(x) && !std::isnan(x)) *p++ = '-';
  if (decimals) *decimals = 0;
  if (!std::isfinite(x)) {
    *p = 0;
    return static_cast<int>(p - buf);
  }
  x = std::fabs(x);
  std::string digits;
  int d;
  if (x == 0) {
    digits = "0";
    d = 1;
  } else {
    char e[64];
    auto res = std::to_chars(e, e + sizeof e, x, std::chars_format::scientific);
    *res.ptr = 0;
    char *ep = strchr(e, 'e');
    int ex = atoi(ep + 1);
    for (char *q = e; q < ep; q++)
      if (isdigit(static_cast<unsigned char>(*q))) digits += *q;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    d = ex + 1;
  }
  int nd = static_cast<int>(digits.size());
  std::string s;
  int dec = 0;
  if (d < -3 || d > nd + 9) {
    s = digits.substr(0, 1);
    if (nd > 1) {
      s += "." + digits.substr(1);
      dec = nd - 1;
    }
    int ex = d - 1;
    char eb[16];
    snprintf(eb, sizeof eb, "e%c%02d", ex < 0 ? '-' : '+', ex < 0 ? -ex : ex);
    s += eb;
  } else if (d >= 1) {
    if (d >= nd) {
      s = digits + std::string(d - nd, '0');
    } else {
      s = digits.substr(0, d) + "." + digits.substr(d);
      dec = nd - d;
    }
  } else {
    s = "0." + std::string(-d, '0') + digits;
    dec = -d + nd;
  }
  memcpy(p, s.c_str(), s.size() + 1);
  if (decimals) *decimals = dec;
  return static_cast<int>(p - buf + s.size());
}

int dcv_gfmt(char *buf, double x) { return dcv_gfmtx(buf, nullptr, x); }

double dcv_atof(const char *text) { return strtod(text, nullptr); }

void dcv_log(const char *format, const char *argument) {
  int fd = open("dcv.log", O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::string line;
  if (argument) {
    char buf[4096];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    snprintf(buf, sizeof buf, format, argument);
#pragma GCC diagnostic pop
    line = buf;
  } else {
    line = format;
  }
  line += "\n";
  ssize_t w = write(fd, line.data(), line.size());
  (void)w;
  close(fd);
}

int get_line(char *buf, int max, FILE *f, int *len) {
  int n = 0, c;
  bool any = false;
  for (;;) {
    c = getc(f);
    if (c == EOF) {
      if (ferror(f)) return -2;
      break;
    }
    if (c == 26) {
      ungetc(c, f);
      break;
    }
    any = true;
    if (c == '\n') break;
    if (c == '\r') {
      int d = getc(f);
      if (d != EOF && (d & 0x7f) != '\n') ungetc(d, f);
      break;
    }
    if (n >= max) {
      ungetc(c, f);
      buf[n] = 0;
      *len = n;
      return -3;
    }
    buf[n++] = static_cast<char>(c);
  }
  buf[n] = 0;
  *len = n;
  if (!any) return -1;
  return 0;
}

}  // namespace dcv

extern "C" DCV_API int dcvi_sub_fmacro(const char *in_path, const char *out_path, char *text,
                                       size_t room) {
  if (!text || room == 0) return 0;
  // The text is read no further than its room: it need not end within it.
  std::string s(text, strnlen(text, room));
  int r = dcv::sub_fmacro(in_path ? in_path : "", out_path ? out_path : "", s);
  size_t n = std::min(s.size(), room - 1);
  memcpy(text, s.data(), n);
  text[n] = 0;
  return r;
}
