#include "stats/optim/optim_methods.h"
namespace vorel_optim {
void lbfgsb(s_int, s_int, double *, double *, double *, s_int *, double, double, double *,
            objective_fn, gradient_fn, s_int *, void *, s_int *, s_int *, s_int, char *, s_int,
            s_int) {
  optim_error("unknown method");
}
}  // namespace vorel_optim
