/*
 * Decides what a video file will be from its name, and what follows from that choice. ContainerOf
 * maps the extension to a container, and MuxerOf builds on it to name the muxer. The other
 * container functions take that result and give its defaults, limits and display text. Nothing
 * here keeps state or opens a file, so the order of calls is free.
 */
#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/media/sink.h"
#include "platform/vfw/vfw.h"

namespace media {

std::optional<Container> ContainerOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "/a.b/clip" has no extension, while
  // "/a.b/clip.mp4" has one.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  if (ext == "avi") return Container::Avi;
  if (ext == "mp4" || ext == "m4v" || ext == "mov") return Container::Mp4;
  if (ext == "webm" || ext == "mkv") return Container::WebM;
  if (ext == "gif") return Container::Gif;
  return std::nullopt;
}

std::string MuxerOf(const std::string& path) {
  const std::optional<Container> c = ContainerOf(path);
  if (!c) return "";
  // ContainerOf has succeeded, so a dot exists and the extension is a known one.
  std::string ext = path.substr(path.find_last_of('.') + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char ch) { return char(std::tolower(ch)); });
  // These two share a container with .mp4 and .webm but need muxers of their own, so they are
  // settled before the switch.
  if (ext == "mov") return "mov";
  if (ext == "mkv") return "matroska";
  switch (*c) {
    case Container::Avi: return "avi";
    case Container::Mp4: return "mp4";
    case Container::WebM: return "webm";
    case Container::Gif: return "gif";
  }
  return "";
}

const char* SupportedExtensions() { return ".avi, .mp4, .m4v, .mov, .webm, .mkv, .gif"; }

int DefaultFps(Container c) { return c == Container::Avi || c == Container::Gif ? 10 : 30; }

bool TakesSound(Container c) { return c != Container::Gif; }

std::string NoSoundMessage(Container c) {
  return std::string("a ") + ContainerName(c) +
         " file has no sound; --audio needs .mp4, .webm or .avi";
}

CodedSize CodedSizeOf(Container c, int32_t w, int32_t h) {
  switch (c) {
    case Container::Avi:
      // Adding 3 and clearing the low two bits rounds up to a multiple of 4: 637 becomes 640, and
      // 640 stays.
      return {(w + 3) & ~3, (h + 3) & ~3, "Microsoft Video 1 codes whole blocks of 4 x 4 pixels"};
    case Container::Gif: return {w, h, ""};
    // An odd side grows by one, 641 to 642; an even one is unchanged.
    default: return {w + (w & 1), h + (h & 1), "its 4:2:0 colour needs even sides (padded)"};
  }
}

const char* ContainerName(Container c) {
  switch (c) {
    case Container::Avi: return "AVI";
    case Container::Mp4: return "MP4";
    case Container::WebM: return "WebM";
    case Container::Gif: return "GIF";
  }
  return "";
}

// The two codecs' scales differ, so the numbers do not compare across containers.
int DefaultCrf(Container c) { return c == Container::WebM ? 24 : 20; }

bool IsPreset(const std::string& p) {
  for (const char* n : {"ultrafast", "superfast", "veryfast", "faster", "fast", "medium", "slow",
                        "slower", "veryslow"})
    if (p == n) return true;
  return false;
}

const uint8_t* DibPixels(const uint8_t* dib) {
  vfw::BITMAPINFOHEADER h;
  std::memcpy(&h, dib, sizeof h);
  return dib + vfw::DibPixelOffset(h);
}

}  // namespace media
