/*
 * s_dqrls.h — the .Call entry for least squares by QR with limited
 * pivoting: s_dqrls(x, y, tol) returns the list (qr, pivot, qraux,
 * coefficients, residuals, effects, tol, rank).
 */
#ifndef VOREL_STATS_LINALG_S_DQRLS_H
#define VOREL_STATS_LINALG_S_DQRLS_H

#include "core/memory/object.h"

S_EXPORT s_object *s_dqrls(s_object *x, s_object *y, s_object *tol);

#endif
