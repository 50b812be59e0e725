/*
 * Fills the size box and reads it back through the QSize kept with each item, and reduces the
 * panel's composition to what takes effect in a render.
 */
#include "app/gui/choices.h"

#include <QSize>

#include "app/render.h"

namespace app {

QString SizeChoiceText(const Choice<FrameSize>& c) {
  // The 0 × 0 item has no fixed numbers to show, so it reads as its name alone.
  if (c.value.width == 0) return ChoiceText(c.text);
  return QString::fromUtf8("%1 × %2  %3")
      .arg(c.value.width)
      .arg(c.value.height)
      .arg(ChoiceText(c.text));
}

void FillChoices(QComboBox* box, const Choice<FrameSize> (&table)[std::size(kSizeChoices)]) {
  for (const Choice<FrameSize>& c : table)
    box->addItem(SizeChoiceText(c), QSize(c.value.width, c.value.height));
}

FrameSize ChoiceValue(const QComboBox* box, FrameSize fallback) {
  const QVariant v = box->currentData();
  if (!v.isValid()) return fallback;
  const QSize s = v.toSize();
  return {s.width(), s.height()};
}

void SelectChoice(QComboBox* box, FrameSize value) {
  // findData returns -1 for a size no item has, which leaves the box with nothing chosen.
  box->setCurrentIndex(box->findData(QSize(value.width, value.height)));
}

PanelComposition PanelComposition::Effective() const {
  // With wholeFrame off, the background and motion fall back to their defaults, so compositions
  // differing only in those come out equal.
  if (!wholeFrame) return {};
  return *this;
}

void PanelComposition::ApplyTo(RenderOptions& o) const {
  const PanelComposition e = Effective();
  o.wholeFrame = e.wholeFrame;
  o.background = e.background;
  o.motion = e.motion;
}

}  // namespace app
