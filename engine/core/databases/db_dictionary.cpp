/*
 * db_dictionary.cpp — what S code asks about an attached database: its
 * object, kind, status, name, object names, search position, attached
 * object, path and the attributes of its database object; moving it in
 * the search list and reading or setting its status.
 *
 * One internal routine serves all of these, chosen by the operation index
 * (also the replacement targets "database.attr<-" and "database.status<-").
 * A where argument is a search position, a name, an attached object or a
 * database object.
 */
#include <cstring>
#include <string>

#include "core/databases/fun_table.h"
#include "core/builtins/lists.h"
#include "core/builtins/na.h"
#include "core/builtins/object_util.h"
#include "core/builtins/pmatch_substr.h"
#include "core/databases/db_table.h"
#include "core/databases/lookup.h"
#include "core/databases/positions.h"
#include "core/evaluator/embed.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/funlookup.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"

// Answers questions about one database and changes its place, attributes or status, with the
// operation chosen by the evaluator's _sys_index. Arguments are counted and the purpose is read
// first; then the database list is locked until the routine returns, and the where argument is
// turned into a slot. Slots count from 0 with -1 for the session database, whereas search
// positions count from 1 with 0 for it, so many steps shift by one. Queries use the table entry
// found for the slot, while a move rewrites the search arrays of the evaluator and then rebuilds
// what was derived from them.
extern "C" S_EXPORT s_object *S_dictionary(s_object *call, s_object *args, s_evaluator *ev);

namespace {

/* database_position gives slot + 1 (0 the session database) or S_DB_NONE. */
long look_up(s_object *where, long purpose, s_evaluator *ev) {
  // S_DB_NONE is passed on unshifted, as subtracting 1 would hide it from the tests in the
  // callers. Otherwise 0 becomes slot -1 and 3 becomes slot 2.
  long s = database_position(where, 1, static_cast<int>(purpose), ev);
  return s == S_DB_NONE ? S_DB_NONE : s - 1;
}

// The same conversion with the second argument of database_position at 0. The move operation turns
// to it when look_up does not lead to a place on the search list.
long resolve(s_object *where, long purpose, s_evaluator *ev) {
  long s = database_position(where, 0, static_cast<int>(purpose), ev);
  return s == S_DB_NONE ? S_DB_NONE : s - 1;
}

// Tested before db_entry is called, so that S_DB_NONE or a slot outside the table is not used as
// an index.
bool in_table(long slot) { return slot != S_DB_NONE && slot >= -1 && slot < n_db_alloc; }

// An entry whose status is S_DB_UNMODIFIED counts as not attached. Callers use the result without
// a null test and so rely on the error call not returning.
s_db_entry *must_be_attached(long slot, s_evaluator *ev) {
  s_db_entry *d = in_table(slot) ? db_entry(slot) : nullptr;
  if (!d || d->status == S_DB_UNMODIFIED)
    S_error_ev(ev, "can't interpret argument as an attached database");
  return d;
}

s_object *one_string(const char *s, s_evaluator *ev) {
  s_object *r = alcvec(S_MODE_CHARACTER, 1, ev);
  r->value.Char[0] = c_s_cpy(s ? s : "", ev);
  return r;
}

// Recognises the several forms of an absent value, so that the attribute query can treat them
// alike.
bool nothing(s_object *x) {
  return !x || x == blt_in_NULL || x == S_void || x->mode == S_MODE_MISSING || x->mode == 0 ||
         x->mode == S_MODE_NULL;
}

/* The names of the database or one attribute of its database object. */
s_object *attribute_of(long slot, const char *attr, s_evaluator *ev) {
  s_db_entry *d = in_table(slot) ? db_entry(slot) : nullptr;
  if (!d) return blt_in_NULL;
  // The names come from the database's dictionary through db_names and not from its database
  // object, so they are found even when there is no such object.
  if (!std::strcmp(attr, "names")) {
    s_object *n = db_names(slot, ev);
    return n ? n : blt_in_NULL;
  }
  if (!d->object || !vsub::is_structure(d->object)) return blt_in_NULL;
  s_object *nm = one_string(attr, ev);
  // A null third argument reads the attribute; the replacement operation passes a value there to
  // set it.
  return S_attribute(d->object, nm, nullptr);
}

/* Moves the data and meta-data slots at 0-based position from to position to. */
void swap_search_index(long from, long to, s_evaluator *ev) {
  // A move to the same place ends here, without rebuilding the search table or dropping the
  // caches.
  if (from == to) return;
  long data = ev->_search_data_index[from], meta = ev->_meta_data_index[from];
  // Moving the working database away makes the next one the working
  // database: a read-only one cannot be (every assignment would fail).
  if (from == 0 && ev->_end_search_data > 1) {
    // Both refusals come before the arrays are touched, so an error leaves the search list as it
    // was.
    s_db_entry *next = db_entry(ev->_search_data_index[1]);
    if (next && next->status == S_DB_READ) {
      s_db_entry *moved = db_entry(data);
      S_error_ev(ev,
                 "Cannot move database 1, %s, to position %ld since the database in position 2, %s, is read only "
                 "and cannot be the working database.",
                 moved && moved->name ? moved->name : "????", to + 1, next->name ? next->name : "????");
    }
  }
  // nor can a read-only database moved to the front
  if (to == 0) {
    s_db_entry *moved = db_entry(data);
    if (moved && moved->status == S_DB_READ)
      S_error_ev(ev, "Cannot move database %ld, %s, to position 1 since it is read only and cannot be the working database.",
                 from + 1, moved->name ? moved->name : "????");
  }
  // The databases in between shift by one place and keep their order; the two ends are not
  // exchanged. Moving from 3 to 1 turns a, b, c, d into a, d, b, c. Data and meta-data arrays
  // shift together, because a position must name the same database in both.
  if (from < to)
    for (long i = from; i < to; i++) {
      ev->_search_data_index[i] = ev->_search_data_index[i + 1];
      ev->_meta_data_index[i] = ev->_meta_data_index[i + 1];
    }
  else
    for (long i = from; i > to; i--) {
      ev->_search_data_index[i] = ev->_search_data_index[i - 1];
      ev->_meta_data_index[i] = ev->_meta_data_index[i - 1];
    }
  ev->_search_data_index[to] = data;
  ev->_meta_data_index[to] = meta;
  // The search table is rebuilt from the arrays, so this has to wait until both have their final
  // contents.
  rebuild_search_table(ev);
  fun_search_changed();
  S_clear_function_cache_table();
}

// Purpose 2 is refused with a message of its own, and anything above 8 with the general one.
long purpose_value(s_object *p, s_evaluator *ev) {
  long v = long_value(p, nullptr, ev);
  if (v == 2) S_error_ev(ev, "Invalid database purpose %ld. Help-type databases are not supported in Tovan.", v);
  if (v > 8) S_error_ev(ev, "Invalid database purpose %ld", v);
  return v;
}

}  // namespace

