// Mapping the data of object files: the threshold, the files that are never
// mapped, damaged files, files changed or removed under a map, writes into
// mapped data, and s_map_data.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/connections/newio.h"
#include "core/databases/db_entries.h"
#include "core/databases/db_mmap.h"
#include "core/databases/db_read.h"
#include "core/databases/db_write.h"
#include "core/databases/db_table.h"
#include "core/databases/lookup.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/match.h"
#include "core/databases/frame_objects.h"
#include "core/databases/object_file.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/mmap.h"
#include "core/memory/refcount.h"
#include "db_support.h"

using dbtest::describe;
using dbtest::engine;
using dbtest::run_python;
using dbtest::scratch_dir;

namespace {

std::string read_file(const std::string &p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void write_file(const std::string &p, const std::string &bytes) {
  std::ofstream f(p, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Sets the mapping threshold for one test and works in evaluation frame 1,
// released at the end (which releases its maps).
struct mapping {
  s_evaluator *ev;
  long prev_frame;
  s_int old;
  explicit mapping(long threshold) : ev(engine()) {
    s_int t = threshold, apply = 1;
    S_mmap_ctl(&t, &apply);
    old = t;
    if (ev->_Frames->length < 1) ev->_Frames->length = 1;
    prev_frame = set_alloc(1, ev);
  }
  void threshold(long t) {
    s_int v = t, apply = 1;
    S_mmap_ctl(&v, &apply);
  }
  ~mapping() {
    clear_alloc(1, ev);
    set_alloc(prev_frame, ev);
    s_int apply = 1;
    S_mmap_ctl(&old, &apply);
  }
};

// Writes n doubles 0.5, 1.5, ... as an object file; returns its path.
std::string numeric_file(const std::string &dir, const char *name, long n, s_evaluator *ev) {
  long old = set_alloc(1, ev);
  s_object *v = alcvec(S_MODE_NUMERIC, n, ev);
  for (long i = 0; i < n; i++) v->value.Double[i] = i + 0.5;
  std::string p = dir + "/" + name;
  put_to_file(v, p.c_str(), ev);
  set_alloc(old, ev);
  return p;
}

s_object *read_path(const std::string &p, s_evaluator *ev) {
  const char *msg = nullptr;
  s_object *o = read_object_path(p.c_str(), "x", 1, &msg, ev);
  EXPECT_NE(o, nullptr) << (msg ? msg : "");
  return o;
}

bool any_mapped(s_object *x) {
  if (x->map) return true;
  if (s_has_components(x->mode) && x->value.tree)
    for (long i = 0; i < x->length; i++)
      if (any_mapped(x->value.tree[i])) return true;
  return false;
}

}  // namespace

TEST(DbMmap, ThresholdDecidesWhatIsMapped) {
  mapping m(8001);
  std::string dir = scratch_dir();
  std::string p = numeric_file(dir, "v", 1000, m.ev);  // 8000 bytes of values
  s_object *x = read_path(p, m.ev);
  EXPECT_EQ(x->map, nullptr);  // one byte below the threshold: read
  m.threshold(8000);
  x = read_path(p, m.ev);
  ASSERT_NE(x->map, nullptr);  // exactly the threshold: mapped
  EXPECT_EQ(x->length, 1000);
  EXPECT_EQ(x->nalloc, 1000);
  EXPECT_EQ(x->value.Double[0], 0.5);
  EXPECT_EQ(x->value.Double[999], 999.5);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(x->value.Double) % 8, 0u);
  EXPECT_EQ(x->map->mtype, S_M_PRIVATE);
  EXPECT_STREQ(x->map->path, p.c_str());
  EXPECT_EQ(x->map->offset % S_page_size(), 0);
}

TEST(DbMmap, OtherByteOrdersAndShortLongsAreReadNotMapped) {
  mapping m(8);
  std::string dir = scratch_dir();
  int mapped_cases = 0;
  for (std::string c : {"v3", "v1", "v3-swapped", "v3-long4", "big-swapped", "big-long4", "old"}) {
    std::string p = dir + "/" + c;
    run_python("write " + c + " " + p);
    std::string want = run_python("expect " + c);
    if (c.rfind("old", 0) == 0) want = "integer" + want;  // no class stored: the mode's class
    s_object *x = read_path(p, m.ev);
    ASSERT_NE(x, nullptr) << c;
    EXPECT_EQ(describe(x), want) << c;
    bool native = c.find("swapped") == std::string::npos && c.find("long4") == std::string::npos &&
                  c.rfind("old", 0) != 0;
    if (!native) {
      EXPECT_FALSE(any_mapped(x)) << c;
    }
    if (native && c != "v1" && any_mapped(x)) mapped_cases++;
  }
  EXPECT_GE(mapped_cases, 1);  // v3 files of native order are mapped
}

TEST(DbMmap, DamagedFilesFailCleanlyWhenMapped) {
  mapping m(8);
  std::string dir = scratch_dir();
  std::vector<std::string> seeds;
  for (const char *c : {"v3", "v1", "big-swapped"}) {
    std::string p = dir + "/seed-" + c;
    run_python(std::string("write ") + c + " " + p);
    seeds.push_back(read_file(p));
  }
  seeds.push_back(read_file(numeric_file(dir, "num", 5000, m.ev)));
  std::mt19937_64 rng(4242);
  int ok = 0, failed = 0;
  std::string p = dir + "/fuzz";
  for (int it = 0; it < 400; it++) {
    std::string b = seeds[it % seeds.size()];
    if (it % 2 == 0) {
      b.resize(rng() % (b.size() + 1));  // truncated
    } else {
      for (int k = 0; k < 3 && b.size() > 9; k++) b[8 + rng() % (b.size() - 8)] ^= static_cast<char>(1 << (rng() % 8));
    }
    write_file(p, b);
    testing::internal::CaptureStderr();
    try {
      const char *msg = nullptr;
      s_object *o = read_object_path(p.c_str(), "fuzz", 1, &msg, m.ev);
      if (o) describe(o);  // touches every value: nothing lies past the end of the file
      ok++;
    } catch (const s_unwind &) {
      failed++;
    }
    testing::internal::GetCapturedStderr();
    if (it % 50 == 49) clear_alloc(1, m.ev);  // releases the maps made so far
  }
  EXPECT_GT(failed, 50);
  EXPECT_GT(ok, 10);
}

TEST(DbMmap, WritesNeverReachTheFile) {
  mapping m(4096);
  std::string dir = scratch_dir();
  std::string p = numeric_file(dir, "v", 5000, m.ev);
  std::string before = read_file(p);
  s_object *x = read_path(p, m.ev);
  ASSERT_NE(x->map, nullptr);
  s_object *fo = get_frame_pointer(1, m.ev);
  set_ref_count(x, 1, m.ev);
  x->frame = fo;
  s_copy_if_needed(x, 1, m.ev);  // as a replacement does before changing data
  for (long i = 0; i < x->length; i += 100) x->value.Double[i] = -1;
  EXPECT_EQ(x->value.Double[100], -1);
  EXPECT_EQ(read_file(p), before);
  s_object *y = read_path(p, m.ev);
  EXPECT_EQ(y->value.Double[100], 100.5);
}

TEST(DbMmap, MappedDataOutliveRemovalAndReplacementOfTheFile) {
  mapping m(4096);
  std::string dir = scratch_dir();
  std::string p = numeric_file(dir, "v", 5000, m.ev);
  s_object *x = read_path(p, m.ev);
  ASSERT_NE(x->map, nullptr);
  // replaced as the database replaces files: a new file renamed over it
  std::string q = numeric_file(dir, "w", 10, m.ev);
  ASSERT_EQ(rename(q.c_str(), p.c_str()), 0);
  EXPECT_EQ(x->value.Double[4999], 4999.5);
  ASSERT_EQ(unlink(p.c_str()), 0);
  double s = 0;
  for (long i = 0; i < x->length; i++) s += x->value.Double[i];
  EXPECT_EQ(s, 5000.0 * 5000.0 / 2);
}

TEST(DbMmap, MapDataFromAStream) {
  mapping m(LONG_MAX);
  std::string dir = scratch_dir();
  std::string p = dir + "/raw";
  std::vector<double> v(1000);
  for (int i = 0; i < 1000; i++) v[i] = i * 2.0;
  write_file(p, std::string(reinterpret_cast<const char *>(v.data()), v.size() * 8));
  S_newio_FILE *f = S_newio_fopen(p.c_str(), "r");
  ASSERT_NE(f, nullptr);
  S_newio_fseek(f, 800, SEEK_SET);
  s_object *x = s_map_data(f, S_MODE_NUMERIC, 500, p.c_str(), m.ev);
  ASSERT_NE(x->map, nullptr);
  EXPECT_EQ(x->length, 500);
  EXPECT_EQ(x->value.Double[0], 200.0);
  EXPECT_EQ(x->value.Double[499], 1198.0);
  EXPECT_EQ(x->map->prot, mmap_protection);  // a writable file
  EXPECT_EQ(S_newio_ftell(f), 800);
  S_newio_fclose(f);  // the map keeps a stream of its own
  EXPECT_EQ(x->value.Double[10], 220.0);
  f = S_newio_fopen(p.c_str(), "r");
  s_object *ro = s_map_data(f, S_MODE_NUMERIC, 10, "/nonexistent/not-writable", m.ev);
  EXPECT_EQ(ro->map->prot, PROT_READ);
  EXPECT_EQ(s_map_data(f, S_MODE_NUMERIC, 0, p.c_str(), m.ev)->length, 0);
  try {
    s_map_data(f, S_MODE_LIST, 1, p.c_str(), m.ev);
    ADD_FAILURE();
  } catch (const s_unwind &) {
    char *msg = get_last_message(nullptr);
    EXPECT_NE(std::string(msg).find("not \"list\""), std::string::npos) << msg;
    free(msg);
  }
  EXPECT_THROW(s_map_data(nullptr, S_MODE_NUMERIC, 1, p.c_str(), m.ev), s_unwind);
  S_newio_fseek(f, 4, SEEK_SET);  // unaligned
  EXPECT_THROW(s_map_data(f, S_MODE_NUMERIC, 1, p.c_str(), m.ev), s_unwind);
  S_newio_fseek(f, 7992, SEEK_SET);  // runs past the end of the file
  EXPECT_THROW(s_map_data(f, S_MODE_NUMERIC, 2, p.c_str(), m.ev), s_unwind);
  S_newio_fclose(f);
}

namespace {
// A fresh directory database attached at position 1.
long attach_chapter(std::string &dir, s_evaluator *ev) {
  if (!ev->_search_data_index || ev->_end_search_data < 1) {
    std::string lib = scratch_dir();
    mkdir((lib + "/.Data").c_str(), 0755);
    mkdir((lib + "/__Meta").c_str(), 0755);
    setenv("SV4_SEARCH_PATH", lib.c_str(), 1);
    testing::internal::CaptureStderr();
    init_search(ev);
    testing::internal::GetCapturedStderr();
  }
  dir = scratch_dir();
  mkdir((dir + "/.Data").c_str(), 0755);
  mkdir((dir + "/__Meta").c_str(), 0755);
  return attach_directory(dir.c_str(), "direct", 1, ev);
}

// The values of an object file read into memory.
std::vector<double> file_values(const std::string &p, s_evaluator *ev) {
  s_int t = LONG_MAX, apply = 1;
  S_mmap_ctl(&t, &apply);
  s_object *x = read_path(p, ev);
  S_mmap_ctl(&t, &apply);
  return std::vector<double>(x->value.Double, x->value.Double + x->length);
}
}  // namespace

TEST(DbMmap, DirectVectorsWriteTheirFile) {
  mapping m(64);
  std::string dir;
  long slot = attach_chapter(dir, m.ev);
  s_object *v = do_direct_vector("dv", S_MODE_NUMERIC, 100, slot, m.ev);
  ASSERT_NE(v, nullptr);
  ASSERT_NE(v->map, nullptr);
  EXPECT_EQ(v->map->mtype, S_M_SHARED);
  EXPECT_EQ(v->length, 100);
  EXPECT_EQ(v->value.Double[99], 0.0);  // made as zeros
  v->value.Double[10] = 7;
  msync(v->map->ptr, v->map->len, MS_SYNC);
  std::vector<double> f = file_values(dir + "/.Data/dv", m.ev);
  ASSERT_EQ(f.size(), 100u);
  EXPECT_EQ(f[10], 7.0);

  // filled with init's values repeated
  s_object *init = alcvec(S_MODE_NUMERIC, 3, m.ev);
  for (int i = 0; i < 3; i++) init->value.Double[i] = i + 1;
  s_object *w = direct_vector(STRING_VECTOR("dw", m.ev), NUMERIC_VECTOR(m.ev, 8), init, blt_in_TRUE,
                              NUMERIC_VECTOR(m.ev, 1));
  ASSERT_NE(w->map, nullptr);
  std::vector<double> want = {1, 2, 3, 1, 2, 3, 1, 2};
  EXPECT_EQ(std::vector<double>(w->value.Double, w->value.Double + 8), want);
  msync(w->map->ptr, w->map->len, MS_SYNC);
  EXPECT_EQ(file_values(dir + "/.Data/dw", m.ev), want);

  // below the threshold: an ordinary vector, stored all the same
  long warnings = n_session_warnings;
  s_object *s = direct_vector(STRING_VECTOR("ds", m.ev), NUMERIC_VECTOR(m.ev, 4), init, blt_in_TRUE,
                              NUMERIC_VECTOR(m.ev, 1));
  EXPECT_EQ(n_session_warnings, warnings + 1);
  EXPECT_EQ(s->map, nullptr);
  EXPECT_EQ(file_values(dir + "/.Data/ds", m.ev), (std::vector<double>{1, 2, 3, 1}));

  EXPECT_THROW(direct_vector(STRING_VECTOR("dx", m.ev), NUMERIC_VECTOR(m.ev, -1), init, blt_in_TRUE,
                             NUMERIC_VECTOR(m.ev, 1)),
               s_unwind);
  EXPECT_THROW(direct_vector(STRING_VECTOR("dx", m.ev), NUMERIC_VECTOR(m.ev, 8), init, blt_in_TRUE,
                             NUMERIC_VECTOR(m.ev, 99)),
               s_unwind);
  testing::internal::CaptureStderr();
  EXPECT_EQ(do_direct_vector("dl", S_MODE_LIST, 8, slot, m.ev), nullptr);
  EXPECT_EQ(get_s_data("dl", "no-such-mode", 8, slot, 1, m.ev), nullptr);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Only non-pointer modes can be mmaped, not \"list\""), std::string::npos) << err;
  EXPECT_NE(err.find("Mode \"no-such-mode\" unknown\n"), std::string::npos) << err;
  s_object *g = get_s_data("dg", "integer", 16, slot, 1, m.ev);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->mode, S_MODE_INTEGER);
  EXPECT_NE(g->map, nullptr);
}

