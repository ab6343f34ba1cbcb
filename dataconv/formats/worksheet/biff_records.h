// Building BIFF records: little-endian fields appended to a byte buffer.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace dcv {

struct rec_buf {
  std::vector<uint8_t> b;
  void u8(unsigned v) { b.push_back(static_cast<uint8_t>(v)); }
  void u16(unsigned v) { u8(v & 0xFF), u8((v >> 8) & 0xFF); }
  void u32(uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); }
  void f64(double x) {
    uint8_t t[8];
    memcpy(t, &x, 8);
    b.insert(b.end(), t, t + 8);
  }
  void bytes(const void *p, size_t n) {
    b.insert(b.end(), static_cast<const uint8_t *>(p), static_cast<const uint8_t *>(p) + n);
  }
  // A record from its body.
  void rec(unsigned type, const rec_buf &body) { rec(type, body.b.data(), body.b.size()); }
  void rec(unsigned type, const void *body, size_t n) {
    u16(type);
    u16(static_cast<unsigned>(n));
    bytes(body, n);
  }
  void rec(unsigned type, std::initializer_list<unsigned> words) {
    u16(type);
    u16(static_cast<unsigned>(2 * words.size()));
    for (unsigned w : words) u16(w);
  }
};

// The workbook globals of the built-in look (fonts, formats, XF records,
// styles) up to its BOUNDSHEET for one sheet named `sheet`; the offset of the
// BOUNDSHEET's stream-position field is stored in *boundsheet_pos.
std::vector<uint8_t> builtin_globals(const char *sheet, size_t *boundsheet_pos);

}  // namespace dcv
