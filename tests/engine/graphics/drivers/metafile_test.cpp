// The metafile devices' geometry and record layer: page-file names,
// clipping, the line buffer, dashed lines as polygons and the object table,
// read back from the bytes of real page files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/evaluator/startup.h"
#include "graphics/drivers/metafile.h"

namespace {

struct rec {
  int fn;
  std::vector<int> w;  // parameter words, signed
};

std::vector<uint8_t> slurp(const std::string &p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// The records of a placeable WMF file, header records left out.
std::vector<rec> wmf_records(const std::string &p) {
  auto b = slurp(p);
  std::vector<rec> out;
  size_t off = 40;
  while (off + 6 <= b.size()) {
    uint32_t size = b[off] | b[off + 1] << 8 | b[off + 2] << 16 | (uint32_t)b[off + 3] << 24;
    rec r;
    r.fn = b[off + 4] | b[off + 5] << 8;
    for (uint32_t i = 3; i < size; i++) r.w.push_back((int16_t)(b[off + 2 * i] | b[off + 2 * i + 1] << 8));
    out.push_back(r);
    off += 2 * size;
  }
  return out;
}

struct Page {
  std::string dir, name;
  mf::state s{};
  std::vector<rec> records;
  explicit Page(mf::format fmt = mf::WMF) {
    S_init(0, nullptr);
    char tmpl[] = "/tmp/metafile_testXXXXXX";
    dir = mkdtemp(tmpl);
    s.fmt = fmt;
    s.pen_color = -999;
    s.polydash_lineDash = -1;
    s.dc = mf::CreateMetaFile(fmt, dir + "/p#.wmf", 1, name);
  }
  void dash(int width, int pattern) {
    s.polydash_isDashed = 1;
    s.polydash_lineWidth = width;
    s.polydash_lineDash = pattern;
  }
  void close() {
    mf::DeleteMetaFile(s.dc);
    records = wmf_records(name);
    records.pop_back();  // the end record
  }
  ~Page() {
    std::remove(name.c_str());
    rmdir(dir.c_str());
  }
};

const int POLYGON = 0x0324, POLYLINE = 0x0325, SETPIXEL = 0x041F;

TEST(Metafile, NumberedNames) {
  struct {
    const char *templ;
    int64_t n;
    const char *name;
  } cases[] = {{"plot#.wmf", 1, "plot1.wmf"},  {"plot#.wmf", 12, "plot12.wmf"}, {"fig###.emf", 7, "fig007.emf"},
               {"a.wmf", 1, "a.wmf"},          {"a.wmf", 2, "2a.wmf"},        {"out/plot.wmf", 2, "out/2plot.wmf"},
               {"o/p##q#.wmf", 3, "o/p03q#.wmf"}};
  for (auto &c : cases) EXPECT_EQ(mf::make_filename(c.templ, c.n), c.name) << c.templ;
  // A run of 25: twenty places take the number, five stay.
  std::string t(25, '#');
  EXPECT_EQ(mf::make_filename(t, 5), std::string(19, '0') + "5#####");
}

TEST(Metafile, ClipLine) {
  float cx[2] = {0, 1000}, cy[2] = {1000, 0};
  struct {
    float x0, y0, x1, y1;
    int result;
    float ox0, oy0, ox1, oy1;
  } cases[] = {{-500, 500, 500, 500, 1, 0, 500, 500, 500},
               {-500, -500, -100, -100, -1, 0, 0, 0, 0},
               {100, 100, 900, 900, 0, 100, 100, 900, 900},
               {-500, 500, 1500, 500, 2, 0, 500, 1000, 500}};
  for (auto &c : cases) {
    float x[2] = {c.x0, c.x1}, y[2] = {c.y0, c.y1}, ox[2], oy[2];
    int r = mf::clip_line(x, y, cx, cy, ox, oy);
    EXPECT_EQ(r, c.result) << c.x0 << "," << c.y0;
    if (r >= 0) {
      EXPECT_FLOAT_EQ(ox[0], c.ox0);
      EXPECT_FLOAT_EQ(oy[0], c.oy0);
      EXPECT_FLOAT_EQ(ox[1], c.ox1);
      EXPECT_FLOAT_EQ(oy[1], c.oy1);
    }
  }
}

TEST(Metafile, LineBufferOfTwelvePoints) {
  Page pg;
  mf::init_line_buf(&pg.s);
  for (int i = 0; i < 11; i++) {
    float x[2] = {100.0f * i, 100.0f * (i + 1)}, y[2] = {50, 50};
    mf::add_to_line_buf(&pg.s, x, y);
  }
  mf::flush_line_buf(&pg.s);
  pg.close();
  std::vector<int> counts;
  ASSERT_EQ(pg.records.size(), 6u);
  for (size_t i = 0; i < 6; i += 2) {
    EXPECT_EQ(pg.records[i].fn, POLYLINE);
    EXPECT_EQ(pg.records[i + 1].fn, SETPIXEL);
    counts.push_back(pg.records[i].w[0]);
  }
  EXPECT_EQ(counts, (std::vector<int>{5, 5, 4}));
  // each polyline starts where the one before ended: x of the first point
  EXPECT_EQ(pg.records[2].w[1], 400);
  EXPECT_EQ(pg.records[4].w[1], 800);
  EXPECT_EQ(pg.records[5].w[3], 1100);  // SetPixel: colour, colour, y, x
}

// The x extents of the 5-point polygons of a horizontal dashed line.
std::vector<std::pair<int, int>> dashes(const Page &pg) {
  std::vector<std::pair<int, int>> out;
  for (auto &r : pg.records) {
    EXPECT_EQ(r.fn, POLYGON);
    EXPECT_EQ(r.w[0], 5);
    int lo = r.w[1], hi = r.w[1];
    for (int i = 0; i < 5; i++) {
      lo = std::min(lo, r.w[1 + 2 * i]);
      hi = std::max(hi, r.w[1 + 2 * i]);
    }
    out.push_back({lo, hi});
  }
  return out;
}

TEST(Metafile, DashedSegmentOfLength250) {
  Page pg;
  pg.dash(15, 1);
  mf::point p[2] = {{1000, 500}, {1250, 500}};
  mf::thickdashpoly(&pg.s, p, 2);
  EXPECT_EQ(pg.s.polydash_dashOffset, 50);
  pg.close();
  EXPECT_EQ(dashes(pg), (std::vector<std::pair<int, int>>{{1000, 1080}, {1100, 1180}, {1200, 1250}}));
  // 15 units across: y from 493 to 508
  for (auto &r : pg.records)
    for (int i = 0; i < 5; i++) EXPECT_TRUE(r.w[2 + 2 * i] == 493 || r.w[2 + 2 * i] == 508);
}

TEST(Metafile, DottedLinesScaleWithWidth) {
  for (int width : {15, 30}) {
    Page pg;
    pg.dash(width, 0);
    mf::point p[2] = {{0, 100}, {100, 100}};
    mf::thickdashpoly(&pg.s, p, 2);
    pg.close();
    int on = width == 15 ? 5 : 10, period = width == 15 ? 31 : 62;
    auto d = dashes(pg);
    ASSERT_GE(d.size(), 2u);
    EXPECT_EQ(d[0], std::make_pair(0, on));
    EXPECT_EQ(d[1], std::make_pair(period, period + on));
  }
}

TEST(Metafile, CornerInsideADashGetsAJoint) {
  Page pg;
  pg.dash(15, 1);
  // the corner at 40 lies inside the first dash; the one at 40 + 50 = 90 in a gap
  mf::point p[4] = {{0, 0}, {40, 0}, {40, 50}, {80, 50}};
  mf::thickdashpoly(&pg.s, p, 4);
  pg.close();
  // dash 0-40; on the second segment the rest of that dash (40 units), then its
  // joint at (40, 0); the third segment starts 10 units into a gap: its dash
  // only, no joint
  ASSERT_EQ(pg.records.size(), 4u);
  const rec &joint = pg.records[2];
  EXPECT_EQ(joint.fn, POLYGON);
  // Q2 + h1 first and last: h1 = (0, 15) / 2 = (0, 7)
  EXPECT_EQ(joint.w[1], 40);
  EXPECT_EQ(joint.w[2], 7);
  EXPECT_EQ(joint.w[9], 40);
  EXPECT_EQ(joint.w[10], 7);
}

TEST(Metafile, FullObjectTableIsAnError) {
  Page pg;
  bool raised = false;
  testing::internal::CaptureStderr();
  try {
    for (int i = 0; i < 257; i++) mf::SelectObject(pg.s.dc, mf::CreateBrushIndirect(0, 0, 0));
  } catch (const s_unwind &) {
    raised = true;
  }
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(raised);
  char *m = get_last_message(nullptr);
  std::string err = m ? m : "";
  std::free(m);
  EXPECT_NE(err.find("Out of space"), std::string::npos) << err;
  for (auto &o : pg.s.dc->handle) {
    delete o;
    o = nullptr;
  }
  for (auto &o : pg.s.dc->selected) o = nullptr;
  pg.close();
  // no SelectObject of index -1 (0xffff) was written
  for (auto &r : pg.records) {
    if (r.fn == 0x012D) {
      EXPECT_GE(r.w[0], 0);
    }
  }
}

}  // namespace
