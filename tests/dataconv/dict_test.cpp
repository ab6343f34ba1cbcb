// The variable dictionary: layout, selection and its helpers.
#include <gtest/gtest.h>

#include "dcv.h"

using namespace dcv;

namespace {

struct Dict {
  int h;
  td *t;
  explicit Dict(std::vector<std::pair<const char *, int>> vars) {
    h = DCV_OpenEnvironment();
    t = get_handle_to_td(h);
    Tpool_init(t);
    t->fp.pools_open = 1;
    allocdict(t, static_cast<int>(vars.size()));
    dict_var *v = t->fp.dict;
    for (auto &p : vars) {
      snprintf(v->name, sizeof v->name, "%s", p.first);
      v->stype = static_cast<uint16_t>(p.second);
      v->selected = 1;
      v = v->next;
    }
  }
  dict_var *at(int i) {
    dict_var *v;
    dictbynumb(t, i, &v);
    return v;
  }
  ~Dict() {
    DCV_CloseFiles(h);
    DCV_CloseEnvironment(h);
  }
};

TEST(Dictionary, RecordLayout) {
  Dict d({{"s", 1}, {"x", 5}});
  d.at(0)->print_width = 10;
  EXPECT_EQ(calc_offsets(d.t), 32);
  EXPECT_EQ(d.at(0)->slot_width, 12);
  EXPECT_EQ(d.at(1)->offset, 24u);
  DCV_SetOption(d.h, 83, 8, nullptr);
  calc_offsets(d.t);
  EXPECT_EQ(d.at(0)->slot_width, 9);  // a value of the largest width, 8 bytes, and its terminator
  d.at(1)->stype = 12;
  EXPECT_THROW(calc_offsets(d.t), Jump);
  EXPECT_STREQ(d.t->msg, "Internal Error -- Unsupported Type 12 - variable: x");
}

TEST(Dictionary, SelectionSpecifications) {
  Dict d({{"A", 5}, {"xone", 5}, {"B", 1}, {"Xtwo", 7}, {"C", 5}});
  struct { const char *spec; int want; const char *sel; } cases[] = {
      {"A-B", 3, "11100"}, {"x*", 2, "01010"}, {"_dates", 1, "00010"}, {"_times", -1, "00000"},
      {"B:*", 2, "00110"}, {"?", 3, "10101"}, {"nosuch", 0, "00000"},
  };
  for (auto &c : cases) {
    for (int i = 0; i < 5; i++) d.at(i)->selected = 0;
    EXPECT_EQ(select_vars(d.t, c.spec, 1), c.want) << c.spec;
    std::string sel;
    for (int i = 0; i < 5; i++) sel += d.at(i)->selected ? '1' : '0';
    EXPECT_EQ(sel, c.sel) << c.spec;
  }
}

TEST(Dictionary, Helpers) {
  struct { const char *name; int n, max; const char *want; } inc[] = {
      {"ABCDEFGH", 12, 8, "ABCDEF12"}, {"AB", 3, 8, "AB3"}};
  for (auto &c : inc) {
    char buf[32];
    strcpy(buf, c.name);
    inc_variable(buf, c.n, c.max);
    EXPECT_STREQ(buf, c.want);
  }
  dict_var v{};
  struct { int width, dec, want; } nt[] = {{4, 0, 3}, {12, 0, 6}, {6, 2, 5}, {2, 0, 2}, {0, 0, 4}};
  for (auto &c : nt) {
    v.print_width = static_cast<uint16_t>(c.width);
    v.decimals = static_cast<int8_t>(c.dec);
    EXPECT_EQ(num_type(&v), c.want);
  }
  // the CCITT check value of the digits 1 to 9
  unsigned crc = 0;
  for (const char *p = "123456789"; *p; p++) crc = add_crc(crc, *p);
  EXPECT_EQ(crc, 0x31C3u);
}

TEST(Dictionary, ExtendedMissingCodesAndLabels) {
  Dict d({{"a", 5}, {"b", 5}, {"c", 5}});
  for (int i = 0; i < 2; i++) {
    dict_var *v = d.at(i);
    for (int s = 0; s < 3; s++) {
      v->miss_kind[s] = 1;
      v->miss_val[s] = 97 + s;
    }
  }
  DCV_SetNValueLabels(d.h, 1, 1);
  DCV_SetValueLabel(d.h, 0, 97, "Refused");
  map_user_miss_to_extended(d.t);
  EXPECT_EQ(std::vector<int>(d.at(0)->miss_code, d.at(0)->miss_code + 3), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(std::vector<int>(d.at(1)->miss_code, d.at(1)->miss_code + 3), (std::vector<int>{19, 3, 4}));
  DCV_SetNValueLabels(d.h, 2, 3);
  DCV_SetValueLabelExt(d.h, 0, nullptr, "one", 1);
  DCV_SetValueLabelExt(d.h, 1, nullptr, "half", 1.5);
  DCV_SetValueLabelExt(d.h, 2, nullptr, "two", 2);
  i_check_val_labels(d.t);
  dict_var *c = d.at(2);
  ASSERT_EQ(c->n_vlabels, 2);
  EXPECT_EQ(c->vlabels[0].value, 1);
  EXPECT_EQ(c->vlabels[1].value, 2);
  uint32_t crc1 = 0, crc2 = 0;
  EXPECT_EQ(DCV_SetOption(d.h, 115, 0, &crc1), 0);
  d.at(0)->stype = 6;
  DCV_SetOption(d.h, 115, 0, &crc2);
  EXPECT_NE(crc1, crc2);
}

}  // namespace
