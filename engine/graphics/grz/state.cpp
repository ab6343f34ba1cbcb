/*
 * state.cpp — the layer's defaults and the small helpers every file shares.
 *
 * defltz_ gives a freshly opened device its parameter block: slots 40 to 200
 * cleared, the defaults stored, then the raster size, margins, scaling and
 * maximal plot computed from the device's own geometry (slots 1 to 39, which
 * the device filled and which are left alone).
 */
#include <cstring>

#include "graphics/grz/grz.h"

namespace grz {

void report(const char *routine, const char *message) {
  zerrpz_(routine, message, (f_charlen)std::strlen(routine), (f_charlen)std::strlen(message));
}

float na_real() {
  unsigned int bits = 0x7ff00001u;
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

void set_usr(float x1, float x2, float y1, float y2) {
  AM(G_USR) = x1;
  AM(G_USR + 1) = x2;
  AM(G_USR + 2) = y1;
  AM(G_USR + 3) = y2;
  zscalz_();
}

void set_xpd(float v) {
  AM(G_XPD) = v;
  zscalz_();
}

float line_height() {
  float m = AM(G_CIN) > AM(G_CIN + 1) ? AM(G_CIN) : AM(G_CIN + 1);
  return m * AM(G_MEX) / (AM(G_CEX) / AM(G_CSC));
}

}  // namespace grz

/* A hook for tracing reports; does nothing. */
void tracez_(const f_int *) {}

/* Default parameters of the current device. */
void defltz_(void) {
  for (int i = 40; i <= 200; i++) AM(i) = 0;
  struct { int slot; float v; } const d[] = {
      {8, 1},     {9, 1},      {10, 1},     {11, 1},     {14, 0},      {15, 79},     {18, 1},
      {40, 0},    {41, 1},     {42, 0},     {43, 1},     {44, 0},      {45, 1},      {46, 0},
      {47, 1},    {49, 1},     {54, 1},     {57, 5},     {58, 5},      {59, 7},      {60, 126},
      {61, 0},    {62, 1},     {63, 0},     {64, 1},     {66, -0.02f}, {79, 1},      {80, 1},
      {81, 1},    {82, 1},     {83, 1},     {85, 0.2f},  {89, 1},      {90, 0},      {91, 1},
      {92, 0},    {93, 1},     {94, 1},     {100, 0.5f}, {101, -1},    {102, 115},   {103, 114},
      {104, 0},   {105, 1},    {106, 5},    {107, 115},  {108, 114},   {109, 0},     {110, 1},
      {111, 5},   {112, 3},    {113, 1},    {114, 0},    {119, 111},   {122, 109},   {130, 0.001f},
      {131, 2},   {137, 255},  {141, 255},  {145, 255},  {149, 255},   {153, 255},   {157, 255},
      {158, 255}, {159, 255},  {160, 255},  {161, 255},  {164, 1},     {165, 1},     {166, 1.5f},
      {167, 1},   {168, 1},    {169, 1},    {170, 1},    {171, 1},     {178, 12}};
  for (const auto &e : d) AM(e.slot) = e.v;
  zrdszz_();
  const float b = 5.1f, l = 4.1f, t = 4.1f, r = 2.1f;
  spmarz_(&b, &l, &t, &r);
  zscalz_();
  mxpltz_();
}
