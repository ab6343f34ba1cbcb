/*
 * pagefile.cpp — names of numbered page files, shared by the devices that
 * write one file per page: the metafile devices in the engine and the
 * PostScript and LaserJet file programs.
 *
 * A run of '#' in the name (at most 20 of them) holds the page number,
 * zero-padded to the run's width; a name without '#' is page 1's own, and
 * later pages put their number in front of its base name (the directory
 * kept), so "out/a.ps" gives "out/a.ps", "out/2a.ps", "out/3a.ps".
 */
#include <cstdio>
#include <string>

#include "graphics/grz/pagefile.h"

namespace grz {

std::string page_file_name(const std::string &templ, int64_t n) {
  size_t at = templ.find('#');
  char num[32];
  if (at == std::string::npos) {
    if (n == 1) return templ;
    size_t slash = templ.rfind('/');
    size_t base = slash == std::string::npos ? 0 : slash + 1;
    std::snprintf(num, sizeof num, "%ld", (long)n);
    return templ.substr(0, base) + num + templ.substr(base);
  }
  size_t width = 0;
  while (at + width < templ.size() && templ[at + width] == '#' && width < 20) width++;
  std::snprintf(num, sizeof num, "%.*ld", (int)width, (long)n);
  return templ.substr(0, at) + num + templ.substr(at + width);
}

}  // namespace grz
