// Text of an input that names another character encoding than UTF-8, made
// the library's UTF-8 where an output holds UTF-8 (or converts from it).
//
// Readers keep the bytes of their file as stored, so that an output of the
// input's own kind takes them back unchanged under the input's declaration.
// Outputs that hold UTF-8 call input_text: a text that is already UTF-8 is
// kept (files that name a single-byte code but hold UTF-8 are common, and
// a single-byte text is very seldom well-formed UTF-8 as well); any other
// text is converted from the named encoding through iconv, a byte that the
// encoding does not have becoming U+FFFD.  An input that names no encoding,
// or one iconv does not know, is taken as Windows-1252 (the library's rule
// for bytes that are not UTF-8, textcode.h).
#include <iconv.h>

#include <cerrno>
#include <cstring>

#include "dcv.h"
#include "formats/textcode.h"

namespace dcv {

namespace {

bool plain_ascii(const char *s, size_t n) {
  for (size_t i = 0; i < n; i++)
    if (static_cast<unsigned char>(s[i]) >= 0x80) return false;
  return true;
}

bool names_utf8(const std::string &e) { return strcasecmp(e.c_str(), "UTF-8") == 0 || strcasecmp(e.c_str(), "UTF8") == 0; }

}  // namespace

void text_recoder::close() {
  if (cd && cd != reinterpret_cast<void *>(-1)) iconv_close(static_cast<iconv_t>(cd));
  cd = nullptr;
  from.clear();
}

std::string_view input_text(td *t, const char *s, size_t n, std::string &buf) {
  if (plain_ascii(s, n) || utf8_valid(s, n)) return std::string_view(s, n);
  text_recoder &r = t->fp.recoder;
  const std::string &enc = t->fp.in_encoding;
  if (r.from != enc || !r.cd) {
    r.close();
    r.from = enc;
    r.cd = enc.empty() || names_utf8(enc) ? reinterpret_cast<void *>(-1)
                                          : static_cast<void *>(iconv_open("UTF-8", enc.c_str()));
  }
  buf.clear();
  if (r.cd == reinterpret_cast<void *>(-1)) {  // Windows-1252, byte by byte
    uint32_t cp;
    for (size_t i = 0; i < n;) {
      i += static_cast<size_t>(text_take(s + i, n - i, &cp));
      utf8_put(buf, cp);
    }
    return buf;
  }
  iconv_t cd = static_cast<iconv_t>(r.cd);
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char *in = const_cast<char *>(s);
  size_t left = n;
  char out[1024];
  while (left > 0) {
    char *o = out;
    size_t room = sizeof out;
    size_t k = iconv(cd, &in, &left, &o, &room);
    buf.append(out, static_cast<size_t>(o - out));
    if (k == static_cast<size_t>(-1) && errno != E2BIG) {  // a byte the encoding lacks, or a cut sequence
      utf8_put(buf, 0xFFFD);
      in++, left--;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  char *o = out;
  size_t room = sizeof out;
  iconv(cd, nullptr, nullptr, &o, &room);
  buf.append(out, static_cast<size_t>(o - out));
  return buf;
}

}  // namespace dcv
