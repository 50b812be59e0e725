/*
 * Turns a show entry into the work that composes its picture, and then moves the composed picture
 * on the player. PrepareEntry settles the caption and time on screen and hands them to ComposeFor,
 * whose closure later returns a title card, a still bitmap or a MotionPicture. TShowMotion picks
 * up that last type from the player when a transition starts and redraws it at each step and idle
 * frame. Its state is shared under the player's lock.
 */
#include "app/showcompose.h"

#include <QDate>
#include <QLocale>
#include <filesystem>
#include <mutex>

#include "app/timeline.h"
#include "platform/picture/picture.h"

namespace app {

PrepareFn ComposeFor(const ShowComposition& show, int index, const std::string& caption,
                     const std::string& title) {
  // The closure keeps its own copy, caption included, so it can run after the caller's composition
  // is gone.
  ShowComposition c = show;
  c.options.caption = caption;
  return [c, index, title](GraphicPtr g) -> GraphicPtr {
    if (!g) {
      bool cut = false;
      GraphicPtr card = compose::TitleCard(title, c.options, c.width, c.height, &cut);
      if (cut && c.captionCut) c.captionCut(index);
      return card;
    }
    // With motion the scene is asked for at 1 + amount, 1.10 for the default 0.10; a still one
    // gets exactly 1.0.
    const double margin = c.motion == compose::Motion::None ? 1.0 : 1.0 + c.amount;
    auto scene = std::make_shared<const compose::Scene>(*g, c.options, c.width, c.height, margin);
    if (scene->CaptionCut() && c.captionCut) c.captionCut(index);
    if (c.motion == compose::Motion::None)
      return std::make_shared<TBitmapGraphic>(scene->Frame(), false);
    // The path must be taken before the scene is moved into the MotionPicture, since it reads the
    // scene's Place().
    const compose::MotionPath path =
        compose::PathFor(c.motion, c.amount, c.seed, index, scene->Place(), c.durationMs);
    return std::make_shared<compose::MotionPicture>(std::move(scene), path);
  };
}

TShowMotion::TShowMotion(player::TCustomSlidePlayer& player, qclock::Clock& clock)
    : player_(player), clock_(clock) {
  player_.OnStepPicture = [this](gdi::Bitmap& picture, uint32_t stepTime) {
    // The new picture moves during its own transition too, as it stood at each step.
    if (current_ && picture.Width() == current_->Width() && picture.Height() == current_->Height())
      Render(picture, stepTime - start_);
  };
  // False means nothing was drawn: no moving picture, or a display of another size than it was
  // composed for.
  player_.OnIdleFrame = [this](gdi::Bitmap& display) {
    if (!current_ || display.Width() != current_->Width() || display.Height() != current_->Height())
      return false;
    Render(display, clock_.Now() - start_);
    return true;
  };
}

TShowMotion::~TShowMotion() {
  // Both callbacks hold this, so they are cleared before the object goes.
  std::lock_guard lk(player_.Lock());
  player_.OnStepPicture = nullptr;
  player_.OnIdleFrame = nullptr;
}

void TShowMotion::Started() {
  std::lock_guard lk(player_.Lock());
  // A still frame or title card fails the cast and leaves current_ null, which turns both
  // callbacks into no-ops.
  current_ = std::dynamic_pointer_cast<const compose::MotionPicture>(player_.Picture().Graphic());
  start_ = clock_.Now();
  // Drops the previous picture's span, so SetSpan has to come after Started.
  span_ = 0;
}

void TShowMotion::SetSpan(uint32_t ms) {
  std::lock_guard lk(player_.Lock());
  span_ = ms;
}

// Callers check current_ first; it is dereferenced here unchecked.
void TShowMotion::Render(gdi::Bitmap& out, uint32_t ms) const {
  if (span_) current_->RenderAt(out, ms, span_);
  else current_->RenderAt(out, ms);
}

bool TShowMotion::Moving() const {
  std::lock_guard lk(player_.Lock());
  return current_ && clock_.Now() - start_ <= (span_ ? span_ : current_->Path().durationMs);
}

uint32_t MotionDuration(int step, int delay, uint32_t interval) {
  return TransitionMs(step, delay) + interval;
}

std::string CaptionOf(const std::string& path, CaptionSource source) {
  if (source == CaptionSource::Name) return std::filesystem::path(path).stem().string();
  if (source == CaptionSource::Date) {
    const std::optional<picture::DateTaken> d = picture::ReadDateTaken(path);
    if (!d) return {};
    return QLocale::system()
        .toString(QDate(d->year, d->month, d->day), QLocale::ShortFormat)
        .toStdString();
  }
  return {};
}

std::string EntryCaption(const ShowEntry* e, const std::string& path, CaptionSource source) {
  // An explicit empty caption also wins, which silences the show-wide source for this entry.
  if (e && e->caption) return *e->caption;
  if (path.empty()) return {};
  if (e && e->captionFrom == CaptionFrom::Name) return CaptionOf(path, CaptionSource::Name);
  if (e && e->captionFrom == CaptionFrom::Date) return CaptionOf(path, CaptionSource::Date);
  return CaptionOf(path, source);
}

// Agrees with EntryCaption's precedence: a caption set to empty counts as no text even when
// captionFrom is set.
bool HasText(const ShowEntry* e) {
  return e && (!e->title.empty() || (e->caption && !e->caption->empty()) ||
               (!e->caption && e->captionFrom != CaptionFrom::None));
}

PrepareFn PrepareEntry(const ShowLook& look, const ShowEntry* e, int index,
                       const std::string& path) {
  // look.captions is not consulted here, so show-wide captions appear on plain entries only when
  // whole is set.
  if (!look.whole && !HasText(e)) return nullptr;
  ShowComposition c = look.composition;
  c.durationMs = MotionDuration(look.step, look.delay, e && e->holdMs ? *e->holdMs : look.interval);
  return ComposeFor(c, index, EntryCaption(e, path, look.captions), e ? e->title : std::string());
}

}  // namespace app
