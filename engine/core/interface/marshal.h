/*
 * marshal.h — argument marshalling for .C and .Fortran (the internal routine
 * S_interface) and its helpers.
 */
#ifndef VOREL_CORE_INTERFACE_MARSHAL_H
#define VOREL_CORE_INTERFACE_MARSHAL_H

#include <cstring>

#include "core/memory/object.h"
#include "core/s_types.h"

struct s_evaluator;

/* Bits 0-1 of the operation index: the interface; bits 2-9: arguments that
 * are not the routine's (0 stands for 5). */
#define S_INTERFACE_OP(kind, extra) ((kind) | ((extra) << 2))

S_EXPORT s_object *S_interface(s_object *call, s_object *args, s_evaluator *ev);
/* Set by a quick call of .C(...)[[k]] just before S_interface runs: k, the
 * one component wanted (0: the whole list).  S_interface reads and clears
 * it first thing, and sets s_interface_gave_component when its value is
 * that component alone rather than the list. */
extern "C" long s_interface_wanted;
extern "C" bool s_interface_gave_component;
/* A vector of at most four numbers made for one argument of a quick .C or
 * .Fortran call alone (a conversion's new vector: as.double(n) of an
 * integer n) may keep its data in room of the call's own on the stack: a
 * block set up as the allocator sets up a block made for one vector, but
 * linked into no frame's chain, its arena marked with this `why`.  The
 * argument's slot holds its only count, as it holds the new vector's.
 * S_interface writes such data in place, as it writes a new vector's that
 * only the slot holds; wherever the new vector's data would outlive the
 * call (the list of the full way, the component wanted, a method's
 * arguments) the data first move to a block of the frame's storage
 * (s_settle_call_scratch), as the new vector would have had them. */
#define S_WHY_CALL_SCRATCH 16
struct alignas(16) s_call_scratch {
  S_arena arena; /* right before the data, as every block's arena */
  s_int data[4];
};
/* h made a vector of `mode` (logical, integer or double) and `length` (at
 * most 4) of class cls, its data in `room` zeroed, as alcvec_u makes a
 * small vector (room for four, the template's name); the data's count 0. */
inline s_object *s_call_scratch_vector(s_object *h, s_call_scratch *room, int mode, long length, s_class *cls,
                                       const char *empty_name, long frame) {
  S_arena *a = &room->arena;
  a->Type = S_ARENA_TYPE;
  a->block = reinterpret_cast<char *>(room->data);
  a->used = a->size = sizeof room->data;
  a->next = a->prev = nullptr;
  a->frame = static_cast<int>(frame);
  a->ref_count = 0;
  a->why = S_WHY_CALL_SCRATCH;
  a->self = a;
  a->spare = nullptr;
  std::memset(room->data, 0, sizeof room->data);
  h->value.Long = room->data;
  h->nalloc = 4;
  h->Class = cls;
  h->length = length;
  h->map = nullptr;
  h->frame = nullptr;
  h->Type = S_HDR_ORDINARY;
  h->name = const_cast<char *>(empty_name);
  h->mode = mode;
  h->p_path = nullptr;
  return h;
}
/* True when h's data lie in a call's room (s_call_scratch_vector). */
inline bool s_is_call_scratch(const s_object *h) {
  return h && !h->map && h->value.Long && s_is_counted_mode(h->mode) &&
         s_data_arena(h->value.Long)->why == S_WHY_CALL_SCRATCH;
}
/* The data of such a slot moved to a new block of the current frame's
 * storage, made as alcvec_u makes it, with the slot's count. */
void s_settle_call_scratch(s_object *h, s_evaluator *ev);
S_EXPORT s_object *copy_for_subroutine(s_object *obj, int want_copy, int quick, s_evaluator *ev);
S_EXPORT long max_ref_count(s_object *obj, s_evaluator *ev);
S_EXPORT int is_local_slot(s_object *obj, s_object *part);
S_EXPORT s_object *inspect_result(s_object *obj, long frame, s_evaluator *ev);
S_EXPORT [[noreturn]] void intf_err(const char *format, long argno, const char *routine, s_evaluator *ev);

#endif
