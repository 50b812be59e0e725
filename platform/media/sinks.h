// The sinks behind MakeSink (private to platform/media).
#pragma once
#include <memory>

#include "platform/media/sink.h"

namespace media {

std::unique_ptr<VideoSink> MakeAviSink(const SinkSettings& s);
// MP4, WebM and GIF through libavformat, libavcodec, libswscale and libavfilter.
std::unique_ptr<VideoSink> MakeLibavSink(const SinkSettings& s);

}  // namespace media
