// SAS version 6 data sets (code 20): the layout shared by the writer and the
// reader, in the Windows, SunOS and Alpha host styles.
#include "sas.h"

namespace dcv {

namespace {
// The host style of version 6 output: 0 unset, 1 Windows, 2 SunOS, 4 Alpha.
int v6_style = 0;
}  // namespace

int set_sas_style(td *, int style) {
  v6_style = style == 1 || style == 2 || style == 4 ? style : 0;
  return 0;
}

}  // namespace dcv
