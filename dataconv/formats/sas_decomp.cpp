// Row decompression of SAS 7 to 9 data sets: the run-length scheme
// ("SASYZCRL") and Ross Data Compression ("SASYZCR2").  Each decoder fills
// at most one row; a command that would write past the row, or whose operand
// bytes lie past the end of the input, stops decoding with its code.
#include "sas_decomp.h"

#include <cstring>

namespace dcv {

int sasr_rdc_data_proc(unsigned char *dst, const unsigned char *src, int count) {
  memcpy(dst, src, static_cast<size_t>(count));
  return 0;
}

int sasr_rdc_data_permut(unsigned char *dst, int value, int count) {
  memset(dst, value, static_cast<size_t>(count));
  return 0;
}

int sasr_rle_decomp(const unsigned char *in, int n_in, unsigned char *row, int size) {
  int ip = 0, op = 0;
  while (ip < n_in) {
    int c = in[ip];
    int n, code, taken, value = -1;  // value -1: copy from the input
    int b1 = ip + 1 < n_in ? in[ip + 1] : -1;
    int b2 = ip + 2 < n_in ? in[ip + 2] : -1;
    switch (c >> 4) {
      case 0: case 1: case 2: case 3:
        code = 68;
        if (b1 < 0) return code;
        n = (c & 0x3F) * 256 + b1 + 64;
        taken = 2;
        break;
      case 4:
        code = 67;
        if (b2 < 0) return code;
        n = (c & 0x0F) * 256 + b1 + 18;
        value = b2;
        taken = 3;
        break;
      case 5: case 6: case 7:
        code = 67;
        if (b1 < 0) return code;
        n = (c & 0x0F) * 256 + b1 + 17;
        value = (c >> 4) == 5 ? 0x40 : (c >> 4) == 6 ? 0x20 : 0;
        taken = 2;
        break;
      case 8: case 9: case 10: case 11:
        code = 66;
        n = (c & 0x7F) + 1;
        taken = 1;
        break;
      case 12:
        code = 65;
        if (b1 < 0) return code;
        n = (c & 0x0F) + 3;
        value = b1;
        taken = 2;
        break;
      case 13:
        code = 64;
        n = (c & 0x0F) + 2;
        value = 0x40;
        taken = 1;
        break;
      case 14:
        code = 63;
        n = (c & 0x0F) + 2;
        value = 0x20;
        taken = 1;
        break;
      default:
        code = 63;
        n = (c & 0x0F) + 2;
        value = 0;
        taken = 1;
        break;
    }
    if (op + n > size) return code;
    if (value < 0) {
      if (ip + taken + n > n_in) return code;
      memcpy(row + op, in + ip + taken, static_cast<size_t>(n));
      ip += taken + n;
    } else {
      memset(row + op, value, static_cast<size_t>(n));
      ip += taken;
    }
    op += n;
  }
  return 0;
}

int sasr_rdc_decomp(const unsigned char *in, int n_in, unsigned char *row, int size) {
  if (n_in <= 0) return 0;
  int ip = 0, op = 0;
  unsigned ctrl = 0;
  int bits = 0;
  while (ip < n_in) {
    if (bits == 0) {
      if (ip + 2 > n_in) return 0;  // a lone byte cannot hold a control word
      ctrl = (unsigned(in[ip]) << 8) | in[ip + 1];
      ip += 2;
      bits = 16;
      if (ip >= n_in) return 0;
    }
    bool command = ctrl & 0x8000;
    ctrl <<= 1;
    bits--;
    if (!command) {
      if (op + 1 > size) return 0;
      row[op++] = in[ip++];
      continue;
    }
    int c = in[ip], cmd = c >> 4, cnt = c & 0x0F;
    int b1 = ip + 1 < n_in ? in[ip + 1] : -1;
    int b2 = ip + 2 < n_in ? in[ip + 2] : -1;
    switch (cmd) {
      case 0: {  // short fill
        if (b1 < 0) return 55;
        int n = cnt + 3;
        if (op + n > size) return 55;
        sasr_rdc_data_permut(row + op, b1, n);
        op += n;
        ip += 2;
        break;
      }
      case 1: {  // long fill
        if (b2 < 0) return 57;
        int n = cnt + 16 * b1 + 19;
        if (op + n > size) return 57;
        sasr_rdc_data_permut(row + op, b2, n);
        op += n;
        ip += 3;
        break;
      }
      default: {  // copies from earlier output
        int code = cmd == 2 ? 59 : 61;
        if (b1 < 0 || (cmd == 2 && b2 < 0)) return code;
        int n = cmd == 2 ? b2 + 16 : cmd;
        int off = cnt + 3 + 16 * b1;
        if (op + n > size || off > op) return code;
        if (off >= n) {
          sasr_rdc_data_proc(row + op, row + op - off, n);
        } else {
          // The source overlaps what is written: byte by byte, forward.
          for (int i = 0; i < n; i++) row[op + i] = row[op - off + i];
        }
        op += n;
        ip += cmd == 2 ? 3 : 2;
        break;
      }
    }
  }
  return 0;
}

}  // namespace dcv
