// Memory maps: records, frame tables, per-file counters, copies, moves,
// frame release and the reports.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/connections/newio.h"
#include "core/databases/frame_objects.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/signals.h"
#include "core/evaluator/match.h"
#include "core/memory/append.h"
#include "core/memory/index_table.h"
#include "core/memory/mmap.h"
#include "core/memory/move.h"
#include "core/memory/refcount.h"
#include "test_support.h"

using namespace memtest;

namespace {

// A scratch file of n doubles 0, 1, 2, ... (page-aligned start).
std::string data_file(long n) {
  char name[] = "/tmp/vorel-mmap-XXXXXX";
  int fd = mkstemp(name);
  std::vector<double> v(n);
  for (long i = 0; i < n; i++) v[i] = static_cast<double>(i);
  EXPECT_EQ(write(fd, v.data(), n * 8), n * 8);
  close(fd);
  return name;
}

S_newio_FILE *open_stream(const std::string &path, const char *mode = "r") {
  return S_newio_fopen(path.c_str(), mode);
}

bool fd_open(int fd) { return fcntl(fd, F_GETFD) != -1; }

bool in_table(s_mmap_struct *m, long frame, s_evaluator *ev) {
  return index_lookup(reinterpret_cast<s_index>(m->ptr), get_frame_map(frame, ev), nullptr) ==
         reinterpret_cast<s_index>(m);
}

// A numeric vector over a fresh private map of the whole file.
s_object *mapped_vector(S_newio_FILE *f, const std::string &path, long n, s_evaluator *ev) {
  s_mmap_struct *m = alloc_mmap(n * 8, PROT_READ | PROT_WRITE, mmap_flags, f, 0, path.c_str(), ev);
  s_object *v = alcvec(S_MODE_NUMERIC, 0, ev);
  v->value.Double = static_cast<double *>(m->ptr);
  v->length = v->nalloc = n;
  v->map = m;
  return v;
}

double file_value(const std::string &path, long i) {
  int fd = open(path.c_str(), O_RDONLY);
  double d = -1;
  EXPECT_EQ(pread(fd, &d, 8, i * 8), 8);
  close(fd);
  return d;
}

}  // namespace

TEST(Mmap, ThresholdControl) {
  engine();
  mem_init();
  EXPECT_GT(S_page_size(), 0);
  s_int saved = mmap_threshold;
  s_int t = 4096, apply = 0;
  S_mmap_ctl(&t, &apply);  // apply 0: nothing happens
  EXPECT_EQ(t, 4096);
  EXPECT_EQ(mmap_threshold, saved);
  apply = 1;
  t = -1;  // a negative value only reports
  S_mmap_ctl(&t, &apply);
  EXPECT_EQ(t, saved);
  EXPECT_EQ(mmap_threshold, saved);
  t = 4096;
  S_mmap_ctl(&t, &apply);
  EXPECT_EQ(t, saved);
  EXPECT_EQ(mmap_threshold, 4096);
  t = saved;
  S_mmap_ctl(&t, &apply);
  EXPECT_EQ(mmap_threshold, saved);
}

TEST(Mmap, FileMapsAreCountedAndTheLastReleaseClosesTheFile) {
  s_evaluator *ev = engine();
  long frame = push_frame(ev);
  std::string path = data_file(2048);
  S_newio_FILE *f = open_stream(path);
  int fd = S_newio_fileno(f);
  s_mmap_struct *a = alloc_mmap(8192, PROT_READ, mmap_flags, f, 0, path.c_str(), ev);
  s_mmap_struct *b = alloc_mmap(4096, PROT_READ, mmap_flags, f, 4096, path.c_str(), ev);
  EXPECT_EQ(a->frame, frame);
  EXPECT_EQ(a->mtype, S_M_PRIVATE);
  EXPECT_STREQ(a->path, path.c_str());
  EXPECT_EQ(b->tag, a->tag + 1);
  EXPECT_EQ(static_cast<double *>(b->ptr)[0], 512.0);
  EXPECT_TRUE(in_table(a, frame, ev));
  EXPECT_EQ(s_map_counters_of(fd), 2);
  EXPECT_EQ(need_map(a, ev), 0);  // counted already
  no_longer_need_map(a, ev);
  EXPECT_EQ(s_map_counters_of(fd), 1);
  EXPECT_TRUE(fd_open(fd));  // b still maps the file
  EXPECT_FALSE(in_table(a, frame, ev));
  no_longer_need_map(b, ev);
  EXPECT_EQ(s_map_counters_of(fd), 0);
  EXPECT_FALSE(fd_open(fd));
  S_ok_free(a, ev);
  S_ok_free(b, ev);
  pop_frame(ev);
  unlink(path.c_str());
}

