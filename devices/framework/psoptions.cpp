/*
 * psoptions.cpp — the PostScript options record ps_par, filled by the
 * engine's 'z' 'p' commands: prolog lines, fonts, colour tables, the
 * imageable region, the title and the file and page switches.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "framework.h"

ps_params ps_par;

namespace {

void free_list(str_list &l) {
  for (long i = 0; i < l.n; i++) std::free(l.s[i]);
  std::free(l.s);
  l.s = nullptr;
  l.n = 0;
}

/* Set when a text or table of the option could not be held: its bytes are
 * read and dropped, so the stream stays in step (a prolog line is never
 * taken for commands), and the option ends with 'A' (read_ps_option). */
bool lost = false;

/* A text of the payload, or null (lost set) when it cannot be held. */
char *get_string() {
  int64_t n = pipe_count(1);
  char *s = lost ? nullptr : static_cast<char *>(std::malloc((size_t)n + 1));
  if (!s) {
    lost = true;
    pipe_skip(n);
    return nullptr;
  }
  pipe_get(s, n);
  s[n] = '\0';
  return s;
}

void get_list(str_list &l) {
  int64_t n = pipe_count(16);
  free_list(l);
  l.s = static_cast<char **>(std::calloc((size_t)n + 1, sizeof(char *)));
  if (!l.s) lost = true;
  for (int64_t i = 0; i < n; i++) {
    char *t = get_string();
    if (lost) {
      std::free(t);
      continue;
    }
    l.s[i] = t;
    l.n = i + 1;
  }
  if (lost) free_list(l);  // no list rather than a list with holes
}

int64_t get_int() {
  int64_t v;
  pipe_get(&v, 8);
  return v;
}
float get_float() {
  float v;
  pipe_get(&v, 4);
  return v;
}

void get_table(long &rows, long &cols, float *&values) {
  int64_t r = get_int(), c = get_int();
  if (r < 0 || c < 0 || (r > 0 && c > (1L << 28) / r)) {
    dmfatl_("Pipe error.");
    std::exit(1);
  }
  float *v = static_cast<float *>(std::calloc((size_t)(r * c) + 1, sizeof(float)));
  if (!v) {
    lost = true;
    pipe_skip(4 * r * c);
    return;  // the table stays as it was
  }
  std::free(values);
  values = v;
  pipe_get(values, 4 * r * c);
  rows = r, cols = c;
}

/* A font name is written after a "/" and in comment lines, so it must be one
 * PostScript name token: a byte that would end the token or the line (a
 * blank, a control character, a delimiter, % or a byte beyond ASCII) is
 * written as '?', and the name said to be changed, so a name cannot add
 * code or comments to the file. */
void make_font_name(char *name) {
  std::string was = name;
  bool changed = false;
  for (char *p = name; *p; p++) {
    unsigned char c = (unsigned char)*p;
    if (c <= 32 || c >= 127 || std::strchr("()<>[]{}/%", c)) *p = '?', changed = true;
  }
  if (changed) {
    for (char &c : was)
      if ((unsigned char)c < 32 || (unsigned char)c == 127) c = '?';
    dmerrof("Font name \"%s\" is not a PostScript name: written as \"%s\".", was.c_str(), name);
  }
}

void replace(char *&field, char *value) {
  if (!value) return;  // a text that could not be held leaves the field as it was
  std::free(field);
  field = value;
}

}  // namespace

void read_one_option(void);

void init_ps_par(void) {
  free_list(ps_par.prolog), free_list(ps_par.fonts), free_list(ps_par.symbol_lines);
  free_list(ps_par.setup_lines), free_list(ps_par.colortest_lines);
  for (char *p : {ps_par.font_needed, ps_par.font_on_page, ps_par.out_template, ps_par.command, ps_par.title})
    std::free(p);
  std::free(ps_par.g_values), std::free(ps_par.i_values), std::free(ps_par.back);
  ps_par = ps_params();
}

