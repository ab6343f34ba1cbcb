// libxml2 and minizip loaded at first use (xmlzip.h).
#include "xmlzip.h"

#include <dlfcn.h>

#include <string>

namespace dcv {

namespace {
// Opens both shared libraries on the first call of xmlzip() and fills one table of function
// pointers that the whole process shares.
std::string &why() {
  static std::string text;
  return text;
}
}  // namespace

const char *xmlzip_why() { return why().c_str(); }

const xml_zip_calls *xmlzip() {
  // A local static is initialised once, even with several threads, so a failed load is not tried
  // again.
  static const xml_zip_calls *const calls = []() -> const xml_zip_calls * {
    void *xml = dlopen(DCV_XML2_SONAME, RTLD_LAZY | RTLD_LOCAL);
    void *zip = xml ? dlopen(DCV_MINIZIP_SONAME, RTLD_LAZY | RTLD_LOCAL) : nullptr;
    if (!xml || !zip) {
      // dlerror tells of the latest failure only, so it is read before any other loader call.
      const char *e = dlerror();
      why() = std::string("Cannot load the XML and zip libraries: ") + (e ? e : "unknown error");
      return nullptr;
    }
    static xml_zip_calls c;
    bool all = true;
#define DCV_XZ_FIND(lib, f)                                \
  c.f = reinterpret_cast<decltype(c.f)>(dlsym(lib, #f));   \
  all = all && c.f != nullptr;
#define DCV_XZ_XML(f) DCV_XZ_FIND(xml, f)
#define DCV_XZ_ZIP(f) DCV_XZ_FIND(zip, f)
    DCV_XML_CALLS(DCV_XZ_XML)
    DCV_ZIP_CALLS(DCV_XZ_ZIP)
    c.xml_free_at = reinterpret_cast<xmlFreeFunc *>(dlsym(xml, "xmlFree"));
    all = all && c.xml_free_at != nullptr;
#undef DCV_XZ_XML
#undef DCV_XZ_ZIP
#undef DCV_XZ_FIND
    // One absent call refuses the whole table, so callers need not test single pointers.
    if (!all) why() = "Cannot load the XML and zip libraries: a call is missing";
    return all ? &c : nullptr;
  }();
  return calls;
}

}  // namespace dcv
