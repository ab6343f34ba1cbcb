/*
 * java_text.h — texts between the engine's UTF-8 and Java strings.
 *
 * JNI's NewStringUTF and GetStringUTFChars speak modified UTF-8, which is
 * not the engine's UTF-8: a character outside the Basic Multilingual Plane
 * (an emoji, say) is four bytes in UTF-8 but a surrogate pair of two
 * three-byte sequences in modified UTF-8.  Handed four-byte UTF-8, the VM
 * reads a wrong character and drops the rest of the text; a string it
 * gives back holds six bytes where the engine expects four.  Texts
 * therefore go to Java as UTF-16 (NewString; ASCII, the same in both, as
 * it is), and come back as modified UTF-8 with each surrogate pair made
 * the four bytes of its character.
 *
 * Engine to Java: each well-formed UTF-8 sequence becomes its character
 * (a pair of surrogates above U+FFFF); a byte that begins no well-formed
 * sequence (Latin-1 text, a cut sequence) becomes the character of the
 * same number, U+0080 to U+00FF, as the VM itself reads such bytes; the
 * two bytes C0 80, which stand for U+0000 in texts that came from Java,
 * become U+0000 again.  Java to engine: characters become UTF-8, a pair
 * of surrogates one four-byte sequence, a lone surrogate its three bytes,
 * and U+0000 the two bytes C0 80 (an engine string ends at a zero byte),
 * so that every Java string comes back to Java unchanged.
 */
#ifndef VOREL_CORE_CONNECTIONS_JAVA_TEXT_H
#define VOREL_CORE_CONNECTIONS_JAVA_TEXT_H

#include <jni.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace java_text {

// The length of the well-formed UTF-8 sequence at p (of at most n bytes)
// and its character, or 0 when none begins there.  C0 80 counts as one.
inline size_t utf8_sequence(const unsigned char *p, size_t n, uint32_t *cp) {
  unsigned c = p[0];
  if (c < 0x80) {
    *cp = c;
    return 1;
  }
  if (c == 0xc0 && n >= 2 && p[1] == 0x80) {
    *cp = 0;
    return 2;
  }
  size_t len;
  uint32_t v, min;
  if (c >= 0xc2 && c <= 0xdf) {
    len = 2, v = c & 0x1f, min = 0x80;
  } else if (c >= 0xe0 && c <= 0xef) {
    len = 3, v = c & 0x0f, min = 0x800;
  } else if (c >= 0xf0 && c <= 0xf4) {
    len = 4, v = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (n < len) return 0;
  for (size_t k = 1; k < len; k++) {
    if ((p[k] & 0xc0) != 0x80) return 0;
    v = (v << 6) | (p[k] & 0x3f);
  }
  if (v < min || v > 0x10ffff) return 0;
  *cp = v;
  return len;
}

// The UTF-16 of n bytes of engine text, into out.
inline void utf16(const char *s, size_t n, std::vector<jchar> &out) {
  out.clear();
  out.reserve(n);
  const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
  size_t i = 0;
  while (i < n) {
    uint32_t cp;
    size_t len = utf8_sequence(p + i, n - i, &cp);
    if (len == 0) {
      cp = p[i];  // a byte of no sequence: its Latin-1 character
      len = 1;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<jchar>(0xd800 + (cp >> 10)));
      out.push_back(static_cast<jchar>(0xdc00 + (cp & 0x3ff)));
    } else {
      out.push_back(static_cast<jchar>(cp));
    }
    i += len;
  }
}

// A new Java string of an engine text (NUL-terminated); null when the VM
// cannot make one, with its exception pending.  ASCII text is the same in
// modified UTF-8 and goes over as it is.
inline jstring new_string(JNIEnv *env, const char *s) {
  size_t n = 0;
  bool ascii = true;
  for (; s[n]; n++) ascii = ascii && static_cast<unsigned char>(s[n]) < 0x80;
  if (ascii) return env->NewStringUTF(s);
  thread_local std::vector<jchar> u;
  utf16(s, n, u);
  jstring r = env->NewString(u.data(), static_cast<jsize>(u.size()));
  if (u.capacity() > 65536) std::vector<jchar>().swap(u);  // a long text's room is not kept
  return r;
}

// Calls use(bytes, length) with the engine text of a Java string (not
// null); false when the VM raised while giving its bytes, with its
// exception pending.  Modified UTF-8 is UTF-8 but for the characters
// outside the BMP, written as the three-byte forms of their two
// surrogates (ED A0-AF .., ED B0-BF ..): each such pair becomes the
// character's four bytes.  A lone surrogate keeps its three bytes and
// U+0000 its C0 80, as the module comment says.
template <class Use>
bool with_string_text(JNIEnv *env, jstring s, Use use) {
  const char *p = env->GetStringUTFChars(s, nullptr);
  if (!p) return false;
  size_t n = std::strlen(p);
  const void *first = std::memchr(p, 0xed, n);
  if (!first) {
    use(p, n);
  } else {
    const unsigned char *b = reinterpret_cast<const unsigned char *>(p);
    size_t i = static_cast<size_t>(static_cast<const char *>(first) - p);
    std::string out(p, i);
    out.reserve(n);
    while (i < n) {
      if (b[i] == 0xed && i + 5 < n && (b[i + 1] & 0xf0) == 0xa0 && (b[i + 2] & 0xc0) == 0x80 && b[i + 3] == 0xed &&
          (b[i + 4] & 0xf0) == 0xb0 && (b[i + 5] & 0xc0) == 0x80) {
        uint32_t hi = ((b[i + 1] & 0x0fu) << 6) | (b[i + 2] & 0x3fu);  // the surrogates' low 10 bits
        uint32_t lo = ((b[i + 4] & 0x0fu) << 6) | (b[i + 5] & 0x3fu);
        uint32_t c = 0x10000 + (hi << 10) + lo;
        out += static_cast<char>(0xf0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (c & 0x3f));
        i += 6;
      } else {
        out += static_cast<char>(b[i++]);
      }
    }
    use(out.data(), out.size());
  }
  env->ReleaseStringUTFChars(s, p);
  return true;
}

// The same into a string.
inline bool string_text(JNIEnv *env, jstring s, std::string *out) {
  return with_string_text(env, s, [out](const char *p, size_t n) { out->assign(p, n); });
}

}  // namespace java_text

#endif
