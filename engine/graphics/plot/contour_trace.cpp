/*
 * contour_trace.cpp — contour tracing on a grid for S code (S_contour), the
 * joining of the traced segments into polylines (zcnctb_) and the contour
 * files: one text file per level, registered with S_savecont_init, written
 * by savecont_ ("%f %f" per point, "NA NA" after each polyline) and closed
 * with S_savecont_done.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/connections/newio.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "graphics/drivers/devfile.h"
#include "graphics/grz/grz.h"

extern "C" {
S_EXPORT void S_contour(const float *x, const float *y, const float *z, const f_int *nx, const f_int *ny,
                        const float *levels, const f_int *nlev, const f_int *draw, const f_int *labels,
                        const f_int *triangles);
S_EXPORT void zcnctb_(const float *level, float *ex, float *ey, const f_int *n, const f_int *labels,
                      const f_int *draw);
S_EXPORT void S_savecont_init(const float *levels, char **files, const f_int *n);
S_EXPORT void S_savecont_done(void);
S_EXPORT void savecont_(const float *level, const float *x, const float *y, const f_int *n);
}

namespace {

struct ContourFile {
  S_newio_FILE *stream;
  float level;
  std::string name;
  bool failed;  // a write failure already reported
};
std::vector<ContourFile> contour_file;  // the registry; empty when no files are registered

struct Corner {
  float x, y, z;
};

constexpr int kBuffer = 2000;

struct Tracer {
  float level;
  float ex[kBuffer], ey[kBuffer];
  long en = 0;
  void add(float x, float y) {
    ex[en] = x, ey[en] = y;
    en++;
  }
  /* Adds the crossing of the edge a -> b when the level lies in (f, h] or (h, f]. */
  bool cross(const Corner &a, const Corner &b) {
    float f = a.z, h = b.z, L = level;
    if (std::isnan(f) || std::isnan(h)) return false;
    if (!((f < L && L <= h) || (h < L && L <= f))) return false;
    add(((L - f) * b.x + (h - L) * a.x) / (h - f), ((L - f) * b.y + (h - L) * a.y) / (h - f));
    return true;
  }
  void whole_cell(const Corner *c) {
    long start = en;
    int k = 0;
    for (int e = 0; e < 4; e++) k += cross(c[e], c[(e + 1) % 4]);
    if (k == 2) return;  // P1 -> P2 is already in order
    if (k == 4) {
      float z0 = c[0].z, z1 = c[1].z, z2 = c[2].z, z3 = c[3].z;
      float px[4], py[4];
      for (int i = 0; i < 4; i++) px[i] = ex[start + i], py[i] = ey[start + i];
      en = start;
      if (z0 * z2 - z1 * z3 <= (z0 + z2 - z1 - z3) * level) {
        add(px[0], py[0]), add(px[3], py[3]), add(px[1], py[1]), add(px[2], py[2]);
      } else {
        add(px[0], py[0]), add(px[1], py[1]), add(px[2], py[2]), add(px[3], py[3]);
      }
      return;
    }
    en = start;  // one or three crossings beside a missing corner: nothing
  }
  void triangles(const Corner *c) {
    int have = 0;
    float sum = 0;
    for (int k = 0; k < 4; k++)
      if (!std::isnan(c[k].z)) have++, sum += c[k].z;
    if (have < 3) return;
    Corner m{(c[0].x + c[1].x) / 2, (c[0].y + c[3].y) / 2, sum / (float)have};
    for (int k = 0; k < 4; k++) {
      const Corner &a = c[k], &b = c[(k + 1) % 4];
      if (std::isnan(a.z) || std::isnan(b.z)) continue;
      int got = 0;
      const Corner *tri[3][2] = {{&a, &b}, {&b, &m}, {&m, &a}};
      for (auto &e : tri) {
        if (cross(*e[0], *e[1])) got++;
        if (got == 2) break;
      }
      if (got == 1) en--;  // a lone crossing makes no segment
    }
  }
};

}  // namespace

