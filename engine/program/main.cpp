/*
 * main.cpp — the engine program: a thin main over the engine library.
 * Everything the program does is in libVorel; this file only hands over
 * the command line.
 */
#include "program/entry.h"

int main(int argc, char **argv) { return tovan_main(argc, argv); }
