/*
 * asan_default_options.c — the run-time options of the address-checked
 * build (make asan), linked into every program of that build.
 *
 * The sanitizer reads them whatever environment a program is started in:
 * the engine is often started with a clean environment (by its tests, by
 * lineed, by scripts), which would lose ASAN_OPTIONS.  No leak report: the
 * session keeps its start-up tables until the process ends.  An allocation
 * the heap cannot meet returns null as the C library's does, so that the
 * programs' own answer to running out of memory is what is checked.
 */
__attribute__((visibility("default"), used)) const char *__asan_default_options(void) {
  return "detect_leaks=0:allocator_may_return_null=1";
}