TEST(Mmap, BadKindsAndDuplicateAddressesAreRefused) {
  s_evaluator *ev = engine();
  push_frame(ev);
  static double memory[16];
  EXPECT_THROW(alloc_mmap(128, PROT_READ, 3, nullptr, 0, reinterpret_cast<const char *>(memory), ev),
               s_unwind);
  s_mmap_struct *m = alloc_mmap(128, PROT_READ, 2, nullptr, 0, reinterpret_cast<const char *>(memory), ev);
  EXPECT_STREQ(m->path, "<direct memory map>");
  EXPECT_THROW(record_map(m, S_MAP_ADD, ev), s_unwind);
  long warnings = n_session_warnings;
  record_map(m, S_MAP_DROP, ev);
  EXPECT_EQ(n_session_warnings, warnings);
  record_map(m, S_MAP_DROP, ev);  // a second drop only warns
  EXPECT_EQ(n_session_warnings, warnings + 1);
  EXPECT_THROW(record_map(m, S_MAP_USE, ev), s_unwind);
  EXPECT_THROW(record_map(m, S_MAP_COPY, ev), s_unwind);
  S_ok_free(m, ev);
  pop_frame(ev);
}

TEST(Mmap, ReleasingTheFrameUnmapsAndMovedMapsSurvive) {
  s_evaluator *ev = engine();
  long outer = push_frame(ev);
  std::string path = data_file(1024);
  S_newio_FILE *f = open_stream(path);
  int fd = S_newio_fileno(f);
  push_frame(ev);
  s_object *gone = mapped_vector(f, path, 512, ev);
  s_object *kept = mapped_vector(f, path, 1024, ev);
  (void)gone;
  EXPECT_EQ(s_map_counters_of(fd), 2);
  set_alloc(outer, ev);
  move_mapped_data(kept, ev);  // the value goes to the caller's frame
  EXPECT_EQ(kept->map->frame, outer);
  EXPECT_TRUE(in_table(kept->map, outer, ev));
  set_alloc(outer + 1, ev);
  pop_frame(ev);
  EXPECT_EQ(s_map_counters_of(fd), 1);
  EXPECT_EQ(kept->value.Double[1023], 1023.0);
  pop_frame(ev);
  EXPECT_EQ(s_map_counters_of(fd), 0);
  EXPECT_FALSE(fd_open(fd));
  unlink(path.c_str());
}

TEST(Mmap, ReturningAMappedValueMovesItsMap) {
  s_evaluator *ev = engine();
  long caller = push_frame(ev);
  std::string path = data_file(1024);
  S_newio_FILE *f = open_stream(path);
  long callee = push_frame(ev);
  s_object *v = mapped_vector(f, path, 1024, ev);
  s_object *fo = get_frame_pointer(callee, ev);
  set_alloc(caller, ev);
  s_object *moved = move_value(v, callee, ev);
  deref_frame(callee, ev);
  cleanup_value(moved, callee, fo, 1, ev);
  clear_alloc(callee, ev);
  ev->_Frames->length = caller;
  ev->_Nframe = caller;
  ev->_Local_data = get_frame_pointer(caller, ev);
  EXPECT_EQ(moved->map->frame, caller);
  EXPECT_TRUE(in_table(moved->map, caller, ev));
  EXPECT_EQ(moved->value.Double[1000], 1000.0);
  pop_frame(ev);
  unlink(path.c_str());
}

