// R workspaces: the decoder of R's serialisation format, version 2, ASCII
// and XDR encodings.  The whole object tree is decoded into memory in one
// pass; vectors are then served by index.
//
// Every count read from the file is checked against the bytes that are
// left before anything is allocated for it, an end of file inside the tree
// is an error (code 18), and nesting deeper than kRdataMaxDepth is refused
// with code 85.  R's NA string (length -1) is the missing text; the text
// "NA" is an ordinary value; -2147483648 is the only missing integer.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "formats/rdata.h"

namespace dcv {

namespace {

// Decoding starts in srdt_get_file_id, which consumes the signature, and continues from that
// stream position in srdt_read_and_parse_file, which settles the encoding and reads the top item.
// From there srdt_read_item and read_item call each other through nested, one call per item, while
// the small read functions hide the difference between text and big-endian input. The state is in
// rdata_reader: `all` owns the items and the links between them are plain pointers, because
// references let several parents share one item. Once parsed, the tree is served by
// srdt_get_vector_data, whose pointers last until srdt_clean_up.
const uint32_t kErrors = 0xF, kWarnings = 0x0FFFFFF0;
const int32_t kIntNA = INT32_MIN;

// Gives 0 when the position is unknown or past the end, so plausible_length then refuses real
// counts instead of trusting them.
int64_t bytes_left(rdata_reader *r) {
  int64_t pos = io_tell(r->in);
  return pos < 0 || pos > r->size ? 0 : r->size - pos;
}

// Takes the byte that an octal escape read too far, if there is one, before the stream. Since -1
// marks an empty pushback, pushing back an end of file stores nothing.
int next_byte(rdata_reader *r) {
  if (r->pushback >= 0) {
    int c = r->pushback;
    r->pushback = -1;
    return c;
  }
  return io_getc(r->in);
}

// One whitespace-delimited word of at most 128 characters; false at the end
// of the file.
bool ascii_word(rdata_reader *r, char *word) {
  int c;
  do c = next_byte(r);
  while (c == ' ' || c == '\n' || c == '\r' || c == '\t');
  if (c < 0) return false;
  int n = 0;
  while (c >= 0 && c != ' ' && c != '\n' && c != '\r' && c != '\t') {
    // A longer word is still consumed to its end but only 128 characters are kept, so the next
    // word starts in the right place. With the closing zero the buffer needs 129 bytes; callers
    // pass 130.
    if (n < 128) word[n++] = static_cast<char>(c);
    c = next_byte(r);
  }
  word[n] = 0;
  return true;
}

bool read_int(rdata_reader *r, int32_t *out) {
  if (r->encoding == RDATA_ASCII) {
    char w[130];
    if (!ascii_word(r, w)) return false;
    // The ASCII form spells the missing integer as a word; mapping it to kIntNA gives both
    // encodings the same in-memory value.
    if (!strcmp(w, "NA")) {
      *out = kIntNA;
      return true;
    }
    char *end;
    errno = 0;
    long long v = strtoll(w, &end, 10);
    // The whole word must be a number that fits 32 bits: "12x", an empty conversion and 2147483648
    // all fail.
    if (end == w || *end || errno || v < INT32_MIN || v > INT32_MAX) return false;
    *out = static_cast<int32_t>(v);
    return true;
  }
  unsigned char b[4];
  if (io_read(r->in, b, 4) != 4) return false;
  *out = static_cast<int32_t>((uint32_t)b[0] << 24 | (uint32_t)b[1] << 16 | (uint32_t)b[2] << 8 | b[3]);
  return true;
}

bool read_double(rdata_reader *r, double *out) {
  if (r->encoding == RDATA_ASCII) {
    char w[130];
    if (!ascii_word(r, w)) return false;
    // Infinities become missing here, as NA does; in the XDR form they stay as stored and
    // srdt_get_vector_data reports them as missing.
    if (!strcmp(w, "NA") || !strcmp(w, "Inf") || !strcmp(w, "-Inf")) {
      *out = MISSING_VALUE;
      return true;
    }
    if (!strcmp(w, "NaN")) {
      *out = std::nan("");
      return true;
    }
    char *end;
    *out = strtod(w, &end);
    return end != w && !*end;
  }
  unsigned char b[8];
  if (io_read(r->in, b, 8) != 8) return false;
  // The bytes come most significant first, so shifting them in gives the value on any host byte
  // order: 3F F0 followed by six zero bytes becomes 1.0.
  uint64_t u = 0;
  for (unsigned char c : b) u = u << 8 | c;
  memcpy(out, &u, 8);
  return true;
}

// In ASCII a raw byte is a hexadecimal word, so "ff" gives 255. The binary branch can bypass
// next_byte because only ASCII string reading sets the pushback.
bool read_raw_byte(rdata_reader *r, uint8_t *out) {
  if (r->encoding == RDATA_ASCII) {
    char w[130];
    if (!ascii_word(r, w)) return false;
    char *end;
    long v = strtol(w, &end, 16);
    if (end == w || *end || v < 0 || v > 255) return false;
    *out = static_cast<uint8_t>(v);
    return true;
  }
  int c = io_getc(r->in);
  if (c < 0) return false;
  *out = static_cast<uint8_t>(c);
  return true;
}

// The bytes of a string of `len` characters; in ASCII with C's escapes.
bool read_string_bytes(rdata_reader *r, int64_t len, std::string *out) {
  out->clear();
  if (r->encoding != RDATA_ASCII) {
    out->resize(static_cast<size_t>(len));
    return len == 0 || io_read(r->in, out->data(), len) == len;
  }
  if (len == 0) return true;                         // nothing to read: the empty line stays for the next word
  int c;
  // Skips the separator before the text. A string's own leading blank survives only if it is
  // written as an escape.
  do c = next_byte(r);
  while (c == ' ' || c == '\n' || c == '\r' || c == '\t');
  // `len` counts decoded bytes, so an escape such as \n uses several characters of the file but
  // one step of this loop.
  for (int64_t k = 0; k < len; k++) {
    if (k) c = next_byte(r);
    if (c < 0) return false;
    if (c == '\\') {
      c = next_byte(r);
      switch (c) {
        case 'a': c = '\a'; break;
        case 'b': c = '\b'; break;
        case 'f': c = '\f'; break;
        case 'n': c = '\n'; break;
        case 'r': c = '\r'; break;
        case 't': c = '\t'; break;
        case 'v': c = '\v'; break;
        case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': {
          int v = c - '0';
          // Up to three octal digits are taken: \101 gives 1, then 8, then 65. In \7x the x ends
          // the number and goes to the pushback, so it is read as the next character.
          for (int d = 1; d < 3; d++) {
            int n = next_byte(r);
            if (n < '0' || n > '7') {
              r->pushback = n;
              break;
            }
            v = v * 8 + (n - '0');
          }
          // Three digits can reach 511; the mask keeps the low byte.
          c = v & 0xFF;
          break;
        }
        default:
          if (c < 0) return false;
          break;                                    // \" \' \? \\ and any other: the character itself
      }
    }
    out->push_back(static_cast<char>(c));
  }
  return true;
}

// Only reports. The caller sets the error code, or leaves it at 0 for the warning form.
void unknown_type(td *t, int type, bool error) {
  char text[160];
  if (error)
    snprintf(text, sizeof text, "%s[0x%X] %s", "ERROR: \tUnknown type of object", type, "was found");
  else
    snprintf(text, sizeof text, "%s%s[0x%X] %s", "WARNING:", "Unknown type of object", type, "was found");
  info_msg(t, error ? kErrors : kWarnings, "", text);
}

// Items are allocated one by one, so their addresses stay valid while `all` grows; attrib, car,
// refs and the rest depend on that.
rdata_item *new_item(rdata_reader *r, int type) {
  r->all.push_back(std::make_unique<rdata_item>());
  rdata_item *it = r->all.back().get();
  it->type = type;
  return it;
}

// A vector length that the rest of the file can hold at `unit` bytes an
// element.
bool plausible_length(rdata_reader *r, int32_t n, int64_t unit) {
  // The extra byte in ASCII allows for a last word without a closing separator: "1\n2\n3" has 5
  // bytes for 3 elements, and 3 * 2 <= 5 + 1. The product is formed in 64 bits, so it can't
  // overflow, and negative counts are refused.
  return n >= 0 && static_cast<int64_t>(n) * unit <= bytes_left(r) + (r->encoding == RDATA_ASCII ? 1 : 0);
}

// Reads a nested item (one level deeper); false on an error.
bool nested(td *t, rdata_reader *r, int *error, rdata_item **out) {
  *out = srdt_read_item(t, r, error);
  // A null *out with error 0 is a valid result, namely R's NULL, so success must be judged by the
  // error code and not by the pointer.
  return *error == 0;
}

rdata_item *read_item(td *t, rdata_reader *r, int *error) {
  int32_t flags;
  if (!read_int(r, &flags)) {
    *error = 18;
    return nullptr;
  }
  uint32_t f = static_cast<uint32_t>(flags);
  int type = static_cast<int>(f & 0xFF);
  // Bit 9 announces attributes and bit 10 a tag. Flags of 1026 (0x402) therefore mean type 2 with
  // a tag and no attributes.
  bool has_attr = (f >> 9) & 1, has_tag = (f >> 10) & 1;
  // Per-element sizes in the file: ASCII words take at least two bytes.
  const bool ascii = r->encoding == RDATA_ASCII;
  switch (type) {
    case 1: {                                           // symbol: its name's string
      rdata_item *name = nullptr;
      if (!nested(t, r, error, &name)) return nullptr;
      // The symbol is represented by its name's string item, which is why a tag's name can be read
      // directly as tag->text.
      rdata_item *s = name ? name : new_item(r, 9);
      // Order matters in refs: an item's position is the number by which later references name it,
      // so entries must be added in file order and none left out.
      r->refs.push_back(s);
      return s;
    }
    case 2: case 3: case 5: case 6: case 17: {          // pairlist-like
      rdata_item *it = new_item(r, type);
      // The parts come in this fixed order, the first two only if flagged. The tail is read by
      // recursion too, so each further cell of a pairlist uses one more level of kRdataMaxDepth.
      if (has_attr && !nested(t, r, error, &it->attrib)) return nullptr;
      if (has_tag && !nested(t, r, error, &it->tag)) return nullptr;
      if (!nested(t, r, error, &it->car)) return nullptr;
      if (!nested(t, r, error, &it->cdr)) return nullptr;
      return it;
    }
    case 4: {                                           // environment
      int32_t locked;
      if (!read_int(r, &locked)) {
        *error = 18;
        return nullptr;
      }
      rdata_item *it = new_item(r, type);
      // Registered before its contents are read, because those may refer back to this environment.
      r->refs.push_back(it);
      rdata_item *hash = nullptr;
      if (!nested(t, r, error, &it->tag) || !nested(t, r, error, &it->car) || !nested(t, r, error, &hash) ||
          !nested(t, r, error, &it->attrib))
        return nullptr;
      it->cdr = hash;
      return it;
    }
    case 249: {                                         // namespace: its name strings
      int32_t zero, n;
      if (!read_int(r, &zero) || !read_int(r, &n)) {
        *error = 18;
        return nullptr;
      }
      if (!plausible_length(r, n, ascii ? 2 : 4)) {
        *error = 18;
        return nullptr;
      }
      rdata_item *it = new_item(r, type);
      for (int32_t k = 0; k < n; k++) {
        rdata_item *s = nullptr;
        if (!nested(t, r, error, &s)) return nullptr;
        it->items.push_back(s);
      }
      r->refs.push_back(it);
      return it;
    }
    case 254: return nullptr;                           // NULL
    case 255: {                                         // reference
      // A small index is packed above the type byte: 0x2FF gives 2. If those upper bits are all 0,
      // the index follows as an integer of its own.
      int64_t index = f > 255 ? (f >> 8) : 0;
      if (f <= 255) {
        int32_t k;
        if (!read_int(r, &k)) {
          *error = 18;
          return nullptr;
        }
        index = k;
      }
      if (index < 1 || index > static_cast<int64_t>(r->refs.size())) {
        *error = 5;
        return nullptr;
      }
      // Returns the shared item itself, so the decoded structure can contain cycles and walkers
      // need a bound.
      return r->refs[static_cast<size_t>(index - 1)];
    }
    case 9: {                                           // string
      int32_t n;
      if (!read_int(r, &n)) {
        *error = 18;
        return nullptr;
      }
      rdata_item *it = new_item(r, type);
      // NA keeps length 0 and empty text, so na_string is what tells it from an empty string.
      if (n == -1) {
        it->na_string = true;
      } else {
        if (!plausible_length(r, n, 1)) {
          *error = 18;
          return nullptr;
        }
        if (!read_string_bytes(r, n, &it->text)) {
          *error = 18;
          return nullptr;
        }
        it->length = n;
      }
      if (has_attr && !nested(t, r, error, &it->attrib)) return nullptr;
      return it;
    }
    case 10: case 13: case 14: case 15: case 16: case 19: case 20: case 24: {
      int32_t n;
      if (!read_int(r, &n)) {
        *error = 18;
        return nullptr;
      }
      // The smallest size an element can have in the file. A complex number is two doubles, and a
      // string or list element has at least its flags word.
      int64_t unit = type == 14 ? (ascii ? 2 : 8) : type == 15 ? (ascii ? 4 : 16) : type == 24 ? (ascii ? 2 : 1)
                   : type == 10 || type == 13 ? (ascii ? 2 : 4) : (ascii ? 2 : 4);
      if (!plausible_length(r, n, unit)) {
        *error = 18;
        return nullptr;
      }
      rdata_item *it = new_item(r, type);
      it->length = n;
      bool ok = true;
      if (type == 10 || type == 13) {
        it->ints.resize(static_cast<size_t>(n));
        for (int32_t k = 0; k < n && ok; k++) ok = read_int(r, &it->ints[k]);
      } else if (type == 14) {
        it->dbls.resize(static_cast<size_t>(n));
        for (int32_t k = 0; k < n && ok; k++) ok = read_double(r, &it->dbls[k]);
      } else if (type == 15) {
        double re, im;
        // Complex values are read only to move past them. Nothing is stored, so `length` is set
        // while no data can be served.
        for (int32_t k = 0; k < n && ok; k++) ok = read_double(r, &re) && read_double(r, &im);
      } else if (type == 24) {
        it->raw.resize(static_cast<size_t>(n));
        for (int32_t k = 0; k < n && ok; k++) ok = read_raw_byte(r, &it->raw[k]);
      } else {
        it->items.reserve(static_cast<size_t>(n));
        for (int32_t k = 0; k < n; k++) {
          rdata_item *e = nullptr;
          if (!nested(t, r, error, &e)) return nullptr;
          it->items.push_back(e);
        }
      }
      if (!ok) {
        *error = 18;
        return nullptr;
      }
      // A vector's attributes follow its data, whereas a pairlist's come before its parts.
      if (has_attr && !nested(t, r, error, &it->attrib)) return nullptr;
      return it;
    }
    case 7: case 8: *error = 11; unknown_type(t, type, true); return nullptr;
    case 21: *error = 13; unknown_type(t, type, true); return nullptr;
    case 22: *error = 9; unknown_type(t, type, true); return nullptr;
    case 23: *error = 10; unknown_type(t, type, true); return nullptr;
    case 245: *error = 15; unknown_type(t, type, true); return nullptr;
    case 246: *error = 14; unknown_type(t, type, true); return nullptr;
    case 247: *error = 7; return nullptr;
    case 248: *error = 8; return nullptr;
    default:                                            // 250 to 253 and the unknown
      // Only a warning: error stays 0 and nothing after the flags word is consumed, so the parent
      // sees the item as NULL.
      unknown_type(t, type, false);
      return nullptr;
  }
}

}  // namespace

