// Reading picture files safely: by the bytes of their name (any encoding), only regular
// files, never blocking on a pipe or device.
#pragma once
#include <QByteArray>
#include <atomic>
#include <string>

namespace picture::detail {

// The last component of a path.
std::string BaseName(const std::string& path);
// The whole file (at most kMaxFileBytes), or PictureError "<name>: ...". Reading stops with
// DecodeCancelled when cancel becomes true.
QByteArray ReadFile(const std::string& path, const std::atomic<bool>* cancel = nullptr);
// At most the first `limit` bytes.
QByteArray ReadFileHead(const std::string& path, qsizetype limit);

}  // namespace picture::detail
