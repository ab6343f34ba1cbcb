// Compound files through libgsf: the storage, directory and stream handles
// of cfb.h.
//
// libgsf reads a compound file through a GsfInfile and writes one through a
// GsfOutfile, whose root is the file itself; so the root storage of a handle
// is a small record that points back at its file.  Streams stay listed with
// their file until they are closed, so that closing the file finishes the
// ones still open (the stream layer closes only the file).
//
// libgsf, and the GLib libraries under it, are loaded when a compound file
// is first opened or created, not with this library: a process that never
// reads or writes one (most conversions) does not pay for loading and
// starting them, a few milliseconds a process.
#include "cfb.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#ifdef DCV_HAVE_GSF
#include <gsf/gsf.h>
#endif

namespace dcv {

struct cfb_dir {
  cfb_storage *file = nullptr;
};

struct cfb_stream {
  cfb_storage *file = nullptr;
  void *in = nullptr;   // GsfInput of a stream being read
  void *out = nullptr;  // GsfOutput of a stream being written
};

struct cfb_storage {
  void *in = nullptr;   // GsfInfile of a file opened for reading
  void *out = nullptr;  // GsfOutfile of a created file
  cfb_dir root;
  std::vector<cfb_stream *> streams;  // open streams, closed with the file
};

#ifdef DCV_HAVE_GSF

namespace {

// The libgsf and GLib calls used here, from the library loaded at first use.
struct gsf_calls {
#define DCV_GSF_CALLS(X)                                                                                  \
  X(gsf_init) X(gsf_input_stdio_new) X(gsf_input_stdio_new_FILE) X(gsf_infile_msole_new)                \
  X(gsf_output_stdio_new) X(gsf_output_stdio_new_FILE) X(gsf_outfile_msole_new) X(gsf_infile_child_by_name) \
  X(gsf_outfile_new_child) X(gsf_input_remaining) X(gsf_input_read) X(gsf_input_seek) X(gsf_input_tell)   \
  X(gsf_output_write) X(gsf_output_seek) X(gsf_output_tell) X(gsf_output_close) X(gsf_output_is_closed)  \
  X(g_object_unref) X(g_error_free)
#define DCV_GSF_SLOT(f) decltype(&::f) f = nullptr;
  DCV_GSF_CALLS(DCV_GSF_SLOT)
#undef DCV_GSF_SLOT
};

// The calls, libgsf loaded and started on the first use in the process;
// null when it cannot be loaded (then no compound file can be opened).
const gsf_calls *gsf() {
  static const gsf_calls *const calls = []() -> const gsf_calls * {
    void *lib = dlopen(DCV_GSF_SONAME, RTLD_LAZY | RTLD_LOCAL);
    if (!lib) return nullptr;
    static gsf_calls c;
    bool all = true;
#define DCV_GSF_FIND(f)                                          \
  c.f = reinterpret_cast<decltype(c.f)>(dlsym(lib, #f));         \
  all = all && c.f != nullptr;
    DCV_GSF_CALLS(DCV_GSF_FIND)
#undef DCV_GSF_FIND
    if (!all) return nullptr;
    c.gsf_init();
    return &c;
  }();
  return calls;
}

// The UTF-8 form of a UTF-16 name (libgsf's names are UTF-8); false for a
// name that is empty or not well formed.
bool utf8_name(const char16_t *w, std::string &out) {
  out.clear();
  if (!w || !*w) return false;
  for (size_t i = 0; w[i]; i++) {
    uint32_t c = w[i];
    if (c >= 0xD800 && c <= 0xDBFF) {
      uint32_t d = w[i + 1];
      if (d < 0xDC00 || d > 0xDFFF) return false;
      c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
      i++;
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      return false;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return true;
}

GSeekType seek_type(int origin) { return origin == 0 ? G_SEEK_SET : origin == 1 ? G_SEEK_CUR : G_SEEK_END; }

// Finishes and frees a stream; false when a written stream could not be finished.
bool finish_stream(cfb_stream *s) {
  bool ok = true;
  if (s->out) {
    auto *o = static_cast<GsfOutput *>(s->out);
    if (!gsf()->gsf_output_is_closed(o) && !gsf()->gsf_output_close(o)) ok = false;
    gsf()->g_object_unref(o);
  }
  if (s->in) gsf()->g_object_unref(s->in);
  delete s;
  return ok;
}

}  // namespace

namespace {

// A compound file read from `in` (whose reference is taken over).
int open_over(GsfInput *in, GError *err, cfb_storage **out) {
  if (!in) {
    if (err) gsf()->g_error_free(err);
    return CFB_EOPEN;
  }
  GsfInfile *ole = gsf()->gsf_infile_msole_new(in, &err);
  gsf()->g_object_unref(in);
  if (!ole) {
    if (err) gsf()->g_error_free(err);
    return CFB_EOPEN;
  }
  auto *f = new cfb_storage();
  f->in = ole;
  f->root.file = f;
  *out = f;
  return CFB_OK;
}

// A compound file written to `file` (whose reference is taken over).
int create_over(GsfOutput *file, GError *err, cfb_storage **out) {
  if (!file) {
    if (err) gsf()->g_error_free(err);
    return CFB_ECREATE;
  }
  GsfOutfile *ole = gsf()->gsf_outfile_msole_new(file);
  gsf()->g_object_unref(file);
  if (!ole) return CFB_ECREATE;
  auto *f = new cfb_storage();
  f->out = ole;
  f->root.file = f;
  *out = f;
  return CFB_OK;
}

}  // namespace

int openStructuredStorage(const char *path, int flags, cfb_storage **out) {
  if (out) *out = nullptr;
  if (!path || !out || flags != 0) return CFB_EARG;
  if (!gsf()) return CFB_ENOGSF;
  GError *err = nullptr;
  GsfInput *in = gsf()->gsf_input_stdio_new(path, &err);
  return open_over(in, err, out);
}

int openStructuredStorage(FILE *fp, const char *name, int flags, cfb_storage **out) {
  if (out) *out = nullptr;
  if (!fp || !name || !out || flags != 0) return CFB_EARG;
  if (!gsf()) return CFB_ENOGSF;
  return open_over(gsf()->gsf_input_stdio_new_FILE(name, fp, TRUE), nullptr, out);
}

int createStructuredStorage(const char *path, int flags, cfb_storage **out) {
  if (out) *out = nullptr;
  if (!path || !out) return CFB_EARG;
  struct stat st;
  if (!(flags & 1) && lstat(path, &st) == 0) return CFB_ECREATE;
  if (!gsf()) return CFB_ENOGSF;
  GError *err = nullptr;
  GsfOutput *file = gsf()->gsf_output_stdio_new(path, &err);
  return create_over(file, err, out);
}

// The open file is written where it stands: there is nothing to replace.
int createStructuredStorage(FILE *fp, const char *name, int, cfb_storage **out) {
  if (out) *out = nullptr;
  if (!fp || !name || !out) return CFB_EARG;
  if (!gsf()) return CFB_ENOGSF;
  return create_over(gsf()->gsf_output_stdio_new_FILE(name, fp, TRUE), nullptr, out);
}

int getStorageFromRoot(cfb_storage *file, cfb_dir **root) {
  if (root) *root = nullptr;
  if (!file || !root) return CFB_EARG;
  *root = &file->root;
  return CFB_OK;
}

int openStream(cfb_dir *dir, const char16_t *name, cfb_stream **out) {
  if (out) *out = nullptr;
  std::string n;
  if (!dir || !dir->file || !out || !utf8_name(name, n)) return CFB_EARG;
  cfb_storage *f = dir->file;
  if (!f->in) return CFB_EMODE;
  GsfInput *in = gsf()->gsf_infile_child_by_name(static_cast<GsfInfile *>(f->in), n.c_str());
  if (!in) return CFB_ENOSTREAM;
  auto *s = new cfb_stream();
  s->file = f;
  s->in = in;
  f->streams.push_back(s);
  *out = s;
  return CFB_OK;
}

int createStream(cfb_dir *dir, const char16_t *name, cfb_stream **out) {
  if (out) *out = nullptr;
  std::string n;
  if (!dir || !dir->file || !out || !utf8_name(name, n)) return CFB_EARG;
  cfb_storage *f = dir->file;
  if (!f->out) return CFB_EMODE;
  GsfOutput *o = gsf()->gsf_outfile_new_child(static_cast<GsfOutfile *>(f->out), n.c_str(), FALSE);
  if (!o) return CFB_ENOSTREAM;
  auto *s = new cfb_stream();
  s->file = f;
  s->out = o;
  f->streams.push_back(s);
  *out = s;
  return CFB_OK;
}

int streamRead(cfb_stream *s, void *buf, int64_t *count) {
  if (!s || !count || (*count > 0 && !buf)) {
    if (count) *count = 0;
    return CFB_EARG;
  }
  int64_t want = *count;
  *count = 0;
  if (!s->in) return CFB_EMODE;
  if (want <= 0) return CFB_OK;
  auto *in = static_cast<GsfInput *>(s->in);
  int64_t n = std::min<int64_t>(want, gsf()->gsf_input_remaining(in));
  if (n > 0 && !gsf()->gsf_input_read(in, static_cast<size_t>(n), static_cast<guint8 *>(buf))) return CFB_EIO;
  *count = n;
  return CFB_OK;
}

int streamWrite(cfb_stream *s, const void *buf, int64_t *count) {
  if (!s || !count || (*count > 0 && !buf)) {
    if (count) *count = 0;
    return CFB_EARG;
  }
  int64_t n = *count;
  *count = 0;
  if (!s->out) return CFB_EMODE;
  if (n <= 0) return CFB_OK;
  auto *o = static_cast<GsfOutput *>(s->out);
  if (!gsf()->gsf_output_write(o, static_cast<size_t>(n), static_cast<const guint8 *>(buf))) return CFB_EIO;
  *count = n;
  return CFB_OK;
}

int streamSeek(cfb_stream *s, int64_t offset, int origin) {
  if (!s || origin < 0 || origin > 2) return CFB_EARG;
  // libgsf's input seek answers TRUE on failure, its output seek TRUE on success.
  if (s->in) return gsf()->gsf_input_seek(static_cast<GsfInput *>(s->in), offset, seek_type(origin)) ? CFB_EIO : CFB_OK;
  return gsf()->gsf_output_seek(static_cast<GsfOutput *>(s->out), offset, seek_type(origin)) ? CFB_OK : CFB_EIO;
}

int getStreamPos(cfb_stream *s, int64_t *pos) {
  if (!s || !pos) return CFB_EARG;
  *pos = s->in ? gsf()->gsf_input_tell(static_cast<GsfInput *>(s->in))
                : gsf()->gsf_output_tell(static_cast<GsfOutput *>(s->out));
  return CFB_OK;
}

int closeStream(cfb_stream *s) {
  if (!s) return CFB_EARG;
  auto &list = s->file->streams;
  list.erase(std::remove(list.begin(), list.end(), s), list.end());
  return finish_stream(s) ? CFB_OK : CFB_EIO;
}

int closeStructuredStorage(cfb_storage *file) {
  if (!file) return CFB_EARG;
  bool ok = true;
  for (cfb_stream *s : file->streams) ok &= finish_stream(s);
  file->streams.clear();
  if (file->out) {
    auto *o = static_cast<GsfOutput *>(file->out);
    if (!gsf()->gsf_output_close(o)) ok = false;
    gsf()->g_object_unref(o);
  }
  if (file->in) gsf()->g_object_unref(file->in);
  delete file;
  return ok ? CFB_OK : CFB_EIO;
}

#else  // built without libgsf: every operation says so

int openStructuredStorage(const char *, int, cfb_storage **out) {
  if (out) *out = nullptr;
  return CFB_ENOGSF;
}
int createStructuredStorage(const char *, int, cfb_storage **out) {
  if (out) *out = nullptr;
  return CFB_ENOGSF;
}
int openStructuredStorage(FILE *, const char *, int, cfb_storage **out) {
  if (out) *out = nullptr;
  return CFB_ENOGSF;
}
int createStructuredStorage(FILE *, const char *, int, cfb_storage **out) {
  if (out) *out = nullptr;
  return CFB_ENOGSF;
}
int getStorageFromRoot(cfb_storage *, cfb_dir **root) {
  if (root) *root = nullptr;
  return CFB_ENOGSF;
}
int openStream(cfb_dir *, const char16_t *, cfb_stream **out) {
  if (out) *out = nullptr;
  return CFB_ENOGSF;
}
int createStream(cfb_dir *, const char16_t *, cfb_stream **out) {
  if (out) *out = nullptr;
  return CFB_ENOGSF;
}
int streamRead(cfb_stream *, void *, int64_t *count) {
  if (count) *count = 0;
  return CFB_ENOGSF;
}
int streamWrite(cfb_stream *, const void *, int64_t *count) {
  if (count) *count = 0;
  return CFB_ENOGSF;
}
int streamSeek(cfb_stream *, int64_t, int) { return CFB_ENOGSF; }
int getStreamPos(cfb_stream *, int64_t *) { return CFB_ENOGSF; }
int closeStream(cfb_stream *) { return CFB_ENOGSF; }
int closeStructuredStorage(cfb_storage *) { return CFB_ENOGSF; }

#endif

}  // namespace dcv
