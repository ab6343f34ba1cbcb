// Triple-S surveys (output code 57): the definition (the output file) is
// written whole at the open, one variable per selected dictionary variable
// in a single comma-separated record "A" whose position is the field
// number; the data file beside it (the output's name with ".asc") takes one
// line per record.  Texts and codes are escaped for XML; a label set becomes
// the values of each variable that uses it.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <ctime>

#include "formats/textcode.h"
#include "formats/triples.h"

namespace dcv {

namespace {

struct trpl_writer {
  std::string base;       // the output's name without folder and extension
  std::string data_path;
  io_stream *data = nullptr;
  bool created = false;   // the data file is a regular file this writer made
  int data_errno = 0;     // the system's reason when the data file failed
  std::string quoted;     // work buffer of strings with doubled quotes
};

trpl_writer *writer(td *t) {
  return t->fp.out_type == 57 ? static_cast<trpl_writer *>(t->fp.fmt_wstate) : nullptr;
}

// Text made safe for XML: at most 1023 characters, the five special
// characters as entities and control characters (not allowed in XML) as
// blanks.
std::string xml_text(const char *s) {
  std::string out;
  if (!s) return out;
  size_t len = strlen(s);
  for (int n = 0; *s && n < 1023; s++, n++) {
    unsigned char c = static_cast<unsigned char>(*s);
    if (c >= 0x80) {  // UTF-8 as it is; a byte that is not UTF-8 read as Windows-1252
      uint32_t cp;
      int k = text_take(s, len - static_cast<size_t>(n), &cp);
      if (k > 1) out.append(s, static_cast<size_t>(k));
      else utf8_put(out, cp);
      s += k - 1, n += k - 1;
      continue;
    }
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '\'': out += "&apos;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c < 0x20 && c != '\t' ? ' ' : static_cast<char>(c);
    }
  }
  return out;
}

void put(td *t, const std::string &s) { io_write(t->fp.out, s.data(), static_cast<int64_t>(s.size())); }

bool only_blanks(const char *s) {
  for (; *s; s++)
    if (*s != ' ') return false;
  return true;
}

const char *type_word(int stype) {
  switch (stype) {
    case 2: case 3: case 4: return "single";
    case 5: case 6: return "quantity";
    case 7: return "date";
    case 8: return "time";
    default: return "character";
  }
}

void write_variable(td *t, dict_var *v, int n) {
  bool labels = t->fp.vlab_present && v->n_vlabels && v->vlabels;
  // A labelled text variable is a literal single, so that its codes stay
  // texts when read back.
  bool literal = v->stype == 1 && labels;
  char b[128];
  snprintf(b, sizeof b, "<variable ident=\"%d\" type=\"%s\"%s>\n", n, literal ? "single" : type_word(v->stype),
           literal ? " format=\"literal\"" : "");
  put(t, b);
  put(t, "<name>" + xml_text(v->name) + "</name>\n");
  if (v->label && *v->label) put(t, "<label>" + xml_text(v->label) + "</label>\n");
  snprintf(b, sizeof b, "<position start=\"%d\" />\n", n);
  put(t, b);
  // Texts keep their width; date-and-time texts are always 19 characters.
  if (v->stype == 1 || v->stype == 9) {
    snprintf(b, sizeof b, "<size>%d</size>\n", v->stype == 1 ? (v->print_width > 0 ? v->print_width : 1) : 19);
    put(t, b);
  }
  if (labels) {
    put(t, "<values>\n");
    for (int k = 0; k < v->n_vlabels; k++) {
      const value_label &l = v->vlabels[k];
      if (!l.text || !*l.text) continue;
      std::string code;
      if (v->stype == 1) {
        code = l.svalue ? std::string(l.svalue, l.value_len > 0 ? static_cast<size_t>(l.value_len) : strlen(l.svalue))
                        : std::string();
      } else {
        char c[64];
        dcv_gfmt(c, l.value);
        code = c;
      }
      put(t, "<value code=\"" + xml_text(code.c_str()) + "\">" + (only_blanks(l.text) ? "_" : xml_text(l.text)) +
                 "</value>\n");
    }
    put(t, "</values>\n");
  }
  put(t, "</variable>\n");
}

// Closes the data file; false when a write to it failed.
bool finish_data(trpl_writer *w) {
  if (!w->data) return true;
  io_stream *s = w->data;
  w->data = nullptr;
  io_flush(s);
  bool ok = !(s->error & 1);
  w->data_errno = s->write_errno;
  if (io_close(s) != 0) {
    ok = false;
    if (!w->data_errno) w->data_errno = errno;
  }
  return ok;
}

// Removes the data file of a failed output when it is a regular file the
// writer made.
void drop_data(trpl_writer *w) {
  struct stat st;
  if (w->created && lstat(w->data_path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(w->data_path.c_str());
  w->created = false;
}

void release(td *t) {
  delete writer(t);
  t->fp.fmt_wstate = nullptr;
}

[[noreturn]] void dict_fail(td *t, int code) {
  char buf[1024] = {0};
  dcv_get_error_message(t, 2, code, 1, buf, 1, sizeof buf);
  Put_err(t, "%s", buf);
}

}  // namespace

int write_trpl_dict(td *t) {
  auto &fp = t->fp;
  if (writer(t)) dict_fail(t, 103);
  auto *w = new trpl_writer;
  fp.fmt_wstate = w;
  try {
    std::string drive, dir, name, ext;
    splitpath(t->out_path, &drive, &dir, &name, &ext);
    w->base = name;
    w->data_path = _makepath(drive, dir, name, ".asc");
    if (w->data_path == t->out_path)
      Put_err(t, "Cannot open data file: %s (it would replace the definition)", w->data_path.c_str());
    struct stat st;
    bool existed = lstat(w->data_path.c_str(), &st) == 0;
    if (existed && t->query_fn && (t->query_mask & 1) && t->query_fn(1, w->data_path.c_str(), 0, t->query_user) != 1)
      Put_err(t, "Cannot open data file: %s", w->data_path.c_str());
    // Made as the definition is: a planted link is not followed.
    std::string open_path = dir.empty() && drive.empty() ? "./" + w->data_path : w->data_path;
    std::string why;
    w->data = io_std_from_file(create_companion(open_path, &why), w->data_path.c_str(), 8192);
    if (!w->data) Put_err(t, "Cannot open data file: %s", (w->data_path + ": " + why).c_str());
    w->created = !existed && lstat(w->data_path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    note_made_file(t, w->data_path);

    time_t now = time(nullptr);
    struct tm tmv;
    localtime_r(&now, &tmv);
    char day[64], clock[32];
    strftime(day, sizeof day, "%d-%B-%Y", &tmv);
    strftime(clock, sizeof clock, "%H:%M:%S", &tmv);
    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!--DOCTYPE sss PUBLIC \"-//triple-s//DTD Survey Interchange v2.0//EN\" "
                       "\"http://www.triple-s.org/dtd/sss_v20.dtd\"-->\n"
                       "<sss version=\"2.0\">\n";
    head += std::string("<date>") + day + "</date>\n";
    head += std::string("<time>") + clock + "</time>\n";
    head += "<origin>DataConv v1 Triple-S v2.0</origin>\n<survey>\n";
    if (!w->base.empty()) head += "<name>" + xml_text(w->base.c_str()) + "</name>\n";
    head += "<record ident=\"A\" format=\"csv\">\n";
    put(t, head);
    int total = 0;
    if (hs_mangle_names(t, 64, 0, &total, "vA-Za-z_", "_A-Za-z0-9_.", "_A-Za-z0-9_.", "0-9", 0) != 0)
      dict_fail(t, 114);
    int n = 0;
    for (dict_var *v = fp.dict; v; v = v->next)
      if (v->selected) write_variable(t, v, ++n);
    put(t, "</record>\n</survey>\n</sss>\n");
    if (fp.out->error & 1) put_write_err(t, t->out_path, fp.out);
  } catch (...) {
    finish_data(w);
    drop_data(w);
    release(t);
    throw;
  }
  return 0;
}

int write_trpl_data(td *t) {
  auto &fp = t->fp;
  trpl_writer *w = writer(t);
  if (!w || !w->data) {
    char buf[1024] = {0};
    dcv_get_error_message(t, 2, 112, 2, buf, 1, sizeof buf);
    set_msg(t, "%s", buf);
    return -2;
  }
  std::string line;
  bool first = true;
  char b[512];
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    if (!first) line += ',';
    first = false;
    const char *slot = fp.rec + v->offset;
    if (v->stype == 1) {
      line += '"';
      bool broke = false;
      if (!v->miss) {
        size_t n = strnlen(slot, v->slot_width ? v->slot_width : 0);
        for (size_t k = 0; k < n; k++) {
          char c = slot[k];
          if (static_cast<unsigned char>(c) >= 0x80) {  // the data are UTF-8, as the definition declares
            uint32_t cp;
            int used = text_take(slot + k, n - k, &cp);
            if (used > 1) line.append(slot + k, static_cast<size_t>(used));
            else utf8_put(line, cp);
            k += static_cast<size_t>(used) - 1;
          } else if (c == '"') {
            line += "\"\"";
          } else {
            if (c == '\n' || c == '\r') {  // one record per line
              c = ' ';
              broke = true;
            }
            line += c;
          }
        }
      }
      line += '"';
      if (broke) {
        char m[400];
        snprintf(m, sizeof m, "Warning: a value of variable %s holds a line break, written as a space in the Triple-S data",
                 v->name);
        info_msg(t, 0xffffff0u, "", m);
      }
      continue;
    }
    if (v->miss) continue;
    double d;
    memcpy(&d, slot, 8);
    if (infinite_as_missing(t, v, d)) continue;
    switch (v->stype) {
      case 2: case 3: case 4:
        if (std::isfinite(d)) {
          snprintf(b, sizeof b, "%.0f", std::trunc(d));
          line += b;
        }
        break;
      case 5: case 6:
        dcv_gfmt(b, d);
        line += b;
        break;
      default: {
        const char *pattern = v->stype == 7 ? "%Y%0m%0d" : v->stype == 8 ? "%0H%0M%0S" : nullptr;
        if (fmt_dcvdate(&d, pattern, date_names(t), 2, b, sizeof b) > 0) line += b;
      }
    }
  }
  line += '\n';
  io_write(w->data, line.data(), static_cast<int64_t>(line.size()));
  if (w->data->error & 1) {
    set_write_msg(t, w->data_path, w->data);
    return -2;
  }
  return 0;
}

int close_trpl_write(td *t) {
  trpl_writer *w = writer(t);
  if (!w) {
    char buf[1024] = {0};
    dcv_get_error_message(t, 2, 112, 2, buf, 1, sizeof buf);
    set_msg(t, "%s", buf);
    return -1;
  }
  bool ok = finish_data(w);
  // The definition's own stream is closed by the core; a failure of it
  // fails the pair as well, and the data file goes with it.
  io_stream *def = t->fp.out;
  bool def_ok = !def || (io_flush(def) == 0 && !(def->error & 1));
  std::string path = w->data_path;
  int w_errno = w->data_errno;
  if (!ok || !def_ok) drop_data(w);
  release(t);
  if (!ok) {
    int e = w_errno;
    set_msg(t, "Error writing output file: %s%s%s", path.c_str(), e ? ": " : "", e ? strerror(e) : "");
    return -1;
  }
  return 0;
}

}  // namespace dcv
