/*
 * kraterdump.cpp - data-dump files: a version block, then one object tree
 * written recursively as header lines ("$class", "$mode", "$length") and,
 * for a positive length, "$data" with the elements on one line (vectors)
 * or the element records and the names vector (lists).
 *
 * Booleans are written as 0 and 1 and longs whole; the reader takes both
 * that line and the older one that held no boolean elements.  Strings are
 * written as white-space-free words, so a string that is empty or holds
 * white space is refused (2) before anything of its vector is written.
 * Every read is bounded: header lines by the line buffer, words by the
 * cell, a count by what the rest of the file can hold, and the nesting of
 * lists by KDUMP_MAX_DEPTH (the reader recurses once per level, so a file
 * of lists inside lists cannot exhaust the stack).  Whole numbers (modes,
 * lengths, long elements) must fill their word and fit 64 bits: one that
 * does not is refused rather than clamped.  A file whose write failed is removed, so no
 * partial dump is left behind.
 *
 * Written in the common subset of C and C++ (see krater.h).
 */
#include "krater.h"

#include <ctype.h>
#include <errno.h>
#include <inttypes.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#define KDUMP_LINE 256 /* header lines: at most 254 characters and the break */

/* Levels of lists inside lists a file may hold.  The trees of this
   interface nest a few levels (a model, its meta data, a column entry, a
   vector); a hundred is far beyond them and keeps the reader's stack small
   on any thread. */
#define KDUMP_MAX_DEPTH 100

/* Reads one line (at most 254 characters); 0 at the end of the file. */
static int kdump_readLine(char* line, FILE* file) {
  return fgets(line, KDUMP_LINE - 1, file) != NULL;
}

/* Whether a string can be written as one word of the element line. */
/* Reads a whole number as fscanf's "%d" would find it (white space first)
   but refuses what it would clamp or cut: the word must be a decimal
   integer of 64 bits and end at white space or the end of the file.  With
   skipAfter, the white space after it is consumed too, as a "\n" in a
   scanf format does.  0 when there is no such number. */
static int kdump_readWhole(FILE* file, int64_t* value, int skipAfter) {
  char word[32];
  size_t len = 0;
  int c;
  while ((c = getc(file)) != EOF && isspace(c)) {
  }
  while (c != EOF && !isspace(c)) {
    if (len + 1 >= sizeof word) return 0; /* longer than any 64-bit number */
    word[len++] = (char)c;
    c = getc(file);
  }
  if (c != EOF) ungetc(c, file);
  if (len == 0) return 0;
  word[len] = '\0';
  char* end = NULL;
  errno = 0;
  long long v = strtoll(word, &end, 10);
  if (end != word + len || errno == ERANGE) return 0;
  *value = (int64_t)v;
  if (skipAfter) {
    while ((c = getc(file)) != EOF && isspace(c)) {
    }
    if (c != EOF) ungetc(c, file);
  }
  return 1;
}

static int kdump_isWord(const char* s) {
  if (s == NULL || s[0] == '\0') return 0;
  for (; *s; ++s)
    if (isspace((unsigned char)*s)) return 0;
  return 1;
}

KraterResult KraterVersion_writeToStream(FILE* file) {
  if (file == NULL) return 2;
  fprintf(file, "# KRCSRC data's dump\n$krcsrcVersion\n%6.2f\n", 1.1);
  return ferror(file) ? 2 : 1;
}

KraterResult KraterVersion_readFromStreamAndValidate(FILE* file) {
  char line[KDUMP_LINE];
  float version = 0;
  if (file == NULL) return 2;
  for (int i = 0; i < 3; ++i)
    if (!kdump_readLine(line, file)) return 2;
  if (sscanf(line, "%f", &version) != 1) return 2;
  return version == 1.1f ? 1 : 2;
}

KraterResult KraterDataFile_openForWrite(FILE** stream, const char* path) {
  if (stream == NULL || path == NULL) return 2;
  *stream = fopen(path, "w");
  if (*stream == NULL) return 2;
  KraterResult r = KraterVersion_writeToStream(*stream);
  if (r != 1) {
    fclose(*stream);
    *stream = NULL;
  }
  return r;
}

