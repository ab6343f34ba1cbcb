/*
 * error_text.cpp — capturing error texts from an evaluator's error file.
 *
 * The error file is an anonymous temporary file prefilled with 4096 bytes
 * of "%" and reused for every message: a message is printed from position
 * 0, its length is the position afterwards, and the file is rewound after
 * each capture but never truncated, so only the latest message counts.
 * While the error file is still the global message stream (early start-up)
 * the message has already been shown and the captured text is empty.
 */
#include "core/connections/error_text.h"

#include <stdio.h>
#include <string.h>

#include "core/connections/host_services.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"

namespace {
constexpr size_t kPrefill = 4096;
}

int set_error_buf(s_evaluator *ev) {
  if (ev == nullptr) return -1;
  S_newio_FILE *file = ev->_error_file;
  if (file == nullptr || file == S_newio_stderr) {
    if (ev->_error_buf != nullptr) ev->_error_buf[0] = '\0';
    return file == nullptr ? -1 : 0;
  }
  S_newio_fflush(file);
  long length = S_newio_ftell(file);
  if (length < 0) length = ev->_error_buf_length / 2;
  if (S_newio_fseek(file, 0, SEEK_SET) != 0) {
    if (ev->_error_buf != nullptr) ev->_error_buf[0] = '\0';
  } else {
    if (ev->_error_buf == nullptr || ev->_error_buf_length - 2 < length) {
      long doubled = 2 * ev->_error_buf_length;
      set_error_buf_length(doubled > length + 2 ? doubled : length + 2, ev);
    }
    size_t got = S_newio_fread(ev->_error_buf, 1, static_cast<size_t>(length), file);
    if (static_cast<long>(got) < ev->_error_buf_length - 1) ev->_error_buf[got] = '\0';
  }
  S_newio_fseek(file, 0, SEEK_SET);
  S_newio_fflush(file);
  return S_newio_fseek(file, 0, SEEK_SET);
}

char *s_get_message(s_evaluator *ev) {
  S_newio_FILE *file = ev->_error_file;
  bool failed = file == nullptr;
  long length = 0;
  if (!failed) {
    S_newio_fflush(file);
    length = S_newio_ftell(file);
    if (length < 0) {
      length = ev->_error_buf_length / 2;
      failed = true;
    }
    if (S_newio_fseek(file, 0, SEEK_SET) != 0) {
      if (ev->_error_buf != nullptr) ev->_error_buf[0] = '\0';
      failed = true;
    }
  }
  char *text = static_cast<char *>(S_alloc(length + 1, 1, ev));
  size_t got = 0;
  if (!failed) {
    got = S_newio_fread(text, 1, static_cast<size_t>(length), file);
    S_newio_fseek(file, 0, SEEK_SET);
  }
  if (failed || static_cast<long>(got) < length)
    Recover("Error in handling error file!", nullptr, ev);
  text[length] = '\0';
  return text;
}

S_newio_FILE *s_make_temp_file(s_evaluator *) {
  S_newio_FILE *file = S_newio_tmpfile();
  if (file == nullptr) {
    S_newio_perror("tmpfile");
    S_terminate("Cannot create temporary file");
  }
  char fill[kPrefill];
  memset(fill, '%', sizeof fill);
  if (S_newio_fwrite(fill, 1, sizeof fill, file) < sizeof fill) {
    S_newio_perror("fwrite");
    S_terminate("Cannot write into newly created temporary file");
  }
  S_newio_fseek(file, 0, SEEK_SET);
  return file;
}
