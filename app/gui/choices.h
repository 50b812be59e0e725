// The items of the window's and the export dialog's choice boxes and the values they stand
// for: one table per choice, read by both. A box holds each item's value beside its text, so
// the value chosen is read back as it stands, never from the item's position.
#pragma once
#include <QComboBox>
#include <QCoreApplication>
#include <QString>
#include <iterator>

#include "app/slideshow.h"
#include "compose/compose.h"
#include "compose/panzoom.h"

namespace app {

struct RenderOptions;

template <class T>
struct Choice {
  const char* text;  // translated in the context "app::Choices"
  T value;
};

inline constexpr Choice<PlayOrder> kOrderChoices[] = {
    {QT_TRANSLATE_NOOP("app::Choices", "顺序播放"), PlayOrder::Sequential},
    {QT_TRANSLATE_NOOP("app::Choices", "随机播放"), PlayOrder::Random},
    {QT_TRANSLATE_NOOP("app::Choices", "固定播放"), PlayOrder::Fixed},
};

inline constexpr Choice<compose::Background> kBackgroundChoices[] = {
    {QT_TRANSLATE_NOOP("app::Choices", "纹理"), compose::Background::Texture},
    {QT_TRANSLATE_NOOP("app::Choices", "纯色"), compose::Background::Color},
    {QT_TRANSLATE_NOOP("app::Choices", "模糊"), compose::Background::Blur},
};

inline constexpr Choice<compose::Motion> kMotionChoices[] = {
    {QT_TRANSLATE_NOOP("app::Choices", "静止"), compose::Motion::None},
    {QT_TRANSLATE_NOOP("app::Choices", "推近"), compose::Motion::ZoomIn},
    {QT_TRANSLATE_NOOP("app::Choices", "拉远"), compose::Motion::ZoomOut},
    {QT_TRANSLATE_NOOP("app::Choices", "平移"), compose::Motion::Pan},
    {QT_TRANSLATE_NOOP("app::Choices", "随机"), compose::Motion::Random},
};

// An export's frame size; 0 × 0 stands for the player's own size.
struct FrameSize {
  int width, height;
  friend bool operator==(const FrameSize&, const FrameSize&) = default;
};
inline constexpr Choice<FrameSize> kSizeChoices[] = {
    {"720p", {1280, 720}},
    {"1080p", {1920, 1080}},
    {"4K", {3840, 2160}},
    {QT_TRANSLATE_NOOP("app::Choices", "竖屏"), {1080, 1920}},
    {QT_TRANSLATE_NOOP("app::Choices", "方形"), {1080, 1080}},
    {QT_TRANSLATE_NOOP("app::Choices", "窗口大小"), {0, 0}},
};

// An item's text as the user reads it.
inline QString ChoiceText(const char* text) {
  return QCoreApplication::translate("app::Choices", text);
}
// What a size item says: "1280 × 720  720p", or the player's own size's name.
QString SizeChoiceText(const Choice<FrameSize>& c);

// Each item of the table, its value kept beside it.
template <class T, size_t N>
void FillChoices(QComboBox* box, const Choice<T> (&table)[N]) {
  for (const Choice<T>& c : table) box->addItem(ChoiceText(c.text), int(c.value));
}
void FillChoices(QComboBox* box, const Choice<FrameSize> (&table)[std::size(kSizeChoices)]);

// The value of the item chosen; fallback when none is.
template <class T>
T ChoiceValue(const QComboBox* box, T fallback) {
  const QVariant v = box->currentData();
  return v.isValid() ? T(v.toInt()) : fallback;
}
FrameSize ChoiceValue(const QComboBox* box, FrameSize fallback);

// Chooses the item of value (none when no item has it).
template <class T>
void SelectChoice(QComboBox* box, T value) {
  box->setCurrentIndex(box->findData(int(value)));
}
void SelectChoice(QComboBox* box, FrameSize value);

// The composition as the panel's choices give it, and as it plays: the background and the
// motion count only with 整幅过渡 on; otherwise the picture stands on the player's own tiled
// background, as in a window without these choices.
struct PanelComposition {
  bool wholeFrame = false;
  compose::Background background = compose::Background::Texture;
  compose::Motion motion = compose::Motion::None;

  PanelComposition Effective() const;
  // Into the options of a render.
  void ApplyTo(RenderOptions& o) const;
  friend bool operator==(const PanelComposition&, const PanelComposition&) = default;
};

}  // namespace app