TEST(Mmap, ReferenceCounts) {
  s_evaluator *ev = engine();
  long frame = push_frame(ev);
  std::string path = data_file(512);
  s_object *v = mapped_vector(open_stream(path), path, 512, ev);
  s_object *fo = get_frame_pointer(frame, ev);
  incr_ref_count(v, 0, fo, ev);
  incr_ref_count(v, 0, fo, ev);
  EXPECT_EQ(get_ref_count(v, ev), 2);
  EXPECT_EQ(v->frame, fo);
  EXPECT_EQ(get_storage_frame(v, ev), frame);
  EXPECT_THROW(decr_map_ref(v, 0, 3, ev), s_unwind);
  EXPECT_EQ(decr_map_ref(v, 1, 1, ev), 0);
  EXPECT_EQ(get_ref_count(v, ev), 1);
  s_object *plain = alcvec(S_MODE_NUMERIC, 1, ev);
  EXPECT_THROW(incr_map_ref(plain, nullptr, ev), s_unwind);
  EXPECT_EQ(decr_map_ref(v, 1, 1, ev), 1);  // released with its last reference
  EXPECT_EQ(v->map, nullptr);
  pop_frame(ev);
  unlink(path.c_str());
}

TEST(Mmap, CopiesMapTheSamePagesAndNeverWriteTheFile) {
  s_evaluator *ev = engine();
  push_frame(ev);
  const long n = 3000;  // more than one page of doubles
  std::string path = data_file(n);
  s_object *v = mapped_vector(open_stream(path), path, n, ev);
  // A copy that is then changed: the change stays in memory.
  s_object *c = copy_lev(v, 0, nullptr, ev);
  ASSERT_NE(c->map, nullptr);
  EXPECT_EQ(c->map->mtype, S_M_COPY);
  EXPECT_NE(c->value.Double, v->value.Double);
  c->value.Double[7] = -1;
  EXPECT_EQ(v->value.Double[7], 7.0);
  EXPECT_EQ(file_value(path, 7), 7.0);
  // A part: data ending exactly at the end of the map is accepted.
  void *data = nullptr;
  double *tail = v->value.Double + n - 10;
  s_mmap_struct *m = copy_mmap(v->map, tail, &data, 10, 8, ev);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(static_cast<double *>(data)[9], n - 1.0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 8, 0u);
  long warnings = n_session_warnings;
  EXPECT_EQ(copy_mmap(v->map, tail, &data, 11, 8, ev), nullptr);  // one element past the end
  EXPECT_EQ(n_session_warnings, warnings + 1);
  EXPECT_THROW(copy_mmap(v->map, reinterpret_cast<char *>(tail) + 4, &data, 2, 8, ev), s_unwind);
  EXPECT_EQ(copy_mmap(m, data, &data, 1, 8, ev), nullptr);  // a copy is not copied again
  // A mapped target changed through the copy-on-write path.
  s_object *t = mapped_vector(open_stream(path), path, n, ev);
  set_ref_count(t, 1, ev);
  s_copy_if_needed(t, 1, ev);
  EXPECT_NE(t->map->mtype, S_M_PRIVATE);
  t->value.Double[0] = 42;
  EXPECT_EQ(file_value(path, 0), 0.0);
  pop_frame(ev);
  unlink(path.c_str());
}