// Direct access to a stored object: read afresh from its file with its
// data mapped shared, so a change to them is in the file; the normal read
// afterwards (cached or not) is not.
TEST(DbMmap, GetDirectSharesTheObjectsFile) {
  mapping m(64);
  std::string dir;
  long slot = attach_chapter(dir, m.ev);
  s_object *x = alcvec(S_MODE_NUMERIC, 50, m.ev);
  for (int i = 0; i < 50; i++) x->value.Double[i] = i;
  put_in_dir("gd", (dir + "/.Data").c_str(), x, slot, m.ev);
  s_object *d = get_direct(STRING_VECTOR("gd", m.ev), NUMERIC_VECTOR(m.ev, 1));
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->map, nullptr);
  EXPECT_EQ(d->map->mtype, S_M_SHARED);
  EXPECT_EQ(d->value.Double[49], 49.0);
  d->value.Double[3] = -1;
  msync(d->map->ptr, d->map->len, MS_SYNC);
  EXPECT_EQ(file_values(dir + "/.Data/gd", m.ev)[3], -1.0);
  // the search list is searched when no database is given
  s_object *e = get_direct(STRING_VECTOR("gd", m.ev), alcvec(S_MODE_NULL, 0, m.ev));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->value.Double[3], -1.0);
  EXPECT_THROW(get_direct(STRING_VECTOR("no.such", m.ev), NUMERIC_VECTOR(m.ev, 1)), s_unwind);
}

