// Compound files ([MS-CFB], the structured-storage container of Excel
// workbooks): the eleven operations the stream layer uses, over libgsf.
//
// Every operation answers 0 on success and a non-zero code on failure;
// handles and counts come back through out and in-out arguments.  A
// compound file is opened either for reading (its streams can be opened and
// read) or created new (streams can be created and written); the file is
// written when it is closed.  Stream names are UTF-16 as the directory of a
// compound file holds them.
#pragma once

#include <cstdint>
#include <cstdio>

namespace dcv {

struct cfb_storage;  // an open compound file
struct cfb_dir;      // a storage (directory) of one
struct cfb_stream;   // an open stream of one

// Failure codes.
enum {
  CFB_OK = 0,
  CFB_EARG = 1,      // a null handle or argument, or a flag that is not supported
  CFB_EOPEN = 2,     // the file cannot be opened or is not a compound file
  CFB_ECREATE = 3,   // the file cannot be created (or exists and was not to be replaced)
  CFB_ENOSTREAM = 4, // no stream of that name, or it cannot be created
  CFB_EMODE = 5,     // reading a stream being written, or writing one being read
  CFB_EIO = 6,       // a read, write, seek or close failed
  CFB_ENOGSF = 7     // no compound-file support: built without libgsf, or libgsf cannot be loaded
};

// Opens an existing compound file; `flags` 0 (read) is the one mode.
int openStructuredStorage(const char *path, int flags, cfb_storage **out);
// Creates a compound file; with bit 0 of `flags` an existing file is
// replaced, without it an existing file is refused.
int createStructuredStorage(const char *path, int flags, cfb_storage **out);
// The same over a file already open (a temporary used through the
// descriptor that made it): `name` names it in messages, and the file stays
// open when the compound file is closed.
int openStructuredStorage(FILE *fp, const char *name, int flags, cfb_storage **out);
int createStructuredStorage(FILE *fp, const char *name, int flags, cfb_storage **out);
// The root storage of an open compound file.
int getStorageFromRoot(cfb_storage *file, cfb_dir **root);
// Opens the named stream of a storage for reading.
int openStream(cfb_dir *dir, const char16_t *name, cfb_stream **out);
// Creates the named stream in a storage of a created compound file.
int createStream(cfb_dir *dir, const char16_t *name, cfb_stream **out);
// Reads up to *count bytes; *count becomes the number read (fewer at the end).
int streamRead(cfb_stream *s, void *buf, int64_t *count);
// Writes *count bytes; *count becomes the number written.
int streamWrite(cfb_stream *s, const void *buf, int64_t *count);
// Moves to `offset` from the start (origin 0), the current position (1) or
// the end (2).
int streamSeek(cfb_stream *s, int64_t offset, int origin);
// The current position.
int getStreamPos(cfb_stream *s, int64_t *pos);
// Closes a stream and frees its handle; a written stream is finished.
int closeStream(cfb_stream *s);
// Closes the streams still open, writes a created file and frees everything.
int closeStructuredStorage(cfb_storage *file);

}  // namespace dcv
