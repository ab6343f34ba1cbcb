// Headers, buckets and vector allocation.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/parse/tokens.h"
#include "core/memory/heap.h"
#include "core/memory/tally.h"
#include "core/memory/quick_alloc.h"
#include "test_support.h"

using namespace memtest;

TEST(Vector, RoomIsAtLeastFour) {
  s_evaluator *ev = engine();
  push_frame(ev);
  const long cases[][2] = {{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}, {5, 5}, {100, 100}};
  for (auto &c : cases) {
    s_object *v = alcvec(S_MODE_INTEGER, c[0], ev);
    EXPECT_EQ(v->length, c[0]);
    EXPECT_EQ(v->nalloc, c[1]) << "length " << c[0];
    for (long i = 0; i < v->nalloc; i++) EXPECT_EQ(v->value.Long[i], 0);
    EXPECT_EQ(v->Class, token_class(S_MODE_INTEGER, ev));
  }
  pop_frame(ev);
}

TEST(Vector, CharacterSlotsShareTheEmptyString) {
  s_evaluator *ev = engine();
  push_frame(ev);
  s_object *v = alcvec(S_MODE_CHARACTER, 3, ev);
  ASSERT_EQ(v->nalloc, 4);
  for (long i = 0; i < 4; i++) EXPECT_EQ(v->value.Char[i], v->value.Char[0]);
  EXPECT_STREQ(v->value.Char[0], "");
  pop_frame(ev);
}

TEST(Vector, ComponentSlotsHoldNullOrVoid) {
  s_evaluator *ev = engine();
  push_frame(ev);
  s_object *l = alcvec(S_MODE_LIST, 2, ev);
  for (long i = 0; i < l->nalloc; i++) EXPECT_EQ(l->value.tree[i], blt_in_NULL);
  s_object *c = alcvec(S_MODE_CALL, 2, ev);  // calls are code: slots get S_void
  for (long i = 0; i < c->nalloc; i++) EXPECT_EQ(c->value.tree[i], S_void);
  pop_frame(ev);
}

// Small vectors take their data from blocks given back before (the short
// way) or, while the tally is on, from fresh blocks (the long way); either
// way every mode gets the same fresh vector.
TEST(Vector, SmallVectorsOfEveryModeComeFresh) {
  s_evaluator *ev = engine();
  push_frame(ev);
  S_malloc(1, ev);  // the frame's standard block
  struct mode_case {
    int mode;
    long width;
    int why;
  };
  const mode_case modes[] = {{S_MODE_LOGICAL, 8, S_WHY_ATOMIC},   {S_MODE_INTEGER, 8, S_WHY_ATOMIC},
                             {S_MODE_SINGLE, 4, S_WHY_ATOMIC},    {S_MODE_NUMERIC, 8, S_WHY_ATOMIC},
                             {S_MODE_CHARACTER, 8, S_WHY_ATOMIC}, {S_MODE_LIST, 8, S_WHY_RECURSIVE},
                             {S_MODE_CALL, 8, S_WHY_RECURSIVE}};
  int tally_was = tle_mem_tally_on;
  for (int tally : {0, 1}) {
    tle_mem_tally_on = tally;
    s_quick_alloc_recheck();
    for (const mode_case &c : modes) {
      for (long n = 0; n <= 4; n++) {
        for (int round = 0; round < 2; round++) {
          s_object *v = alcvec(c.mode, n, ev);
          SCOPED_TRACE(testing::Message() << "mode " << c.mode << " length " << n << " tally " << tally);
          EXPECT_EQ(v->Type, S_HDR_ORDINARY);
          EXPECT_EQ(v->mode, c.mode);
          EXPECT_EQ(v->length, n);
          EXPECT_EQ(v->nalloc, 4);
          EXPECT_EQ(v->Class, token_class(c.mode, ev));
          EXPECT_EQ(v->frame, nullptr);
          EXPECT_EQ(v->map, nullptr);
          EXPECT_TRUE(in_bucket(v, ev->_cur_frame));
          S_arena *a = s_data_arena(v->value.Long);
          EXPECT_EQ(a->Type, S_ARENA_TYPE);
          EXPECT_EQ(a->block, reinterpret_cast<char *>(v->value.Long));
          EXPECT_EQ(a->self, a);
          EXPECT_EQ(a->size, 4 * c.width);
          EXPECT_EQ(a->frame, ev->_cur_frame);
          EXPECT_EQ(a->ref_count, 0);
          EXPECT_EQ(a->why, c.why);
          char *raw = reinterpret_cast<char *>(v->value.Long);
          for (long i = 0; i < 4; i++) {
            if (c.mode == S_MODE_CHARACTER) {
              EXPECT_EQ(v->value.Char[i], v->value.Char[0]);
              EXPECT_STREQ(v->value.Char[i], "");
            } else if (c.mode == S_MODE_LIST) {
              EXPECT_EQ(v->value.tree[i], blt_in_NULL);
            } else if (c.mode == S_MODE_CALL) {
              EXPECT_EQ(v->value.tree[i], S_void);
            } else {
              for (long k = 0; k < c.width; k++) EXPECT_EQ(raw[i * c.width + k], 0);
            }
          }
          std::memset(raw, 0x5a, static_cast<size_t>(4 * c.width));  // dirty, then give back
          free_block(raw, ev);
          free_header(v, ev);
        }
      }
    }
  }
  tle_mem_tally_on = tally_was;
  s_quick_alloc_recheck();
  pop_frame(ev);
}

