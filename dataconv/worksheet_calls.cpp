// Cell notes of worksheet outputs: texts the client attaches to a
// variable for its heading cell, kept in the transfer pool with the
// dictionary.  (The worksheet reader and writers export the other worksheet
// calls themselves.)
#include "dcv.h"

using namespace dcv;

extern "C" {

// Kind 1: the note of the variable's heading cell; other kinds: its second
// note.  A null text clears it.
DCV_API int DCV_SetWksCellNote(int h, int index, const char *text, int kind) {
  return guarded(h, -1, [&](td *t) -> int {
    dict_var *v;
    if (dictbynumb(t, index, &v) < 0) return -1;
    const char *copy = nullptr;
    if (text) {
      if (Tpool_init(t) != 0) return -1;
      copy = Pool_strdup(t, text);
    }
    (kind == 1 ? v->cell_note : v->cell_note2) = copy;
    return 0;
  });
}

}  // extern "C"
