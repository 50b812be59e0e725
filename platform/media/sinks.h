// The sinks behind MakeSink (private to platform/media).
#pragma once
#include <memory>

#include "platform/media/sink.h"

namespace media {

std::unique_ptr<VideoSink> MakeAviSink(const SinkSettings& s);
// MP4, WebM and GIF through libavformat, libavcodec and libavfilter.
std::unique_ptr<VideoSink> MakeLibavSink(const SinkSettings& s);
// Keeps libav's messages from the terminal (once per process) and forgets this thread's last.
void QuietLibav();

}  // namespace media