int srdt_get_file_id(td *t, rdata_reader *r) {
  unsigned char b[5];
  int64_t n = io_read(r->in, b, 5);
  // The three bytes that open a gzip stream using deflate; a compressed workspace gets its own
  // code, 84.
  if (n >= 3 && b[0] == 0x1F && b[1] == 0x8B && b[2] == 0x08) return 84;
  if (n == 5 && !memcmp(b, "RDA2\n", 5)) {
    r->encoding = RDATA_ASCII;
    r->swap = true;
    return 0;
  }
  if (n == 5 && !memcmp(b, "RDX2\n", 5)) {
    r->encoding = RDATA_XDR;
    r->swap = true;
    return 0;
  }
  if (n >= 1 && n <= 4) return 83;
  // An empty input, or a signature that starts with "RD" but is neither of the two accepted,
  // counts as an unsupported version. Other content gets 83.
  if (n <= 0 || (b[0] == 'R' && b[1] == 'D')) {
    info_msg(t, kErrors, "ERROR: \t", "Unsupported version of RData file");
    return 6;
  }
  return 83;
}

int srdt_read_and_parse_file(td *t, rdata_reader *r) {
  int64_t here = io_tell(r->in);
  // The size has to be known before the first item, since bytes_left measures counts against it.
  // The position is then restored.
  if (io_seek(r->in, 0, 2) == 0) r->size = io_tell(r->in);
  io_seek(r->in, here, 0);
  unsigned char h[2];
  if (io_read(r->in, h, 2) != 2) return 17;
  if (h[0] == 'A' && h[1] == '\n') r->encoding = RDATA_ASCII;
  else if (h[0] == 'B' && h[1] == '\n') r->encoding = RDATA_BINARY;
  else if (h[0] == 'X' && h[1] == '\n') r->encoding = RDATA_XDR;
  else if (h[0] == '\n' && h[1] == 'A') {
    r->encoding = RDATA_ASCII;
    io_getc(r->in);
  } else {
    return 17;
  }
  if (r->encoding == RDATA_BINARY) return 17;   // the native binary encoding is not read
  int32_t version, writer, reader;
  // The two R version numbers are read only to reach the first item.
  if (!read_int(r, &version) || !read_int(r, &writer) || !read_int(r, &reader)) return 18;
  if (version != 2) return 24;
  int error = 0;
  r->top = srdt_read_item(t, r, &error);
  return error;
}

