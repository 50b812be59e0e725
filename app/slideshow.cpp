#include "app/slideshow.h"

#include <sys/stat.h>

#include "app/playlist.h"
#include "effects/registry.h"
#include "platform/gdi/random.h"
#include "platform/picture/picture.h"
#include "player/slideplayer.h"

TSlideShow::TSlideShow(TCustomSlidePlayer& player, TShowTimer& timer, TSlideShowHost& host)
    : player_(player), timer_(timer), host_(host) {
  timer_.OnTimer = [this] { Tick(); };
}

TSlideShow::~TSlideShow() {
  timer_.OnTimer = nullptr;
  if (prefetch_.valid()) prefetch_.wait();
}

void TSlideShow::LoadFolder(const std::string& path) {
  ::Listing listing = ListFolder(path, Listing);
  std::vector<std::string> list = std::move(listing.names);
  passedOver_ = std::move(listing.passedOver);
  lastListed_ = path.empty() ? lastListed_ : StripTrailingSeparator(path);
  if (list.empty()) {
    host_.WarnNoPictures(path + "\r\n" + "没发现图片");
    return;
  }
  FFileList = std::move(list);
  FPictureFolder = StripTrailingSeparator(path);
  pending_ = false;
  ended_ = false;
  shown_ = 0;
  LoadNextPicture();
}

void TSlideShow::LoadNextPicture() {
  player_.SetProportional(Proportional);
  // Entries that vanished since the listing are passed over; the picture in the player
  // stays until one loads.
  while (FFileIndex < int(FFileList.size())) {
    const std::string path = EntryPath(FPictureFolder, FFileList[size_t(FFileIndex)]);
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
      ++FFileIndex;
      continue;
    }
    try {
      Load(path);
    } catch (const picture::DecodeCancelled&) {
      return;  // the show is being stopped
    } catch (const std::exception& e) {
      ++FFileIndex;
      host_.PictureSkipped(path, e.what());
      continue;
    }
    ++FFileIndex;
    pending_ = true;
    StartPrefetch();
    return;
  }
}

void TSlideShow::Load(const std::string& path) {
  if (prefetch_.valid() && prefetchPath_ == path) {
    std::shared_ptr<const TGraphic> g = prefetch_.get();  // rethrows the decoder's error
    player_.Picture().SetGraphic(std::move(g));
    return;
  }
  if (prefetch_.valid()) prefetch_.wait();
  if (PrepareFn prep = PrepareFor(FFileIndex, path)) {
    player_.Picture().SetGraphic(prep(LoadGraphic(path, Decode)));
    return;
  }
  player_.Picture().LoadFromFile(path, Decode);
}

PrepareFn TSlideShow::PrepareFor(int index, const std::string& path) const {
  return Preparer ? Preparer(index, path) : PrepareFn();
}

void TSlideShow::StartPrefetch() {
  if (!Prefetch || FFileIndex >= int(FFileList.size())) return;
  if (prefetch_.valid()) prefetch_.wait();
  prefetchPath_ = EntryPath(FPictureFolder, FFileList[size_t(FFileIndex)]);
  prefetch_ = std::async(std::launch::async, [path = prefetchPath_, o = Decode, prep = PrepareFor(FFileIndex, prefetchPath_)] {
    GraphicPtr g = LoadGraphic(path, o);
    return prep ? prep(std::move(g)) : g;
  });
}

void TSlideShow::PlayNext() {
  if (FFileList.empty()) return;
  if (player_.Busy()) player_.Stop();
  if (!pending_) {
    // Every picture has had its transition and been held for one interval.
    EndShow();
    return;
  }
  switch (Order) {
    case PlayOrder::Sequential:
      if (StyleCount > 0) StyleIndex = (StyleIndex + 1) % StyleCount;
      host_.StyleIndexChanged(StyleIndex);
      break;
    case PlayOrder::Random:
      StyleIndex = gdi::Random(StyleCount);
      host_.StyleIndexChanged(StyleIndex);
      break;
    default:
      break;
  }
  ApplyStyle();
  player_.Execute();
  UpdateTimer();
}

void TSlideShow::ApplyStyle() {
  const int i = StyleIndex;
  if (i + 1 == int(player_.Style())) return;
  player_.SetStyle(i + 1);
  host_.StyleApplied();
}

void TSlideShow::UpdateTimer() { timer_.SetEnabled(!player_.Busy() && !FFileList.empty() && !ended_); }

void TSlideShow::Tick() {
  PlayNext();
  UpdateTimer();
}

void TSlideShow::TransitionStarted() {
  UpdateTimer();
  pending_ = false;  // the transition has its own copy of the picture
  ++shown_;
  LoadNextPicture();
}

void TSlideShow::TransitionStopped() { UpdateTimer(); }

void TSlideShow::StartAtStyle(int style) {
  // Sequential play steps to the next item before it applies it.
  StyleIndex = Order == PlayOrder::Sequential ? style - 2 : style - 1;
}

void TSlideShow::ClearPlaylist() {
  FFileList.clear();
  FFileIndex = 0;
  pending_ = false;
}

void TSlideShow::EndShow() {
  ended_ = true;
  player_.Stop();
  timer_.SetEnabled(false);
  host_.EndOfShow();
}
