/*
 * main.cpp — the engine program: a thin main over the engine library.
 * Everything the program does is in libVorel; this file only hands over
 * the command line.  A start-up that cannot begin the session (the
 * library's status 100) ends the program with status 1.
 */
#include "program/entry.h"

int main(int argc, char **argv) {
  s_engine_program = 1;
  int status = tovan_main(argc, argv);
  return status == 100 ? 1 : status;
}
