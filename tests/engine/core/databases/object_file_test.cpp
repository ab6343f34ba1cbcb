// Object files: exact bytes of hand-worked files, agreement with the
// independent Python reader and writer (sobj.py) in both directions,
// including other byte orders, 4-byte longs and old headers, the header
// messages, and a fuzz run over damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/databases/lookup.h"
#include "core/databases/object_file.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "core/memory/names.h"
#include "core/memory/refcount.h"
#include "db_support.h"

using dbtest::describe;
using dbtest::engine;
using dbtest::run_python;
using dbtest::scratch_dir;

namespace {

std::string read_file(const std::string &p) {
  // An input stream opened on a missing file yields an empty string here, so a file that was not
  // written shows up as a mismatch in the comparison, not as an open error.
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void write_file(const std::string &p, const std::string &bytes) {
  // Opening for output truncates. The header and fuzz tests rely on this: they write shorter
  // contents over the same path, and leftover bytes from the previous case would change the input.
  std::ofstream f(p, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Copies the bytes as the host holds them, so the expected files below come out little-endian only
// on a little-endian machine.
std::string le64(int64_t v) { return std::string(reinterpret_cast<const char *>(&v), 8); }
std::string le32(int32_t v) { return std::string(reinterpret_cast<const char *>(&v), 4); }
// The explicit length is needed because the first byte is NUL: built from the bare literal, the
// string would be empty.
const std::string kHeader("\0S V4-M\x43", 8);

// Interns the name and takes a reference on the child before storing it in slot i. The list must
// already have been allocated with more than i slots.
s_object *child(s_object *list, long i, s_object *v, const char *name, s_evaluator *ev) {
  v->name = const_cast<char *>(make_name(name, ev)->text);
  incr_ref_count(v, 0, nullptr, ev);
  list->value.tree[i] = v;
  return v;
}

// Depth 1 brings in the whole tree, however deeply nested (NestingBound relies on it), while depth
// 0 stops at mode and length. A non-null message fails the test but the object is still returned;
// a read error leaves as s_unwind.
s_object *read_back(const std::string &path, long depth = 1) {
  const char *msg = nullptr;
  s_object *o = read_object_path(path.c_str(), "x", depth, &msg, engine());
  EXPECT_EQ(msg, nullptr) << msg;
  return o;
}

}  // namespace

TEST(ObjectFile, IntegerVectorBytes) {
  s_evaluator *ev = engine();
  s_object *x = alcvec(S_MODE_INTEGER, 2, ev);
  x->value.Long[0] = 1;
  x->value.Long[1] = 2;
  std::string p = scratch_dir() + "/int";
  put_to_file(x, p.c_str(), ev);
  // Header 8, class name length 4, the name with its NUL 8 and padding 4 make 24, so the 8-byte
  // fields start aligned. Mode 2, length 2 and the two values add 32, giving 56.
  std::string want = kHeader + le32(8) + std::string("integer\0", 8) + std::string(4, '\0') +
                     le64(2) + le64(2) + le64(1) + le64(2);
  ASSERT_EQ(want.size(), 56u);
  EXPECT_EQ(read_file(p), want);
  EXPECT_EQ(describe(read_back(p)), "integer:2:2=1,2");
}

TEST(ObjectFile, CharacterVectorBytes) {
  s_evaluator *ev = engine();
  s_object *x = alcvec(S_MODE_CHARACTER, 2, ev);
  x->value.Char[0] = const_cast<char *>("ab");
  x->value.Char[1] = const_cast<char *>("c");
  std::string p = scratch_dir() + "/chr";
  put_to_file(x, p.c_str(), ev);
  // The 10-byte class name needs only 2 bytes of padding to reach offset 24. Then come mode 5,
  // length 2 and the text size 5, which counts both NULs ("ab" takes 3, "c" takes 2). The text
  // ends the file unpadded at 24 + 24 + 5 = 53.
  std::string want = kHeader + le32(10) + std::string("character\0", 10) + std::string(2, '\0') +
                     le64(5) + le64(2) + le64(5) + std::string("ab\0c\0", 5);
  ASSERT_EQ(want.size(), 53u);
  EXPECT_EQ(read_file(p), want);
  EXPECT_EQ(describe(read_back(p)), "character:5:2=\"ab\",\"c\"");
}

TEST(ObjectFile, ListBytes) {
  s_evaluator *ev = engine();
  s_object *x = alcvec(S_MODE_LIST, 1, ev);
  s_object *a = alcvec(S_MODE_INTEGER, 1, ev);
  a->value.Long[0] = 1;
  child(x, 0, a, "a", ev);
  std::string p = scratch_dir() + "/lst";
  put_to_file(x, p.c_str(), ev);
  // After mode 6 and length 1 at offset 24, the children are described in tables: 8 bytes of class
  // names, 2 bytes of element names, then mode 2, length 1 and the file offset of the values. The
  // tables end at 90, so 6 zero bytes bring the child's value to offset 96, the number stored for
  // it.
  std::string want = kHeader + le32(5) + std::string("list\0", 5) + std::string(7, '\0') +
                     le64(6) + le64(1) + le64(8) + std::string("integer\0", 8) + le64(2) +
                     std::string("a\0", 2) + le64(2) + le64(1) + le64(96) + std::string(6, '\0') +
                     le64(1);
  ASSERT_EQ(want.size(), 104u);
  EXPECT_EQ(read_file(p), want);
  EXPECT_EQ(describe(read_back(p)), "list:6:1=[a=integer:2:1=1]");
}

TEST(ObjectFile, HeaderMessages) {
  s_evaluator *ev = engine();
  std::string dir = scratch_dir();
  struct {
    std::string bytes;
    const char *msg;
  } cases[] = {
      {"", "Not an S object"},
      {std::string("\0S DELE\x01", 8), "apparently deleted S object"},
      {std::string("\0X V4-M\x43rest", 12), "Not an S object"},
  };
  // These files are turned down without an unwind: the result is null and the reason comes back
  // through msg. An empty file belongs here, unlike one holding only part of a header.
  for (auto &c : cases) {
    write_file(dir + "/h", c.bytes);
    const char *msg = nullptr;
    EXPECT_EQ(read_object_path((dir + "/h").c_str(), "h", 1, &msg, ev), nullptr);
    ASSERT_NE(msg, nullptr);
    EXPECT_STREQ(msg, c.msg);
  }
  // 1 to 7 bytes: a read error naming the header
  write_file(dir + "/h", std::string("\0S V", 4));
  testing::internal::CaptureStderr();
  const char *msg = nullptr;
  EXPECT_THROW(read_object_path((dir + "/h").c_str(), "h", 1, &msg, ev), s_unwind);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Error in reading: \"data_header\" (object or file h)"), std::string::npos) << err;
}

TEST(ObjectFile, HeaderRecognition) {
  int w;
  // The two accepted headers differ only in bit 0x40 of the last byte, and the reported width goes
  // from 8 to 4 with it. For the results -1 and 0 below, the width is not checked.
  EXPECT_EQ(header_eq(reinterpret_cast<const unsigned char *>("\0S V4-M\x43"), &w), 3);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(header_eq(reinterpret_cast<const unsigned char *>("\0S V4-M\x03"), &w), 3);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(header_eq(reinterpret_cast<const unsigned char *>("\0S data\x01"), &w), -1);
  EXPECT_EQ(header_eq(reinterpret_cast<const unsigned char *>("\0S DELE\x01"), &w), 0);
  EXPECT_EQ(header_eq(reinterpret_cast<const unsigned char *>("\0S V4-M\x80"), &w), 0);
}

// Every mode the engine writes decodes with the independent reader.
TEST(ObjectFile, PythonReadsEngineFiles) {
  s_evaluator *ev = engine();
  s_object *x = alcvec(S_MODE_LIST, 8, ev);
  s_object *i = alcvec(S_MODE_INTEGER, 3, ev);
  i->value.Long[0] = -5;
  i->value.Long[1] = S_INT_NA;
  // Needs more than 32 bits, so a value cut to 4 bytes anywhere on the way would show.
  i->value.Long[2] = 1LL << 40;
  child(x, 0, i, "i", ev);
  s_object *d = alcvec(S_MODE_NUMERIC, 2, ev);
  d->value.Double[0] = 0.1;
  d->value.Double[1] = -1e-300;
  child(x, 1, d, "d", ev);
  s_object *s = alcvec(S_MODE_CHARACTER, 3, ev);
  s->value.Char[0] = const_cast<char *>("x y");
  // An empty string takes up just its NUL in the file, so a reader that skipped empty text would
  // shift the strings after it.
  s->value.Char[1] = const_cast<char *>("");
  s->value.Char[2] = const_cast<char *>("q\"");
  child(x, 2, s, "", ev);
  s_object *l = alcvec(S_MODE_LOGICAL, 2, ev);
  l->value.Long[0] = 1;
  l->value.Long[1] = 0;
  child(x, 3, l, "l", ev);
  s_object *f = alcvec(S_MODE_SINGLE, 1, ev);
  f->value.Float[0] = 0.5f;
  child(x, 4, f, "f", ev);
  s_object *z = alcvec(S_MODE_COMPLEX, 1, ev);
  z->value.Complex[0] = {2.0, -3.0};
  child(x, 5, z, "z", ev);
  s_object *r = alcvec(S_MODE_RAW, 3, ev);
  // The bytes include a zero, so they are copied by count; a string copy would stop early.
  std::memcpy(r->value.Long, "\x01\xff\x00", 3);
  child(x, 6, r, "r", ev);
  s_object *e = alcvec(S_MODE_LIST, 0, ev);
  child(x, 7, e, "e", ev);
  std::string p = scratch_dir() + "/all";
  put_to_file(x, p.c_str(), ev);
  // The object in memory is the reference for both checks. Comparing only the engine's own round
  // trip would miss an error that its writer and reader share.
  std::string py = run_python("describe " + p);
  EXPECT_EQ(py, describe(x));
  EXPECT_EQ(describe(read_back(p)), describe(x));
}

// Files the independent writer makes, in every layout, read correctly.
TEST(ObjectFile, EngineReadsPythonFiles) {
  std::istringstream cases(run_python("cases"));
  std::string c;
  int n = 0;
  while (cases >> c) {
    std::string p = scratch_dir() + "/py-" + c;
    run_python("write " + c + " " + p);
    std::string want = run_python("expect " + c);
    if (c.rfind("old", 0) == 0) want = "integer" + want;  // no class stored: the mode's class
    // Catching the unwind inside the loop lets the remaining layouts run and names the one that
    // failed.
    try {
      EXPECT_EQ(describe(read_back(p)), want) << c;
    } catch (const s_unwind &) {
      ADD_FAILURE() << "read error in case " << c;
    }
    n++;
  }
  // Without this floor the test would pass with nothing checked if the script printed no case
  // names.
  EXPECT_GE(n, 8);
}

TEST(ObjectFile, LazyReadLeavesValuesUnread) {
  s_evaluator *ev = engine();
  s_object *x = alcvec(S_MODE_INTEGER, 4, ev);
  for (long k = 0; k < 4; k++) x->value.Long[k] = k;
  std::string p = scratch_dir() + "/lazy";
  put_to_file(x, p.c_str(), ev);
  // Depth 0 still fills in the mode and length, so a caller must look at the value pointer, not
  // the length, to know whether the elements are present.
  s_object *h = read_back(p, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->mode, S_MODE_INTEGER);
  EXPECT_EQ(h->length, 4);
  EXPECT_EQ(h->value.Long, nullptr);
}

// Damaged files never crash the reader: each read either gives an object
// or stops with the read error.
TEST(ObjectFile, FuzzedFilesFailCleanly) {
  s_evaluator *ev = engine();
  std::string dir = scratch_dir();
  std::vector<std::string> seeds;
  for (const char *c : {"v3", "v3-swapped", "v2-long4", "v1", "old"}) {
    std::string p = dir + "/seed-" + c;
    run_python(std::string("write ") + c + " " + p);
    seeds.push_back(read_file(p));
  }
  // The fixed seed makes the damage repeatable, so a failing iteration can be reached again as
  // long as the seed files and the order of the rng calls stay the same.
  std::mt19937_64 rng(12345);
  int ok = 0, failed = 0;
  std::string p = dir + "/fuzz";
  for (int it = 0; it < 3000; it++) {
    // The five seeds take turns, which gives 600 damaged copies of each layout.
    std::string b = seeds[it % seeds.size()];
    // Kind 0 truncates, kind 1 overwrites bytes with random ones, and kinds 2 and 3 flip single
    // bits, kind 3 then also planting a large byte just after the header.
    int kind = static_cast<int>(rng() % 4);
    if (kind == 0) {
      // The + 1 lets the new size run from 0 up to the full size, so an empty file and an
      // undamaged one can both occur.
      b.resize(rng() % (b.size() + 1));  // truncated
    } else {
      int flips = 1 + static_cast<int>(rng() % 6);
      for (int k = 0; k < flips && !b.empty(); k++) {
        // Starting at 8 spares the header, so the damage gets past the header check and into the
        // fields behind it. For a 56-byte file the position runs from 8 to 55.
        size_t at = 8 + rng() % (b.size() > 8 ? b.size() - 8 : 1);
        if (at >= b.size()) at = b.size() - 1;
        b[at] = kind == 1 ? static_cast<char>(rng()) : static_cast<char>(b[at] ^ (1 << (rng() % 8)));
      }
      if (kind == 3 && b.size() > 16) b[8 + rng() % 8] = '\x7f';  // a huge count
    }
    write_file(p, b);
    testing::internal::CaptureStderr();
    try {
      const char *msg = nullptr;
      s_object *o = read_object_path(p.c_str(), "fuzz", 1, &msg, ev);
      // Walking the whole result makes a wrong length or pointer inside an accepted object show up
      // here. A null result, as for an empty file, also counts as ok.
      if (o) describe(o);
      ok++;
    } catch (const s_unwind &) {
      failed++;
    }
    // Capturing must end on both paths before the next iteration starts it again, so this stands
    // after the catch.
    std::string err = testing::internal::GetCapturedStderr();
    if (!err.empty()) {
      // refused by the byte checks or by the shape checks
      EXPECT_TRUE(err.find("Error in reading") != std::string::npos ||
                  err.find("Bad object in file") != std::string::npos)
          << err;
    }
  }
  // Both outcomes must really occur: a reader refusing everything, or accepting everything, would
  // otherwise pass.
  EXPECT_GT(failed, 100);
  EXPECT_GT(ok, 10);
}

TEST(ObjectFile, DefaultLongWidth) {
  s_int v = 4;
  // The call swaps: it installs the value passed in and hands the previous one back, both as its
  // result and through the pointer.
  s_int old = s_default_sizeofLongInFile(&v);
  EXPECT_EQ(old, 8);
  EXPECT_EQ(v, 8);
  v = 8;
  // This second call checks that 4 had taken effect and also puts the default of 8 back, which
  // later tests in the same process depend on.
  EXPECT_EQ(s_default_sizeofLongInFile(&v), 4);
}

// Nesting is bounded on both sides: the writer refuses what the reader
// would refuse, and everything below the bound round-trips.
TEST(ObjectFile, NestingBound) {
  s_evaluator *ev = engine();
  // Wraps one integer vector in the given number of one-element lists, so the tree has depth + 1
  // levels.
  auto nest = [&](int depth) {
    s_object *x = alcvec(S_MODE_INTEGER, 1, ev);
    x->value.Long[0] = 42;
    for (int k = 0; k < depth; k++) {
      s_object *l = alcvec(S_MODE_LIST, 1, ev);
      child(l, 0, x, "a", ev);
      x = l;
    }
    return x;
  };
  std::string p = scratch_dir() + "/deep";
  s_object *ok = nest(S_READ_MAX_DEPTH - 2);
  put_to_file(ok, p.c_str(), ev);
  s_object *back = read_back(p);
  // Peels off as many lists as nest added, which leaves the innermost integer vector.
  for (int k = 0; k < S_READ_MAX_DEPTH - 2; k++) back = back->value.tree[0];
  EXPECT_EQ(back->value.Long[0], 42);
  testing::internal::CaptureStderr();
  EXPECT_THROW(put_to_file(nest(S_READ_MAX_DEPTH + 5), p.c_str(), ev), s_unwind);
  // Ends the capture and drops the expected error text; left open, it would swallow later output
  // to stderr.
  testing::internal::GetCapturedStderr();
}
