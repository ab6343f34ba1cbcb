// R workspaces (file-type code 51): the decoder of R's serialisation
// format, version 2, in its ASCII ("RDA2") and XDR ("RDX2") encodings.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dcv.h"

namespace dcv {

// One decoded item of the serialised tree.
struct rdata_item {
  int type = 0;                       // R's type code (low 8 bits of the flags word)
  rdata_item *attrib = nullptr;       // a pairlist, or none
  rdata_item *tag = nullptr;          // pairlist-like items
  rdata_item *car = nullptr;
  rdata_item *cdr = nullptr;
  std::string text;                   // a string item's bytes (a symbol: its name's string item)
  bool na_string = false;             // the string item is R's NA string
  std::vector<int32_t> ints;          // logical and integer vectors
  std::vector<double> dbls;           // double vectors
  std::vector<uint8_t> raw;           // raw vectors
  std::vector<rdata_item *> items;    // character vectors, lists, expression vectors
  int64_t length = 0;                 // element count (a string item: its byte length)
};

enum rdata_encoding { RDATA_ASCII = 1, RDATA_BINARY = 2, RDATA_XDR = 3 };

// The decoder's state for one input.
struct rdata_reader {
  io_stream *in = nullptr;
  std::vector<std::unique_ptr<rdata_item>> all;   // every decoded item, released together
  std::vector<rdata_item *> refs;                 // items later references name, from 1
  int depth = 0;
  int encoding = 0;
  int pushback = -1;
  bool swap = false;
  int64_t size = 0;                               // bytes of the file
  rdata_item *top = nullptr;                      // the top-level pairlist of saved objects
};

// Nesting deeper than this is refused with code 85.
constexpr int kRdataMaxDepth = 512;

int srdt_get_file_id(td *t, rdata_reader *r);
int srdt_read_and_parse_file(td *t, rdata_reader *r);
rdata_item *srdt_read_item(td *t, rdata_reader *r, int *error);
const void *srdt_get_vector_data(td *t, const rdata_item *item, int64_t index, int *missing, int64_t *length);
void srdt_clean_up(rdata_reader *r);

}  // namespace dcv
