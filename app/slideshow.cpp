#include "app/slideshow.h"

#include <sys/stat.h>

#include <filesystem>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "app/playlist.h"
#include "app/showinput.h"
#include "effects/registry.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/random.h"
#include "platform/picture/picture.h"
#include "player/slideplayer.h"

namespace app {

TSlideShow::TSlideShow(TCustomSlidePlayer& player, TShowTimer& timer, TSlideShowHost& host)
    : player_(player), timer_(timer), host_(host) {
  timer_.OnTimer = [this] { Tick(); };
}

TSlideShow::~TSlideShow() {
  timer_.OnTimer = nullptr;
  DropAhead();
}

void TSlideShow::DropAhead() {
  for (Ahead& a : ahead_)
    if (a.result.valid()) a.result.wait();
  ahead_.clear();
}

void TSlideShow::LoadFolder(const std::string& path) {
  if (ShowFor)
    if (std::shared_ptr<const ShowFile> held = ShowFor(path)) {
      LoadShow(HeldShow(std::move(held), path));
      return;
    }
  LoadShow(ResolveShow(path, Listing));
}

void TSlideShow::LoadShow(ShowInput input) {
  if (!input.IsShowFile()) passedOver_ = std::move(input.passedOver);
  // Pictures by name only (a pipe, a device): said at once, as a picture that cannot be read.
  for (const auto& [name, why] : input.notFiles)
    host_.PictureSkipped(EntryPath(input.folder, name), why);
  if (!input.listedIn.empty()) lastListed_ = input.listedIn;
  if (input.names.empty()) {
    host_.WarnNoPictures(input.given + "\r\n" + "没发现图片");
    return;
  }
  showFile_ = std::move(input.show);
  if (showFile_) passedOver_.clear();
  DropAhead();
  FFileList = std::move(input.names);
  FPictureFolder = std::move(input.folder);
  pending_ = false;
  ended_ = false;
  shown_ = 0;
  chargeBeforeNext_ = false;
  LoadNextPicture();
}

void TSlideShow::ReplaceShow(std::shared_ptr<const ShowFile> show, int loaded, int showing,
                             int next) {
  if (!show) return;
  // Decodes under way are not waited for: each is passed over when its turn comes (it may
  // hold the entry's former settings), and the entries ahead are decoded anew.
  for (Ahead& a : ahead_) a.index = -1;
  FFileList.clear();
  for (const ShowEntry& e : show->entries) FFileList.push_back(e.path);
  showFile_ = std::move(show);
  const int n = int(FFileList.size());
  loadedIndex_ = loaded < n ? loaded : -1;
  showingIndex_ = showing < n ? showing : -1;
  FFileIndex = std::clamp(next, 0, n);
  if (FFileList.empty()) pending_ = false;
  StartPrefetch();
}

const ShowEntry* TSlideShow::Entry(int index) const {
  if (!showFile_ || index < 0 || size_t(index) >= showFile_->entries.size()) return nullptr;
  return &showFile_->entries[size_t(index)];
}

uint32_t TSlideShow::HoldOf(int index) const {
  const ShowEntry* e = Entry(index);
  return e && e->holdMs ? *e->holdMs : 0;
}

int TSlideShow::EffectOf(int index) const {
  const ShowEntry* e = Entry(index);
  return e && e->randomEffect ? kRandomEffect : e && e->style ? *e->style : -1;
}

void TSlideShow::LoadNextPicture() {
  player_.SetProportional(Proportional);
  // Entries that vanished since the listing are passed over; the picture in the player
  // stays until one loads.
  while (FFileIndex < std::min(int(FFileList.size()), EntryLimit)) {
    const std::string& name = FFileList[size_t(FFileIndex)];
    const std::string path = name.empty() ? name : EntryPath(FPictureFolder, name);
    struct stat st;
    const bool gone =
        !name.empty() && stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
    if (gone || (!name.empty() && stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))) {
      ++FFileIndex;
      // One swapped for a pipe or a device is said; one that is gone is the host's to say.
      const std::string file = path.substr(path.rfind('/') + 1);
      if (gone) host_.PictureGone(path, file + ": it was removed after the pictures were listed");
      else if (!S_ISDIR(st.st_mode)) host_.PictureSkipped(path, NotAFile(file, st.st_mode));
      continue;
    }
    try {
      // Nothing decoded ahead (the show's start): this picture and those after it are decoded
      // side by side, this one waited for.
      if (ahead_.empty() && PrefetchDepth > 1) StartPrefetch();
      Load(path);
    } catch (const picture::DecodeCancelled&) {
      return;  // the show is being stopped
    } catch (const std::exception& e) {
      ++FFileIndex;
      host_.PictureSkipped(path, e.what());
      continue;
    }
    loadedIndex_ = FFileIndex;
    ++FFileIndex;
    pending_ = true;
    pendingPath_ = path;
    StartPrefetch();
    return;
  }
}

