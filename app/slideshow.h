// The slideshow: the playlist of a folder, the timer that paces it, the choice of the next
// effect, and the end of the show. The main window and the command-line renderer share it;
// each supplies the host (timer, messages, the Stop command) and the player.
#pragma once
#include <climits>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/showfile.h"

#include "app/playlist.h"
#include "platform/picture/picture.h"

namespace player {
class TCustomSlidePlayer;
}

namespace app {

struct ShowInput;
using player::TCustomSlidePlayer;

// The slideshow's timer: ticks every Interval() ms while enabled; enabling it starts the
// count anew.
class TShowTimer {
 public:
  virtual ~TShowTimer() = default;
  virtual void SetEnabled(bool on) = 0;
  virtual bool Enabled() const = 0;
  // The interval of the next count (from the next enabling on); ignored where fixed.
  virtual void SetInterval(uint32_t /*ms*/) {}
  std::function<void()> OnTimer;
};

// What the slideshow asks of its window or renderer.
class TSlideShowHost {
 public:
  virtual ~TSlideShowHost() = default;
  // A folder without pictures: text is the folder, a line break and "没发现图片".
  virtual void WarnNoPictures(const std::string& text) = 0;
  // The show has ended: run the Stop command.
  virtual void EndOfShow() = 0;
  // A picture that could not be decoded was skipped; the show goes on with the next.
  virtual void PictureSkipped(const std::string& /*path*/, const std::string& /*error*/) {}
  // An entry's file was gone by its turn (the window passes over it without a word); error
  // says so with the file's name.
  virtual void PictureGone(const std::string& /*path*/, const std::string& /*error*/) {}
  // A picture is shown with a note from its decoder (an SVG's external reference left out),
  // in the show's order.
  virtual void PictureNote(const std::string& /*path*/, const std::string& /*note*/) {}
  // The style chosen for the next transition changed (the effect list's selection).
  virtual void StyleIndexChanged(int /*index*/) {}
  // The player's Style has just been changed to the chosen one.
  virtual void StyleApplied() {}
};

// The effect of an entry whose effect is drawn at random (effect=random).
inline constexpr int kRandomEffect = -2;

enum class PlayOrder { None = -1, Sequential = 0, Random = 1, Fixed = 2 };

using GraphicPtr = std::shared_ptr<const TGraphic>;
// Work done on a decoded picture before the player gets it (the whole-frame composition).
using PrepareFn = std::function<GraphicPtr(GraphicPtr)>;

class TSlideShow {
 public:
  TSlideShow(TCustomSlidePlayer& player, TShowTimer& timer, TSlideShowHost& host);
  ~TSlideShow();
  TSlideShow(const TSlideShow&) = delete;
  TSlideShow& operator=(const TSlideShow&) = delete;

  // Settings the window's controls hold.
  PlayOrder Order = PlayOrder::None;
  int StyleIndex = -1;  // selected item of the effect list: style StyleIndex + 1; -1 none
  int StyleCount = 0;  // items in the effect list (172 once filled)
  bool Proportional = true;
  // Decode the entries after the one loaded on threads of their own meanwhile: up to
  // PrefetchDepth of them (1: the next one only), and no further once the pictures decoded
  // ahead hold PrefetchBytes.
  bool Prefetch = true;
  // Asked on the slideshow's thread when entry index (at path) is about to be decoded: the
  // work to do on the decoded picture, run on the decoding thread. Null: none.
  std::function<PrepareFn(int index, const std::string& path)> Preparer;
  // A show file's entries keep their own settings: the hold after the transition (else the
  // timer's interval) and the effect (else the play order's; one at random for effect=random).
  // An entry with an empty name is drawn, not decoded: the Preparer gets no picture for it (a
  // title card).
  // The effects sequential and random order choose from (style numbers); empty: all.
  std::vector<int> Styles;
  // How folders are listed and pictures decoded.
  ListOptions Listing;
  DecodeOptions Decode;
  // Draws by place (renders): the random order's choice and each transition's random
  // patterns come from this seed and the entry's place in the list, not from the process
  // generator, so a show can be started at any entry and draw what it would have drawn
  // there. None (the window): the process generator, stepped as the show goes.
  std::optional<uint32_t> Seed;
  int PrefetchDepth = 1;
  // Entries from this one on are left out, neither loaded nor decoded ahead (a part of a
  // show that ends before them).
  int EntryLimit = INT_MAX;
  size_t PrefetchBytes = size_t(512) << 20;

