// SAS CPORT transport files: the member table, data-set members and the
// format objects of catalog members.
#pragma once

#include "sas.h"

namespace dcv {

struct cport_member {
  std::string name;
  size_t pos = 0, end = 0;  // file positions of the header and of the member's end
  long long objects = 0;    // format objects of a catalog
};

struct cport_object {
  std::string name;  // "$" and the name for a character format
  size_t pos = 0;    // file position of the format header
  int nranges = 0, nlabels = 0;
  bool chr = false;
  dict_var *last_var = nullptr;
  int uses = 0;
};

struct cport_range {
  int kind = 0, flags = 0, label = 0;
  double x_start = 0, x_end = 0;
  std::string s_start, s_end;
};

struct cport_label {
  int number = 0;
  std::string text;
};

struct scpr_state {
  std::vector<unsigned char> image;  // the whole file
  size_t pos = 0;                    // reading position in the file
  bool compressed = false, wide = false, scanned = false;
  size_t start = 0;
  std::vector<cport_member> datasets, catalogs;  // grow as members are found
  int sel_data = -1, sel_cat = -1;
  int nvars = 0, reclen = 0;
  long long nrec = 0, left = 0;
  size_t first_obs = 0;
  std::vector<unsigned char> rec;
  std::vector<cport_object> objects;
};

int scpr_open(td *t);
int close_scpr(td *t);
int scpr_get_pmembers(td *t);
int scpr_get_nmembers(td *t, int kind);
int scpr_select_member_by_name(td *t, const char *name, int kind);
int scpr_get_mnmame_by_numb(td *t, int kind, int n, char *out);
int scpr_select_pmembers(td *t, int n, int kind);
int read_scpr_dict(td *t);
int read_scpr_data(td *t);
int scpr_rewind(td *t);
int scpr_cat_check_and_read_dic_recs(td *t);
// The format object of that name ("$" and the name for a character format)
// in the catalog member read by scpr_cat_check_and_read_dic_recs: its
// address, or a copy of it; 28 when there is none (3 without a reader).
int scpr_cat_info_by_name_ex(td *t, dict_var *var, const char *name, cport_object **entry);
int scpr_cat_info_by_name(td *t, const char *name, cport_object *record);
// The next read begins at an entry's position.
void scpr_cat_reset_internal_buffer(td *t, size_t position);
// The ranges and labels of a format object; count (when given) receives the
// number of ranges whose flags are 1, 2, 4 or 8.  0 or the reader's code.
int scpr_cat_get_items_labels_from_entry_by_index(td *t, const cport_object &o, std::vector<cport_range> *ranges,
                                                  std::vector<cport_label> *labels, int *count = nullptr);
// Frees the catalog's object table and the reader state; 3 when there is none.
int scpr_cat_cleanup(td *t);

}  // namespace dcv
