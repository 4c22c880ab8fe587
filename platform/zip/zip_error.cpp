/*
 * Turns errno values into the system's text and into failures, telling a few shortages apart from
 * the kind the caller names.
 */
#include "platform/zip/zip_error.h"

#include <cerrno>
#include <cstring>

namespace pc::zip {

std::string systemText(int error) { return std::strerror(error); }

Outcome systemFailure(int error, Problem otherwise) {
  if (error == ENOSPC || error == EDQUOT) return Outcome::failure(Problem::DiskFull, systemText(error));
  if (error == EFBIG) return Outcome::failure(Problem::FileSizeLimit, systemText(error));
  if (error == ENOMEM) return Outcome::failure(Problem::OutOfMemory, systemText(error));
  // EIO, for one, keeps the caller's kind.
  return Outcome::failure(otherwise, systemText(error));
}

}  // namespace pc::zip
