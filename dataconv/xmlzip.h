// libxml2 and minizip, which the worksheet (XLSX) reader and writer and the
// triple-S reader use, loaded by their shared-object names when one of them
// first needs them, not with the conversion library: they and the libraries
// under them (ICU, lzma) cost a millisecond or more at the start of every
// process that links them, and most conversions never use them.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>
#include <unzip.h>
#include <zip.h>

namespace dcv {

#define DCV_XML_CALLS(X)                                                                                     \
  X(xmlReaderForMemory) X(xmlFreeTextReader) X(xmlTextReaderRead) X(xmlTextReaderNodeType)                  \
  X(xmlTextReaderConstLocalName) X(xmlTextReaderIsEmptyElement) X(xmlTextReaderGetAttribute)                \
  X(xmlTextReaderGetAttributeNs) X(xmlTextReaderConstValue) X(xmlGetNoNsProp) X(xmlReadMemory)              \
  X(xmlGetLastError) X(xmlFreeDoc) X(xmlDocGetRootElement)
#define DCV_ZIP_CALLS(X)                                                                                     \
  X(unzOpen64) X(unzClose) X(unzLocateFile) X(unzGetCurrentFileInfo64) X(unzOpenCurrentFile)                \
  X(unzReadCurrentFile) X(unzCloseCurrentFile) X(zipOpen2_64) X(zipOpenNewFileInZip) X(zipWriteInFileInZip) \
  X(zipCloseFileInZip) X(zipClose)

struct xml_zip_calls {
#define DCV_XZ_SLOT(f) decltype(&::f) f = nullptr;
  DCV_XML_CALLS(DCV_XZ_SLOT)
  DCV_ZIP_CALLS(DCV_XZ_SLOT)
#undef DCV_XZ_SLOT
  // libxml2's xmlFree: the variable that holds its deallocator.
  xmlFreeFunc *xml_free_at = nullptr;
  // Frees what libxml2 handed out.
  void xml_free(void *p) const { (*xml_free_at)(p); }
};

// The calls, both libraries loaded on the first use in the process; null
// when either cannot be loaded.
const xml_zip_calls *xmlzip();
// Why they could not be loaded (the loader's words), once xmlzip() said null.
const char *xmlzip_why();

}  // namespace dcv
