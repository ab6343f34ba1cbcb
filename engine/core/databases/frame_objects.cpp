/*
 * frame_objects.cpp — frame objects and storage frame numbers, and the
 * length bound check of new and grown vectors.
 *
 * Evaluation frames are found through the evaluator's frame list
 * `_Frames` (entry n-1 is the frame object of frame n); the session,
 * meta-data and permanent frames have their own objects.  Database frames
 * come with the object databases.
 */
#include "core/databases/frame_objects.h"

#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/coerce.h"
#include "core/parse/tokens.h"

long reload_flag = 0;

long which_frame(s_object *frame, long, s_evaluator *ev) {
  if (!frame) return S_FRAME_NULL_POINTER;
  if (frame == ev->_Local_data && ev->_Local_data) return ev->_Nframe;
  if (frame == cons_frame) return S_FRAME_PERMANENT;
  if (frame == frame0) return S_FRAME_SESSION;
  if (frame == meta0) return S_FRAME_META;
  if (frame == alias_frame || frame == loop_variable_frame) return ev->_cur_frame;
  if (!ev->_Frames) S_terminate("Invalid assignment outside evaluation");
  s_object *frames = ev->_Frames;
  long room = frames->nalloc > frames->length ? frames->nalloc : frames->length;
  for (long n = 1; n <= room; n++)
    if (frames->value.tree && frames->value.tree[n - 1] == frame) return n;
  return S_FRAME_NOT_KNOWN;
}

s_object *get_frame_pointer(long frame, s_evaluator *ev) {
  // Evaluation frames first: nearly every caller asks for one.
  if (__builtin_expect(frame >= 1, 1)) {
    s_object *frames = ev->_Frames;
    if (frames && frame <= frames->nalloc && frames->value.tree) return frames->value.tree[frame - 1];
    return blt_in_NULL;
  }
  switch (frame) {
    case S_FRAME_META: return meta0;
    case S_FRAME_PERMANENT: return cons_frame;
    case S_FRAME_SESSION: return frame0;
    default: return blt_in_NULL;
  }
}

int check_data_overflow(long mode, long start, long added, long tail, int report,
                        s_evaluator *ev) {
  // Lengths this small fit every mode; the bound needs a division.
  const long small = 0x7fffffffffffffffL / 64;
  if (start >= 0 && added >= 0 && tail >= 0 && start < small && added < small && tail < small)
    return 0;
  long limit = max_length(mode);
  bool over = start < 0 || added < 0 || tail < 0 || start > limit || added > limit - start ||
              tail > limit - start - added;
  if (!over) return 0;
  if (report)
    S_error_ev(ev,
               "Cannot %s - data would have length greater than %ld "
               "(.Machine$integer.max/sizeof(%s))",
               (added || tail) ? "append" : "create", limit, token_name(mode, ev));
  return 1;
}
