/*
 * entry.cpp — the engine's entry point.  The program's main and embedding
 * clients both come through tovan_main.  Until the session loop exists it
 * only sets up the process-wide services and reports that no prompt is
 * available yet.
 */
#include "program/entry.h"
#include <cstdio>

int tovan_main(int argc, char **argv) {
  (void)argc;
  (void)argv;
  std::fprintf(stderr, "Vorel: the session loop is not built yet; nothing to evaluate.\n");
  return 0;
}