KraterResult KraterDataFile_openForRead(FILE** stream, const char* path) {
  if (stream == NULL || path == NULL) return 2;
  *stream = fopen(path, "r");
  if (*stream == NULL) return 2;
  KraterResult r = KraterVersion_readFromStreamAndValidate(*stream);
  if (r != 1) {
    fclose(*stream);
    *stream = NULL;
  }
  return r;
}

KraterResult KraterObjectHeader_writeToStream(FILE* file, const char* classWord, int64_t mode) {
  char word[64];
  if (file == NULL) return 2;
  if (classWord == NULL) {
    memset(word, 0, sizeof word);
    Krater_getClassFromMode(word, (int64_t)sizeof word - 1, mode);
    classWord = word;
  }
  fprintf(file, "\n$class\n%s\n$mode\n%" PRId64 "\n", classWord, mode);
  return 1;
}

KraterResult KraterObjectHeader_readFromStream(int64_t* mode, FILE* file) {
  char line[KDUMP_LINE], classLine[KDUMP_LINE], word[64];
  if (mode == NULL || file == NULL) return 2;
  do {
    if (!kdump_readLine(line, file)) return 2;
  } while (strncmp(line, "$class", 6) != 0);
  if (!kdump_readLine(classLine, file)) return 2;
  do {
    if (!kdump_readLine(line, file)) return 2;
  } while (strncmp(line, "$mode", 5) != 0);
  if (!kdump_readWhole(file, mode, 1)) return 2;
  memset(word, 0, sizeof word);
  int64_t n = Krater_getClassFromMode(word, (int64_t)sizeof word - 1, *mode);
  if (strcmp(word, "unknown") == 0) return 1;
  return strncmp(classLine, word, (size_t)n) == 0 ? 1 : 2;
}

KraterResult KraterVector_writeToStream(FILE* file, const KraterObject* v) {
  if (file == NULL || !KraterVector_isValid(v)) return 2;
  if (v->mode == KRATER_MODE_STRING)
    for (int64_t i = 0; i < v->length; ++i)
      if (!kdump_isWord(((char* const*)v->data)[i])) return 2;
  KraterObjectHeader_writeToStream(file, NULL, v->mode);
  fprintf(file, "$length\n%" PRId64 "\n", v->length);
  if (v->length > 0) {
    fprintf(file, "$data\n");
    for (int64_t i = 0; i < v->length; ++i) {
      switch (v->mode) {
        case 1: fprintf(file, " %d", ((const int64_t*)v->data)[i] != 0); break;
        case 2: fprintf(file, " %" PRId64, ((const int64_t*)v->data)[i]); break;
        case 3: fprintf(file, " %16.7e", (double)((const float*)v->data)[i]); break;
        case 4: fprintf(file, " %.17g", ((const double*)v->data)[i]); break;
        case 5: fprintf(file, " %s", ((char* const*)v->data)[i]); break;
        default: break;
      }
    }
    fprintf(file, " \n");
  }
  return ferror(file) ? 2 : 1;
}

KraterResult KraterList_writeToStream(FILE* file, const KraterObject* l) {
  if (file == NULL || !KraterList_isValid(l)) return 2;
  KraterObjectHeader_writeToStream(file, NULL, l->mode);
  fprintf(file, "$length\n%" PRId64 "\n", l->length);
  if (l->length > 0) {
    fprintf(file, "$data\n");
    for (int64_t i = 0; i <= l->length; ++i) {
      const KraterObject* e = krater_element(l, i);
      if (e == NULL) return 2;
      KraterResult r = KraterObject_writeToStream(file, e);
      if (r != 1) return r;
    }
  }
  return ferror(file) ? 2 : 1;
}

KraterResult KraterObject_writeToStream(FILE* file, const KraterObject* o) {
  if (file == NULL || !KraterObject_isValid(o)) return 2;
  if ((uint64_t)o->mode > 5) return KraterList_writeToStream(file, o);
  return KraterVector_writeToStream(file, o);
}

