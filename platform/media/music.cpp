#include "platform/media/music.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "platform/media/sink.h"
#include "platform/media/sinks.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace media {
namespace {

std::string AvError(int e) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(e, buf, sizeof buf);
  return buf;
}

struct Decoder {
  AVFormatContext* fmt = nullptr;
  AVCodecContext* dec = nullptr;
  SwrContext* swr = nullptr;
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  int stream = -1;
  ~Decoder() {
    swr_free(&swr);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    av_packet_free(&pkt);
    av_frame_free(&frame);
  }
};

// Opens song and its first sound stream; throws with the song's name.
void OpenSong(Decoder& d, const std::string& song) {
  auto fail = [&](const std::string& why) { throw std::runtime_error(song + ": " + why); };
  if (!d.pkt || !d.frame) fail("out of memory");
  int r = avformat_open_input(&d.fmt, song.c_str(), nullptr, nullptr);
  if (r < 0)
    fail(r == AVERROR(ENOENT) ? "no such file"
                              : "not a sound file that can be read (" + AvError(r) + ")");
  r = avformat_find_stream_info(d.fmt, nullptr);
  if (r < 0) fail("not a sound file that can be read (" + AvError(r) + ")");
  const AVCodec* codec = nullptr;
  d.stream = av_find_best_stream(d.fmt, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (d.stream < 0 || !codec) fail("holds no sound that can be decoded");
  d.dec = avcodec_alloc_context3(codec);
  if (!d.dec) fail("out of memory");
  avcodec_parameters_to_context(d.dec, d.fmt->streams[d.stream]->codecpar);
  d.dec->thread_count = 1;
  r = avcodec_open2(d.dec, codec, nullptr);
  if (r < 0) fail("cannot decode its sound (" + AvError(r) + ")");
}

}  // namespace

void MusicTrack::Load(const std::vector<std::string>& songs, bool opusOnly) {
  QuietLibav();
  samples_.clear();
  written_ = 0;
  for (size_t i = 0; i < songs.size(); ++i) {
    const std::string& song = songs[i];
    Decoder d;
    OpenSong(d, song);
    if (i == 0) {
      layout_ = AudioLayout{};
      if (!opusOnly && d.dec->sample_rate == 44100) layout_.rate = 44100;
      if (d.dec->ch_layout.nb_channels == 1) layout_.channels = 1;
    }
    AVChannelLayout out;
    av_channel_layout_default(&out, layout_.channels);
    AVChannelLayout in;
    if (d.dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || d.dec->ch_layout.nb_channels <= 0)
      av_channel_layout_default(&in, std::max(1, d.dec->ch_layout.nb_channels));
    else av_channel_layout_copy(&in, &d.dec->ch_layout);
    int r = swr_alloc_set_opts2(&d.swr, &out, AV_SAMPLE_FMT_FLT, layout_.rate, &in,
                                d.dec->sample_fmt, d.dec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&in);
    if (r < 0 || swr_init(d.swr) < 0)
      throw std::runtime_error(song + ": cannot resample its sound");
    const size_t before = samples_.size();
    std::vector<float> buf;
    auto convert = [&](const uint8_t** data, int n) {
      const int room = swr_get_out_samples(d.swr, n);
      if (room <= 0) return;
      buf.resize(size_t(room) * size_t(layout_.channels));
      uint8_t* o[1] = {reinterpret_cast<uint8_t*>(buf.data())};
      const int got = swr_convert(d.swr, o, room, data, n);
      if (got > 0)
        samples_.insert(samples_.end(), buf.begin(), buf.begin() + long(got) * layout_.channels);
    };
    auto drain = [&]() {
      while (avcodec_receive_frame(d.dec, d.frame) >= 0) {
        convert(const_cast<const uint8_t**>(d.frame->extended_data), d.frame->nb_samples);
        av_frame_unref(d.frame);
      }
    };
    // Packets a decoder refuses here and there (a damaged frame in a long MP3) are passed over;
    // a song that gives no sound at all is an error.
    while ((r = av_read_frame(d.fmt, d.pkt)) >= 0) {
      if (d.pkt->stream_index == d.stream && avcodec_send_packet(d.dec, d.pkt) >= 0) drain();
      av_packet_unref(d.pkt);
    }
    avcodec_send_packet(d.dec, nullptr);
    drain();
    convert(nullptr, 0);
    if (samples_.size() == before)
      throw std::runtime_error(song + ": no sound could be decoded from it");
  }
}

void MusicTrack::Render(float* out, int64_t from, int64_t count, int64_t videoEnd) const {
  const int ch = layout_.channels;
  const int64_t len = Length();
  const int64_t end = fadeEnd >= 0 ? fadeEnd : videoEnd;
  const int64_t fadeLen = int64_t(std::llround(fade * layout_.rate));
  for (int64_t i = 0; i < count; ++i) {
    const int64_t t = from + i;
    int64_t s = t + skip;
    float gain = 1.0f;
    if (end >= 0 && fadeLen > 0 && t >= end - fadeLen) {
      // A fade on a quarter sine: smooth at both ends, silent at the end.
      const double x = std::clamp(double(end - t) / double(fadeLen), 0.0, 1.0);
      gain = float(std::sin(x * M_PI / 2));
    }
    if (end >= 0 && t >= end) gain = 0.0f;
    if (loop && len > 0) s %= len;
    for (int c = 0; c < ch; ++c)
      out[i * ch + c] =
          s < len && gain > 0 ? samples_[size_t(s) * size_t(ch) + size_t(c)] * gain : 0.0f;
  }
}

bool MusicTrack::WriteUpTo(VideoSink& sink, int64_t end, bool last) {
  const int64_t hold = last ? 0 : int64_t(std::llround(fade * layout_.rate));
  const int64_t target = std::max<int64_t>(written_, end - hold);
  std::vector<float> buf;
  while (written_ < target) {
    const int64_t n = std::min<int64_t>(target - written_, 8192);
    buf.resize(size_t(n) * size_t(layout_.channels));
    Render(buf.data(), written_, n, last ? end : -1);
    if (!sink.WriteAudio(buf.data(), n)) return false;
    written_ += n;
  }
  return true;
}

}  // namespace media
