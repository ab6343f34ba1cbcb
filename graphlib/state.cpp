/*
 * state.cpp — the library's graphics state: the colour-name table, the
 * drawing and image palettes and three process-wide flags, in one record
 * created on first use; the legacy-graphics and device-palette switches;
 * the binding of the engine's plotting-layer routines at load; and the
 * small object helpers the other files share.
 *
 * The tables outlive every storage frame: they come from S_ok_calloc and
 * go back with S_ok_free.  S_graph_end frees them and clears the marks, so
 * a later use fills the record again instead of handing out freed tables.
 */
#include <dlfcn.h>

#include <cmath>
#include <cstring>

#include "core/builtins/na.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/heap.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"
#include "graphlib/grzlib.h"

namespace gr {
// Filled by bind_grz_routines at load. An entry may be null, so test it before calling, as
// grz_stars does.
bound_routines bound;
}

namespace {

graph_color_state g_graph_color;
bool g_graph_is_initialized = false;
bool color_init_first_time = false;

template <class F>
void bind(F *&slot, const char *name) {
  // RTLD_DEFAULT searches what the process has already loaded, and a name that is not there gives
  // null rather than an error.
  slot = reinterpret_cast<F *>(dlsym(RTLD_DEFAULT, name));
}

/* The engine's plotting-layer routines, bound by name when the library loads. */
__attribute__((constructor)) void bind_grz_routines() {
  gr::bound_routines &b = gr::bound;
  bind(b.boxz, "boxz_");
  bind(b.dmarkz, "dmarkz_");
  bind(b.eatblz, "eatblz_");
  bind(b.hatch, "hatch_");
  bind(b.hdlinz, "hdlinz_");
  bind(b.linesz, "linesz_");
  bind(b.pointz, "pointz_");
  bind(b.quomaz, "quomaz_");
  bind(b.quomiz, "quomiz_");
  bind(b.rsetmf, "rsetmf_");
  bind(b.segmtz, "segmtz_");
  bind(b.setmf, "setmf_");
  bind(b.spcexz, "spcexz_");
  bind(b.spcsiz, "spcsiz_");
  bind(b.spomaz, "spomaz_");
  bind(b.spomiz, "spomiz_");
  bind(b.spomoz, "spomoz_");
  bind(b.usabdy, "usabdy_");
  bind(b.zffmtz, "zffmtz_");
  bind(b.zzfigz, "zzfigz_");
  bind(b.zzpltz, "zzpltz_");
}

char *dup_string(const char *s) {
  size_t n = std::strlen(s);
  // The copy below leaves out the terminator, so the text ends properly only because S_ok_calloc
  // clears the extra byte. The caller owns the result and returns it with S_ok_free.
  char *p = static_cast<char *>(S_ok_calloc(n + 1, 1, S_evaluator));
  if (!p) S_error("S_graph_init(), out of memeory!");
  std::memcpy(p, s, n);
  return p;
}

char **two_strings(const char *a, const char *b) {
  char **v = static_cast<char **>(S_ok_calloc(2, sizeof(char *), S_evaluator));
  if (!v) S_error("S_graph_init(), out of memeory!");
  v[0] = dup_string(a);
  v[1] = dup_string(b);
  return v;
}

int64_t *two_values() {
  int64_t *v = static_cast<int64_t *>(S_ok_calloc(2, sizeof(int64_t), S_evaluator));
  if (!v) S_error("S_graph_init(), out of memeory!");
  // Black comes before white as in the palette strings, so an index means the same colour in both
  // tables.
  v[0] = getColor(255, 0, 0, 0);
  v[1] = getColor(255, 255, 255, 255);
  return v;
}

void free_strings(char **v, long n) {
  if (!v) return;
  for (long i = 0; i < n; i++)
    if (v[i]) S_ok_free(v[i], S_evaluator);
  S_ok_free(v, S_evaluator);
}

}  // namespace

s_int S_use_legacy_graphics_value = 0; /* see S_internal_use_legacy_graphics */
s_int S_use_device_palette_value = 0;

long S_graph_init(void) {
  // Does nothing once the record is filled. Both marks are set last, so if an allocation ends the
  // call part-way the next use starts again from the beginning.
  if (g_graph_is_initialized && color_init_first_time) return 0;
  graph_color_state &g = g_graph_color;
  g.color_names = two_strings("black", "white");
  g.color_values = two_strings("#000000FF", "#FFFFFFFF");
  g.n_colors = 2;
  g.palette_strings = two_strings("#000000FF", "#FFFFFFFF");
  g.palette_values = two_values();
  g.n_palette = 2;
  g.image_palette_strings = two_strings("#000000FF", "#FFFFFFFF");
  g.image_palette_values = two_values();
  g.n_image_palette = 2;
  g.default_color = dup_string("#000000FF");
  g.inline_par_mode = 0;
  g.use_global_palette = 1;
  g.single_col_par_mode = 0;
  color_init_first_time = true;
  g_graph_is_initialized = true;
  return 0;
}

long S_graph_end(void) {
  // Without a filled record there is nothing to free, so a second call returns at once.
  if (!color_init_first_time) return 0;
  graph_color_state &g = g_graph_color;
  // The counts must still match the tables here, since free_strings relies on them to reach each
  // string; the record is cleared only after that.
  free_strings(g.color_names, g.n_colors);
  free_strings(g.color_values, g.n_colors);
  free_strings(g.palette_strings, g.n_palette);
  if (g.palette_values) S_ok_free(g.palette_values, S_evaluator);
  free_strings(g.image_palette_strings, g.n_image_palette);
  if (g.image_palette_values) S_ok_free(g.image_palette_values, S_evaluator);
  if (g.default_color) S_ok_free(g.default_color, S_evaluator);
  g = graph_color_state{};
  /* The next use fills the record again rather than reading freed tables. */
  g_graph_is_initialized = false;
  color_init_first_time = false;
  return 0;
}