/* Whether every string of a tree can be written as a word (lists checked
   to the depth the reader takes). */
static int kdump_treeWritable(const KraterObject* o, int depth) {
  if (o == NULL || depth > KDUMP_MAX_DEPTH) return 0;
  if (o->mode == KRATER_MODE_STRING) {
    for (int64_t i = 0; i < o->length; ++i)
      if (!kdump_isWord(((char* const*)o->data)[i])) return 0;
    return 1;
  }
  if ((uint64_t)o->mode <= 5 || o->length <= 0) return 1;
  for (int64_t i = 0; i <= o->length; ++i)
    if (!kdump_treeWritable(krater_element(o, i), depth + 1)) return 0;
  return 1;
}

KraterResult KraterObject_writeToFile(const char* path, const KraterObject* o) {
  FILE* file = NULL;
  struct stat st;
  /* An object the format cannot hold is refused before the file is
     opened, so that a file already there is not truncated for nothing. */
  if (path == NULL || !KraterObject_isValid(o) || !kdump_treeWritable(o, 0)) return 2;
  KraterResult r = KraterDataFile_openForWrite(&file, path);
  if (r != 1) return r;
  r = KraterObject_writeToStream(file, o);
  if (fclose(file) != 0 && r == 1) r = 2;
  /* No partial dump passes for a complete one; but only a plain file is
     removed (a device such as /dev/full or a pipe stays). */
  if (r != 1 && stat(path, &st) == 0 && S_ISREG(st.st_mode)) remove(path);
  return r;
}

/* Reads the rest of the current line; 0 when the file ends first. */
static int kdump_skipLine(FILE* file) {
  int c;
  while ((c = getc(file)) != EOF)
    if (c == '\n') return 1;
  return 0;
}

/* Reads the boolean element line: no elements (the older form, all
   FALSE) or up to n words, 0 for FALSE and any other number for TRUE;
   0 when the file ends first. */
static int kdump_readBooleans(int64_t* x, int64_t n, FILE* file) {
  char word[32];
  size_t len = 0;
  int64_t i = 0;
  int c;
  for (;;) {
    c = getc(file);
    if (c == EOF || isspace(c)) {
      if (len > 0 && i < n) {
        word[len] = '\0';
        x[i++] = strtoll(word, NULL, 10) != 0;
      }
      len = 0;
      if (c == EOF || c == '\n') break;
    } else if (len + 1 < sizeof word) {
      word[len++] = (char)c;
    }
  }
  return c != EOF;
}

/* Whether the rest of the file can hold count items of at least bytes
   bytes each: a count that lies is refused before storage is made for it.
   A stream that cannot be measured is taken at its word. */
static int kdump_mayHold(FILE* file, int64_t count, int64_t bytes) {
  long here = ftell(file), end;
  if (here < 0 || fseek(file, 0, SEEK_END) != 0) return 1;
  end = ftell(file);
  if (fseek(file, here, SEEK_SET) != 0) return 0;
  return end < 0 || count <= ((int64_t)end - (int64_t)here) / bytes;
}

/* Whether the rest of the current line holds at least count words: a
   string vector takes a cell of 256 bytes per element, so its count is
   checked against the words themselves before the cells are made.  A
   stream that cannot be measured is taken at its word. */
static int kdump_lineHolds(FILE* file, int64_t count) {
  long here = ftell(file);
  int64_t words = 0;
  int c, inWord = 0;
  if (here < 0) return 1;
  while (words < count && (c = getc(file)) != EOF && c != '\n') {
    if (isspace(c)) inWord = 0;
    else if (!inWord) {
      inWord = 1;
      ++words;
    }
  }
  if (fseek(file, here, SEEK_SET) != 0) return 0;
  return words >= count;
}

/* Minimum bytes of one element on an element line (a character and a
   blank) and of one record of a list (its marker lines and numbers). */
#define KDUMP_ELEMENT_BYTES 2
#define KDUMP_RECORD_BYTES 16