void TSlideShow::Charge(Ahead& a) {
  if (a.charged) return;
  a.result.wait();
  a.charged = true;
  gdi::ChargeHandles(a.handles);
}

void TSlideShow::Load(const std::string& path) {
  // Entries passed over since they were listed have their decodes dropped.
  while (!ahead_.empty() && (ahead_.front().index < FFileIndex || ahead_.front().path != path)) {
    Charge(ahead_.front());
    ahead_.pop_front();
  }
  if (!ahead_.empty()) {
    Charge(ahead_.front());
    Decoded d = ahead_.front().result.get();
    ahead_.pop_front();
    for (const std::string& n : d.notes) host_.PictureNote(path, n);
    if (d.error) std::rethrow_exception(d.error);
    player_.Picture().SetGraphic(std::move(d.graphic));
    return;
  }
  std::vector<std::string> notes;
  DecodeOptions o = Decode;
  o.warn = [&notes](const std::string& n) { notes.push_back(n); };
  struct Say {
    TSlideShowHost& host;
    const std::string& path;
    std::vector<std::string>& notes;
    ~Say() {
      for (const std::string& n : notes) host.PictureNote(path, n);
    }
  } say{host_, path, notes};
  if (PrepareFn prep = PrepareFor(FFileIndex, path)) {
    player_.Picture().SetGraphic(prep(path.empty() ? nullptr : LoadGraphic(path, o)));
    return;
  }
  player_.Picture().LoadFromFile(path, o);
}

PrepareFn TSlideShow::PrepareFor(int index, const std::string& path) const {
  return Preparer ? Preparer(index, path) : PrepareFn();
}

void TSlideShow::StartPrefetch() {
  if (!Prefetch) return;
  size_t held = 0;
  for (Ahead& a : ahead_)
    if (a.result.wait_for(std::chrono::seconds(0)) == std::future_status::ready) held += a.bytes;
  const size_t depth = size_t(std::max(PrefetchDepth, 1));
  const size_t end = std::min(FFileList.size(), size_t(std::max(EntryLimit, 0)));
  // Those passed over by ReplaceShow (index -1) wait at the front for their turn to go.
  size_t live = 0;
  for (const Ahead& a : ahead_) live += a.index >= 0;
  for (size_t i = size_t(FFileIndex) + live; i < end && live < depth; ++i, ++live) {
    if (live > 0 && held >= PrefetchBytes) break;
    Ahead& a = ahead_.emplace_back();
    a.index = int(i);
    a.path = FFileList[i].empty() ? std::string() : EntryPath(FPictureFolder, FFileList[i]);
    auto decode = [path = a.path, o = Decode, prep = PrepareFor(int(i), a.path), &a]() mutable {
      Decoded d;
      const gdi::DeferredHandles deferred;
      o.warn = [&d](const std::string& n) { d.notes.push_back(n); };
      try {
        GraphicPtr g = path.empty() ? nullptr : LoadGraphic(path, o);
        d.graphic = prep ? prep(std::move(g)) : g;
      } catch (...) {
        d.error = std::current_exception();
      }
      d.handles = deferred.Count();
      a.handles = d.handles;
      if (d.graphic)
        a.bytes =
            size_t(std::max(d.graphic->Width(), 0)) * size_t(std::max(d.graphic->Height(), 0)) * 4;
      return d;
    };
    try {
      a.result = std::async(std::launch::async, std::move(decode));
    } catch (const std::exception&) {  // std::system_error, std::bad_alloc
      // No thread to be had (memory or the process's limits): this entry and the rest are
      // decoded in turn on the show's thread.
      ahead_.pop_back();
      break;
    }
  }
}

