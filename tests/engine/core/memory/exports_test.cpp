// The routines reached by name are found unmangled in the engine library.
#include <dlfcn.h>
#include <gtest/gtest.h>

TEST(Exports, RoutinesReachedByName) {
  // These are plain strings, so the compiler does not notice when a routine is renamed or loses
  // its C linkage; a rename has to be repeated here by hand.
  const char *names[] = {"s_set_ignore_no_free_headers", "S_casefold", "s_set_zero_new_block",
                         "S_c_is_env_removable_char", "S_c_is_env_header_fix",
                         "S_free_new_in_copy_if_needed", "s_set_fix_bug_40784",
                         "s_set_fix_bug_48785", "s_set_fix_bug_31662", "s_ref_count",
                         "s_set_fix_bug_30977", "s_c_frame_names", "S_match", "S_match_list",
                         "S_make_unique", "s_next_prime", "s_c_probes", "mem_size",
                         "S_mem_size_double", "S_max_mem_size", "S_max_mem_size_double",
                         "thread_init", "S_tle_mem_tally_reset", "S_tle_mem_tally_report",
                         "S_tle_mem_tally_report_double", "S_set_tle_mem_tally_trigger_point",
                         "S_set_tle_mem_tally_trigger_point_double", "S_alloc", "alcvec",
                         "S_ok_malloc", "S_ok_calloc", "S_ok_free", "S_ok_realloc", "set_alloc",
                         "Name_lookup", "Name_enter", "Name_unhash", "Index_enter",
                         "Index_lookup", "Index_unhash", "S_token_info"};
  // A null path gives a handle on the running program and the libraries loaded with it, so a
  // symbol is found only if it is in a dynamic symbol table.
  void *self = dlopen(nullptr, RTLD_NOW);
  ASSERT_NE(self, nullptr);
  // EXPECT lets the loop go on after a miss, so one run names every absent routine.
  for (const char *n : names) EXPECT_NE(dlsym(self, n), nullptr) << n;
}