TEST(Mmap, AppendingMovesTheDataOutOfTheMap) {
  s_evaluator *ev = engine();
  push_frame(ev);
  std::string path = data_file(600);
  s_object *v = mapped_vector(open_stream(path), path, 600, ev);
  s_object *c = copy_lev(v, 0, nullptr, ev);
  set_ref_count(c, 1, ev);
  double extra = 600;
  append_data(c, 600, 1, &extra, ev);
  EXPECT_EQ(c->map, nullptr);
  EXPECT_EQ(c->length, 601);
  EXPECT_EQ(c->value.Double[599], 599.0);
  EXPECT_EQ(c->value.Double[600], 600.0);
  EXPECT_EQ(get_ref_count(c, ev), 1);
  pop_frame(ev);
  unlink(path.c_str());
}

namespace {
s_index notified = 0;
void note_release(s_index tag) { notified = tag; }
}  // namespace

TEST(Mmap, DirectMapsNotifyOnRelease) {
  s_evaluator *ev = engine();
  push_frame(ev);
  static double memory[5] = {1, 2, 3, 4, 5};
  s_object *v = s_direct_map(memory, S_MODE_NUMERIC, 5, nullptr, ev);
  EXPECT_EQ(v->length, 5);
  EXPECT_EQ(v->value.Double[4], 5.0);
  EXPECT_EQ(set_map_notify(v, note_release, ev), v->map);
  s_index tag = v->map->tag;
  s_object *dump = s_dump_map(nullptr);
  ASSERT_GE(dump->length, 7);
  EXPECT_STREQ(dump->value.Char[0], "40");
  EXPECT_STREQ(dump->value.Char[5], "direct");
  EXPECT_STREQ(dump->value.Char[6], "<Memory map>");
  EXPECT_THROW(s_direct_map(memory, S_MODE_LIST, 1, nullptr, ev), s_unwind);
  EXPECT_THROW(set_map_notify(alcvec(S_MODE_NUMERIC, 1, ev), note_release, ev), s_unwind);
  notified = 0;
  pop_frame(ev);
  EXPECT_EQ(notified, tag);
  EXPECT_EQ(memory[2], 3.0);  // outside memory is never unmapped
}

TEST(Mmap, ReportOfAnObjectsMap) {
  s_evaluator *ev = engine();
  push_frame(ev);
  s_object *r = s_c_mmap(alcvec(S_MODE_NUMERIC, 3, ev));
  EXPECT_EQ(r->value.tree[0]->length, 0);
  EXPECT_EQ(r->value.tree[1]->length, 0);
  std::string path = data_file(512);
  s_object *v = mapped_vector(open_stream(path), path, 512, ev);
  r = s_c_mmap(v);
  EXPECT_STREQ(r->value.tree[0]->value.Char[0], path.c_str());
  s_int *info = r->value.tree[1]->value.Long;
  EXPECT_EQ(info[0], static_cast<s_int>(reinterpret_cast<uintptr_t>(v->value.Long)));
  EXPECT_EQ(info[1], 4096);
  EXPECT_EQ(info[2], 0);
  EXPECT_EQ(info[3], PROT_READ | PROT_WRITE);
  EXPECT_EQ(info[4], 16386);
  EXPECT_EQ(info[5], static_cast<s_int>(getpid()));
  pop_frame(ev);
  unlink(path.c_str());
}

TEST(Mmap, RemoveAllMapReleasesEveryMapOfAFile) {
  s_evaluator *ev = engine();
  push_frame(ev);
  std::string path = data_file(1024);
  S_newio_FILE *f = open_stream(path);
  int fd = S_newio_fileno(f);
  alloc_mmap(4096, PROT_READ, mmap_flags, f, 0, path.c_str(), ev);
  push_frame(ev);
  alloc_mmap(4096, PROT_READ, mmap_flags, f, 4096, path.c_str(), ev);
  EXPECT_EQ(s_map_counters_of(fd), 2);
  removeAllMap(path.c_str());
  EXPECT_EQ(s_map_counters_of(fd), 0);
  EXPECT_FALSE(fd_open(fd));
  pop_frame(ev);
  pop_frame(ev);
  unlink(path.c_str());
}

