// Row decoders of compressed SAS 7 to 9 data sets.
#pragma once

namespace dcv {

int sasr_rle_decomp(const unsigned char *in, int n_in, unsigned char *row, int size);
int sasr_rdc_decomp(const unsigned char *in, int n_in, unsigned char *row, int size);
int sasr_rdc_data_proc(unsigned char *dst, const unsigned char *src, int count);
int sasr_rdc_data_permut(unsigned char *dst, int value, int count);

}  // namespace dcv
