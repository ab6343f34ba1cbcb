/* recorder.h — a recording stand-in for the device primitives under the GR-Z
 * layer, and a plain parameter block set up like a device that just opened. */
#ifndef VOREL_TEST_GRZ_RECORDER_H
#define VOREL_TEST_GRZ_RECORDER_H

#include <string>
#include <vector>

#include "graphics/grz/grz.h"

struct Prim {
  std::string op;          // "seek", "line", "char", "lines", "points", "segs", "poly", "text", "image", ...
  std::vector<float> x, y;  // points (segments: x0,x1 pairs in x and y0,y1 in y)
  std::string text;
  float adj = 0;
  float col = 0;  // the colour in force when it was drawn
};

extern std::vector<Prim> rec;
/* Button codes (and device points) zquxyz_ hands out, in order. */
extern std::vector<long> locator_buttons;

/* Clears the block, fills the device slots and runs defltz_. */
void open_device(float xmax = 1000, float ymax = 800, float ras = 0.01f, float cw = 10, float ch = 16);
/* The recorded polylines ("lines") as lists of points. */
std::vector<Prim> of(const std::string &op);

#endif