void TSlideShow::PlayNext() {
  if (FFileList.empty()) return;
  if (player_.Busy()) player_.Stop();
  if (!pending_) {
    // Every picture has had its transition and been held for one interval.
    EndShow();
    return;
  }
  // The decode of the entry after the one loaded last counts before this transition, unless
  // that load came with the folder, just before the first transition.
  if (chargeBeforeNext_ && !ahead_.empty() && FFileIndex < int(FFileList.size()) &&
      ahead_.front().path == EntryPath(FPictureFolder, FFileList[size_t(FFileIndex)]))
    Charge(ahead_.front());
  const int n = int(Styles.size());
  switch (Order) {
    case PlayOrder::Sequential:
      if (n > 0) {
        listPos_ = (listPos_ + 1) % n;
        StyleIndex = Styles[size_t(listPos_)] - 1;
      } else if (StyleCount > 0) {
        StyleIndex = (StyleIndex + 1) % StyleCount;
      }
      host_.StyleIndexChanged(StyleIndex);
      break;
    case PlayOrder::Random: {
      gdi::TRandom placed(Seed ? gdi::SeedAt(*Seed, uint32_t(loadedIndex_), 0) : 0);
      auto draw = [&](int32_t k) { return Seed ? placed.Random(k) : gdi::Random(k); };
      StyleIndex = n > 0 ? Styles[size_t(draw(n))] - 1 : int(draw(StyleCount));
      host_.StyleIndexChanged(StyleIndex);
      break;
    }
    default: break;
  }
  int own = EffectOf(loadedIndex_);
  if (own == kRandomEffect)
    own = n > 0 ? Styles[size_t(gdi::Random(uint32_t(n)))]
                : 1 + int(gdi::Random(uint32_t(std::max(StyleCount, 1))));
  if (own >= 0) player_.SetStyle(own);  // this picture's own effect; the order goes on after it
  else ApplyStyle();
  if (Seed) player_.SetTransitionSeed(gdi::SeedAt(*Seed, uint32_t(loadedIndex_), 1));
  try {
    player_.Execute();
  } catch (const std::bad_alloc&) {
    // The transition's bitmaps did not fit in memory: that picture is passed over as a
    // broken one would be, and the show goes on with the next.
    const std::string name = pendingPath_.substr(pendingPath_.rfind('/') + 1);
    const std::string what = name + ": not enough memory for " + name + " (" +
                             std::to_string(player_.Picture().Width()) + " \u00D7 " +
                             std::to_string(player_.Picture().Height()) + ")";
    pending_ = false;
    host_.PictureSkipped(pendingPath_, what);
    LoadNextPicture();
  }
  UpdateTimer();
}

void TSlideShow::ApplyStyle() {
  const int i = StyleIndex;
  if (i + 1 == int(player_.Style())) return;
  player_.SetStyle(i + 1);
  host_.StyleApplied();
}

void TSlideShow::UpdateTimer() {
  if (showingIndex_ >= 0) timer_.SetInterval(HoldOf(showingIndex_));
  timer_.SetEnabled(!player_.Busy() && !FFileList.empty() && !ended_);
}

void TSlideShow::Tick() {
  PlayNext();
  UpdateTimer();
}

void TSlideShow::TransitionStarted() {
  showingIndex_ = loadedIndex_;
  UpdateTimer();
  pending_ = false;  // the transition has its own copy of the picture
  ++shown_;
  chargeBeforeNext_ = true;
  LoadNextPicture();
}

void TSlideShow::TransitionStopped() { UpdateTimer(); }

void TSlideShow::StartAtStyle(int style) {
  // Sequential play steps to the next item before it applies it.
  StyleIndex = Order == PlayOrder::Sequential ? style - 2 : style - 1;
}

void TSlideShow::SkipTransitions(int n) {
  if (Order != PlayOrder::Sequential || n <= 0) return;
  const int k = int(Styles.size());
  if (k > 0) listPos_ = int((int64_t(listPos_) + n) % k);
  else if (StyleCount > 0) StyleIndex = int((int64_t(StyleIndex) + n) % StyleCount);
}

void TSlideShow::ClearPlaylist() {
  DropAhead();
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

}  // namespace app
