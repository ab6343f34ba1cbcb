/*
 * datadump.cpp — the data-dump text format and the boot from dump files.
 */
#include "core/parse/datadump.h"

#include <unistd.h>

#include <initializer_list>

long S_boot_restore(s_evaluator *) {
  long n = 0;
  for (const char *f : {"all.Sdata", "meta.Sdata"})
    if (access(f, R_OK) == 0) n++;
  return n;
}
