// Messages of the format readers and writers that stop with a numeric code,
// and the warnings of writers whose files hold less than the data carry.
#include <cmath>
#include <cstdio>
#include <string>

#include "dcv.h"

namespace dcv {

namespace {

// The address the support line names in client mode.
constexpr const char *SUPPORT_ADDRESS = "support@vorel.org";

struct general {
  int format;
  int writing;  // 1 writing, 0 reading, -1 either
  int step;
  const char *lead, *middle;
};

const general generals[] = {
    {17, 1, 1, "TOVAN object ", " \nWriting TOVAN object (dictionary error) was stopped because of the error ("},
    {17, 1, 2, "TOVAN object ", " \nWriting TOVAN object (data error) was stopped because of the error ("},
    {17, 0, 1, "TOVAN object ", " \nReading TOVAN object (dictionary error) was stopped because of the error ("},
    {17, 0, 2, "TOVAN object ", " \nReading TOVAN object (data error) was stopped because of the error ("},
    {22, 1, 1, "SPSS dataset (", ") \nWriting SPSS dataset was stopped because of the error ("},
    {22, 1, 2, "SPSS dataset (", ") \nWriting data to SPSS file was stopped because of the error ("},
    {22, 0, 1, "SPSS dataset (", ") \nProcessing SPSS dataset dictionary was stopped because of the error ("},
    {22, 0, 2, "SPSS dataset (", ")\nReading records from the dataset was stopped because of the error ("},
    {29, 0, 1, "MATLAB file (", ") \nProcessing MATLAB file dictionary was stopped because of the error ("},
    {29, 0, 2, "MATLAB file (", ")\nReading records from the MATLAB file was stopped because of the error ("},
    {35, 1, 1, "JMP table ", " \nWriting JMP table (dictionary error) was stopped because of the error ("},
    {35, 1, 2, "JMP table ", " \nWriting JMP table (data error) was stopped because of the error ("},
    {35, 0, 1, "JMP table ", " \nReading JMP table (dictionary error) was stopped because of the error ("},
    {35, 0, 2, "JMP table ", " \nReading JMP table (data error) was stopped because of the error ("},
    {38, 1, 1, "SAS dataset (", " \nWriting dataset (dictionary error) was stopped because of the error ("},
    {38, 1, 2, "SAS dataset (", " \nWriting dataset (data error) was stopped because of the error ("},
    {38, 0, 1, "SAS dataset (", ") \nProcessing sas dataset dictionary was stopped because of the error ("},
    {38, 0, 2, "SAS dataset (", ")\nReading records from the dataset was stopped because of the error ("},
    {49, 0, 1, "CPORT file (", ") \nProcessing CPORT file dictionary was stopped because of the error ("},
    {49, 0, 2, "CPORT file (", ")\nReading records from the CPORT file was stopped because of the error ("},
    {51, 1, 1, "RData file (", ")\nWriting RData file dictionary was stopped because of the error ("},
    {51, 1, 2, "RData file (", ")\nWriting RData file was stopped because of the error ("},
    {51, 0, 1, "RData file (", ") \nProcessing RData file dictionary was stopped because of the error ("},
    {51, 0, 2, "RData file (", ")\nReading records from the RData file was stopped because of the error ("},
    {52, -1, 1, "SAS PC/DOS 6.04 dataset (", ") \nProcessing the dataset dictionary was stopped because of the error ("},
    {52, -1, 2, "SAS PC/DOS 6.04 dataset (", ")\nReading records from the input dataset was stopped because of the error ("},
    {57, 1, 1, "Triple-S dataset ", " \nWriting Triple-S  file (dictionary error) was stopped because of the error ("},
    {57, 1, 2, "Triple-S dataset ", " \nWriting Triple-S  file (data error) was stopped because of the error ("},
    {57, 0, 1, "Triple-S dataset ", " \nReading Triple-S  file (dictionary error) was stopped because of the error ("},
    {57, 0, 2, "Triple-S dataset ", " \nReading Triple-S  file (data error) was stopped because of the error ("},
};

struct own {
  int format;
  int step;  // 0 either step
  int code;
  bool support;
  const char *text;  // %d: the code; %s: the input file's name
};

const own owns[] = {
    {17, 1, 50, true, "Not an S file."},
    {22, 1, 20, false,
     "Sorry, only versions of SPSS through 13 are supported in by version of DataConv. Please check our website "
     "for updates or save the file to an older version in SPSS."},
    {29, 1, 30, false, "Only two dimensional objects are supported, error %d. "},
    {29, 1, 39, false, "The input MATLAB file contains objects that can't be transferred (unsupported class), error %d. "},
    {29, 1, 45, false,
     "The input MATLAB contains more than 1 object, error %d. Input files with multiple objects can't be transferred."},
    {29, 1, 54, false, "The input file contains unsupported attribute, error %d"},
    {29, 1, 58, false, "This type of Matlab object can not be transferred, error %d"},
    {29, 1, 59, false, "This type of Matlab object can not be transferred, error %d"},
    {29, 1, 68, false, "This type of Matlab object can not be transferred, error %d"},
    {29, 1, 69, false, "This type of Matlab object can not be transferred, error %d"},
    {38, 1, 40, false,
     "The SAS dataset %s is either longer or shorter than it should be.  This most commonly happens when large files "
     "are damaged in a file transfer operation.  Please try to read the file with a SAS Institute tool such as the "
     "free Viewer. If you are successful, please contact us for further support."},
    {49, 0, 15, false, "The input file contains 0 records. Empty file can't be transferred."},
    {49, 0, 48, true, "This version of SAS CPORT file is not supported."},
    {49, 0, 79, false, "The input file is a SAS XPORT Transport file."},
    {49, 0, 80, true, "File is not a SAS CPORT Transport file."},
    {51, 0, 6, true, "This version of RData file is not supported yet."},
    {51, 0, 27, true, "The object to be transferred was not selected."},
    {51, 0, 43, true, "Unsupported type of variable was found."},
    {51, 0, 69, true, "This type of VECTOR is not supported yet."},
    {51, 0, 70, true, "This version of DataConv does not support COMPLEX VECTORs."},
    {51, 0, 78, true, "No variables available for transfer were found."},
    {51, 0, 83, true, "The signature of the input file was not recognized."},
    {51, 0, 84, true,
     "The input file is compressed. In order to transfer it, \nplease decompress it using the gzip utility and then "
     "try again."},
    {51, 0, 89, true, "Currently only POSIXct DATETIME type is supported."},
};

// Fills %d with the code and %s with the file name, whichever the text holds.
std::string fill(const char *text, int code, const std::string &file) {
  std::string out;
  for (const char *p = text; *p; p++) {
    if (p[0] == '%' && p[1] == 'd') {
      out += std::to_string(code);
      p++;
    } else if (p[0] == '%' && p[1] == 's') {
      out += file;
      p++;
    } else {
      out += *p;
    }
  }
  return out;
}

}  // namespace

void dcv_get_error_message(td *t, int direction, int code, int step, char *buffer, int support,
                           size_t room) {
  bool reading = direction == 1;
  int format = reading ? t->fp.in_type : t->fp.out_type;
  io_stream *s = reading ? t->fp.in : t->fp.out;
  std::string file = s ? s->name : "";
  std::string text;
  bool wrote = false, with_support = true;
  if (step == 1 || step == 2) {
    if (reading) {
      for (const own &o : owns) {
        if (o.format != format || o.code != code) continue;
        if (o.step != 0 && o.step != step) continue;
        text = fill(o.text, code, file);
        with_support = o.support;
        wrote = true;
        break;
      }
    }
    if (!wrote) {
      for (const general &g : generals) {
        if (g.format != format || g.step != step) continue;
        if (g.writing != -1 && g.writing != (reading ? 0 : 1)) continue;
        text = std::string(g.lead) + file + g.middle + std::to_string(code) + ").";
        wrote = true;
        break;
      }
    }
  }
  if (wrote) snprintf(buffer, room, "%s", text.c_str());
  if (support == 1 && with_support) {
    std::string line = opt_int(t, 9) == 0
                           ? "\nPlease email a complete description of your problem to technical support."
                           : std::string("\nPlease email a complete description of your problem to ") +
                                 SUPPORT_ADDRESS + ".";
    size_t n = strnlen(buffer, room);
    snprintf(buffer + n, room - n, "%s", line.c_str());
  }
}

void say_string_cut(td *t, const dict_var *v, int width, const char *file, int limit) {
  if (width <= limit) return;
  char m[700];
  snprintf(m, sizeof m, " String variable %s is %d characters wide; the %s holds %d, so its values are cut to %d characters.",
           v->name, width, file, limit, limit);
  info_msg(t, 16, "WARNING:", m);
}

void say_fraction_cut(td *t, dict_var *v, double value, const char *pattern, const char *file) {
  if ((v->range_said & 16) || (v->stype != 8 && v->stype != 9)) return;
  if (pattern && (strstr(pattern, "%N") || strstr(pattern, "%0N") || strstr(pattern, "%03N"))) return;
  date_parts p;
  if (from_dcvdate(value, &p) != 0 || p.msec == 0) return;
  v->range_said |= 16;
  char m[700];
  snprintf(m, sizeof m, " Variable %s holds times with fractions of a second; the %s writes them to the second.",
           v->name, file);
  info_msg(t, 16, "WARNING:", m);
}

size_t whole_chars(const char *s, size_t n, size_t full) {
  if (n >= full || (static_cast<unsigned char>(s[n]) & 0xC0) != 0x80) return n;
  for (size_t back = 1; back <= 3 && back <= n; back++) {
    auto c = static_cast<unsigned char>(s[n - back]);
    if ((c & 0xC0) == 0x80) continue;
    size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    size_t start = n - back;
    if (len <= back || start + len > full) return n;
    for (size_t i = start + 1; i < start + len; i++)
      if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return n;
    return start;
  }
  return n;
}

std::string held_label(td *t, const dict_var *v, const char *text, size_t limit, const char *file, bool *said) {
  std::string s = text ? text : "";
  if (s.size() <= limit) return s;
  if (!said || !*said) {
    char m[700];
    if (said)
      snprintf(m, sizeof m,
               " A value label of variable %s is %zu characters long; the %s holds %zu, so it is cut to %zu characters.",
               v->name, s.size(), file, limit, limit);
    else
      snprintf(m, sizeof m, " The label of variable %s is %zu characters long; the %s holds %zu, so it is cut to %zu characters.",
               v->name, s.size(), file, limit, limit);
    info_msg(t, 16, "WARNING:", m);
    if (said) *said = true;
  }
  s.resize(whole_chars(s.data(), limit, s.size()));
  return s;
}

bool infinite_as_missing(td *t, dict_var *v, double d) {
  if (!std::isinf(d)) return false;
  if (!(v->range_said & 1)) {
    v->range_said |= 1;
    char m[400];
    snprintf(m, sizeof m, "Warning: a value of variable %s is infinite, which the file holds no number for; it is written as missing",
             v->name);
    info_msg(t, 0xffffff0u, "", m);
  }
  return true;
}

bool beyond_int_column(td *t, dict_var *v, double d, double lo, double hi, const char *file) {
  const double w = std::trunc(d);
  if (w >= lo && w <= hi) return false;
  if (!(v->range_said & 4)) {
    v->range_said |= 4;
    char m[800];
    snprintf(m, sizeof m,
             " Variable %s holds %.17g, beyond the whole numbers %.0f to %.0f its integer column of the %s holds; such "
             "values are written as missing (a storage type chosen from all the lines keeps them).",
             v->name, d, lo, hi, file);
    info_msg(t, 16, "WARNING:", m);
  }
  return true;
}

void say_missing_kind(td *t, dict_var *v, const char *file) {
  if (v->miss < 2 || (v->range_said & 2)) return;
  v->range_said |= 2;
  char m[400];
  snprintf(m, sizeof m,
           " Variable %s holds special missing values (.a to .z, ._) of a kind the %s lacks; they are written as its "
           "missing value.",
           v->name, file);
  info_msg(t, 16, "WARNING:", m);
}

void say_string_left_out(td *t, const dict_var *v, const char *file) {
  char m[700];
  snprintf(m, sizeof m, " String variable %s is left out: the %s holds numbers only.", v->name, file);
  info_msg(t, 16, "WARNING:", m);
}

}  // namespace dcv
