// libFuzzer target for the dataset reader: any input either reads or throws EFDJsonError. What reads
// must write out and read back to the same bytes. Built by scripts/fuzz, not by CMake.

#include "codec/FDJson.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  TFDDocument doc;
  try {
    doc = FDJsonRead(QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
  } catch (const EFDJsonError &) {
    return 0;
  }
  const QByteArray written = FDJsonWrite(doc);
  QByteArray again;
  try {
    again = FDJsonWrite(FDJsonRead(written));
  } catch (const EFDJsonError &e) {
    std::fprintf(stderr, "written document does not read back: %s\n%s\n", e.what(), written.constData());
    std::abort();
  }
  if (again != written) {
    std::fprintf(stderr, "round trip differs:\n%s\n%s\n", written.constData(), again.constData());
    std::abort();
  }
  return 0;
}
