// Streams over plain files, compound-file streams, memory files and
// read-only memory buffers, and the memory-file library.
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "dcv.h"


namespace dcv {

// ---------------------------------------------------------------- memory files
struct mf_file {
  uint64_t size = 0;
  uint64_t pos = 0;
  std::vector<unsigned char *> blocks;
  int pushback = 0;  // the character with its high bits set; 0 = none
  int index = 0;
  int at_end = -1;
  int32_t checksum = 0;              // integrity value of the fields above (check mode)
  std::vector<int32_t> block_sums;   // integrity value of each block's data (check mode)
};

// Integrity values of check mode: the bytes of the record's fields taken as
// unsigned values and summed in 32-bit arithmetic.
static uint32_t byte_sum(const void *p, size_t n, uint32_t s = 0) {
  const auto *b = static_cast<const unsigned char *>(p);
  for (size_t i = 0; i < n; i++) s += b[i];
  return s;
}

static int32_t lib_sum(const mf_library *lib) {
  uint32_t s = byte_sum(&lib->init_mark, sizeof lib->init_mark);
  s = byte_sum(&lib->open_count, sizeof lib->open_count, s);
  s = byte_sum(&lib->block_size, sizeof lib->block_size, s);
  s = byte_sum(&lib->max_files, sizeof lib->max_files, s);
  s = byte_sum(&lib->files, sizeof lib->files, s);
  s = byte_sum(&lib->max_bytes, sizeof lib->max_bytes, s);
  return static_cast<int32_t>(s);
}

static int32_t file_sum(const mf_file *f) {
  uint32_t s = byte_sum(&f->size, sizeof f->size);
  s = byte_sum(&f->pos, sizeof f->pos, s);
  const void *first = f->blocks.empty() ? nullptr : f->blocks.data();
  size_t n = f->blocks.size();
  s = byte_sum(&first, sizeof first, s);
  s = byte_sum(&n, sizeof n, s);
  s = byte_sum(&f->pushback, sizeof f->pushback, s);
  s = byte_sum(&f->index, sizeof f->index, s);
  s = byte_sum(&f->at_end, sizeof f->at_end, s);
  return static_cast<int32_t>(s);
}

static int32_t block_sum(const mf_library *lib, const unsigned char *b) {
  return static_cast<int32_t>(byte_sum(b, static_cast<size_t>(lib->block_size)));
}

// Stores fresh integrity values after a change (check mode only).
static void lib_seal(mf_library *lib) {
  if (lib->checks) lib->checksum = lib_sum(lib);
}
static void file_seal(mf_library *lib, mf_file *f) {
  if (!lib->checks) return;
  f->block_sums.resize(f->blocks.size(), 0);  // new blocks are zero-filled
  f->checksum = file_sum(f);
}
static void block_seal(mf_library *lib, mf_file *f, size_t b) {
  if (lib->checks) f->block_sums[b] = block_sum(lib, f->blocks[b]);
}

// Checks the blocks from..to (inclusive, within the chain) before a
// transfer touches them: error 13 on a mismatch.
static bool blocks_ok(mf_library *lib, mf_file *f, uint64_t from, uint64_t to) {
  if (!lib->checks) return true;
  for (uint64_t b = from; b <= to && b < f->blocks.size(); b++)
    if (block_sum(lib, f->blocks[b]) != f->block_sums[b]) {
      lib->last_error = 13;
      return false;
    }
  return true;
}

static constexpr uint64_t MF_DEFAULT_CAP = uint64_t(1) << 36;

int init_virt_lib(int block_size, int max_files, int checks, mf_library *lib) {
  if (block_size == 0 && max_files == 0) return 3;
  if (lib->init_mark == MF_MAGIC) return 1;
  *lib = mf_library();
  lib->block_size = block_size & 0xffff;
  lib->max_files = max_files & 0xff;
  lib->checks = checks;
  lib->max_bytes = MF_DEFAULT_CAP;
  lib->files = static_cast<mf_file **>(calloc(lib->max_files ? lib->max_files : 1, sizeof(mf_file *)));
  if (!lib->files) return 4;
  lib->init_mark = MF_MAGIC;
  lib_seal(lib);
  return 0;
}

int de_inint_virt_lib(mf_library *lib) {
  if (lib->init_mark != MF_MAGIC) return 2;
  if (lib->checks && lib_sum(lib) != lib->checksum) return 5;
  for (int i = 1; i <= lib->max_files; i++)
    if (lib->files[i - 1]) mf_close(lib, i);
  free(lib->files);
  *lib = mf_library();
  return 0;
}

static mf_file *mf_get(mf_library *lib, int i) {
  lib->last_error = 0;
  if (lib->init_mark != MF_MAGIC) {
    lib->last_error = 2;
    return nullptr;
  }
  if (lib->checks && lib_sum(lib) != lib->checksum) {
    lib->last_error = 5;
    return nullptr;
  }
  if (i <= 0 || i > lib->max_files) {
    lib->last_error = 10;
    return nullptr;
  }
  if (!lib->files[i - 1]) {
    lib->last_error = 7;
    return nullptr;
  }
  mf_file *f = lib->files[i - 1];
  if (lib->checks && file_sum(f) != f->checksum) {
    lib->last_error = 8;
    return nullptr;
  }
  return f;
}

int mf_open(mf_library *lib) {
  lib->last_error = 0;
  if (lib->init_mark != MF_MAGIC) {
    lib->last_error = 2;
    return 0;
  }
  if (lib->checks && lib_sum(lib) != lib->checksum) {
    lib->last_error = 5;
    return 0;
  }
  if (lib->open_count >= lib->max_files) {
    lib->last_error = 6;
    return 0;
  }
  for (int i = 0; i < lib->max_files; i++) {
    if (lib->files[i]) continue;
    mf_file *f = new (std::nothrow) mf_file();
    if (!f) {
      lib->last_error = 4;
      return 0;
    }
    f->index = i + 1;
    lib->files[i] = f;
    lib->open_count++;
    file_seal(lib, f);
    lib_seal(lib);
    return i + 1;
  }
  lib->last_error = 6;
  return 0;
}

void mf_close(mf_library *lib, int i) {
  mf_file *f = mf_get(lib, i);
  if (!f) return;
  for (auto *b : f->blocks) free(b);
  delete f;
  lib->files[i - 1] = nullptr;
  lib->open_count--;
  lib_seal(lib);
}

int mf_ferror(mf_library *lib) {
  int e = lib->last_error;
  lib->last_error = 0;
  return e;
}

int64_t mf_tell(mf_library *lib, int i) {
  mf_file *f = mf_get(lib, i);
  return f ? static_cast<int64_t>(f->pos) : -1;
}

int mf_eof(mf_library *lib, int i) {
  mf_file *f = mf_get(lib, i);
  return f ? f->at_end : 0;
}

int64_t mf_size(mf_library *lib, int i) {
  mf_file *f = mf_get(lib, i);
  return f ? static_cast<int64_t>(f->size) : -1;
}

unsigned char *mf_block_data(mf_library *lib, int i, size_t b) {
  mf_file *f = mf_get(lib, i);
  return f && b < f->blocks.size() ? f->blocks[b] : nullptr;
}

int64_t mf_nblocks(mf_library *lib, int i) {
  mf_file *f = mf_get(lib, i);
  return f ? static_cast<int64_t>(f->blocks.size()) : -1;
}

// Makes the chain hold at least `end` bytes; false (error 4, nothing added)
// when the cap is passed or memory runs out.
static bool mf_grow(mf_library *lib, mf_file *f, uint64_t end) {
  uint64_t bs = static_cast<uint64_t>(lib->block_size);
  if (end > lib->max_bytes) {
    lib->last_error = 4;
    return false;
  }
  size_t need = static_cast<size_t>((end + bs - 1) / bs);
  size_t had = f->blocks.size();
  while (f->blocks.size() < need) {
    auto *b = static_cast<unsigned char *>(calloc(1, bs));
    if (!b) {
      for (size_t k = had; k < f->blocks.size(); k++) free(f->blocks[k]);
      f->blocks.resize(had);
      lib->last_error = 4;
      return false;
    }
    f->blocks.push_back(b);
  }
  return true;
}

static void mf_settle(mf_file *f) { f->at_end = f->pos == f->size ? -1 : 0; }

int64_t mf_write(mf_library *lib, int i, const void *src, int64_t n) {
  mf_file *f = mf_get(lib, i);
  if (!f) return 0;
  if (n <= 0) return 0;
  uint64_t bs = static_cast<uint64_t>(lib->block_size);
  uint64_t first_b = f->pos / bs, last_b = (f->pos + static_cast<uint64_t>(n) - 1) / bs;
  if (!blocks_ok(lib, f, first_b, last_b)) return 0;
  if (!mf_grow(lib, f, f->pos + static_cast<uint64_t>(n))) return 0;
  file_seal(lib, f);  // sums of the new blocks
  auto *s = static_cast<const unsigned char *>(src);
  uint64_t left = static_cast<uint64_t>(n);
  while (left) {
    uint64_t b = f->pos / bs, off = f->pos % bs;
    uint64_t k = std::min(left, bs - off);
    memcpy(f->blocks[b] + off, s, k);
    s += k;
    f->pos += k;
    left -= k;
  }
  f->size = std::max(f->size, f->pos);
  f->pushback = 0;
  mf_settle(f);
  for (uint64_t b = first_b; b <= last_b; b++) block_seal(lib, f, b);
  file_seal(lib, f);
  return n;
}

int64_t mf_read(mf_library *lib, int i, void *dst, int64_t n) {
  mf_file *f = mf_get(lib, i);
  if (!f || n <= 0) return 0;
  if (f->pos >= f->size || f->at_end == -1) {
    lib->last_error = 11;
    return 0;
  }
  uint64_t bs = static_cast<uint64_t>(lib->block_size);
  uint64_t want = static_cast<uint64_t>(n), avail = f->size - f->pos;
  uint64_t left = std::min(want, avail), got = 0;
  if (left && !blocks_ok(lib, f, f->pos / bs, (f->pos + left - 1) / bs)) return 0;
  auto *d = static_cast<unsigned char *>(dst);
  while (left) {
    uint64_t b = f->pos / bs, off = f->pos % bs;
    uint64_t k = std::min(left, bs - off);
    memcpy(d + got, f->blocks[b] + off, k);
    got += k;
    f->pos += k;
    left -= k;
  }
  if (got < want) {
    lib->last_error = 15;
  } else if (f->pushback) {
    d[0] = static_cast<unsigned char>(f->pushback & 0xff);
    f->pushback = 0;
  }
  mf_settle(f);
  file_seal(lib, f);
  return static_cast<int64_t>(got);
}

int mf_getc(mf_library *lib, int i) {
  mf_file *f = mf_get(lib, i);
  if (!f) return -1;
  if (f->pos >= f->size || f->at_end == -1) {
    lib->last_error = 11;
    return -1;
  }
  int pb = f->pushback;
  unsigned char c;
  f->pushback = 0;
  file_seal(lib, f);
  if (mf_read(lib, i, &c, 1) != 1) {
    lib->last_error = 15;
    return -1;
  }
  return pb ? (pb & 0xff) : c;
}

int mf_putc(int ch, mf_library *lib, int i) {
  if (!mf_get(lib, i)) return -1;
  unsigned char c = static_cast<unsigned char>(ch);
  return mf_write(lib, i, &c, 1) == 1 ? ch : 0;
}

int mf_ungetc(int ch, mf_library *lib, int i) {
  mf_file *f = mf_get(lib, i);
  if (!f) return -1;
  if (f->pushback) {
    lib->last_error = 17;
    return -1;
  }
  f->pushback = (ch & 0xff) | static_cast<int>(0xffffff00u);
  if (f->pos > 0) f->pos--;
  mf_settle(f);
  file_seal(lib, f);
  return ch;
}

int64_t mf_seek(mf_library *lib, int i, uint64_t off, int whence) {
  mf_file *f = mf_get(lib, i);
  if (!f) return -1;
  if (whence > 2 || whence < 0) {
    lib->last_error = 3;
    return -1;
  }
  uint64_t base = whence == 0 ? 0 : whence == 2 ? f->size : f->pos;
  uint64_t target = base + off;
  if (target < base || !mf_grow(lib, f, target)) {
    lib->last_error = 16;
    return static_cast<int64_t>(0);
  }
  f->pos = target;
  f->size = std::max(f->size, f->pos);
  f->pushback = 0;
  mf_settle(f);
  file_seal(lib, f);
  return 0;
}

// ---------------------------------------------------------------- streams
// A fully buffered stream of n bytes of buffer (stdio's own when that
// cannot be had).
static void give_buffer(io_stream *s, size_t n) {
  s->iobuf.assign(n);
  setvbuf(s->fp, s->iobuf.data(), _IOFBF, n);
}

io_stream *io_std_open(td *, const char *path, const char *mode, int bufsize) {
  auto *s = new (std::nothrow) io_stream();
  if (!s) return nullptr;
  s->kind = 1;
  s->name = path;
  if (mode[0] == 'r' && strcmp(path, "stdin") == 0) {
    s->fp = stdin;
    s->own_fp = false;
    setvbuf(stdin, nullptr, _IONBF, 0);
    return s;
  }
  if (mode[0] != 'r' && strcmp(path, "stdout") == 0) {
    s->fp = stdout;
    s->own_fp = false;
    setvbuf(stdout, nullptr, _IONBF, 0);
    return s;
  }
  s->fp = fopen(path, mode);
  if (!s->fp) {
    delete s;
    return nullptr;
  }
  if (bufsize > 0) {
    give_buffer(s, static_cast<size_t>(bufsize));
  } else {
    setvbuf(s->fp, nullptr, _IONBF, 0);
  }
  return s;
}

// An output file: while a conversion is under way a temporary beside it
// (renamed over it when the conversion succeeds); otherwise, and for a name
// that is not a regular file, created new (O_EXCL) or, when replacing was
// allowed, truncated without following a symbolic link.
io_stream *io_std_create_excl(const char *path, int replace, int bufsize) {
  int fd = open_staged_output(path, replace != 0);
  if (fd == -1) return nullptr;
  if (fd == -2) {
    fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST && replace) fd = open(path, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd < 0) return nullptr;
  FILE *fp = fdopen(fd, "wb");
  if (!fp) {
    close(fd);
    return nullptr;
  }
  auto *s = new io_stream();
  s->kind = 1;
  s->name = path;
  s->fp = fp;
  give_buffer(s, static_cast<size_t>(bufsize > 0 ? bufsize : 8192));
  return s;
}

// A stream over a file already open (a temporary used through the
// descriptor that created it); the stream owns and closes it.
io_stream *io_std_from_file(FILE *fp, const char *name, int bufsize) {
  if (!fp) return nullptr;
  auto *s = new io_stream();
  s->kind = 1;
  s->name = name ? name : "";
  s->fp = fp;
  give_buffer(s, static_cast<size_t>(bufsize > 0 ? bufsize : 8192));
  return s;
}

io_stream *io_mem_open(mf_library *lib) {
  int i = mf_open(lib);
  if (!i) return nullptr;
  auto *s = new (std::nothrow) io_stream();
  if (!s) {
    mf_close(lib, i);
    return nullptr;
  }
  s->kind = 4;
  s->mf_index = i;
  s->mf_lib = lib;
  return s;
}

io_stream *io_buf_open(const void *data, int64_t size, const char *name) {
  auto *s = new (std::nothrow) io_stream();
  if (!s) return nullptr;
  s->kind = 64;
  s->buf_data = static_cast<const unsigned char *>(data);
  s->buf_size = size < 0 ? 0 : size;
  s->name = name ? name : "";
  return s;
}

// The UTF-16 form of a stream name given as UTF-8 (at most 1020 units);
// false for a name that is not well-formed UTF-8 or too long.
static bool wide_name(const char *name, std::u16string &out) {
  out.clear();
  const auto *p = reinterpret_cast<const unsigned char *>(name);
  while (*p) {
    uint32_t c = *p++;
    int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (more < 0) return false;
    if (more) c &= 0x3Fu >> more;
    for (int k = 0; k < more; k++) {
      if ((*p & 0xC0) != 0x80) return false;
      c = (c << 6) | (*p++ & 0x3F);
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    if (out.size() > 1020) return false;
  }
  return true;
}

// A stream over the named stream of a compound file: opened (mode 1) or
// created (other modes) at the path, or over the open file fp, which the
// caller keeps and closes.
static io_stream *ole_open(const char *path, FILE *fp, const char *stream_name, int mode) {
  std::u16string wname;
  if (!path || !stream_name || !wide_name(stream_name, wname)) return nullptr;
  cfb_storage *storage = nullptr;
  int r;
  if (fp) r = mode == 1 ? openStructuredStorage(fp, path, 0, &storage) : createStructuredStorage(fp, path, 1, &storage);
  else r = mode == 1 ? openStructuredStorage(path, 0, &storage) : createStructuredStorage(path, 1, &storage);
  if (r != CFB_OK) return nullptr;
  cfb_dir *root = nullptr;
  cfb_stream *st = nullptr;
  if (getStorageFromRoot(storage, &root) == CFB_OK)
    r = mode == 1 ? openStream(root, wname.c_str(), &st) : createStream(root, wname.c_str(), &st);
  else
    r = CFB_EARG;
  if (r != CFB_OK) {
    closeStructuredStorage(storage);
    return nullptr;
  }
  auto *s = new io_stream();
  s->kind = 2;
  s->ole_mode = mode;
  s->name = path;
  s->storage = storage;
  s->root = root;
  s->ole_stream = st;
  return s;
}

io_stream *io_ole_open(const char *path, const char *stream_name, int mode) {
  return ole_open(path, nullptr, stream_name, mode);
}

io_stream *io_ole_open_file(FILE *fp, const char *name, const char *stream_name, int mode) {
  return fp ? ole_open(name, fp, stream_name, mode) : nullptr;
}

int free_stream(io_stream **s) {
  if (!s || !*s) return 0;
  int r = io_close(*s);
  *s = nullptr;
  return r;
}

int io_line_end(io_stream *s, td *env, int n) {
  char buf[64];
  int r = 0;
  while (n > 0) {
    int k = n > 16 ? 16 : n;
    int len = line_end_buf(env, buf, k);
    for (int i = 0; i < len; i++)
      if (io_putc(buf[i], s) == -1) r = -1;
    n -= k;
  }
  return r;
}

// Records the first failure of a write, flush or close of an output.
static void note_write_failure(io_stream *s) {
  if (!s->write_errno) s->write_errno = errno ? errno : EIO;
  s->error |= 1;
}

int io_flush(io_stream *s) {
  if (!s) return 0;
  if (s->kind == 1 && s->fp) {
    errno = 0;
    if (fflush(s->fp) != 0) note_write_failure(s);
  }
  return s->write_errno ? -1 : 0;
}

// An unnamed file in the temporary folder, open for reading and writing;
// null (errno set) when none can be made.
static FILE *unnamed_temp() {
  const char *env = getenv("TMPDIR");
  std::string dir = env && *env ? env : "/tmp";
  int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {  // a file system without unnamed files: one made and unlinked at once
    std::string name = dir + "/.dcvspoolXXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    unlink(name.c_str());
  }
  FILE *f = fdopen(fd, "w+b");
  if (!f) {
    int e = errno;
    close(fd);
    errno = e;
  }
  return f;
}

int io_spool_unseekable(io_stream *s) {
  if (!s || s->kind != 1 || !s->fp || s->spool_to) return 0;
  errno = 0;
  if (lseek(fileno(s->fp), 0, SEEK_CUR) >= 0 || errno != ESPIPE) return 0;
  FILE *tmp = unnamed_temp();
  if (!tmp) return -1;
  const size_t n = s->iobuf.size() ? s->iobuf.size() : 8192;
  s->spool_to = s->fp;
  s->spool_own = s->own_fp;
  s->spool_buf = std::move(s->iobuf);
  s->fp = tmp;
  s->own_fp = true;
  give_buffer(s, n);
  return 0;
}

void io_drop_spool(io_stream *s) {
  if (!s || !s->spool_to) return;
  fclose(s->fp);
  s->fp = s->spool_to;
  s->own_fp = s->spool_own;
  s->iobuf = std::move(s->spool_buf);
  s->spool_to = nullptr;
}

// Sends a gathered output on to its real file and closes the temporary.
static void send_spool(io_stream *s) {
  errno = 0;
  if (fflush(s->fp) != 0 || fseeko(s->fp, 0, SEEK_SET) != 0) note_write_failure(s);
  std::vector<char> chunk(size_t(1) << 16);
  while (!s->write_errno) {
    size_t k = fread_unlocked(chunk.data(), 1, chunk.size(), s->fp);
    if (k == 0) {
      if (ferror(s->fp)) note_write_failure(s);
      break;
    }
    errno = 0;
    if (fwrite_unlocked(chunk.data(), 1, k, s->spool_to) < k) note_write_failure(s);
  }
  fclose(s->fp);
  s->fp = s->spool_to;
  s->own_fp = s->spool_own;
  s->spool_to = nullptr;
}

int io_close(io_stream *s) {
  if (!s) return 0;
  switch (s->kind) {
    case 1:
      if (s->spool_to) send_spool(s);
      if (s->fp) {
        errno = 0;
        // Standard output stays open for the process; its buffer is pushed.
        if ((s->own_fp ? fclose(s->fp) : fflush(s->fp)) != 0) note_write_failure(s);
      }
      break;
    case 4: mf_close(s->mf_lib, s->mf_index); break;
    case 2:
      // Closing the compound file finishes its open stream too.
      errno = 0;
      if (closeStructuredStorage(s->storage) != CFB_OK && s->ole_mode != 1) note_write_failure(s);
      break;
    default: break;
  }
  int r = s->write_errno ? -1 : 0;
  delete s;
  return r;
}

int64_t io_read_any(io_stream *s, void *dst, int64_t n) {
  if (n <= 0) return 0;
  switch (s->kind) {
    case 1: {
      // The library is single-threaded: no stream locking per call.
      size_t r = fread_unlocked(dst, 1, static_cast<size_t>(n), s->fp);
      if (static_cast<int64_t>(r) < n) s->error |= 1;
      return static_cast<int64_t>(r);
    }
    case 4: return mf_read(s->mf_lib, s->mf_index, dst, n);
    case 64: {
      // Stays inside the data: the position never passes the size.
      int64_t left = s->buf_size - s->buf_pos;
      if (left < 0) left = 0;
      int64_t k = std::min(n, left);
      if (k < n) s->error |= 1;
      if (k > 0) memcpy(dst, s->buf_data + s->buf_pos, static_cast<size_t>(k));
      s->buf_pos += k;
      return k;
    }
    case 2: {
      int64_t k = n;
      if (!s->ole_stream || streamRead(s->ole_stream, dst, &k) != CFB_OK) k = 0;
      if (k < n) s->error |= 1;
      return k;
    }
    default: return 0;
  }
}

int64_t io_write_any(io_stream *s, const void *src, int64_t n) {
  if (n <= 0) return 0;
  switch (s->kind) {
    case 1: {
      errno = 0;
      size_t r = fwrite_unlocked(src, 1, static_cast<size_t>(n), s->fp);
      if (static_cast<int64_t>(r) < n) note_write_failure(s);
      return static_cast<int64_t>(r);
    }
    case 4: return mf_write(s->mf_lib, s->mf_index, src, n);
    case 2: {
      errno = 0;
      int64_t k = n;
      if (!s->ole_stream || streamWrite(s->ole_stream, src, &k) != CFB_OK || k < n) {
        note_write_failure(s);
        return k;
      }
      return k;
    }
    default: s->error |= 1; return 0;
  }
}

int io_seek(io_stream *s, int64_t off, int whence) {
  switch (s->kind) {
    case 1: {
      // Pending output is pushed first, so that a failure to write it is
      // kept (the seek clears only the end-of-data state).
      if (__fpending(s->fp) > 0 && io_flush(s) != 0) return -1;
      int r = fseeko(s->fp, off, whence);
      if (r == 0) clearerr(s->fp), s->error &= ~1;
      // Standard output that cannot seek (a pipe, a terminal) cannot take a
      // writer that goes back: what it wrote is wrong, a write failure.
      if (r != 0 && s->fp == stdout) note_write_failure(s);
      if (s->write_errno) s->error |= 1;
      return r;
    }
    case 4: {
      if (whence == 0 || off >= 0)
        return mf_seek(s->mf_lib, s->mf_index, static_cast<uint64_t>(off), whence) == 0 ? 0 : -1;
      if (whence == 2) mf_seek(s->mf_lib, s->mf_index, 0, 2);
      int64_t target = mf_tell(s->mf_lib, s->mf_index) + off;
      if (target < 0) return -1;
      return mf_seek(s->mf_lib, s->mf_index, static_cast<uint64_t>(target), 0) == 0 ? 0 : -1;
    }
    case 64: {
      int64_t base = whence == 0 ? 0 : whence == 1 ? s->buf_pos : s->buf_size;
      int64_t target = whence == 2 ? s->buf_size : base + off;
      if (target < 0) target = 0;
      if (target > s->buf_size) target = s->buf_size;
      s->buf_pos = target;
      s->error = 0;
      return 0;
    }
    case 2:
      if (!s->ole_stream) return -1;
      if (s->ole_mode == 1) s->error &= ~1;
      return streamSeek(s->ole_stream, off, whence) == CFB_OK ? 0 : -1;
    default: return -1;
  }
}

int64_t io_tell(io_stream *s) {
  switch (s->kind) {
    case 1: return ftello(s->fp);
    case 4: return mf_tell(s->mf_lib, s->mf_index);
    case 64: return s->buf_pos;
    case 2: {
      int64_t pos = -1;
      if (!s->ole_stream || getStreamPos(s->ole_stream, &pos) != CFB_OK) return -1;
      return pos;
    }
    default: return -1;
  }
}

int io_getc(io_stream *s) {
  switch (s->kind) {
    case 1: {
      // The library is single-threaded: no stream locking per byte.
      int c = getc_unlocked(s->fp);
      if (c == EOF) s->error |= 1;
      return c == EOF ? -1 : c;
    }
    case 4: return mf_getc(s->mf_lib, s->mf_index);
    case 64:
      if (s->buf_pos >= s->buf_size) {
        s->error |= 1;
        return -1;
      }
      return s->buf_data[s->buf_pos++];
    default: {
      unsigned char c;
      if (io_read(s, &c, 1) != 1) return -1;
      return c;
    }
  }
}

// The bytes of an input stream that sit in its buffer: *p is set to the
// next one and their count returned, the buffer being refilled first when
// it is empty.  0 at the end of the data (the error bit set, as io_getc
// sets it); -1 for a kind of stream whose buffer is not shown (plain files
// outside the GNU C library's stdio, memory files, compound-file streams),
// which the caller reads with io_getc.  The bytes shown are consumed with
// io_consume; the stream's position, io_tell and io_ungetc stay as they
// are with io_getc.
int64_t io_window(io_stream *s, const unsigned char **p) {
  switch (s->kind) {
#ifdef __GLIBC__
    case 1: {
      FILE *f = s->fp;
      if (f->_IO_read_ptr >= f->_IO_read_end) {
        // An empty buffer: getc refills it, and the byte it took is put
        // back into the buffer it came from.
        int c = getc_unlocked(f);
        if (c == EOF) {
          s->error |= 1;
          return 0;
        }
        ungetc(c, f);
        if (f->_IO_read_ptr >= f->_IO_read_end) return -1;   // not back in the buffer
      }
      *p = reinterpret_cast<const unsigned char *>(f->_IO_read_ptr);
      return f->_IO_read_end - f->_IO_read_ptr;
    }
#endif
    case 64:
      if (s->buf_pos >= s->buf_size) {
        s->error |= 1;
        return 0;
      }
      *p = s->buf_data + s->buf_pos;
      return s->buf_size - s->buf_pos;
    default: return -1;
  }
}

// Consumes `n` bytes of those io_window showed.
void io_consume(io_stream *s, int64_t n) {
  switch (s->kind) {
#ifdef __GLIBC__
    case 1: s->fp->_IO_read_ptr += n; break;
#endif
    case 64: s->buf_pos += n; break;
    default: break;
  }
}

int io_putc(int c, io_stream *s) {
  if (s->kind == 1) {
    errno = 0;
    int r = putc_unlocked(c, s->fp);
    if (r == EOF) note_write_failure(s);
    return r;
  }
  unsigned char b = static_cast<unsigned char>(c);
  return io_write(s, &b, 1) == 1 ? c : -1;
}

int io_ungetc(int c, io_stream *s) {
  switch (s->kind) {
    case 1: return ungetc(c, s->fp);
    case 64:
      if (s->buf_pos > 0) s->buf_pos--;
      s->error = 0;
      return c;
    default:
      // Re-reads the previous byte of the data.
      if (io_seek(s, -1, 1) != 0) return -1;
      return c;
  }
}

int64_t io_read_swap(io_stream *s, void *dst, int64_t n, int swap) {
  int64_t r = io_read(s, dst, n);
  if (swap) swapbytes(dst, static_cast<size_t>(n));
  return r;
}

// Swaps any length in a copy; the caller's bytes stay as they are.
int64_t io_write_swap(io_stream *s, const void *src, int64_t n, int swap) {
  if (!swap || n <= 1) return io_write(s, src, n);
  std::vector<unsigned char> tmp(static_cast<const unsigned char *>(src),
                                 static_cast<const unsigned char *>(src) + n);
  swapbytes(tmp.data(), tmp.size());
  return io_write(s, tmp.data(), n);
}

int io_copy(io_stream *src, io_stream *dst) {
  io_seek(src, 0, 0);
  unsigned char buf[512];
  for (;;) {
    int64_t r = io_read(src, buf, sizeof buf);
    if (r <= 0) break;
    io_write(dst, buf, r);
    if (dst->error & 1) return -1;
  }
  return 0;
}

int io_ncopy(io_stream *src, io_stream *dst, int64_t n) {
  unsigned char buf[512];
  while (n > 0) {
    int64_t k = std::min<int64_t>(n, 512);
    if (io_read(src, buf, k) != k) return -1;
    io_write(dst, buf, k);
    if (dst->error & 1) return -1;
    n -= k;
  }
  return 0;
}

// Removes a compound file this copy made in place (a staged one is only a
// temporary, removed with its stage; the old file of that name stays).
static void drop_made(const output_stage &stage, const std::string &comp) {
  if (!is_staged_target(stage, comp)) unlink(comp.c_str());
}

static int todoc(const output_stage &stage, const std::string &plain, const std::string &comp,
                 const std::string &stream) {
  // The compound file is made as an output is (a planted link is not
  // followed) and written through the descriptor that made it.
  FILE *cf = create_companion(comp, nullptr);
  io_stream *o = cf ? io_ole_open_file(cf, comp.c_str(), stream.c_str(), 4) : nullptr;
  if (!o) {
    if (cf) {
      fclose(cf);
      drop_made(stage, comp);
    }
    printf("cannot open file %s, stream %s\n", comp.c_str(), stream.c_str());
    return -1;
  }
  io_stream *p = io_std_open(nullptr, plain.c_str(), "rb", 8192);
  if (!p) {
    printf("cannot open file %s\n", plain.c_str());
    io_close(o);
    fclose(cf);
    drop_made(stage, comp);
    return -1;
  }
  int r = io_copy(p, o);
  io_close(p);
  if (io_close(o) != 0) r = -1;  // the compound file is written at its close
  if (fclose(cf) != 0) r = -1;
  if (r) drop_made(stage, comp);
  if (r) {
    printf("Error copying");
    return -1;
  }
  printf("file %s successfully copied to stream %s in file %s\n", plain.c_str(), stream.c_str(),
         comp.c_str());
  return 0;
}

static int undoc(const std::string &comp, const std::string &plain, const std::string &stream) {
  io_stream *o = io_ole_open(comp.c_str(), stream.c_str(), 1);
  if (!o) {
    printf("cannot open file %s, stream %s\n", comp.c_str(), stream.c_str());
    return -1;
  }
  io_stream *p = io_std_create_excl(plain.c_str(), 1, 8192);  // as an output: no link followed
  if (!p) {
    printf("cannot open file %s\n", plain.c_str());
    io_close(o);
    return -1;
  }
  int r = io_copy(o, p);
  if (io_close(p) != 0) r = -1;
  io_close(o);
  if (r) {
    printf("Error copying");
    return -1;
  }
  printf("Stream %s successfuly copied from %s to %s\n", stream.c_str(), comp.c_str(),
         plain.c_str());
  return 0;
}

int docfile(const char *command) {
  if (!command || !*command) {
    printf("invalid parameters\n");
    return -1;
  }
  char dir = command[0];
  std::string rest = command + 1;
  std::vector<std::string> parts;
  size_t at = 0;
  for (;;) {
    size_t semi = rest.find(';', at);
    parts.push_back(rest.substr(at, semi == std::string::npos ? std::string::npos : semi - at));
    if (semi == std::string::npos) break;
    at = semi + 1;
  }
  if (parts.size() < 2 || parts[0].empty() || parts[1].empty()) {
    printf("invalid parameters\n");
    return -1;
  }
  std::string stream = parts.size() > 2 && !parts[2].empty() ? parts[2] : "Workbook";
  if (dir != '>' && dir != '<') {
    printf("directional sign required");
    return -1;
  }
  // The file written takes its name only when the copy is whole.
  output_stage stage;
  stage.armed = true;
  output_stage_scope scope(&stage);
  int r = dir == '>' ? todoc(stage, parts[0], parts[1], stream) : undoc(parts[0], parts[1], stream);
  std::string why;
  if (r == 0 && commit_outputs(stage, &why) != 0) {
    printf("%s\n", why.c_str());
    r = -1;
  }
  discard_outputs(stage);
  return r;
}

}  // namespace dcv

namespace dcv {

static bool ole_no_init = false;
void dont_init_ole(td *) { ole_no_init = true; }

void *io_alloc_scratchpad(io_stream *s, int size) {
  if (static_cast<int>(s->scratch.size()) != size) s->scratch.assign(static_cast<size_t>(size), 0);
  return s->scratch.data();
}

int io_copy_nclose(io_stream *src, io_stream *dst) {
  io_seek(src, 0, 0);
  if (io_copy(src, dst) != 0) return -1;
  io_close(src);
  return 0;
}

int io_copy_and_rewind(io_stream *src, io_stream *dst) {
  int64_t n = io_tell(src);
  io_seek(src, 0, 0);
  if (io_ncopy(src, dst, n) != 0) return -1;
  io_seek(src, 0, 0);
  return 0;
}

int io_ole_open_new_stream(io_stream *s, const char *name, int mode) {
  if (!s || s->kind != 2 || !name) return -1;
  int r = 0;
  if (s->ole_stream) {
    errno = 0;
    if (closeStream(s->ole_stream) != CFB_OK && s->ole_mode != 1) {
      note_write_failure(s);
      r = -1;
    }
    s->ole_stream = nullptr;
  }
  std::u16string wname;
  if (!wide_name(name, wname)) return -1;
  int k = mode == 1 ? openStream(s->root, wname.c_str(), &s->ole_stream)
                    : createStream(s->root, wname.c_str(), &s->ole_stream);
  return k == CFB_OK ? r : -1;
}

}  // namespace dcv