// An object cached by a database of the search list is found by identity
// under its name, and removed from that database.
TEST(DbMmap, CachedObjectFoundAndRemovedByIdentity) {
  mapping m(64);
  std::string dir;
  long slot = attach_chapter(dir, m.ev);
  s_object *x = alcvec(S_MODE_NUMERIC, 3, m.ev);
  put_in_dir("fn", (dir + "/.Data").c_str(), x, slot, m.ev);
  s_object *cached = read_in_db(make_name("fn", m.ev), slot, 1, 1, m.ev);
  ASSERT_NE(cached, nullptr);
  long found = -99;
  EXPECT_EQ(db_find_named(&found, cached, "fn", m.ev), 1);
  EXPECT_EQ(found, slot);
  EXPECT_EQ(db_find_named(&found, x, "fn", m.ev), 0);          // a copy is not the object
  EXPECT_EQ(db_find_named(&found, cached, "other", m.ev), 0);  // nor is another name
  EXPECT_EQ(db_find_named(nullptr, nullptr, "fn", m.ev), 0);
  EXPECT_EQ(db_find_named(nullptr, cached, "", m.ev), 0);
  EXPECT_EQ(db_remove_named(&found, cached, "fn", m.ev), 1);
  struct stat st;
  EXPECT_NE(stat((dir + "/.Data/fn").c_str(), &st), 0);  // the file is gone
  EXPECT_EQ(db_remove_named(&found, cached, "fn", m.ev), 0);
}

// The header-only existence test by where code.
TEST(DbMmap, DoSearchByWhereCode) {
  mapping m(64);
  std::string dir;
  long slot = attach_chapter(dir, m.ev);
  put_in_dir("ds1", (dir + "/.Data").c_str(), alcvec(S_MODE_NUMERIC, 2, m.ev), slot, m.ev);
  EXPECT_EQ(S_do_search("ds1", 2), 1);   // search position 1
  EXPECT_EQ(S_do_search("ds1", 0), 1);   // the whole search list
  EXPECT_EQ(S_do_search("ds1", -2), 0);  // the system databases
  EXPECT_EQ(S_do_search("no.such", 0), 0);
  EXPECT_EQ(S_do_search("ds1", 99), 0);  // no such position
  EXPECT_EQ(S_do_search("", 0), 0);
}