TEST(Vector, ModesWithoutData) {
  s_evaluator *ev = engine();
  push_frame(ev);
  s_object *n = alcvec(S_MODE_NULL, 0, ev);
  EXPECT_EQ(n->value.Long, nullptr);
  EXPECT_EQ(n->nalloc, 0);
  EXPECT_THROW(alcvec(S_MODE_NULL, 1, ev), s_unwind);
  char *m = get_last_message(nullptr);
  EXPECT_STREQ(m, "Objects of mode NULL can't have length >0");
  free(m);
  EXPECT_THROW(alcvec(S_MODE_NAME, 1, ev), s_unwind);
  m = get_last_message(nullptr);
  EXPECT_STREQ(m, "\"name\" objects are not vectors & must be created with a name in them");
  free(m);
  EXPECT_THROW(alcvec(S_MODE_INTEGER, -3, ev), s_unwind);
  m = get_last_message(nullptr);
  EXPECT_STREQ(m, "Trying to allocate vector with -3 elements");
  free(m);
  pop_frame(ev);
}

TEST(Vector, SeventySixthHeaderComesFromANewBucket) {
  s_evaluator *ev = engine();
  long f = push_frame(ev);
  s_object *first[75];
  for (int i = 0; i < 75; i++) first[i] = New_vector(ev);
  S_bucket *b = ev->_cur_bucket;
  ASSERT_NE(b, nullptr);
  for (int i = 0; i < 75; i++) EXPECT_TRUE(in_bucket(first[i], f));
  s_object *h76 = New_vector(ev);
  EXPECT_NE(ev->_cur_bucket, b);
  EXPECT_EQ(ev->_cur_bucket->next_bucket, b);
  EXPECT_TRUE(in_bucket(h76, f));
  pop_frame(ev);
}

TEST(Vector, FreedHeaderIsReusedBeforeANewBucket) {
  s_evaluator *ev = engine();
  push_frame(ev);
  s_object *first[75];
  for (int i = 0; i < 75; i++) first[i] = New_vector(ev);
  S_bucket *b = ev->_cur_bucket;
  free_header(first[10], ev);
  EXPECT_EQ(first[10]->Type, S_HDR_FREED);
  s_object *h76 = New_vector(ev);
  EXPECT_EQ(h76, first[10]);
  EXPECT_EQ(ev->_cur_bucket, b);
  EXPECT_EQ(h76->Type, S_HDR_ORDINARY);
  pop_frame(ev);
}

// In a full bucket a small vector takes the header freed last, whole.
TEST(Vector, SmallVectorInAFullBucketTakesAFreedHeader) {
  s_evaluator *ev = engine();
  push_frame(ev);
  S_malloc(1, ev);
  s_object *first = nullptr;
  S_bucket *b = nullptr;
  while (!b || b->next_cell <= S_BUCKET_CELLS - 1) {  // fill the current bucket
    s_object *v = alcvec(S_MODE_NUMERIC, 1, ev);
    if (!first || ev->_cur_bucket != b) first = v;
    b = ev->_cur_bucket;
  }
  first->name = const_cast<char *>("stale");
  first->frame = first;
  S_free_values(first, S_FRAME_NOT_KNOWN, 1, ev);
  ASSERT_EQ(first->Type, S_HDR_FREED);
  s_object *v = alcvec(S_MODE_INTEGER, 3, ev);
  EXPECT_EQ(v, first);
  EXPECT_EQ(ev->_cur_bucket, b);
  EXPECT_EQ(v->Type, S_HDR_ORDINARY);
  EXPECT_EQ(v->mode, S_MODE_INTEGER);
  EXPECT_EQ(v->length, 3);
  EXPECT_EQ(v->nalloc, 4);
  EXPECT_EQ(v->Class, token_class(S_MODE_INTEGER, ev));
  EXPECT_EQ(v->frame, nullptr);
  EXPECT_STREQ(v->name, "");
  for (int i = 0; i < 4; i++) EXPECT_EQ(v->value.Long[i], 0);
  EXPECT_EQ(s_data_arena(v->value.Long)->ref_count, 0);
  pop_frame(ev);
}