void read_ps_option(void) {
  lost = false;
  read_one_option();
  if (lost) {
    lost = false;
    throw std::bad_alloc();  // answered 'A' with the out-of-memory message
  }
}

void read_one_option(void) {
  char c;
  pipe_get(&c, 1);
  switch (c) {
    case 'A': {
      char d;
      pipe_get(&d, 1);
      if (d == 'p') get_list(ps_par.prolog);
      else if (d == 'B') get_list(ps_par.symbol_lines);
      else if (d == 'b') get_list(ps_par.colortest_lines);
      else if (d == 's') get_list(ps_par.setup_lines);
      else {
        dmfatl_("Pipe error.");
        dmdiagf("Unknown PostScript option A%c.", d);
        std::exit(1);
      }
      return;
    }
    case 'C': replace(ps_par.command, get_string()); return;
    case 'F': ps_par.F = get_int(); return;
    case 'P': ps_par.pointsize = get_float(); return;
    case 'R': ps_par.rasters = get_int(); return;
    case 'Z': (void)get_int(); ps_optchange(); return;
    case 'a':
      ps_par.back_index = get_int();
      std::free(ps_par.back);
      ps_par.back = nullptr;
      ps_par.back_n = 0;
      return;
    case 'c': {
      char d;
      pipe_get(&d, 1);
      long rows = 0, cols = 0;
      if (d == 'b') {
        get_table(rows, cols, ps_par.back);
        ps_par.back_n = cols;
      } else if (d == 'g') {
        get_table(ps_par.g_rows, ps_par.g_cols, ps_par.g_values);
      } else if (d == 'i') {
        get_table(ps_par.i_rows, ps_par.i_cols, ps_par.i_values);
      } else {
        dmfatl_("Pipe error.");
        dmdiagf("Unknown PostScript option c%c.", d);
        std::exit(1);
      }
      return;
    }
    case 'd': ps_par.level = get_int(); return;
    case 'f': {
      get_list(ps_par.fonts);
      for (long i = 0; i < ps_par.fonts.n; i++) make_font_name(ps_par.fonts.s[i]);
      std::free(ps_par.font_needed), std::free(ps_par.font_on_page);
      ps_par.font_needed = static_cast<char *>(my_calloc((size_t)ps_par.fonts.n + 1, 1));
      ps_par.font_on_page = static_cast<char *>(my_calloc((size_t)ps_par.fonts.n + 1, 1));
      return;
    }
    case 'h': ps_par.height = get_float(); return;
    case 'l': {
      char d;
      pipe_get(&d, 1);
      int64_t v = get_int();
      if (d == 'a') ps_par.append = v;
      else if (d == 'h') ps_par.landscape = v;
      else if (d == 'm') ps_par.maximize = v;
      else if (d == 'o') ps_par.onefile = v;
      else {
        dmfatl_("Pipe error.");
        dmdiagf("Unknown PostScript option l%c.", d);
        std::exit(1);
      }
      return;
    }
    case 'o': replace(ps_par.out_template, get_string()); ps_par.out_counter = 0; return;
    case 'r': pipe_get(ps_par.region, 16); return;
    case 't': replace(ps_par.title, get_string()); return;
    case 'v': ps_par.maxpath = get_int(); return;
    case 'w': ps_par.width = get_float(); return;
    default:
      // An option the program does not know: its payload size is unknown, so
      // the stream is out of step.
      dmfatl_("Pipe error.");
      dmdiagf("Unknown PostScript option %c.", c);
      std::exit(1);
  }
}

void add_needed_fonts(const char *list) {
  if (!list || !ps_par.font_needed) return;
  const char *p = list;
  while (*p) {
    while (*p == ' ' || *p == '\t' || *p == '\n') p++;
    const char *s = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\n') p++;
    size_t len = (size_t)(p - s);
    if (!len) continue;
    for (long i = 0; i < ps_par.fonts.n; i++)
      if (std::strlen(ps_par.fonts.s[i]) == len && !std::strncmp(ps_par.fonts.s[i], s, len)) ps_par.font_needed[i] = 1;
  }
}