TEST(Mmap, SharedMapsGrowWithTheirFile) {
  s_evaluator *ev = engine();
  push_frame(ev);
  std::string path = data_file(8);  // a length word, then 7 values
  S_newio_FILE *f = open_stream(path, "r+");
  s_mmap_struct *m = alloc_mmap(64, PROT_READ | PROT_WRITE, MAP_SHARED, f, 0, path.c_str(), ev);
  EXPECT_EQ(m->mtype, S_M_SHARED);
  s_object *v = alcvec(S_MODE_NUMERIC, 0, ev);
  v->value.Double = static_cast<double *>(m->ptr) + 1;
  v->length = v->nalloc = 7;
  v->map = m;
  s_object *u = unshare_direct_vector(v);
  EXPECT_NE(u->map, v->map);
  EXPECT_EQ(u->value.Double[6], 7.0);
  EXPECT_THROW(unshare_direct_vector(u), s_unwind);
  EXPECT_EQ(set_length_mapped(u, 9, ev), 0);  // a private map cannot grow
  EXPECT_THROW(set_length_mapped(v, -1, ev), s_unwind);
  ASSERT_EQ(set_length_mapped(v, 9, ev), 1);
  EXPECT_EQ(v->length, 9);
  v->value.Double[8] = 99;
  EXPECT_EQ(v->value.Double[6], 7.0);
  msync(v->map->ptr, v->map->len, MS_SYNC);
  EXPECT_EQ(file_value(path, 9), 99.0);
  s_int word = 0;
  std::memcpy(&word, reinterpret_cast<char *>(v->value.Double) - 8, 8);
  EXPECT_EQ(word, 9);
  pop_frame(ev);
  unlink(path.c_str());
}

TEST(Mmap, ClosingAFileUnmapsItsMapsExactlyOnce) {
  s_evaluator *ev = engine();
  push_frame(ev);
  std::string path = data_file(1024);
  S_newio_FILE *f = open_stream(path);
  int fd = S_newio_fileno(f);
  s_object *v = mapped_vector(f, path, 512, ev);
  EXPECT_EQ(s_need_map(v), blt_in_TRUE);
  EXPECT_EQ(s_need_map(alcvec(S_MODE_NUMERIC, 1, ev)), blt_in_FALSE);
  s_mmap_struct *m = v->map;
  close_file_maps(fd, ev);
  EXPECT_EQ(s_map_counters_of(fd), 0);
  EXPECT_TRUE(fd_open(fd));  // the descriptor stays with whoever gave it up
  long warnings = n_session_warnings;
  no_longer_need_map(m, ev);  // already unmapped: nothing is unmapped again
  EXPECT_EQ(n_session_warnings, warnings);
  v->map = nullptr;
  S_ok_free(m, ev);
  S_newio_fclose(f);
  EXPECT_NO_THROW(s_dump_map(blt_in_TRUE));
  pop_frame(ev);
  unlink(path.c_str());
}

