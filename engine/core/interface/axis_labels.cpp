/*
 * axis_labels.cpp — .C entry points that label axis numbers, for checking
 * the double-precision encoder against the common-buffer one from S code.
 */
#include <cstring>

#include "core/evaluator/evaluator.h"
#include "core/interface/fortran/fortran.h"
#include "core/memory/append.h"

/* The plotting layer's blank remover and exponent rewriter (Fortran convention). */
extern "C" void eatblz_(char *text, f_charlen len) __attribute__((weak));
// Both references are weak, so their addresses are null when nothing loaded defines them; test
// them before calling.
extern "C" void zffmtz_(char *text, f_charlen len) __attribute__((weak));

S_EXPORT void S_test_encode_axis_num(s_int *n, double *x, s_int *width, s_int *decimals, s_int *code,
                                     s_int *reformat, s_int *style, char **result);
S_EXPORT void S_test_orig_encode_axis_num(s_int *n, double *x, s_int *width, s_int *decimals, s_int *code,
                                          s_int *reformat, s_int *style, char **result);

void S_test_encode_axis_num(s_int *n, double *x, s_int *width, s_int *decimals, s_int *code, s_int *reformat,
                            s_int *style, char **result) {
  char text[256];
  for (s_int i = 0; i < *n; i++) {
    // Only x is indexed: the one width, decimals, code, reformat and style serve all *n labels.
    S_encode_axis_num(text, sizeof text, *width, *decimals, *code, *reformat, x[i], *style);
    result[i] = c_s_cpy(text, S_evaluator);
  }
}

// The style argument is ignored here, but the parameter list matches S_test_encode_axis_num, so S
// code can pass both the same arguments.
void S_test_orig_encode_axis_num(s_int *n, double *x, s_int *width, s_int *decimals, s_int *code,
                                 s_int *reformat, s_int *, char **result) {
  for (s_int i = 0; i < *n; i++) {
    fort_encode_clear();
    // Narrowing to float loses digits before encoding: 16777217 becomes 16777216, so labels may
    // differ from the double encoder's.
    float v = (float)x[i];
    f_int w = *width, d = *decimals, c = *code;
    encr00_(&v, &w, &d, &c);
    char text[258];
    // The cap keeps the terminator inside text: at most 256 bytes are copied, and index 256 is
    // below 258.
    long used = encbfl_ < 256 ? encbfl_ : 256;
    std::memcpy(text, encbfc_, (size_t)used);
    text[used] = '\0';
    if (eatblz_) eatblz_(text, (f_charlen)used);
    else S_eatblz(text);
    // The length is measured again because removing blanks can shorten the text.
    if (*reformat && zffmtz_) zffmtz_(text, (f_charlen)std::strlen(text));
    result[i] = c_s_cpy(text, S_evaluator);
  }
  fort_encode_clear();
}