// Use this rather than the record itself, as it fills the record on first use and again after
// S_graph_end. The returned pointer stays good, but table pointers copied out of it do not survive
// S_graph_end.
graph_color_state *graph_get_ptr(void) {
  if (!g_graph_is_initialized || !color_init_first_time) S_graph_init();
  return &g_graph_color;
}

void graph_set_palette_mode(long flag) {
  // The record, the palette mode and the colour mode take the same flag here; changing one alone
  // would leave them at odds.
  graph_get_ptr()->use_global_palette = flag;
  set_palette_mode(flag);
  set_colmode(flag);
}

void graph_set_single_col_mode(long flag) { graph_get_ptr()->single_col_par_mode = flag; }

GRZ_EXPORT void S_graph_set_use_global_palette_default(s_int *flag) { graph_set_palette_mode(*flag); }
GRZ_EXPORT void S_graph_set_single_col_par_mode(s_int *flag) { graph_set_single_col_mode(*flag); }
GRZ_EXPORT void S_set_use_legacy_graphics(s_int *flag) { S_use_legacy_graphics_value = *flag; }
GRZ_EXPORT void S_get_use_legacy_graphics(s_int *flag) { *flag = S_use_legacy_graphics_value; }
GRZ_EXPORT void S_set_use_device_palette(s_int *flag) {
  S_use_device_palette_value = *flag;
  // The two palettes exclude each other: a flag of 1 turns the global palette off, and 0 turns it
  // on.
  graph_set_palette_mode(*flag != 0 ? 0 : 1);
}
GRZ_EXPORT void S_get_use_device_palette(s_int *flag) { *flag = S_use_device_palette_value; }

GRZ_EXPORT s_object *S_internal_use_legacy_graphics(s_object *call, s_object *args, s_evaluator *ev) {
  s_object *result = alcvec(S_MODE_LOGICAL, 1, ev);
  // The result holds the setting as it was before the call, so it is filled before any change. A
  // null or empty argument only asks for it.
  result->value.Long[0] = S_use_legacy_graphics_value;
  if (args->length != 1)
    S_error("internal error: .Internal for S_internal_use_legacy_graphics called with %ld arguments instead of 1",
            args->length);
  s_object *a = args->value.tree[0];
  if (!a || a->mode == S_MODE_NULL || a->length == 0) return result;
  s_int v = logical_value(a, call, ev) ? 1 : 0;
  // Giving the value already in force is allowed with devices open; only an actual change is
  // refused.
  if (v != S_use_legacy_graphics_value && S_n_devices() > 0)
    S_error("Cannot change legacy graphics setting while graphics devices are open.  Close all graphics devices and "
            "try again.");
  S_use_legacy_graphics_value = v;
  return result;
}

s_object *S_graph_inf_to_na(s_object *x, s_evaluator *ev) {
  if (!x || x->length == 0) return x;
  if (x->mode != S_MODE_SINGLE)
    S_error("Internal error: S_graph_inf_to_na was given an object of class \"%s\", not \"single\"",
            token_name(x->mode, ev));
  bool copied = false;
  for (long i = 0; i < x->length; i++) {
    float v = x->value.Float[i];
    if (v == sPosInf || v == sNegInf) {
      // own_copy is called once, at the first infinity, so a vector without any comes back
      // uncopied. Callers must go on with the returned object, as it may or may not be the one
      // passed in.
      if (!copied) {
        x = gr::own_copy(x, ev);
        copied = true;
      }
      set_na3(&x->value.Float[i], S_MODE_SINGLE, 0, ev);
    }
  }
  return x;
}

/* ---- helpers shared by the library -------------------------------------- */
namespace gr {

bool bad_f(float v) { return v != v || std::isinf(v); }
float na_f() { return sNA; }

void save_slots(s_int first, int n, float *out) {
  for (int k = 0; k < n; k++) out[k] = get_am(first + k);
}
void restore_slots(s_int first, int n, const float *in) {
  for (int k = 0; k < n; k++) set_am(first + k, in[k]);
}

// Gives an empty text instead of null, so callers can compare the tag without a check.
const char *tag_of(const s_object *el) { return el && el->name ? el->name : ""; }

s_object *as_mode(s_object *x, long mode, s_evaluator *ev) { return coevec(x, mode, 1, 0, ev); }

s_object *own_copy(s_object *x, s_evaluator *ev) {
  if (!x) return x;
  // x itself is returned only if its data is counted, has a single reference and belongs to no
  // frame. Otherwise a copy is made, so that writing to the result cannot change a value held
  // elsewhere.
  if (s_has_counted_data(x) && !multiple_ref_count(x, ev) && !x->frame) return x;
  return copy_data(x, nullptr, ev);
}

s_object *string_vector(const char *const *texts, long n, s_evaluator *ev) {
  s_object *v = alcvec(S_MODE_CHARACTER, n, ev);
  for (long i = 0; i < n; i++) v->value.Char[i] = c_s_cpy(texts[i] ? texts[i] : "", ev);
  return v;
}

void kept_colour::keep() {
  // The colour lives both in G_COL and in four G_COLRGBA slots, so both are kept; restoring one
  // alone could leave them disagreeing.
  col = get_am(G_COL);
  save_slots(G_COLRGBA, 4, rgba);
}
// Call it only after keep on the same object, as it writes back whatever values the object holds.
void kept_colour::put_back() const {
  set_am(G_COL, col);
  restore_slots(G_COLRGBA, 4, rgba);
}

}  // namespace gr