// A file cut short under its maps: a fault is taken only inside a live
// file map, which becomes zero pages and stays dead; the other maps that
// reach past the new end go with it, those inside the file stay.
TEST(Mmap, FaultsInACutFileAreTakenOnlyInsideItsLiveMaps) {
  s_evaluator *ev = engine();
  push_frame(ev);
  std::string path = data_file(4096);  // 8 pages of doubles
  S_newio_FILE *f = open_stream(path);
  s_object *v = mapped_vector(f, path, 4096, ev);
  s_mmap_struct *m = v->map;
  s_map_label(m, "big");
  s_mmap_struct *past = alloc_mmap(8192, PROT_READ, mmap_flags, f, 16384, path.c_str(), ev);
  s_mmap_struct *inside = alloc_mmap(4096, PROT_READ, mmap_flags, f, 0, path.c_str(), ev);
  ASSERT_EQ(truncate(path.c_str(), 4096), 0);
  char buf[64];
  s_map_fault_clear(buf, sizeof buf);  // nothing pending from before
  long before = s_map_fault_count();
  double local = 0;
  EXPECT_EQ(s_map_fault_take(&local), 0);  // not a map: the fault stays fatal
  EXPECT_EQ(s_map_fault_take(static_cast<char *>(m->ptr) + m->len), 0);  // just past the map
  EXPECT_EQ(s_map_fault_pending(), 0);
  EXPECT_EQ(s_map_fault_take(static_cast<char *>(m->ptr) + 3 * 4096 + 8), 1);
  EXPECT_EQ(s_map_fault_pending(), 1);
  EXPECT_EQ(s_map_fault_count(), before + 1);
  EXPECT_TRUE(s_map_is_dead(m));
  EXPECT_EQ(v->value.Double[2000], 0.0);  // zero pages now, readable
  EXPECT_EQ(v->value.Double[1], 0.0);     // the whole map, the page still in the file too
  EXPECT_EQ(s_map_fault_take(static_cast<char *>(m->ptr) + 8), 0);  // dead: not taken again
  s_map_fault_clear(buf, sizeof buf);
  EXPECT_STREQ(buf, "big");
  EXPECT_EQ(s_map_fault_pending(), 0);
  EXPECT_FALSE(s_map_is_dead(past));
  EXPECT_EQ(s_map_kill_cut(), 1);  // the map past the end goes, the one inside stays
  EXPECT_TRUE(s_map_is_dead(past));
  EXPECT_FALSE(s_map_is_dead(inside));
  EXPECT_EQ(static_cast<double *>(inside->ptr)[511], 511.0);
  EXPECT_EQ(s_map_fault_pending(), 0);  // killed maps report nothing by themselves
  // a copy of part of a dead map would map the cut file again
  void *data = nullptr;
  try {
    copy_mmap(m, v->value.Double + 8, &data, 16, 8, ev);
    ADD_FAILURE() << "a dead map was copied";
  } catch (s_unwind &) {
  }
  EXPECT_NE(std::string(ev->_last_error_message).find("the file of object \"big\" was cut short"),
            std::string::npos);
  // a refused write names the map its buffer lies in
  EXPECT_EQ(s_map_fault_in(&local, sizeof local), 0);
  EXPECT_EQ(s_map_fault_in(inside->ptr, 8), 1);
  s_map_fault_clear(buf, sizeof buf);
  EXPECT_EQ(std::string(buf), path.substr(path.rfind('/') + 1));  // unnamed: the file's name
  // dead maps are released as any other
  for (s_mmap_struct *x : {m, past, inside}) {
    no_longer_need_map(x, ev);
    S_ok_free(x, ev);
  }
  v->map = nullptr;
  pop_frame(ev);
  unlink(path.c_str());
}

// The handler itself: a read past the end of a cut file is taken as a
// fault of its map (and waits as a pending signal); before, the process
// ended with a bus error.
TEST(Mmap, ABusErrorInACutMapIsTakenByTheHandler) {
  s_evaluator *ev = engine();
  push_frame(ev);
  signal_init();
  std::string path = data_file(4096);
  S_newio_FILE *f = open_stream(path);
  s_object *v = mapped_vector(f, path, 4096, ev);
  s_map_label(v->map, "cut");
  ASSERT_EQ(truncate(path.c_str(), 4096), 0);
  volatile double *d = v->value.Double;
  EXPECT_EQ(d[10], 10.0);   // the page still in the file
  EXPECT_EQ(d[3000], 0.0);  // faults: the map is made zero pages
  EXPECT_TRUE(s_map_is_dead(v->map));
  EXPECT_EQ(s_map_fault_pending(), 1);
  char buf[64];
  s_map_fault_clear(buf, sizeof buf);
  EXPECT_STREQ(buf, "cut");
  drop_pending_signal(SIGBUS);
  no_longer_need_map(v->map, ev);
  S_ok_free(v->map, ev);
  v->map = nullptr;
  pop_frame(ev);
  unlink(path.c_str());
}
