// Thumbnails of pictures, decoded scaled on worker threads and kept by path, size and
// modification time: asking never waits; a thumbnail not yet made is queued (the latest asked
// first, so what is on screen comes before what was scrolled past) and announced when ready.
#pragma once
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace app {

class TThumbnailCache : public QObject {
  Q_OBJECT

 public:
  // Thumbnails fit in size; threads 0: a few, by the machine's processors.
  explicit TThumbnailCache(QSize size, int threads = 0, QObject* parent = nullptr);
  ~TThumbnailCache() override;  // drops what is queued and waits for the decodes under way

  QSize Size() const { return size_; }
  // The thumbnail of path when made for the file as it is now; else a null image, and the
  // thumbnail is made (Ready follows). A file that cannot be read gives a null image and
  // Failed(path) true once tried.
  QImage Get(const QString& path);
  bool Failed(const QString& path) const;
  // Thumbnails queued or being made.
  int Pending() const;
  // Decodes path into a thumbnail of at most size (null when it cannot be read); thread-safe.
  static QImage Make(const std::string& path, QSize size);

 signals:
  void Ready(const QString& path);

 private:
  struct Key {
    int64_t size = -1, mtimeNs = -1;
    bool operator==(const Key&) const = default;
  };
  struct Entry {
    Key key;
    QImage image;
    bool failed = false, queued = false;
  };
  static Key KeyOf(const std::string& path);
  void Work();

  const QSize size_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  std::unordered_map<std::string, Entry> entries_;  // under lock_
  std::deque<std::string> queue_;  // under lock_; the back first
  int busy_ = 0;  // under lock_
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace app
