/*
 * trees.h — building and editing language objects.
 *
 * The grammar's reduction actions build parse trees through these routines,
 * and the rest of the engine uses them to make and edit language objects.
 * A language object is a recursive vector whose mode is a token number; a
 * component's tag is the component header's name field.  Everything is
 * allocated in the current storage frame.
 */
#ifndef VOREL_CORE_PARSE_TREES_H
#define VOREL_CORE_PARSE_TREES_H

#include <string>
#include <vector>

#include "core/memory/object.h"

struct s_evaluator;

S_EXPORT s_object *alc1(long mode, s_object *a, s_evaluator *ev);
S_EXPORT s_object *alc2(long mode, s_object *a, s_object *b, s_evaluator *ev);
S_EXPORT s_object *alc3(long mode, s_object *a, s_object *b, s_object *c, s_evaluator *ev);
S_EXPORT s_object *alcf(const char *fname, s_object *first, s_evaluator *ev);
S_EXPORT s_object *alc_name(const char *text, s_evaluator *ev);
S_EXPORT s_object *alcchar(const char *text, s_evaluator *ev);
S_EXPORT s_object *alcuny(const char *op, s_object *operand, s_evaluator *ev);
S_EXPORT s_object *cmpx_op(s_object *left, const char *op, s_object *right, s_evaluator *ev);
S_EXPORT s_object *append_el(s_object *obj, long pos, s_object *el, s_evaluator *ev);
S_EXPORT s_object *delete_el(s_object *obj, long pos, s_evaluator *ev);
S_EXPORT s_object *do_fcall(s_object *args, s_object *fname, s_evaluator *ev);
S_EXPORT s_object *do_op_list(const char *opname, s_object *obj, s_object *args, s_evaluator *ev);
S_EXPORT s_object *do_assign(long mode, s_object *target, s_object *value, s_evaluator *ev);
S_EXPORT s_object *do_return(s_object *args, s_evaluator *ev);
S_EXPORT s_object *do_lbrace(s_object *comments, s_object *block, s_evaluator *ev);
S_EXPORT s_object *clean_list(s_object *args, s_evaluator *ev);
S_EXPORT s_object *special_funs(s_object *call, s_object *fname, s_evaluator *ev);
S_EXPORT s_object *make_c_call(s_object *call, s_evaluator *ev);
S_EXPORT s_object *version2_to_Internal(s_object *call, s_object *name, s_evaluator *ev);
S_EXPORT s_object *e_logical_value(s_object *obj, s_evaluator *ev);
S_EXPORT s_object *e_long_value(s_object *obj, s_evaluator *ev);
S_EXPORT s_object *mk_comment(s_object *a, s_object *b, s_evaluator *ev);
S_EXPORT s_object *add_to_lbrace(s_object *block, s_object *comments, s_object *stmt, s_evaluator *ev);
S_EXPORT s_object *check_fun_body(s_object *body, s_object *comments, s_evaluator *ev);
S_EXPORT char *concat_names(const char *a, const char *b, s_evaluator *ev);
S_EXPORT void parse_action_error(s_evaluator *ev);

/* ---- helpers shared by the parser, deparser and printer ---- */

/* The tag (header name) of an object; "" when it has none. */
const char *tree_tag(const s_object *obj);
/* Sets the tag to the interned text. */
void tree_set_tag(s_object *obj, const char *text, s_evaluator *ev);
/* A new header sharing obj's data (a copy of its header), as an ordinary header. */
s_object *tree_copy_header(s_object *obj, s_evaluator *ev);
/* A character vector of the given texts. */
s_object *tree_char_vector(const std::vector<std::string> &texts, s_evaluator *ev);
/* Whether obj is a name object, a missing object. */
inline bool tree_is_name(const s_object *o) { return o && o->mode == S_MODE_NAME; }
inline bool tree_is_missing(const s_object *o) { return o && o->mode == S_MODE_MISSING; }
/* Text of a name object. */
inline const char *tree_name_text(const s_object *o) { return o->value.name; }
/* Raises a parse error: the message becomes the error text, the report
 * gets the location, and the parse unwinds. */
[[noreturn]] void parse_error(s_evaluator *ev, const char *format, ...) __attribute__((format(printf, 2, 3)));
/* The parse action of a tree builder: while it lives, an error that
 * unwinds the builder (other than a parse error, which withdraws it) is
 * reported as a "Parsing problem" naming the construct and the object
 * being built (parse_action_error).  Builders use it as
 *   tree_parse_action act("(assignment)", obj);
 *   try { ... } catch (const s_unwind &) { act.failed(ev); throw; }  */
class tree_parse_action {
 public:
  tree_parse_action(const char *construct, s_object *obj);
  ~tree_parse_action();
  void failed(s_evaluator *ev);

 private:
  const char *saved_msg_;
  s_object *saved_obj_;
};
/* Withdraws the parse action in force (a parse error reports itself). */
void tree_withdraw_parse_action();

/* The routine symbol of .Internal and .Call objects: the routine's name as
 * a one-element character vector tagged with that name. */
s_object *tree_routine_symbol(const char *routine, s_evaluator *ev);

#endif
