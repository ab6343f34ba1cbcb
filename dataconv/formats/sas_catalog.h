// SAS format catalogs (sas7bcat): the catalog image, its entries and the
// value/label items of its format entries.
#pragma once

#include "sas.h"

namespace dcv {

struct cat_entry {
  std::string name, description;
  int64_t xlsr_page = 0;
  int xlsr_off = 0;
  std::vector<unsigned char> buf;  // the assembled blocks
  int type = -1;                   // 1 numeric format, 11 character format
  int other = 0;                   // 1-based label of all other values
  bool several = false;            // ranges may carry several labels
  std::vector<std::vector<unsigned char>> ranges;
  std::vector<std::string> labels;
  int n_items = 0;
  int uses = 0;
  dict_var *last_var = nullptr;
};

struct sas_catalog {
  std::vector<unsigned char> image;
  int64_t psize = 0, npages = 0;
  std::vector<cat_entry> entries;  // entry 0 is never offered
};

// One value/label item: start and end as stored (eight bytes of a numeric
// key, or the text of a character value), the range flags (0x20: the item
// of all other values), the entry's attribute (1 numeric, 4 character).
struct cat_item {
  std::string start, end, label, name;
  int flags = 0, attribute = 0;
};

// Information of one entry: the fields of its assembled buffer that
// callers see (flags: 1 ranges with several labels, 2 the 0x100 flag,
// 4 the 0x001 flag), its description and name.
struct cat_entry_info {
  int length = 0;
  double value34 = 0, value62 = 0;
  int numbers[4] = {0, 0, 0, 0};  // the 16-bit values at 44, 46, 48, 50
  int flags = 0, attribute = 0;
  std::string description, name;
};

// The header values a catalog keeps: 8 bytes at 84, eight 8-byte values at
// 92, a 32-bit value at 156, 16-bit values at 160 and 162, the creation
// and modification time stamps, 8 bytes at 216 and at 224.
struct cat_file_info {
  unsigned char head84[8] = {};
  uint64_t values92[8] = {};
  uint32_t value156 = 0;
  int value160 = 0, value162 = 0;
  double created = 0, modified = 0;
  unsigned char bytes216[8] = {}, bytes224[8] = {};
};

int sas_read_and_process_catalog(const char *path, sas_catalog **out, void (*cb)(const char *, int));
int sas_get_all_entries_num(const sas_catalog *c);
int sas_get_entry_info_by_name(sas_catalog *c, const char *name, int *index);
int sas_get_entry_info_by_name_ex(td *t, sas_catalog *c, const char *name, int *index, dict_var *v);
int sas_get_num_items_from_entry_by_index(sas_catalog *c, int index, int mask, int *count);
int sas_get_items_labels_from_entry_by_index(sas_catalog *c, int index, int mask, int capacity,
                                             std::vector<cat_item> *items);
int sas_get_entry_info_by_name(sas_catalog *c, const char *name, cat_entry_info *info, int *index);
int sas_get_entry_info_by_index(sas_catalog *c, int index, cat_entry_info *info);
int sas_get_num_items_from_entry_by_name(sas_catalog *c, const char *name, int mask, int *count);
int sas_get_items_labels_from_entry_by_name(sas_catalog *c, const char *name, int mask, int capacity,
                                            std::vector<cat_item> *items);
// Entries whose attribute lies within the mask (0: all), less those the
// exclusion flags drop (2: flag 0x100, 4: flag 0x001, 1: several labels).
int sas_get_num_filt_entries(sas_catalog *c, int attributes, int exclude, int *count, std::vector<int> *list);
int sas_get_file_info(const sas_catalog *c, cat_file_info *info);
int sas_clean_catalog_storage(sas_catalog *c);

}  // namespace dcv
