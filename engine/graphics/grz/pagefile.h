/*
 * pagefile.h — names of numbered page files (pagefile.cpp), shared by the
 * metafile devices and the PostScript and LaserJet file programs.
 */
#ifndef VOREL_GRAPHICS_GRZ_PAGEFILE_H
#define VOREL_GRAPHICS_GRZ_PAGEFILE_H

#include <cstdint>
#include <string>

namespace grz {
/* The file of page n of a device whose pages are named after templ: its
 * run of '#' holds the number; without one, page 1 is templ itself and
 * page n puts n in front of the base name. */
std::string page_file_name(const std::string &templ, int64_t n);
}  // namespace grz

#endif
