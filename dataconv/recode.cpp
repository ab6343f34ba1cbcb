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

bool names_utf8(const std::string &e) { return strcasecmp(e.c_str(), "UTF-8") == 0 || strcasecmp(e.c_str(), "UTF8") == 0; }

}  // namespace

void text_recoder::close() {
  if (cd && cd != reinterpret_cast<void *>(-1)) iconv_close(static_cast<iconv_t>(cd));
  cd = nullptr;
  from.clear();
}

std::string_view input_text_converted(td *t, const char *s, size_t n, std::string &buf) {
  if (utf8_valid(s, n)) return std::string_view(s, n);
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

// The character encodings of SAS data sets by the code in their header (the
// ones of Western and Eastern European, Cyrillic, Greek, Hebrew and Turkish
// text; others have no name here).
namespace {
const struct { int code; const char *name; } sas_codes[] = {
    {20, "UTF-8"},        {28, "US-ASCII"},     {29, "ISO-8859-1"},   {30, "ISO-8859-2"},   {33, "ISO-8859-5"},
    {35, "ISO-8859-7"},   {36, "ISO-8859-8"},   {37, "ISO-8859-9"},   {40, "ISO-8859-15"},  {60, "windows-1250"},
    {61, "windows-1251"}, {62, "windows-1252"}, {63, "windows-1253"}, {64, "windows-1254"}, {65, "windows-1255"},
    {66, "windows-1256"}, {67, "windows-1257"}, {68, "windows-1258"}};
}  // namespace

const char *sas_encoding_name(int code) {
  for (auto &c : sas_codes)
    if (c.code == code) return c.name;
  return nullptr;
}

int sas_encoding_code(const std::string &name) {
  if (name.empty()) return 20;  // the library's own text
  for (auto &c : sas_codes)
    if (strcasecmp(c.name, name.c_str()) == 0) return c.code;
  return 0;
}

}  // namespace dcv
