/*
 * Sorts failed writes by errno; an exceeded quota counts as a full disk.
 */
#include "app/failure.h"

#include <cerrno>

namespace app {

ErrorKind WriteErrorKind(int errnum) {
  return errnum == ENOSPC || errnum == EDQUOT ? ErrorKind::DiskFull : ErrorKind::CannotWrite;
}

}  // namespace app
