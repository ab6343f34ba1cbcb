/*
 * arg_lengths.h — the lengths of the vectors that .C and .Fortran hand a
 * compiled routine.
 *
 * Those interfaces pass bare data pointers, so a routine cannot see how many
 * values the caller gave it.  While a routine called through them runs, the
 * interface keeps a record of its arguments (data pointer and length), and
 * the routine can ask for the length of a vector it was passed and refuse a
 * short one instead of reading or writing past its end.  Calls nest (a
 * routine may evaluate S code that makes another such call); only the
 * innermost call's arguments are answered for.
 */
#ifndef VOREL_CORE_INTERFACE_ARG_LENGTHS_H
#define VOREL_CORE_INTERFACE_ARG_LENGTHS_H

#include <cstddef>
#include <vector>

#include "core/s_types.h"

/* The number of elements of the argument whose data starts at p in the .C
 * or .Fortran call now running, or -1 when p is not the start of one of its
 * arguments (a work array of the routine's own, or no such call running, as
 * when compiled code calls the routine directly). */
S_EXPORT long S_arg_length(const void *p);

/* The record of one call's arguments: opened before the routine is called,
 * closed when it returns or an error unwinds out of it. */
class __attribute__((visibility("default"))) s_arg_lengths_frame {
 public:
  s_arg_lengths_frame();
  /* Opened with the n arguments of words and lengths (as add_all). */
  s_arg_lengths_frame(const long *words, const long *lengths, long n);
  ~s_arg_lengths_frame();
  s_arg_lengths_frame(const s_arg_lengths_frame &) = delete;
  s_arg_lengths_frame &operator=(const s_arg_lengths_frame &) = delete;
  /* Records an argument of the call: its data pointer and element count. */
  void add(const void *p, long length);
  /* Records the n arguments whose data pointers are words[i], each with
   * lengths[i] elements; a negative length (no vector) is left out.  The
   * first such block is read where it lies, so words and lengths must stay
   * unchanged while the record is open. */
  void add_all(const long *words, const long *lengths, long n);
  /* The longest length recorded for data starting at p, or -1. */
  long length_of(const void *p) const;

 private:
  struct entry {
    const void *p;
    long length;
  };
  s_arg_lengths_frame *outer_;       // the record of the call outside it
  const long *words_ = nullptr;      // the block given to add_all
  const long *lengths_ = nullptr;
  long n_ = 0;
  std::vector<entry> own_;           // entries given one by one
};
#endif