TEST(Vector, FreeHeaderOfAnotherFrameDoesNothing) {
  s_evaluator *ev = engine();
  push_frame(ev);
  s_object *h = New_vector(ev);
  push_frame(ev);
  free_header(h, ev);
  EXPECT_EQ(h->Type, S_HDR_ORDINARY);
  pop_frame(ev);
  pop_frame(ev);
}

TEST(Vector, LengthOneConstructors) {
  s_evaluator *ev = engine();
  push_frame(ev);
  EXPECT_EQ(S_LOGICAL_VECTOR(5, ev)->value.Long[0], 1);
  EXPECT_EQ(S_LOGICAL_VECTOR(0, ev)->value.Long[0], 0);
  EXPECT_EQ(S_LOGICAL_VECTOR(S_INT_NA, ev)->value.Long[0], S_INT_NA);
  EXPECT_EQ(S_INTEGER_VECTOR(-7, ev)->value.Long[0], -7);
  EXPECT_EQ(NUMERIC_VECTOR(ev, 2.5)->value.Double[0], 2.5);
  const char *t = "abc";
  EXPECT_EQ(STRING_VECTOR(t, ev)->value.Char[0], t);
  EXPECT_STREQ(STRING_VECTOR(nullptr, ev)->value.Char[0], "");
  s_object *z = S_COMPLEX_VECTOR(ev, 1, -2);
  EXPECT_EQ(z->value.Complex[0].re, 1);
  EXPECT_EQ(z->value.Complex[0].im, -2);
  pop_frame(ev);
}

TEST(Vector, Casefold) {
  char a[] = "Hello, World", b[] = "";
  char *s[] = {a, nullptr, b};
  s_int n = 3, up = 1;
  S_casefold(s, &n, &up);
  EXPECT_STREQ(a, "HELLO, WORLD");
  up = 0;
  S_casefold(s, &n, &up);
  EXPECT_STREQ(a, "hello, world");
}

TEST(Vector, HeaderForObjectInAnOlderFrame) {
  s_evaluator *ev = engine();
  long older = push_frame(ev);
  long newer = push_frame(ev);
  s_object *v = alcvec(S_MODE_NUMERIC, 3, ev);
  int target = static_cast<int>(older);
  s_object *h = s_header_for_object(v, &target, ev);
  EXPECT_TRUE(in_bucket(h, older));
  EXPECT_EQ(ev->_cur_frame, newer);
  EXPECT_EQ(h->value.Double, v->value.Double);
  EXPECT_EQ(h->Type, S_HDR_ORDINARY);
  EXPECT_EQ(h->frame, nullptr);  // a temporary stays one
  pop_frame(ev);
  pop_frame(ev);
}

TEST(Vector, TimeSeries) {
  s_evaluator *ev = engine();
  push_frame(ev);
  s_object *d = alcvec(S_MODE_NUMERIC, 12, ev);
  s_object *ts = alctss(d, ev, 1990, 1990 + 11.0 / 12, 12);
  ASSERT_EQ(ts->mode, S_MODE_STRUCTURE);
  ASSERT_EQ(ts->length, 2);
  EXPECT_EQ(ts->value.tree[0], d);
  EXPECT_STREQ(ts->value.tree[0]->name, ".Data");
  EXPECT_STREQ(ts->value.tree[1]->name, ".Tsp");
  EXPECT_EQ(ts->value.tree[1]->value.Double[2], 12);
  pop_frame(ev);
}

namespace {
S_bucket *header_bucket_of(s_object *h) { return reinterpret_cast<S_bucket_cell *>(h)->bucket; }
}  // namespace