static KraterResult kdump_readObject(KraterObject* out, FILE* file, int depth);

KraterResult KraterVector_createFromStream(KraterObject* v, FILE* file) {
  char line[KDUMP_LINE];
  int64_t length = 0;
  if (v == NULL || file == NULL || (uint64_t)v->mode > 5) return 2;
  int64_t mode = v->mode;
  if (!kdump_readLine(line, file)) return 2;
  if (!kdump_readWhole(file, &length, 1)) return 2;
  if (length <= 0) {
    v->length = 0;
    v->data = NULL;
    return 1;
  }
  /* Booleans may be written without their elements (the older line), so
     their count is not the file's to bound. */
  if (mode != KRATER_MODE_BOOLEAN && !kdump_mayHold(file, length, KDUMP_ELEMENT_BYTES)) return 2;
  if (!kdump_readLine(line, file)) return 2;
  if (mode == KRATER_MODE_STRING && !kdump_lineHolds(file, length)) return 2;
  KraterResult r = KraterVector_create(v, length, mode, NULL);
  if (r != 1) return r;
  if (mode == KRATER_MODE_BOOLEAN) return kdump_readBooleans((int64_t*)v->data, length, file) ? 1 : 2;
  for (int64_t i = 0; i < length; ++i) {
    int ok = 0;
    switch (mode) {
      case 2: ok = kdump_readWhole(file, &((int64_t*)v->data)[i], 0); break;
      case 3: ok = fscanf(file, "%e", &((float*)v->data)[i]) == 1; break;
      case 4: ok = fscanf(file, "%lf", &((double*)v->data)[i]) == 1; break;
      case 5: {
        ok = fscanf(file, " %255s", ((char**)v->data)[i]) == 1;
        int c = getc(file); /* a word longer than a cell is refused */
        if (c != EOF) {
          if (!isspace(c)) ok = 0;
          ungetc(c, file);
        }
        break;
      }
      default: break;
    }
    if (!ok) return 2;
  }
  return kdump_skipLine(file) ? 1 : 2;
}

static KraterResult kdump_readList(KraterObject* l, FILE* file, int depth) {
  char line[KDUMP_LINE];
  int64_t count = 0;
  if (l == NULL || file == NULL || (uint64_t)l->mode <= 5) return 2;
  if (depth >= KDUMP_MAX_DEPTH) return 2;
  if (!kdump_readLine(line, file)) return 2;
  if (!kdump_readWhole(file, &count, 1)) return 2;
  if (count <= 0) {
    l->length = 0;
    l->data = NULL;
    return 1;
  }
  /* the count + 1 records (the names last) must fit the rest of the file */
  if (count == INT64_MAX || !kdump_mayHold(file, count + 1, KDUMP_RECORD_BYTES)) return 2;
  KraterResult r = KraterList_create(l, count, l->mode);
  if (r != 1) return r;
  if (!kdump_readLine(line, file)) return 2;
  for (int64_t i = 0; i <= count && r == 1; ++i) r = kdump_readObject(krater_element(l, i), file, depth + 1);
  l->length = count;
  return r;
}

KraterResult KraterList_createFromStream(KraterObject* l, FILE* file) {
  return kdump_readList(l, file, 0);
}

static KraterResult kdump_readObject(KraterObject* out, FILE* file, int depth) {
  int64_t mode = 0;
  if (out == NULL || file == NULL) return 2;
  KraterResult r = KraterObjectHeader_readFromStream(&mode, file);
  if (r != 1) return r;
  out->mode = mode;
  if ((uint64_t)mode > 5) return kdump_readList(out, file, depth);
  return KraterVector_createFromStream(out, file);
}

KraterResult KraterObject_createFromStream(KraterObject* out, FILE* file) {
  return kdump_readObject(out, file, 0);
}

KraterResult KraterObject_createFromFile(KraterObject* out, const char* path) {
  FILE* file = NULL;
  KraterResult r = KraterDataFile_openForRead(&file, path);
  if (r != 1) return r;
  r = KraterObject_createFromStream(out, file);
  fclose(file);
  return r;
}
