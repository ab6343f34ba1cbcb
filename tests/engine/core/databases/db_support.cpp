/*
 * Gives the database tests one initialised evaluator, a way to run the Python helper, and a text
 * form of objects. Tests compare describe's result as a plain string with what the helper prints,
 * so the separators, quoting and number formats here must match the helper's exactly.
 */
#include "db_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "core/databases/lookup.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/startup.h"
#include "core/parse/tokens.h"

#include "../../../common/scratch_dir.h"

namespace dbtest {

s_evaluator *engine() {
  static bool done = false;
  S_init(0, nullptr);
  s_evaluator *ev = S_evaluator;
  // S_init runs on each call, but the data and frame set-up only on the first, so tests in one
  // process share the same evaluator state.
  if (!done) {
    first_init_data(ev);
    frames_init(ev, ev);
    done = true;
  }
  return ev;
}

std::string scratch_dir() {
  return vorel_test::scratch_dir("vorel-db-");
}

std::string run_python(const std::string &args) {
  // The shell splits args at spaces, so one string carries several arguments, as in "write v3
  // path".
  std::string cmd = "/usr/bin/python3 " VOREL_SOURCE_DIR "/tests/engine/core/databases/sobj.py " + args;
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) throw std::runtime_error("popen failed");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

namespace {

std::string num(unsigned long long v) { return std::to_string(v); }

}  // namespace

// The text is class:mode:length= and then the values; a missing class leaves the part before the
// first colon empty.
std::string describe(s_object *x) {
  std::string cls = x->Class && x->Class->name ? x->Class->name : "";
  std::string s = cls + ":" + std::to_string(x->mode) + ":" + std::to_string(x->length) + "=";
  long n = x->length;
  switch (x->mode) {
    case 1:
    case 2:
      for (long i = 0; i < n; i++) {
        if (i) s += ",";
        s += x->value.Long[i] == S_INT_NA ? std::string("NA") : std::to_string(x->value.Long[i]);
      }
      return s;
    case 3:
      for (long i = 0; i < n; i++) {
        uint32_t b;
        std::memcpy(&b, &x->value.Float[i], 4);
        s += (i ? "," : "") + num(b);
      }
      return s;
    case 4:
      for (long i = 0; i < n; i++) {
        uint64_t b;
        // Printing the bits as an integer avoids rounding and tells -0.0 from 0.0; 0.5 gives
        // 4602678819172646912.
        std::memcpy(&b, &x->value.Double[i], 8);
        s += (i ? "," : "") + num(b);
      }
      return s;
    case 7:
      for (long i = 0; i < n; i++) {
        uint64_t a, b;
        std::memcpy(&a, &x->value.Complex[i].re, 8);
        std::memcpy(&b, &x->value.Complex[i].im, 8);
        s += (i ? "," : "") + num(a) + "/" + num(b);
      }
      return s;
    case 9: {
      const unsigned char *p = reinterpret_cast<const unsigned char *>(x->value.Long);
      char b[4];
      for (long i = 0; i < n; i++) {
        // Two digits per byte need no separator: bytes 1 and 255 give 01ff.
        std::snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
      }
      return s;
    }
    case 5:
      for (long i = 0; i < n; i++) s += std::string(i ? "," : "") + "\"" + x->value.Char[i] + "\"";
      return s;
    case 257:
      return s + "@" + x->value.name;
  }
  // Components recurse as name=description; an empty or null tree ends at the equals sign, without
  // brackets.
  if (s_has_components(x->mode) && n > 0 && x->value.tree) {
    s += "[";
    for (long i = 0; i < n; i++) {
      s_object *c = x->value.tree[i];
      s += std::string(i ? "," : "") + (c->name ? c->name : "") + "=" + describe(c);
    }
    return s + "]";
  }
  return s;
}

}  // namespace dbtest
