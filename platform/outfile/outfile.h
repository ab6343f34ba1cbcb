/*
 * outfile.h — writing a file that takes the place of the one a path names,
 * whole or not at all.
 *
 * A regular file (or a new one) is written under a temporary name beside
 * it and renamed over it once every byte is down, so a full disk or a
 * failed write leaves the old file as it was.  A symbolic link at the path
 * is followed to the file it names, which is the one replaced (the link
 * stays); that file need not exist yet.  A device, pipe or socket is
 * written in place: a file renamed over it would take its place.
 *
 * Every function answers 0 or the system's error number.
 */
#ifndef VOREL_PLATFORM_OUTFILE_H
#define VOREL_PLATFORM_OUTFILE_H

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <string>

namespace outfile {

// Where a write to `path` goes: `target` is the path with the symbolic
// links of its last component followed (what the last one names need not
// exist); `in_place` is true for an existing device, pipe or socket.  A
// directory is EISDIR, a chain of links that does not end ELOOP.
int resolve(const char *path, std::string &target, bool &in_place);

// A file being written to take a path's place.
struct writer {
  std::string target;  // the file replaced: the path, or the file its link names
  std::string temp;    // the temporary beside it; empty when written in place
  int fd = -1;         // open for writing (owned by `stream` once it is made)
  FILE *stream = nullptr;
  writer() = default;
  writer(const writer &) = delete;
  writer &operator=(const writer &) = delete;
  ~writer();  // abandons what was not committed
};

// Opens the file that will take `path`'s place.  A new file gets `mode`
// (less the creation mask); a file replaced keeps its permissions.
int open(writer &w, const char *path, mode_t mode = 0666);

// The descriptor as a stdio stream, owned by the writer; null with errno
// when it cannot be made.
FILE *stream(writer &w);

// Closes the file and puts it in place.  On failure the temporary is
// removed and the old file is as it was.
int commit(writer &w);

// Closes the file and removes the temporary.
void abandon(writer &w);

// Writes `n` bytes as the whole new content of `path`.
int write_file(const char *path, const void *data, size_t n, mode_t mode = 0666);

// Puts the finished file `staged` in `path`'s place: renamed over it (a
// link followed; a file replaced keeps its permissions), or copied when the path is a device, pipe or socket or
// its file lies on another file system.  `staged` is gone afterwards
// either way.
int install(const char *staged, const char *path);

}  // namespace outfile

#endif
