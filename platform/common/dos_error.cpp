#include "platform/common/dos_error.h"

namespace pc {

std::string dosErrorText(DosError error) {
  switch (error) {
    case DosError::None: return "no error";
    case DosError::InvalidFunction: return "invalid function";
    case DosError::FileNotFound: return "file not found";
    case DosError::PathNotFound: return "path not found";
    case DosError::TooManyOpenFiles: return "too many open files";
    case DosError::AccessDenied: return "access denied";
    case DosError::InvalidHandle: return "invalid handle";
    case DosError::NotEnoughMemory: return "not enough memory";
    case DosError::BadEnvironment: return "invalid environment";
    case DosError::BadFormat: return "invalid format";
    case DosError::InvalidAccess: return "invalid access code";
    case DosError::InvalidDrive: return "invalid drive";
    case DosError::CurrentDirectory: return "the current directory cannot be removed";
    case DosError::NotSameDevice: return "not the same device";
    case DosError::NoMoreFiles: return "no more files";
    case DosError::WriteProtected: return "disk write-protected";
    case DosError::BadLength: return "bad request length";
    case DosError::NoLongNameFunction: return "long names not supported";
    case DosError::NoFatFunction: return "large-disk functions not supported";
  }
  return "DOS error " + std::to_string(static_cast<unsigned>(error));
}

}  // namespace pc
