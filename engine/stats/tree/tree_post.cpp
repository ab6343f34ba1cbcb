/*
 * tree_post.cpp — a one-page PostScript picture of a tree: ellipses for
 * internal nodes, rectangles for leaves, split labels along the branches,
 * two texts at every node and a title.  The layout (in points, 72 per level
 * and at least 72 between neighbours) is handed back to the caller.
 *
 * Texts are written as PostScript strings with "(", ")" and "\" escaped and
 * other non-printable bytes as \ooo, so data cannot inject PostScript.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/interface/arg_check.h"
#include "core/connections/newio.h"
#include "core/evaluator/errors.h"
#include "core/memory/object.h"
#include "stats/tree/tree.h"

namespace {

const double pagewidth = 8.5, pageheight = 11, hoffset = 0, voffset = 0;
double ndsz = 23.76;  // node size in points; a deep narrow tree shrinks it for later drawings

// Positions of the nodes, written straight into the caller's x and y. rnode holds the row of each
// right child, depth the level of each row, and next the first free x at each level.
struct Layout {
  const s_int *vars;
  long M;
  std::vector<long> rnode, depth;
  std::vector<double> next;
  double *x, *y;

  // Returns the row after the subtree at r. The left child is r + 1, and the right child starts
  // where the left subtree ends. For vars 1, 0, 2, 0, 0 this gives rnode[0] = 2, rnode[2] = 4 and
  // the result 5.
  long rnodes(long r) {
    if (r >= M) vtree::fail("corrupt tree");
    if (vars[r] == 0) return r + 1;
    const long rr = rnodes(r + 1);
    rnode[r] = rr;
    return rnodes(rr);
  }
  // Follows right children down to a leaf, the last row of the subtree. It needs rnode, so rnodes
  // must have run.
  long end_of(long r) const { return vars[r] == 0 ? r + 1 : end_of(rnode[r]); }
  void shift(long r, double by) {
    const long end = end_of(r);
    // A subtree occupies consecutive rows, so a plain loop moves all of it. Raising next at each
    // level keeps later nodes clear of the moved ones.
    for (long j = r; j < end; ++j) {
      x[j] += by;
      if (x[j] + 72 > next[depth[j]]) next[depth[j]] = x[j] + 72;
    }
  }
  // Children are placed before their parent, which is then centred over them: leaves at 0 and 72
  // put it at 36.
  void nodepos(long r, long d) {
    if ((long)next.size() <= d) next.resize(d + 1, 0);
    depth[r] = d;
    // The root gets a plain 0, since -72.0 * 0 is minus zero and would print with a sign.
    y[r] = d > 0 ? -72.0 * d : 0.0;
    if (vars[r] == 0) {
      x[r] = next[d];
      next[d] = x[r] + 72;
      return;
    }
    nodepos(r + 1, d + 1);
    nodepos(rnode[r], d + 1);
    x[r] = (x[r + 1] + x[rnode[r]]) / 2;
    // If the centre lies left of the free position, the whole subtree moves right, so the parent
    // stays centred. With next at 108 and a centre of 72, everything shifts by 36; shift also
    // advances next for this level.
    if (next[d] > x[r]) shift(r, next[d] - x[r]);
    else next[d] = x[r] + 72;
  }
};

// A null pointer gives an empty string. The byte 233 becomes a backslash followed by 351, its
// three octal digits.
std::string ps_string(const char *s) {
  std::string o;
  // Reading as unsigned char keeps bytes above 127 positive, so the octal form has three digits
  // and fits b.
  for (const unsigned char *p = (const unsigned char *)(s ? s : ""); *p; ++p) {
    if (*p == '(' || *p == ')' || *p == '\\') {
      o += '\\';
      o += (char)*p;
    } else if (*p < 32 || *p > 126) {
      char b[8];
      std::snprintf(b, sizeof b, "\\%03o", *p);
      o += b;
    } else {
      o += (char)*p;
    }
  }
  return o;
}

}  // namespace

// Checks the tree and computes its layout before opening the file, so a malformed tree leaves no
// output behind. xpos and ypos are both working arrays and results.
void post(s_int *vars, char **lsplit, char **rsplit, char **ctext, char **btext, void *,
          s_int *nnode, char **title, char **file, double *fsize, double *xpos, double *ypos) {
  {
    const s_arg_check check("post");
    const double m = check.size(nnode, "nnode");
    check(vars, m, "vars");
    check(lsplit, m, "lsplit");
    check(rsplit, m, "rsplit");
    check(ctext, m, "text");
    check(btext, m, "bottom");
    check(title, 1, "title");
    check(file, 1, "file");
    check(fsize, 1, "fsize");
    check(xpos, m, "x");
    check(ypos, m, "y");
  }
  const long M = *nnode;
  if (M < 1) vtree::fail("corrupt tree");
  Layout lay{vars, M, std::vector<long>(M, M), std::vector<long>(M, 0), {}, xpos, ypos};
  // The walk must account for exactly M rows; spare rows would otherwise be drawn without a
  // position.
  if (lay.rnodes(0) != M) vtree::fail("corrupt tree");
  lay.nodepos(0, 0);
  S_newio_FILE *out = S_newio_fopen(file[0], "w");
  if (!out) {
    std::string m = "cannot open file \"";
    m += file[0];
    m += "\": ";
    m += std::strerror(errno);
    Recover(m.c_str(), nullptr, S_evaluator);
  }
  const double f = *fsize;
  S_newio_fprintf(out, "%%!PS\n\n");
  S_newio_fprintf(out,
               "/bb-fontheight {\n\tcurrentfont begin\n\tFontBBox\n\texch pop 0 exch\n\tFontMatrix "
               "transform\n\texch pop 3 1 roll\n\texch pop 0 exch\n\tFontMatrix transform\n\texch "
               "pop\n\tend\n\tdup /down exch def\n\tsub /height exch def\n} def\n\n");
  // Paints a white box as wide as the text and as high as the font, so a branch does not run
  // through its label.
  S_newio_fprintf(out,
               "/whiteout {\n gsave\n  dup -2 div -%.1g rmoveto\n  1 setgray\n  currentpoint "
               "newpath moveto\n  0 down rmoveto\n  dup 0 rlineto\n  0 height rlineto\n  neg 0 "
               "rlineto\n  closepath fill\n grestore\n} def\n\n",
               0.25 * f);
  // Moves back by half the text width and down by a quarter of the font size, 3 points for size
  // 12, which roughly centres the text on the current point.
  S_newio_fprintf(out, "/centershow\n{dup stringwidth pop\n -2 div\n -%.1g rmoveto\n show} def\n\n",
               0.25 * f);
  S_newio_fprintf(out,
               "/edgeshow\n{dup stringwidth pop\n dup whiteout\n -2 div\n -%.1g rmoveto\n show} "
               "def\n\n",
               0.25 * f);
  // ndsz and nndsz are defined further down in the output, which works because PostScript looks
  // names up when a procedure runs. The .5 scale makes the shape half as high as it is wide.
  S_newio_fprintf(out,
               "/dorectangle\n{gsave translate\n 1 .5 scale\n newpath\n ndsz ndsz moveto\n ndsz "
               "nndsz lineto\n nndsz nndsz lineto\n nndsz ndsz lineto\n ndsz ndsz lineto\n "
               "closepath stroke\n grestore} def\n\n");
  S_newio_fprintf(out,
               "/doellipse\n{gsave\n translate\n 1 .5 scale\n 0 0 ndsz 0 360 arc stroke\n "
               "grestore} def\n\n");
  S_newio_fprintf(out, ".5 setlinewidth\n");
  S_newio_fprintf(out, "%.1f %.1f translate\n", -72 * hoffset, -72 * voffset);
  S_newio_fprintf(out, "/Helvetica findfont\n");
  S_newio_fprintf(out, "%d scalefont setfont\n", (int)f);
  // Reads the current font, so it has to follow setfont, and sets the height and down that
  // whiteout uses.
  S_newio_fprintf(out, "bb-fontheight\n");
  S_newio_fprintf(out, "%.1f %.1f moveto\n", 72 * pagewidth / 2, 72 * (pageheight - 1));
  S_newio_fprintf(out, "(%s) centershow\n\n", ps_string(title[0]).c_str());
  double X = 0, Y = 0;
  for (long r = 0; r < M; ++r) {
    if (xpos[r] > X) X = xpos[r];
    if (-ypos[r] > Y) Y = -ypos[r];
  }
  // One spacing of 72 is added for the half nodes at the edges. A root with two leaves has X = Y =
  // 72, so sx = 468 / 144 = 3.25 and sy = 576 / 144 = 4.
  const double sx = (pagewidth - 2) * 72 / (X + 72), sy = (pageheight - 1.5 - 1.5) * 72 / (Y + 72);
  // The page is later scaled by sx in both directions, so the heights absorb the ratio here. The
  // caller receives these adjusted values.
  for (long r = 0; r < M; ++r) ypos[r] *= sy / sx;
  // The levels are now closer than 72 units, so nodes and text shrink by the same ratio to avoid
  // overlapping vertically.
  if (sy < sx) {
    ndsz = 23.76 * sy / sx;
    S_newio_fprintf(out, "/Helvetica findfont\n");
    S_newio_fprintf(out, "%.1f scalefont setfont\n", f * sy / sx);
  }
  S_newio_fprintf(out, "/ndsz %.1f def\n\n", ndsz);
  S_newio_fprintf(out, "/nndsz %.1f def\n\n", -ndsz);
  // The shift is in page points and must come before the scale, which would otherwise multiply it.
  S_newio_fprintf(out, "%.1f %.1f translate\n\n", (sx / 2 + 1) * 72, (pageheight - 1.5 - sx / 4) * 72);
  S_newio_fprintf(out, "%f %f scale\n\n", sx, sx);
  // The ellipse has half axes n and n / 2. With 0.707 close to 1 / sqrt(2), the point (h, h / 2)
  // lies on its outline, so branches start at the edge.
  const double n = ndsz, h = 0.707 * n;
  for (long r = 0; r < M; ++r) {  // depth-first order is row order
    const double x = xpos[r], y = ypos[r];
    S_newio_fprintf(out, "newpath\n");
    if (vars[r] != 0) {
      const long l = r + 1, rr = lay.rnode[r];
      const double xl = xpos[l], yl = ypos[l], xr = xpos[rr], yr = ypos[rr];
      S_newio_fprintf(out, " %.1f %.1f doellipse\n", x, y);
      S_newio_fprintf(out, "newpath\n");
      S_newio_fprintf(out, " %.1f %.1f moveto\n", x - h, y - h / 2);
      S_newio_fprintf(out, " %.1f %.1f lineto\n", xl, yl + n / 2);
      S_newio_fprintf(out, " %.1f %.1f moveto\n", x + h, y - h / 2);
      S_newio_fprintf(out, " %.1f %.1f lineto\n", xr, yr + n / 2);
      S_newio_fprintf(out, "stroke\n");
      const double q = 1 - 0.55;
      // The left label sits 45% of the way along its branch and the right one 65%, so on level
      // children they are at different heights.
      S_newio_fprintf(out, "%.1f %.1f moveto\n", 0.55 * (x - h) + q * xl, 0.55 * (y - h / 2) + q * (yl + n / 2));
      S_newio_fprintf(out, "(%s) edgeshow\n", ps_string(lsplit[r]).c_str());
      S_newio_fprintf(out, "%.1f %.1f moveto\n", 0.35 * (x + h) + 0.65 * xr, 0.35 * (y - h / 2) + 0.65 * (yr + n / 2));
      S_newio_fprintf(out, "(%s) edgeshow\n", ps_string(rsplit[r]).c_str());
    } else {
      S_newio_fprintf(out, " %.1f %.1f dorectangle\n", x, y);
    }
    // Half the node's height plus half the font size below the centre puts this text just under
    // the shape.
    S_newio_fprintf(out, "%.1f %.1f moveto\n", x, y - (f + n) / 2);
    S_newio_fprintf(out, "(%s) centershow\n", ps_string(btext[r]).c_str());
    S_newio_fprintf(out, "%.1f %.1f moveto\n", x, y);
    S_newio_fprintf(out, "(%s) centershow\n\n", ps_string(ctext[r]).c_str());
  }
  S_newio_fprintf(out, "showpage\n");
  S_newio_fclose(out);
}
