/*
 * device_fallback.cpp — what the GR-Z layer needs of the device layer when
 * no device layer provides it: the parameter block and the device
 * primitives, each a weak definition that a device layer's own replaces.
 * A primitive reached here has no device behind it and says so.
 */
#include "core/evaluator/errors.h"
#include "graphics/grz/grz.h"

#define WEAK __attribute__((weak))

namespace {
[[noreturn]] void inactive() { S_error("Inactive device or unimplemented device primitive"); }
}  // namespace

WEAK void zseekz_(const f_int *, const f_int *) { inactive(); }
WEAK void zlinez_(const f_int *, const f_int *) { inactive(); }
WEAK void zptchz_(const char *, const float *, f_charlen) { inactive(); }
WEAK void zquxyz_(f_int *, f_int *, f_int *) { inactive(); }
WEAK void zflshz_(void) {}
WEAK void zlinsz_(const float *, const float *, const f_int *) { inactive(); }
WEAK void zpntsz_(const float *, const float *, const f_int *) { inactive(); }
WEAK void zsegsz_(const float *, const float *, const float *, const float *, const f_int *) { inactive(); }
WEAK void zpolyz_(const float *, const float *, const f_int *) { inactive(); }
WEAK void ztextz_(const float *, const float *, const char *, const f_int *, const float *, f_charlen) {
  inactive();
}
WEAK void zinitz_(void) { S_error("No active graphics device"); }
WEAK void zejecz_(void) { inactive(); }
WEAK void beginz_(void) {
  if (AM(G_NEW) >= 0.5f || AM(G_NEW) != AM(G_NEW)) nextz_();
}
WEAK f_int devvaxisz_(const f_int *, const float *, const float *, const float *, const float *, const f_int *,
                      const f_int *, const f_int *, const f_int *) {
  return 0;
}
WEAK void devvaxiszdone_(const f_int *) {}
WEAK void zimagz_(const float *, const float *, const float *, const f_int *, const f_int *, const f_int *,
                  const float *, const float *, const float *) {
  inactive();
}
WEAK void zbrshz_(const float *, const f_int *, const f_int *, const f_int *, const f_int *, const f_int *,
                  const f_int *, const f_int *, f_int *, f_int *) {
  inactive();
}
WEAK void zspinz_(const float *, const f_int *, const f_int *, const f_int *, const f_int *, const f_int *) {
  inactive();
}
WEAK void zsavez_(const char *) { inactive(); }
WEAK void zsmodz_(const char *) { inactive(); }
WEAK void zrfshz_(void) { inactive(); }
