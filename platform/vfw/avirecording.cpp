/*
 * Writes a recording through the AVIFile calls. Open builds a chain of handles: the file, a raw
 * video stream, an optional sound stream, and a compressed stream on top of the raw one. Write and
 * WritePixels send pixels through the compressed stream, while WritePacket puts ready-made packets
 * straight into the raw stream. Close undoes whatever part of the chain exists, and RecordFrames
 * runs the full sequence for a list of frames.
 */
#include "platform/vfw/avirecording.h"

#include <cstring>

namespace vfw {

namespace {
// Copied out because a byte pointer need not be aligned for the structure.
BITMAPINFOHEADER HeaderOf(const uint8_t* dib) {
  BITMAPINFOHEADER h;
  std::memcpy(&h, dib, sizeof h);
  return h;
}
}  // namespace

bool AviRecording::VersionCheck(uint32_t version) { return (version >> 16) >= 0x010A; }

HRESULT AviRecording::Open(const std::string& fileName, const uint8_t* sample) {
  // Checked before Close, so a null sample leaves a recording in progress untouched.
  if (!sample) return AVIERR_BADPARAM;
  Close();
  // Set before the first library call, so that Close cleans up after a return from any step below.
  entered_ = true;
  formatError_.clear();
  AVIFileInit();
  HRESULT r = AVIFileOpen(&file_, fileName.c_str(), OF_WRITE | OF_CREATE, nullptr);
  if (r != AVIERR_OK) return r;

  const BITMAPINFOHEADER h = HeaderOf(sample);
  std::memset(&info_, 0, sizeof info_);
  info_.StreamType = streamtypeVIDEO;
  info_.Scale = 1;
  info_.Rate = settings_.playbackRate;
  info_.SuggestedBufferSize = h.SizeImage;
  info_.Frame = RECT{0, 0, h.Width, h.Height};
  r = AVIFileCreateStream(file_, &raw_, &info_);
  if (r != AVIERR_OK) return r;
  if (settings_.audioChannels > 0) {
    // The sound stream, whose format the file's headers need before the video's.
    WAVEFORMATEX w{};
    w.FormatTag = WAVE_FORMAT_PCM;
    w.Channels = settings_.audioChannels;
    w.SamplesPerSec = settings_.audioRate;
    w.BlockAlign = uint16_t(2 * w.Channels);
    w.AvgBytesPerSec = w.SamplesPerSec * w.BlockAlign;
    w.BitsPerSample = 16;
    AVISTREAMINFO a{};
    a.StreamType = streamtypeAUDIO;
    // Rate / Scale is the number of sample frames per second: stereo at 44100 Hz gives 176400 / 4
    // = 44100.
    a.Scale = w.BlockAlign;
    a.Rate = w.AvgBytesPerSec;
    a.SampleSize = w.BlockAlign;
    r = AVIFileCreateStream(file_, &audio_, &a);
    if (r != AVIERR_OK) return r;
    r = AVIStreamSetFormat(audio_, 0, &w, int32_t(sizeof w));
    if (r != AVIERR_OK) return r;
  }

  std::memset(&options_, 0, sizeof options_);
  options_.StreamType = streamtypeVIDEO;
  options_.Handler = settings_.compressor;
  options_.KeyFrameEvery = settings_.keyFrameEvery;
  options_.Quality = settings_.quality;
  options_.Flags = AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_VALID;
  r = AVIMakeCompressedStream(&compressed_, raw_, &options_, nullptr);
  if (r != AVIERR_OK) return r;
  if (settings_.threads) AVIStreamSetCompressorThreads(compressed_, settings_.threads);

  // Header and colour table go in together: 1064 bytes for a full table at 8 bits.
  r = AVIStreamSetFormat(compressed_, 0, sample, int32_t(DibPixelOffset(h)));
  if (r == AVIERR_BADFORMAT) formatError_ = AVIStreamFormatError(compressed_);
  return r;
}

HRESULT AviRecording::Write(const uint8_t* frame, int32_t position) {
  if (!frame) return AVIERR_BADPARAM;
  const BITMAPINFOHEADER h = HeaderOf(frame);
  // The size comes from the header as it stands, so a frame must have SizeImage filled in, as
  // MakeDib does.
  return WritePixels(frame + DibPixelOffset(h), int32_t(h.SizeImage), position);
}

HRESULT AviRecording::WritePixels(const void* pixels, int32_t size, int32_t position) {
  return AVIStreamWrite(compressed_, position, 1, pixels, size, 0, nullptr, nullptr);
}

HRESULT AviRecording::WritePacket(const void* packet, int32_t size, bool key, int32_t position) {
  return AVIStreamWrite(raw_, position, 1, packet, size, key ? AVIIF_KEYFRAME : 0, nullptr,
                        nullptr);
}

HRESULT AviRecording::WriteAudio(const int16_t* samples, int32_t count) {
  if (!audio_) return AVIERR_UNSUPPORTED;
  // count is per channel: 100 stereo samples are 400 bytes. The position moves on after a
  // successful write alone, so a failed one leaves no gap.
  const int32_t bytes = count * 2 * settings_.audioChannels;
  HRESULT r =
      AVIStreamWrite(audio_, int32_t(audioPos_), count, samples, bytes, 0, nullptr, nullptr);
  if (r == AVIERR_OK) audioPos_ += count;
  return r;
}

void AviRecording::Close() {
  if (!entered_) return;
  entered_ = false;
  AVISaveOptionsFree(1, optionsList_);
  // Open may have stopped at any step, hence the tests for null.
  if (file_) AVIFileRelease(file_);
  if (raw_) AVIStreamRelease(raw_);
  if (compressed_) AVIStreamRelease(compressed_);
  if (audio_) AVIStreamRelease(audio_);
  // Cleared so that a later Open that fails early does not make Close release old handles.
  file_ = nullptr;
  raw_ = compressed_ = audio_ = nullptr;
  audioPos_ = 0;
  AVIFileExit();
}

int RecordFrames(const std::string& fileName, const std::vector<TimedFrame>& frames,
                 const std::function<void(const Message&)>& show, const RecordingSettings& settings,
                 uint32_t version) {
  if (!AviRecording::VersionCheck(version)) {
    if (show) show(kVersionTooOld);
    return 0;
  }
  if (frames.empty()) {  // no sample to open the file from
    if (show) show(kCreateFailed);
    return 0;
  }
  AviRecording avi(settings);
  bool ok = avi.Open(fileName, frames.front().dib) == AVIERR_OK;
  // The first failure stops the writing; frames already written stay in the file.
  for (size_t i = 0; ok && i < frames.size(); ++i)
    ok = avi.Write(frames[i].dib, frames[i].position) == AVIERR_OK;
  // Closed before the message, so the file is released by the time show runs.
  avi.Close();
  if (!ok && show) show(kCreateFailed);
  return ok ? 1 : 0;
}

std::vector<uint8_t> MakeDib(int32_t width, int32_t height, int bits) {
  BITMAPINFOHEADER h{};
  h.Size = sizeof h;
  h.Width = width;
  h.Height = height;
  h.Planes = 1;
  h.BitCount = uint16_t(bits);
  h.Compression = BI_RGB;
  // A negative height means rows stored top down; the size uses its magnitude.
  h.SizeImage = uint32_t(DibStride(width, bits) * (height < 0 ? -int64_t(height) : height));
  h.ClrUsed = bits <= 8 ? 1u << bits : 0;
  std::vector<uint8_t> dib(DibPixelOffset(h) + h.SizeImage, 0);
  std::memcpy(dib.data(), &h, sizeof h);
  return dib;
}

}  // namespace vfw
