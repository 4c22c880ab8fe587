#include "base/basic_text.h"

#include "platform/common/ascii_case.h"

namespace lxorb::text {

Text upper(const Text& s) { return pc::asciiUpper(s); }

}  // namespace lxorb::text
