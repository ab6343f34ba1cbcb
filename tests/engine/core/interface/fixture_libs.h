/* fixture_libs.h — builds the test libraries (C twice, Fortran with 64-bit
 * INTEGER) once per test program into a temporary directory. */
#ifndef VOREL_TEST_FIXTURE_LIBS_H
#define VOREL_TEST_FIXTURE_LIBS_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

/* Compiles three shared libraries into a fresh temporary directory and shares them between tests
   through one function-local instance. The first get() runs the compilers, later calls reuse the
   result, and the directory is removed at normal exit. Callers check ok before using a path, since
   it turns true only after the last compile command succeeds. */
struct FixtureLibs {
  std::string dir, c1, c2, ftn;
  bool ok = false;

  static FixtureLibs &get() {
    static FixtureLibs libs;
    static bool built = (libs.build(), true);
    (void)built;
    return libs;
  }
  ~FixtureLibs() {
    if (!dir.empty()) (void)!system(("rm -rf " + dir).c_str());
  }

 private:
  void build() {
    FixtureLibs &f = *this;
    char tmpl[] = "/tmp/vorel_ffi_XXXXXX";
    if (!mkdtemp(tmpl)) return;
    f.dir = tmpl;
    std::string src = std::string(VOREL_TEST_DIR) + "/fixtures/";
    f.c1 = f.dir + "/libffifix1.so";
    f.c2 = f.dir + "/libffifix2.so";
    f.ftn = f.dir + "/libffiftn.so";
    /* One C source gives both libraries; WHICH lets which_lib report the one that answered. */
    std::string cmds[] = {
        "cc -O1 -shared -fPIC -DWHICH=1 -o " + f.c1 + " " + src + "ffi_fixture.c",
        "cc -O1 -shared -fPIC -DWHICH=2 -o " + f.c2 + " " + src + "ffi_fixture.c",
        "gfortran -O1 -shared -fPIC -fdefault-integer-8 -o " + f.ftn + " " + src + "ffi_fixture.f90",
    };
    for (auto &c : cmds)
      if (system(c.c_str()) != 0) return;
    f.ok = true;
  }
};

#endif
