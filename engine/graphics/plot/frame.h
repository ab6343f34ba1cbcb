/*
 * frame.h — what every old-style plotting routine does around its own work:
 * the call word, argument lookup in the argument directory (exact name,
 * unique abbreviation, position), coercion, x-y and time-series arguments,
 * the in-line graphics parameters carried in PAR, the check of unused
 * arguments, the result directory and the chained call, and the message
 * lines "Error in <call>: ...".
 */
#ifndef VOREL_GRAPHICS_PLOT_FRAME_H
#define VOREL_GRAPHICS_PLOT_FRAME_H

#include <string>
#include <vector>

#include "core/interface/fortran/fortran.h"
#include "core/interface/olds.h"
#include "graphics/grz/grz.h"

namespace plot {

long &W(long i);
/* A string copied to the character stack; its offset. */
f_int stack(const std::string &s);

/* What a routine keeps between its call and a later error or interrupt entry. */
struct Saved {
  std::string fname;
  f_int par = 0;     // structure of saved parameter values (0: none)
  bool set = false;  // the values in par still have to be put back
};

/* Call words 1 (error) and 2 (interrupt): put the parameters back; 1 also prints "Error in <name>". */
f_int reentry(f_int word, Saved &st);
/* Puts back the parameters of st when they are still set. */
void restore(Saved &st);

/* A coerced vector: its header on the stack. */
struct Vec {
  long h = 0;
  long n() const { return h ? W(h + 2) : 0; }
  long mode() const { return h ? W(h + 1) : 0; }
  float *r() const { return fort_real(W(h + 3)); }
  long *w() const { return &W(W(h + 3)); }
  std::string s(long i) const { return fort_char(w()[i]); }
  explicit operator bool() const { return h != 0; }
};

/* A real vector kept in C++ (coordinates after the x-y rules). */
struct Reals {
  std::vector<float> v;
  long n() const { return (long)v.size(); }
  float *data() { return v.data(); }
};

class Frame {
 public:
  long d;  // argument directory
  f_int fname;
  std::string name;
  f_int res = 0, rc = 0;
  Saved &st;
  std::vector<std::string> table;  // keywords that decide abbreviations

  Frame(f_int word, Saved &st, std::vector<std::string> table);

  /* Finds a keyword's entry and marks it consumed; 0 when absent (or given as an absent argument). */
  long find(const std::string &kw, bool positional);
  /* Finds PAR (named only) and starts the in-line parameters. */
  void start_par();
  /* Checks the entries nobody consumed; returns 3 after reporting one (parameters put back), else 0. */
  f_int check_unused() { return check_dir(d); }
  /* The same check over any directory (par checks the lists it is given). */
  f_int check_dir(long dir);

  /* Coercions of an entry (Vec with h 0 for an absent one). */
  Vec vec(long e, f_int mode, bool naok);
  /* Logical/integer/real first value or a default. */
  long int_first(long e, f_int mode, long dflt);
  float real_first(long e, float dflt);
  std::string str_first(long e, const std::string &dflt);

  /* x-y arguments: fills x and y; returns 3 after an error message. tsp set when y came from a series. */
  f_int xy(long ex, const std::string &ykw, bool naok, Reals *x, Reals *y, bool *times, float tsp[3],
           long *ey_out = nullptr);

  /* "Error in <name>: msg", parameters put back, 3. */
  f_int error(const std::string &msg);
  /* "Warning in <name>: msg". */
  void warn(const std::string &msg);

  void append(f_int h, const std::string &nm);
  void append_entry(long e);  // an argument entry under its own name
  /* Ends a plain call: parameters put back, the result directory (0 entries: no value). */
  f_int finish();
  /* Ends with a chained call of `next`: PAR and the unused arguments appended after what is there. */
  f_int chain(const std::string &next);
  /* The label of an argument entry (a structure's name), or "". */
  std::string label(long e);
};

/* Helpers over real data. */
f_int real_vector(const float *v, long n);
f_int int_vector(const long *v, long n);
f_int char_vector(const std::vector<std::string> &v);

}  // namespace plot

#endif
