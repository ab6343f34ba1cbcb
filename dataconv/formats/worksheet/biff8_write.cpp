// Excel workbook writer (BIFF8 in a compound file, code 48).
#include "formats/worksheet/wks.h"

namespace dcv {

const std::vector<uint8_t> &wks_style_sheet() {
  static const std::vector<uint8_t> none;
  return none;
}

void register_biff8_writer() {}

}  // namespace dcv