TEST(Vector, HeaderFreedInADeepBucketIsFoundWithoutWalkingTheChain) {
  // Twenty full buckets; a header freed in the oldest one is the next one
  // handed out once the current bucket is full, and the chain stays whole.
  s_evaluator *ev = engine();
  long f = push_frame(ev);
  std::vector<s_object *> all;
  for (int i = 0; i < 20 * 75; i++) all.push_back(New_vector(ev));
  s_object *oldest = all[3];
  free_header(oldest, ev);
  EXPECT_EQ(ev->_cur_bucket->next_bucket, header_bucket_of(oldest));
  s_object *next = New_vector(ev);
  EXPECT_EQ(next, oldest);
  EXPECT_EQ(next->Type, S_HDR_ORDINARY);
  // Every bucket of the frame is still on its chain, each once.
  long buckets = 0;
  for (S_bucket *b = ev->_cur_bucket; b; b = b->next_bucket) {
    if (b->next_bucket) {
      EXPECT_EQ(b->next_bucket->prev_bucket, b);
    }
    buckets++;
  }
  EXPECT_EQ(buckets, 20);
  for (s_object *h : all) EXPECT_TRUE(in_bucket(h, f));
  pop_frame(ev);
}

// The mode tests of object.h read bit masks; they must say what the tables say.
TEST(Vector, ModeMasksAgreeWithTheTables) {
  for (int m = -2; m <= 40; m++) {
    bool in_table = m >= 0 && m <= 20;
    EXPECT_EQ(s_is_atomic_mode(m) != 0, in_table && S_atomic_types[m] != 0) << "mode " << m;
    if (m != S_MODE_STRUCTURE) {
      EXPECT_EQ(s_is_counted_mode(m) != 0, in_table && ref_count_modes[m] != 0) << "mode " << m;
    }
  }
  EXPECT_TRUE(s_is_counted_mode(S_MODE_STRUCTURE));
  // Components: lists, structures, the tokens whose flags say so and every
  // number past the last token.
  for (int m = -2; m <= S_LAST_TOKEN + 10; m++) {
    bool comps = m == S_MODE_LIST || m == S_MODE_STRUCTURE || m > S_LAST_TOKEN ||
                 (m >= S_FIRST_TOKEN && !(S_token_info[m - S_FIRST_TOKEN] & S_TOKEN_NO_COMPONENTS));
    EXPECT_EQ(s_has_components(m) != 0, comps) << "mode " << m;
    if (m >= S_FIRST_TOKEN && m <= S_LAST_TOKEN) {
      EXPECT_EQ(s_is_counted_mode(m) != 0, comps) << "mode " << m;
    } else if (m > 40) {
      EXPECT_FALSE(s_is_counted_mode(m)) << "mode " << m;
    }
  }
}

// The short way of small allocation remembers the options record whose
// seldom-changed settings allow it; starting the tally and a block limit
// below 512 bytes each make it look again, so the long way (tallied,
// limited) is taken at once.
TEST(Vector, QuickAllocationSeesSeldomSettingsChange) {
  s_evaluator *ev = engine();
  push_frame(ev);
  S_malloc(1, ev);  // the frame's standard block
  int tally_was = tle_mem_tally_on;
  tle_mem_tally_on = 0;
  s_quick_alloc_recheck();
  auto small = [&](long mode, long n) {  // made, then given back
    s_object *v = alcvec(mode, n, ev);
    free_block(reinterpret_cast<char *>(v->value.Long), ev);
    free_header(v, ev);
  };
  for (int round = 0; round < 3; round++) small(S_MODE_INTEGER, 1);  // the short way, remembered

  S_tle_mem_tally_reset();  // turns the tally on
  double before = tle_mem_tally.current[0];
  s_object *v = alcvec(S_MODE_INTEGER, 1, ev);
  EXPECT_GT(tle_mem_tally.current[0], before);  // the small vector was tallied
  free_block(reinterpret_cast<char *>(v->value.Long), ev);
  free_header(v, ev);
  tle_mem_tally_on = 0;
  s_quick_alloc_recheck();

  long block_was = ev->_S_options->Max_block;
  for (int round = 0; round < 3; round++) small(S_MODE_NUMERIC, 14);  // 112 bytes, remembered
  ev->_S_options->Max_block = 100;
  s_quick_alloc_recheck();
  small(S_MODE_NUMERIC, 12);  // 96 bytes: within the limit
  EXPECT_THROW(alcvec(S_MODE_NUMERIC, 14, ev), s_unwind);  // 112 bytes: over it
  ev->_S_options->Max_block = 512;  // a limit no small block passes
  s_quick_alloc_recheck();
  small(S_MODE_NUMERIC, 64);
  ev->_S_options->Max_block = block_was;
  s_quick_alloc_recheck();
  tle_mem_tally_on = tally_was;
  s_quick_alloc_recheck();
  pop_frame(ev);
}