s_object *S_dictionary(s_object *, s_object *args, s_evaluator *ev) {
  long index = ev->_sys_index;
  long n = args ? args->length : 0;
  // Reading or replacing an attribute takes at least three arguments, operation 9 takes one and
  // the others two.
  long need = index == 2 || index == 18 ? 3 : index == 9 ? 1 : 2;
  if (n < need) S_error_ev(ev, "Got %ld args, needed at least %ld", n, need);
  auto arg = [&](long i) { return s_el(args, i); };
  /* A replacement hands its first argument over as written. */
  if ((index == 18 || index == 20) && n > 0) args->value.tree[0] = eval_if_needed(arg(0), ev);
  long purpose = 0;
  // The place of the purpose depends on the operation. It is read before the list is locked, so a
  // bad purpose raises its error without the lock held.
  switch (index) {
    case 2: purpose = purpose_value(arg(2), ev); break;
    case 8:
    case 9: break;
    case 18:
      // The new value comes last, so with three arguments the third is the value and there is no
      // purpose; with four the purpose sits between where and value.
      if (n == 4) purpose = purpose_value(arg(2), ev);
      break;
    case 20:
      if (n == 3) purpose = purpose_value(arg(1), ev);
      break;
    default: purpose = purpose_value(arg(1), ev);
  }
  lock_db_list(ev);
  // The destructor releases the lock at whichever return ends the operation.
  struct unlock {
    s_evaluator *ev;
    ~unlock() { unlock_db_list(ev); }
  } u{ev};
  // In the two attribute operations the attribute name comes first and the database second.
  s_object *where = index == 2 || index == 18 ? arg(1) : arg(0);
  switch (index) {
    case 0: {
      long s = look_up(where, purpose, ev);
      s_db_entry *d = in_table(s) ? db_entry(s) : nullptr;
      return d && d->object ? d->object : blt_in_NULL;
    }
    case 1: {
      s_db_entry *d = must_be_attached(look_up(where, purpose, ev), ev);
      return one_string(s_db_type_strings[d->type >= 0 && d->type < 6 ? d->type : 0], ev);
    }
    case 2: {
      s_object *an = coevec(arg(0), S_MODE_CHARACTER, 1, 1, ev);
      const char *attr = an->length > 0 && an->value.Char[0] ? an->value.Char[0] : "";
      // An integer vector is a list of positions tried in turn, and the first with a usable answer
      // wins. With three databases and 9, 2, 1, the 9 is skipped, 2 is asked, and 1 is asked if 2
      // has nothing. Missing values are skipped too, and 0 is the session database.
      if (where->mode == S_MODE_INTEGER) {
        for (long i = 0; i < where->length; i++) {
          long p = where->value.Long[i];
          if (p == S_integer_NA || p < 0 || p > ev->_end_search_data) continue;
          long s = p == 0 ? ev->_thread_data_index : ev->_search_data_index[p - 1];
          s_object *r = attribute_of(s, attr, ev);
          if (!nothing(r)) return r;
        }
        return blt_in_NULL;
      }
      s_object *r = attribute_of(look_up(where, purpose, ev), attr, ev);
      return nothing(r) ? blt_in_NULL : r;
    }
    case 3: {
      long s = resolve(where, purpose, ev);
      s_db_entry *d = must_be_attached(s, ev);
      // The status is used as an index into the table of status names, so its range is checked
      // first.
      if (d->status < S_DB_READ || d->status > S_DB_MODIFIED)
        S_error_ev(ev, "Status of database %ld is undefined (==%ld)", s + 1, static_cast<long>(d->status));
      return one_string(s_db_status_strings[d->status], ev);
    }
    case 4: return one_string(must_be_attached(look_up(where, purpose, ev), ev)->name, ev);
    case 5: {
      long s = resolve(where, 0, ev);
      // The argument is resolved as a data database first, then looked up again for meta-data. The
      // session database, slot -1, skips the second lookup.
      if (purpose == 1 && s >= 0) s = look_up(where, 1, ev);
      if (!in_table(s) || !db_entry(s)) return blt_in_NULL;
      s_object *r = db_names(s, ev);
      return r ? r : blt_in_NULL;
    }
    case 6: {
      long p = search_position(where, static_cast<int>(purpose), ev);
      /* a number is a position only when the search list has it */
      if (p != S_DB_NONE && (p < 0 || p > ev->_end_search_data)) p = S_DB_NONE;
      // No position is reported as a missing integer, because 0 is a real answer: the session
      // database.
      return S_INTEGER_VECTOR(p == S_DB_NONE ? S_integer_NA : p, ev);
    }
    case 7: {
      long s = look_up(where, purpose, ev);
      if (!in_table(s) || !db_entry(s)) return blt_in_NULL;
      return attached_object(s, ev);
    }
    case 8: {
      long p = long_value(arg(1), nullptr, ev);
      if (p == S_integer_NA || p < 1) S_error_ev(ev, "new position in search list must be >= 1: got %ld", p);
      long target = p - 1;
      long s = look_up(where, 0, ev);
      long at = in_table(s) ? pos_search(s, ev) : -1;
      // A database that is not on the search list is inserted, one already there is moved.
      if (at < 0 || s < 0) {
        s = resolve(where, 0, ev);
        if (!in_table(s) || !db_entry(s)) S_error_ev(ev, "can't interpret argument as an attached database");
        if (s_db_entry *d = db_entry(s)) d->temporary = 0;
        // An insertion may go one past the last database. With four attached, position 9 gives
        // target 8, which is cut to 4, so the database becomes the fifth.
        if (target > ev->_end_search_data) target = ev->_end_search_data;
        insert_search_index(target, s, S_DB_NONE, ev);
      } else {
        // A move cannot lengthen the list, so its last target is one lower: with four attached,
        // position 9 ends at target 3.
        if (target > ev->_end_search_data - 1) target = ev->_end_search_data - 1;
        if (target != at) {
          swap_search_index(at, target, ev);
          // an embedding client is told of the move of an attached object
          if (ev->notifications_on && where->Class && where->Class->name &&
              std::strcmp(where->Class->name, "attached") == 0) {
            void *args[1] = {where};
            S_SendClientMessage(3, 1, args);
          }
        }
      }
      return where;
    }
    case 9: {
      s_db_entry *d = in_table(resolve(where, 0, ev)) ? db_entry(resolve(where, 0, ev)) : nullptr;
      return S_LOGICAL_VECTOR(d && d->type == S_DB_DIRECTORY && d->required, ev);
    }
    case 10: {
      long s = look_up(where, 0, ev);
      if (!in_table(s) || !db_entry(s)) S_error_ev(ev, "can't interpret argument as an attached database");
      // The data database decides first: if it is not a directory the answer is NULL, whatever the
      // purpose.
      if (db_entry(s)->type != S_DB_DIRECTORY) return blt_in_NULL;
      long m = look_up(where, purpose, ev);
      s_db_entry *d = in_table(m) ? db_entry(m) : nullptr;
      // A path is given when the half asked for is itself a directory database with a nonzero
      // status, a database object and a path that is not empty.
      if (d && d->type == S_DB_DIRECTORY && d->status && d->object && d->path && *d->path)
        return one_string(d->path, ev);
      return blt_in_NULL;
    }
    case 18: {
      long s = resolve(where, purpose, ev);
      s_db_entry *d = in_table(s) ? db_entry(s) : nullptr;
      if (!d || !d->object) S_error_ev(ev, "invalid database for attribute");
      s_object *an = coevec(arg(0), S_MODE_CHARACTER, 1, 1, ev);
      // The copies below become part of the database entry, so they are allocated as permanent and
      // outlive this call. The previous allocation frame is put back before returning.
      long prev = set_alloc(S_FRAME_PERMANENT, ev);
      // The attribute is set on a copy, so anything still holding the earlier database object does
      // not see it change.
      s_object *obj = copy_data(d->object, nullptr, ev);
      s_object *value = copy_data(arg(n - 1), nullptr, ev);
      s_object *name = copy_data(an, nullptr, ev);
      S_attribute(obj, name, value); /* changes obj in place */
      // Raised for the hold that the entry is about to have on the new object.
      incr_ref_count(obj, 0, nullptr, ev);
      d->object = obj;
      set_alloc(prev, ev);
      return obj;
    }
    case 20: {
      long s = resolve(where, purpose, ev);
      s_db_entry *d = in_table(s) ? db_entry(s) : nullptr;
      if (s < 0 && s != -1) d = nullptr;
      if (!d || !d->object) S_error_ev(ev, "invalid database for attribute");
      s_object *st = coevec(arg(n - 1), S_MODE_CHARACTER, 1, 1, ev);
      // An empty status changes nothing and returns the name of the current one.
      if (st->length == 0 || !st->value.Char[0] || !*st->value.Char[0]) {
        int k = d->status >= 0 && d->status < 5 ? d->status : 0;
        return one_string(s_db_status_strings[k], ev);
      }
      char *in[1] = {st->value.Char[0]};
      s_int sizes[2] = {1, 5};
      s_int match[1] = {0};
      // Matching is done against the five status names. The result counts from 1 with 0 for no
      // match, so a match of 4 means status 3.
      p_match(in, const_cast<char **>(s_db_status_strings), sizes, match);
      if (match[0] == 0) S_error_ev(ev, "Invalid status, \"%s\"", st->value.Char[0]);
      int status = match[0] - 1;
      if (status == S_DB_UNMODIFIED) {
        // Asking for unmodified takes a modified database back to read-write; in any other status
        // the request has no effect.
        if (d->status == S_DB_MODIFIED) set_db_status(s, S_DB_READWRITE, ev);
      } else {
        set_db_status(s, status, ev);
      }
      return st;
    }
    default: S_error_ev(ev, "internal code %ld invalid for S_dictionary", index);
  }
  return blt_in_NULL;
}
