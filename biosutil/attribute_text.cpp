#include "attribute_text.h"

namespace lxorb {

Text attributeText(int attributes) {
  static const char kLetters[] = "RHSVDA";
  Text out;
  for (int bit = 0; bit < 6; ++bit) out += (attributes & (1 << bit)) ? kLetters[bit] : '_';
  return out;
}

}  // namespace lxorb
