// Inside the picture loader: the decoders and their shared checks.
#pragma once
#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <functional>
#include <memory>
#include <string>

#include "platform/picture/picture.h"

namespace picture_detail {

// Throws PictureError "<name>: <what>".
[[noreturn]] void Fail(const std::string& name, const std::string& what);
// Refuses a size past the limits of picture.h, or a negative one.
void CheckSize(const std::string& name, int64_t w, int64_t h);

// A graphic of a 32-bit image (ARGB32 when it has transparency, else RGB32; others are
// converted). Opaque graphics get a fourth byte of 0.
std::shared_ptr<const TGraphic> FromImage(const QImage& img);

std::shared_ptr<const TGraphic> DecodeWmf(const std::string& name, const QByteArray& bytes);
std::shared_ptr<const TGraphic> DecodeEmf(const std::string& name, const QByteArray& bytes);

// Renders an SVG document into a transparent w x h image, the document's own canvas mapped
// onto target(size of that canvas), in pixels of the image.
QImage RenderSvg(const std::string& name, const QByteArray& svg, int w, int h,
                 const std::function<QRectF(QSizeF)>& target);

}  // namespace picture_detail
