/*
 * object_header.h — the header rules of object files, shared by the
 * engine's reader and writer and by the conversion library's object-file
 * format, so that both recognise the same files the same way.
 *
 * An object file starts with 8 bytes: the new form 00 "S V4-M" and a
 * version byte (bit 0x40: longs are 8 bytes; the rest: the version, 1 to
 * 3), or the old form 00 "S data" 01, whose longs are 4 bytes.  A file was
 * written in the other byte order when a 4-byte count read in host order
 * (the class-name length, or the old form's mode) is above 65536.
 */
#ifndef VOREL_CORE_DATABASES_OBJECT_HEADER_H
#define VOREL_CORE_DATABASES_OBJECT_HEADER_H

#include <stdint.h>
#include <string.h>

static const unsigned char s_objhdr_new[8] = {0, 'S', ' ', 'V', '4', '-', 'M', 0x43};
static const unsigned char s_objhdr_old[8] = {0, 'S', ' ', 'd', 'a', 't', 'a', 0x01};
static const unsigned char s_objhdr_deleted[8] = {0, 'S', ' ', 'D', 'E', 'L', 'E', 0x01};

/* The format version of an 8-byte header: 1 to 3 for the new form, -1 for
 * the old form, 0 for anything else; *width receives the long width. */
static inline int s_objhdr_version(const unsigned char *b, int *width) {
  unsigned char v = b[7];
  *width = (v & 0x40) ? 8 : 4;
  v &= (unsigned char)~0x40;
  if (!memcmp(b + 1, s_objhdr_new + 1, 3)) {
    signed char sv = (signed char)v;
    if (sv >= 1 && sv <= (signed char)s_objhdr_new[7]) return sv;
  }
  if (!memcmp(b, s_objhdr_old, 8)) {
    *width = 4;
    return -1;
  }
  return 0;
}

/* A 4-byte count read in host order that shows the file's byte order is
 * the other one. */
static inline int s_objhdr_reversed(uint32_t count) { return count > 65536u; }

#endif
