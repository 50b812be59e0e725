/*
 * Get answers from a map or queues the path; worker threads take paths from the back of the queue,
 * decode them outside the lock, store the result and post Ready to the object's own thread. One
 * mutex guards the map, the queue and the busy count, and stop_ is changed and read under it too.
 * A file's size and modification time stand for its content, so a stored result, a failure
 * included, holds until either changes.
 */
#include "app/gui/thumbcache.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QMetaObject>
#include <QPainter>
#include <algorithm>

#include "platform/gdi/bitmap.h"
#include "platform/picture/picture.h"

namespace app {

TThumbnailCache::TThumbnailCache(QSize size, int threads, QObject* parent)
    : QObject(parent), size_(size) {
  // 8 processors give 4 threads and 2 give 1; hardware_concurrency may return 0, which the clamp
  // raises to 1.
  if (threads <= 0) threads = std::clamp(int(std::thread::hardware_concurrency()) / 2, 1, 4);
  // The threads run at once: workers_ is the last member declared, so the lock, queue and flags
  // they use already exist.
  for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

TThumbnailCache::~TThumbnailCache() {
  {
    std::lock_guard<std::mutex> g(lock_);
    // Set under the lock, so a worker cannot test its wait condition, miss the change and then
    // sleep through notify_all.
    stop_ = true;
    queue_.clear();
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

TThumbnailCache::Key TThumbnailCache::KeyOf(const std::string& path) {
  struct stat st;
  // A missing file gets the key {-1, -1}, the same as a fresh Entry; Get tells them apart by
  // failed, so the path is tried once and again when the file appears.
  if (stat(path.c_str(), &st) != 0) return {};
  return {int64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

QImage TThumbnailCache::Get(const QString& qpath) {
  const std::string path = qpath.toStdString();
  const Key key = KeyOf(path);
  {
    std::lock_guard<std::mutex> g(lock_);
    Entry& e = entries_[path];
    if (e.key == key && (!e.image.isNull() || e.failed)) return e.image;
    // queued stays true during the decode, when the path has left queue_: the search then finds
    // nothing and no second decode starts.
    if (e.queued) {
      // Asked again: to the front of the queue.
      auto it = std::find(queue_.begin(), queue_.end(), path);
      if (it != queue_.end() && it + 1 != queue_.end()) {
        queue_.erase(it);
        queue_.push_back(path);
      }
      return {};
    }
    e.queued = true;
    e.failed = false;
    queue_.push_back(path);
  }
  wake_.notify_one();
  return {};
}

bool TThumbnailCache::Failed(const QString& path) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = entries_.find(path.toStdString());
  return it != entries_.end() && it->second.failed;
}

int TThumbnailCache::Pending() const {
  std::lock_guard<std::mutex> g(lock_);
  return int(queue_.size()) + busy_;
}

QImage TThumbnailCache::Make(const std::string& path, QSize size) {
  // The bitmaps made here take no handles the player's bitmaps would otherwise get.
  const gdi::DeferredHandles deferred;
  try {
    picture::DecodeOptions o;
    o.boundWidth = size.width();
    o.boundHeight = size.height();
    o.cpuSeconds = 10;
    const auto g = picture::LoadGraphic(path, o);
    if (!g || g->Empty()) return {};
    const QSize fit = QSize(g->Width(), g->Height()).scaled(size, Qt::KeepAspectRatio);
    // Never enlarged: 100x50 in a 200x200 box stays 100x50. A 1000x1 strip in 100x100 scales to
    // height 0, raised to 1.
    const int w = std::max(1, std::min(fit.width(), g->Width()));
    const int h = std::max(1, std::min(fit.height(), g->Height()));
    QImage img;
    if (const auto* b = dynamic_cast<const picture::TBitmapGraphic*>(g.get())) {
      const gdi::Bitmap& px = b->Pixels();
      QImage full(px.Width(), px.Height(), QImage::Format_RGB32);
      for (int y = 0; y < px.Height(); ++y)
        std::copy_n(px.Scanline(y), px.Width(), reinterpret_cast<uint32_t*>(full.scanLine(y)));
      img = full.size() == QSize(w, h)
                ? full
                : full.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
      gdi::Bitmap canvas(w, h);
      g->Draw(canvas, gdi::Bounds(0, 0, w, h));
      img = QImage(w, h, QImage::Format_RGB32);
      for (int y = 0; y < h; ++y)
        std::copy_n(canvas.Scanline(y), w, reinterpret_cast<uint32_t*>(img.scanLine(y)));
    }
    return img;
  } catch (const std::exception&) {
    return {};
  }
}

void TThumbnailCache::Work() {
  // Background work: the window's own thread (input, painting, the player) goes first when
  // the processors are busy. On Linux a thread has a niceness of its own.
  setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 10);
  for (;;) {
    std::string path;
    {
      std::unique_lock<std::mutex> g(lock_);
      wake_.wait(g, [this] { return stop_ || !queue_.empty(); });
      if (stop_) return;
      path = std::move(queue_.back());
      queue_.pop_back();
      ++busy_;
    }
    // Taken before the decode: if the file changes meanwhile, the stored key is the old one and
    // the next Get makes the thumbnail again.
    const Key key = KeyOf(path);
    QImage img = Make(path, size_);
    {
      std::lock_guard<std::mutex> g(lock_);
      --busy_;
      Entry& e = entries_[path];
      e.queued = false;
      e.key = key;
      e.failed = img.isNull();
      e.image = std::move(img);
      if (stop_) return;
    }
    QMetaObject::invokeMethod(
        this, [this, p = QString::fromStdString(path)] { emit Ready(p); }, Qt::QueuedConnection);
  }
}

}  // namespace app