rdata_item *srdt_read_item(td *t, rdata_reader *r, int *error) {
  *error = 0;
  if (r->depth >= kRdataMaxDepth) {
    *error = 85;
    return nullptr;
  }
  r->depth++;
  rdata_item *it = read_item(t, r, error);
  // read_item has many exits, so the depth is raised and lowered here, around the call. On an
  // error, items already made stay in `all` until srdt_clean_up.
  r->depth--;
  return *error ? nullptr : it;
}

// Null means there is no such element or the type can't be served, while a missing element still
// returns a pointer with *missing set. *length is written only for character vectors. The pointer
// leads into the item and is not the caller's to free.
const void *srdt_get_vector_data(td *t, const rdata_item *item, int64_t index, int *missing, int64_t *length) {
  if (missing) *missing = 0;
  if (!item || index < 0 || index >= item->length) return nullptr;
  switch (item->type) {
    case 16: {
      const rdata_item *s = item->items[static_cast<size_t>(index)];
      if (!s || s->na_string) {
        if (missing) *missing = 1;
        if (length) *length = 0;
        return "";
      }
      if (length) *length = static_cast<int64_t>(s->text.size());
      return s->text.c_str();
    }
    case 10:
    case 13: {
      const int32_t *p = &item->ints[static_cast<size_t>(index)];
      if (missing) *missing = *p == kIntNA;
      return p;
    }
    case 14: {
      const double *p = &item->dbls[static_cast<size_t>(index)];
      if (missing) *missing = std::isnan(*p) || std::isinf(*p) || is_missing_value(*p);
      return p;
    }
    case 24: return &item->raw[static_cast<size_t>(index)];
    case 9:
    case 15: return nullptr;
    default: {
      char text[80];
      snprintf(text, sizeof text, "Unknown type %d of vector", item->type);
      info_msg(t, kErrors, "ERROR: \t", text);
      return nullptr;
    }
  }
}

// Drops all items at once, so every pointer obtained from the tree is invalid afterwards.
void srdt_clean_up(rdata_reader *r) {
  r->all.clear();
  r->refs.clear();
  r->top = nullptr;
  r->depth = 0;
  r->pushback = -1;
}

}  // namespace dcv