/* Contour lines of z (nx x ny by columns) at each level. */
void S_contour(const float *x, const float *y, const float *z, const f_int *nx, const f_int *ny,
               const float *levels, const f_int *nlev, const f_int *draw, const f_int *labels,
               const f_int *triangles) {
  if (*nlev < 1) return;
  auto *t = new Tracer;
  struct Free {
    Tracer *t;
    ~Free() { delete t; }
  } guard{t};
  long NX = *nx, NY = *ny;
  for (f_int k = 0; k < *nlev; k++) {
    t->level = levels[k];
    t->en = 0;
    for (long i = 0; i + 1 < NX; i++)
      for (long j = 0; j + 1 < NY; j++) {
        Corner c[4] = {{x[i], y[j], z[i + j * NX]},
                       {x[i + 1], y[j], z[i + 1 + j * NX]},
                       {x[i + 1], y[j + 1], z[i + 1 + (j + 1) * NX]},
                       {x[i], y[j + 1], z[i + (j + 1) * NX]}};
        if (*triangles) t->triangles(c);
        else t->whole_cell(c);
        if (t->en > 1991) {
          f_int n = t->en;
          zcnctb_(&t->level, t->ex, t->ey, &n, labels, draw);
          t->en = 0;
        }
      }
    if (t->en > 0) {
      f_int n = t->en;
      zcnctb_(&t->level, t->ex, t->ey, &n, labels, draw);
      t->en = 0;
    }
  }
}

/* Joins the buffered segments of one level into polylines; draws, labels and saves them. */
void zcnctb_(const float *level, float *ex, float *ey, const f_int *n, const f_int *labels, const f_int *draw) {
  float tx = AM(G_RSZ) * 0.1f / AM(G_UIN), ty = AM(G_RSZ + 1) * 0.1f / AM(G_UIN + 1);
  grz::join_segments(ex, ey, *n, tx, ty, [&](const float *px, const float *py, long m) {
    f_int k = m;
    if (*draw) linesz_(px, py, &k);
    savecont_(level, px, py, &k);
    if (*draw && *labels) {
      float mx = (px[0] + px[1]) / 2, my = (py[0] + py[1]) / 2;
      realz_(&mx, &my, level);
    }
  });
}

/* Opens one contour file per level; on any failure nothing stays registered or open. */
void S_savecont_init(const float *levels, char **files, const f_int *n) {
  S_savecont_done();  // files of an earlier registration are closed first
  if (*n < 0) Recover("Cannot allocate space for contour data", nullptr, S_evaluator);
  // All the files are held open together: none is opened (or truncated)
  // when they would leave the session short of descriptors.
  gr_file_room("Cannot open files for contour data", *n > 1000000 ? 1000000 : (int)*n);
  std::vector<ContourFile> opened;
  opened.reserve((size_t)*n);
  for (f_int i = 0; i < *n; i++) {
    S_newio_FILE *f = files && files[i] ? S_newio_fopen(files[i], "w") : nullptr;
    if (!f) {
      for (auto &r : opened) gr_file_close(r.stream, false);
      Recover("Cannot open files for contour data", nullptr, S_evaluator);
    }
    gr_file_track(f);
    opened.push_back({f, levels[i], files[i], false});
  }
  contour_file = std::move(opened);
}

namespace {
[[noreturn]] void write_failed(ContourFile &r, int err) {
  r.failed = true;
  S_error("Cannot write contour data to %s: %s (the file is incomplete)", r.name.c_str(), std::strerror(err));
}
}  // namespace

/* Closes every registered file and empties the registry; a file that could
 * not be written whole is an error, unless it was reported already. */
void S_savecont_done(void) {
  std::vector<ContourFile> files = std::move(contour_file);
  contour_file.clear();
  ContourFile *bad = nullptr;
  int bad_err = 0;
  for (auto &r : files) {
    int e = gr_file_close(r.stream, true);
    if (e && !r.failed && !bad) bad = &r, bad_err = e;
  }
  if (bad) write_failed(*bad, bad_err);
}

/* Appends one polyline to the file of its level. */
void savecont_(const float *level, const float *x, const float *y, const f_int *n) {
  if (contour_file.empty()) return;
  for (auto &r : contour_file)
    if (r.level == *level) {
      for (f_int i = 0; i < *n; i++) S_newio_fprintf(r.stream, "%f %f\n", (double)x[i], (double)y[i]);
      S_newio_fprintf(r.stream, "NA NA\n");
      if (int e = gr_file_flush(r.stream)) write_failed(r, e);
      return;
    }
  Recover("savecont got bad contour level", nullptr, S_evaluator);
}
