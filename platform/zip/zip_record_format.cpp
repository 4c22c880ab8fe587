/*
 * Finds an extra field by walking blocks of id, length and payload.
 */
#include "platform/zip/zip_record_format.h"

namespace pc::zip::format {

bool findExtraField(const std::string& extra, uint16_t id, size_t& at, size_t& length) {
  for (size_t block = 0; block + 4 <= extra.size();) {
    uint16_t blockId = le16(extra, block), size = le16(extra, block + 2);
    // Checked before the id, so a payload found lies wholly within `extra`.
    if (block + 4 + size > extra.size()) return false;
    if (blockId == id) {
      at = block + 4;
      length = size;
      return true;
    }
    block += 4 + size;
  }
  return false;
}

}  // namespace pc::zip::format
