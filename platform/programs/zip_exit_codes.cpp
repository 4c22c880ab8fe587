/*
 * Turns the outcome of an archive update into the exit code PKZIP ends with, several problems
 * sharing one code.
 */
#include "platform/programs/zip_exit_codes.h"

#include "platform/zip/zip_update.h"

namespace pc {

uint8_t zipExitCodeFor(zip::Problem problem) {
  switch (problem) {
    case zip::Problem::None: return zip_exit_code::kDone;
    case zip::Problem::NotAnArchive: return zip_exit_code::kNotAnArchive;
    case zip::Problem::Inconsistent: return zip_exit_code::kDamagedArchive;
    case zip::Problem::ReadOnly:
    case zip::Problem::CannotOpen: return zip_exit_code::kCannotOpen;
    case zip::Problem::DiskFull:
    case zip::Problem::FileSizeLimit:
    case zip::Problem::TemporaryFile:
    case zip::Problem::WriteFailed:
    case zip::Problem::OutOfMemory: return zip_exit_code::kDiskFull;
  }
  // Reached only by a value without a case above, which thus counts as a failed write, never as
  // success.
  return zip_exit_code::kDiskFull;
}

}  // namespace pc