  // Replaces the playlist with the pictures of path and loads the first one, or warns when
  // there is none (the former playlist stays). Callers reset FileIndex first.
  // A path that is a regular file is read as a show file (app/showfile.h): its entries, and
  // their holds and effects. Throws RenderError (app/showinput.h: ResolveShow).
  // ShowFor, when set, is asked first: a show held in memory for path, or null.
  void LoadFolder(const std::string& path);
  std::function<std::shared_ptr<const ShowFile>(const std::string& path)> ShowFor;
  // The same for a show resolved already: its playlist, and the show file's settings.
  void LoadShow(ShowInput input);
  // The show changed while it plays (entries edited, moved, added or removed): the playlist
  // becomes its entries; loaded and showing are the new indexes of the entries in the
  // player's Picture and of the latest transition (-1: none), next the entry to load next.
  // The picture already loaded stays.
  void ReplaceShow(std::shared_ptr<const ShowFile> show, int loaded, int showing, int next);
  int LoadedIndex() const { return loadedIndex_; }
  // Loads the next entry that still exists into the player's Picture.
  void LoadNextPicture();
  // Chooses the next effect and starts the transition; ends the show when every picture
  // has been shown.
  void PlayNext();
  // The timer runs exactly when the player is idle and the playlist is not empty.
  void UpdateTimer();
  // The timer's tick.
  void Tick();
  // Applies the selected effect to the player.
  void ApplyStyle();
  // The first transition from here on uses style (0..172) and the order goes on from it;
  // set Order first.
  void StartAtStyle(int style);
  // The order goes on as if n transitions had been played (a show started part way through:
  // the next transition chooses what the n + 1-th would have).
  void SkipTransitions(int n);

  // The player's OnStart (the next picture is loaded while the transition plays from its
  // own copy) and OnStop.
  void TransitionStarted();
  void TransitionStopped();

  // Empties the playlist (the folder stays) and resets the index.
  void ClearPlaylist();

  // Ends the show now: player stopped, timer off, the host's Stop command.
  void EndShow();

  // The entry index of the show file loaded last, or null (a folder, or out of range).
  const ShowEntry* Entry(int index) const;
  int FileIndex() const { return FFileIndex; }
  void SetFileIndex(int i) { FFileIndex = i; }
  const std::vector<std::string>& FileList() const { return FFileList; }
  const std::string& PictureFolder() const { return FPictureFolder; }
  // The files the last listing passed over, by extension.
  const std::map<std::string, int>& PassedOver() const { return passedOver_; }
  // The folder listed last (where relative names resolve); empty before any listing.
  const std::string& LastListed() const { return lastListed_; }
  // A picture has been loaded that no transition has shown yet.
  bool HasPending() const { return pending_; }
  // Pictures whose transition has started since the playlist was loaded.
  int Shown() const { return shown_; }
  // The entry of the latest transition, -1 before the first.
  int ShowingIndex() const { return showingIndex_; }
  bool Ended() const { return ended_; }

 private:
  TCustomSlidePlayer& player_;
  TShowTimer& timer_;
  TSlideShowHost& host_;
  int FFileIndex = 0;
  std::string FPictureFolder;
  std::vector<std::string> FFileList;
  std::string lastListed_;
  std::map<std::string, int> passedOver_;
  // The pictures decoded ahead, in list order. A decode's bitmaps take their handles when
  // it is charged: before the transition after the one that loaded its predecessor (by then
  // a decode of the next entry alone has long finished), or when its entry is loaded. So the
  // handles are the same whatever the threads' timing.
  struct Decoded {
    std::shared_ptr<const TGraphic> graphic;
    std::exception_ptr error;
    uint32_t handles = 0;
    std::vector<std::string> notes;  // the decoder's notes (DecodeOptions::warn)
  };
  struct Ahead {
    int index = -1;
    std::string path;
    std::future<Decoded> result;
    bool charged = false;
    uint32_t handles = 0;
    size_t bytes = 0;  // once ready
  };
  std::deque<Ahead> ahead_;
  bool chargeBeforeNext_ = false;
  void StartPrefetch();
  void Charge(Ahead& a);
  void DropAhead();
  void Load(const std::string& path);
  PrepareFn PrepareFor(int index, const std::string& path) const;
  bool pending_ = false;
  std::string pendingPath_;  // of the picture loaded, while pending_
  bool ended_ = false;
  int shown_ = 0;
  std::shared_ptr<const ShowFile> showFile_;
  uint32_t HoldOf(int index) const;
  int EffectOf(int index) const;
  int loadedIndex_ = -1;  // the entry in the player's Picture
  int showingIndex_ = -1;  // the entry of the latest transition
  int listPos_ = -1;  // in Styles, for sequential order
};

}  // namespace app
