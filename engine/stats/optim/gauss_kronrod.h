/*
 * gauss_kronrod.h — the 15-point Kronrod rule and its embedded 7-point
 * Gauss rule on [-1, 1], shared by the quadrature routines and the
 * studentized range integrals.
 */
#pragma once

namespace gauss_kronrod {

// Kronrod abscissae, positive half, decreasing, the centre last; the Gauss
// rule uses abscissae 1, 3, 5 (from 0) and the centre.
inline constexpr double x15[8] = {0.991455371120812639206854697526329, 0.949107912342758524526189684047851,
                                  0.864864423359769072789712788640926, 0.741531185599394439863864773280788,
                                  0.586087235467691130294144845693013, 0.405845151377397166906606412076961,
                                  0.207784955007898467600689403773245, 0.0};
// Kronrod weights of those abscissae.
inline constexpr double w15[8] = {0.022935322010529224963732008058970, 0.063092092629978553290700663189204,
                                  0.104790010322250183839876322541518, 0.140653259715525918745189590510238,
                                  0.169004726639267902826583426598550, 0.190350578064785409913256402421014,
                                  0.204432940075298892414161999234649, 0.209482141084727828012999174891714};
// Gauss weights of abscissae 1, 3, 5 and the centre.
inline constexpr double w7[4] = {0.129484966168869693270611432679082, 0.279705391489276667901467771423780,
                                 0.381830050505118944950369775488975, 0.417959183673469387755102040816327};

}  // namespace gauss_kronrod