// The short ways of small vectors (up to 4 elements, and numbers of up to
// 512 bytes) make what the long way makes: the same header, the same block
// records, data of alcvec zeroed even where the block held other numbers
// before, and the same count of storage in use.
TEST(Vector, ShortWaysMakeWhatTheLongWayMakes) {
  s_evaluator *ev = engine();
  push_frame(ev);
  S_malloc(1, ev);  // the frame's standard block
  int tally_was = tle_mem_tally_on;
  struct made {
    long nalloc, length, mode, size, used, why, frame, ref_count, in_use;
    s_class *cls;
    bool self, zero;
  };
  auto in_use = [] {
    double d = 0;
    S_mem_size_double(&d);
    return static_cast<long>(d);
  };
  // a vector made after one of its size was filled and given back
  auto make = [&](long mode, long n, bool init) {
    s_object *old = alcvec_u(mode, n, ev);
    std::memset(old->value.Long, 0xff, static_cast<size_t>(old->nalloc * (mode == S_MODE_SINGLE ? 4 : 8)));
    free_block(old->value.Long, ev);
    free_header(old, ev);
    long before = in_use();
    s_object *v = init ? alcvec(mode, n, ev) : alcvec_u(mode, n, ev);
    S_arena *a = s_data_arena(v->value.Long);
    const unsigned char *d = reinterpret_cast<const unsigned char *>(v->value.Long);
    long bytes = v->nalloc * (mode == S_MODE_SINGLE ? 4 : 8);
    bool zero = true;
    for (long i = 0; i < bytes; i++) zero = zero && d[i] == 0;
    made m{v->nalloc, v->length, v->mode, a->size, a->used, a->why, a->frame, a->ref_count,
           in_use() - before, v->Class, a->self == a, zero};
    EXPECT_EQ(v->Type, S_HDR_ORDINARY);
    EXPECT_EQ(v->frame, nullptr);
    EXPECT_EQ(v->map, nullptr);
    EXPECT_EQ(a->block, reinterpret_cast<char *>(v->value.Long));
    free_block(v->value.Long, ev);
    free_header(v, ev);
    return m;
  };
  for (long mode : {S_MODE_LOGICAL, S_MODE_INTEGER, S_MODE_SINGLE, S_MODE_NUMERIC}) {
    long most = mode == S_MODE_SINGLE ? 128 : 64;
    for (long n : {1L, 4L, 5L, 17L, most, most + 1}) {
      for (bool init : {true, false}) {
        tle_mem_tally_on = 0;
        s_quick_alloc_recheck();
        made quick = make(mode, n, init);
        S_tle_mem_tally_reset();  // the tally on: the long way
        made slow = make(mode, n, init);
        std::string what = "mode " + std::to_string(mode) + " length " + std::to_string(n);
        EXPECT_EQ(quick.nalloc, slow.nalloc) << what;
        EXPECT_EQ(quick.nalloc, n < 4 ? 4 : n) << what;
        EXPECT_EQ(quick.length, slow.length) << what;
        EXPECT_EQ(quick.mode, slow.mode) << what;
        EXPECT_EQ(quick.cls, slow.cls) << what;
        EXPECT_EQ(quick.size, slow.size) << what;
        EXPECT_EQ(quick.used, slow.used) << what;
        EXPECT_EQ(quick.why, slow.why) << what;
        EXPECT_EQ(quick.frame, slow.frame) << what;
        EXPECT_EQ(quick.ref_count, slow.ref_count) << what;
        EXPECT_EQ(quick.self, slow.self) << what;
        if (init) {  // alcvec_u leaves the numbers to its caller
          EXPECT_TRUE(quick.zero) << what;
          EXPECT_TRUE(slow.zero) << what;
        }
        EXPECT_EQ(quick.in_use, slow.in_use) << what;
        EXPECT_EQ(quick.in_use, quick.size) << what;
      }
    }
  }
  tle_mem_tally_on = tally_was;
  s_quick_alloc_recheck();
  pop_frame(ev);
}
