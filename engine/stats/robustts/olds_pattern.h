/*
 * olds_pattern.h — the one calling pattern of the old-S interface routines
 * of the robust time-series code (zacmfl_, zacmav_, zacmsm_, zargm_, zchb_).
 *
 * A routine describes its declared arguments in a table (name, mode, form,
 * default); OldsCall then looks them up in the argument directory (exact
 * name, unique abbreviation, position), supplies defaults, coerces, rejects
 * surplus or unknown arguments, extracts structure components, allocates
 * results on the work stack, prints the system's messages and assembles the
 * result directory.  Every failure prints its line and makes the routine
 * answer 3; nothing is appended after an error.
 */
#ifndef VOREL_STATS_ROBUSTTS_OLDS_PATTERN_H
#define VOREL_STATS_ROBUSTTS_OLDS_PATTERN_H

#include <string>
#include <vector>

#include "core/s_types.h"

namespace robustts {

enum class Form { Vector, Series, Structure, Matrix };
enum class Need { Required, Default, Optional };

// One declared argument: modes 1 logical, 2 integer, 3 real (ignored for a structure).
struct ArgSpec {
  const char *name;
  f_int mode;
  Form form;
  Need need;
  double dflt;
};

// The name a routine saved at its last call, for the report of code 1.
struct SavedName {
  std::string text;
};

class OldsCall {
 public:
  OldsCall(f_int dir, SavedName &saved, const ArgSpec *specs, int nargs);

  // Lookup, defaults, coercion and the check of surplus arguments; false after an error line.
  bool parse();

  bool given(int k) const { return given_[k]; }        // supplied by the caller
  bool placeholder(int k) const { return data_[k] == 0; }  // optional, absent, no default
  f_int entry(int k) const { return entry_[k]; }      // the argument's header (a structure for series)
  f_int data(int k) const { return data_[k]; }        // the header of its data vector
  long length(int k) const;
  float *reals(int k) const;
  f_int *ints(int k) const;

  // A component of structure argument k, coerced with missing values let through; 0 after
  // "missing structure <name> ".  The component's own entry goes to *entry when asked.
  f_int component(int k, const char *name, f_int *entry = nullptr);

  // Step 7: vectors and matrices (no contents), and deep copies of an argument.
  static f_int real_vector(long n);
  static f_int int_vector(long n);
  static f_int real_matrix(long rows, long cols);
  f_int copy(int k) const;

  // Data of a vector header, or of the "Data" of a structure header.
  static f_int data_vector(f_int header);
  static float *reals_of(f_int header);
  static f_int *ints_of(f_int header);
  static long length_of(f_int header);

  f_int fail(const std::string &msg);  // "Error in <name>: msg"; answers 3
  void warn(const std::string &msg);   // "Warning in <name>: msg"
  void append(const char *name, f_int header);
  f_int finish();  // step 10: the index of the result directory

 private:
  f_int dir_;
  f_int fname_;
  const ArgSpec *specs_;
  int nargs_;
  std::vector<f_int> formals_, entry_, data_;
  std::vector<bool> given_;
  f_int result_ = 0, count_ = 0;
};

// Codes 1 (report the saved name, answer 3) and 2 (answer 3); else the body on the directory.
f_int olds_run(const f_int *arg, SavedName &saved, f_int (*body)(f_int dir, SavedName &saved));

// The interned index of a name on the character stack.
f_int intern(const char *s);

}  // namespace robustts

#endif
