// The AVI file library on libavformat's AVI muxer, and the compressed stream that joins it to
// the Microsoft Video 1 encoder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/vfw/msvc_encoder.h"
#include "platform/vfw/vfw.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
}

namespace vfw {

// Encodes video frames and writes them, with optional PCM sound, into an AVI file. A frame given
// to AVIStreamWrite on a compressed stream is encoded there, passed to the raw stream and muxed by
// the shared AviFile, whose callbacks put the muxer's bytes on disk. The order of calls matters:
// AVIFileInit, AVIFileOpen, the streams, the sound format if there is a sound stream, then the
// video format, which writes the header and so closes the set-up. Each stream holds a reference to
// what it writes into, so the index is written and the file closed when the last reference goes.
uint32_t VideoForWindowsVersion() { return 0x010A0000u; }

// Rounds a row up to whole 32-bit words: 5 pixels of 8 bits are 40 bits, (40 + 31) / 32 = 2 words,
// so 8 bytes. Gives -1 for a negative width, a bit count below 1 or a stride that does not fit in
// 32 bits.
int64_t DibStride(int64_t width, int bits) {
  if (width < 0 || bits <= 0) return -1;
  int64_t s = (width * bits + 31) / 32 * 4;
  return s > INT32_MAX ? -1 : s;
}

// A ClrUsed of 0 stands for the full table, so 8 bits give 256 entries. Above 8 bits the answer is
// 0 even when ClrUsed is set.
uint32_t DibColorCount(const BITMAPINFOHEADER& h) {
  if (h.BitCount > 8) return 0;
  return h.ClrUsed ? h.ClrUsed : 1u << h.BitCount;
}

// Counts from the start of the header: 40 bytes of header and a full 8-bit table put the pixels at
// 40 + 4 * 256 = 1064.
size_t DibPixelOffset(const BITMAPINFOHEADER& h) {
  return size_t(h.Size) + 4 * size_t(DibColorCount(h));
}

namespace {

// Kept per thread, so it has to be read on the thread whose call failed. It means something only
// after a failure: Reserve can leave a value here and still succeed on its second try.
thread_local int t_lastFileError = 0;
std::atomic<int> g_initCount{0};
// Room kept on disk beyond the data for the headers and index written at the end, so that a
// full disk stops the frames, not the completion of the file.
constexpr int64_t kTrailerRoom = 64 * 1024;
constexpr int64_t kIndexBytesPerFrame = 32;
// Disk space is claimed this far ahead (4 MiB), so that most frames need no system call for it.
constexpr int64_t kReserveStep = 4 << 20;
}  // namespace

void AVIFileInit() { g_initCount.fetch_add(1); }
// A failed exchange reloads n, so the loop ends either with one count taken off or at zero.
// Surplus calls therefore never make the count negative. Files already open are not touched.
void AVIFileExit() {
  int n = g_initCount.load();
  while (n > 0 && !g_initCount.compare_exchange_weak(n, n - 1)) {}
}

// The state shared by a file's streams. Mux, Reserve and Flushed take no lock themselves: the
// stream methods calling them hold m. The count starts at 1 for the caller of AVIFileOpen, and
// each raw or sound stream adds one.
struct AviFile {
  std::atomic<uint32_t> refs{1};
  std::mutex m;
  int fd = -1;
  int64_t pos = 0;  // where the muxer writes next
  int64_t end = 0;  // end of the data written
  // Disk space is held from the start of the file up to this offset; it may lie beyond end until
  // Complete cuts the file back.
  int64_t reserved = 0;
  bool canReserve = true;
  bool failed = false;  // a write has failed; the file takes no more frames
  bool hasStream = false;
  AVFormatContext* ctx = nullptr;
  AVIOContext* pb = nullptr;
  AVStream* st = nullptr;
  AVStream* ast = nullptr;  // the sound stream, when there is one
  bool audioFormatSet = false;
  int64_t audioNext = 0;  // the next sound sample position
  // Copied when the video stream is created, because Rate and Scale are needed only later, when
  // the header is written.
  AVISTREAMINFO info{};
  bool headerWritten = false;
  int64_t lastPosition = -1;

  // Also runs when AVIFileOpen gives up halfway, so Complete has to cope with any of ctx, pb and
  // fd not being set.
  ~AviFile() { Complete(); }

  // The muxer's output callback. pwrite may take only part of the data, so the loop goes on from
  // what was done; a write of nothing counts as an I/O error, or the loop would never end.
  static int WritePacket(void* opaque, uint8_t* buf, int size) {
    auto* f = static_cast<AviFile*>(opaque);
    for (int done = 0; done < size;) {
      ssize_t n = pwrite(f->fd, buf + done, size_t(size - done), f->pos);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        t_lastFileError = n < 0 ? errno : EIO;
        f->failed = true;
        return n < 0 ? AVERROR(errno) : AVERROR(EIO);
      }
      done += int(n);
      f->pos += n;
      if (f->pos > f->end) f->end = f->pos;
    }
    return size;
  }

  // Only moves pos; the next pwrite uses it. The muxer goes back this way to fill in sizes, which
  // is why end is kept apart: with 1000 bytes written, a seek to 4 and a write of 4 leave pos at 8
  // and end at 1000.
  static int64_t Seek(void* opaque, int64_t offset, int whence) {
    auto* f = static_cast<AviFile*>(opaque);
    switch (whence & ~AVSEEK_FORCE) {
      case AVSEEK_SIZE: return f->end;
      case SEEK_SET: break;
      case SEEK_CUR: offset += f->pos; break;
      case SEEK_END: offset += f->end; break;
      default: return AVERROR(EINVAL);
    }
    if (offset < 0) return AVERROR(EINVAL);
    return f->pos = offset;
  }

  // Makes sure the disk holds room for the file up to `upTo` bytes. False when it has not.
  bool Reserve(int64_t upTo) {
    if (!canReserve || upTo <= reserved) return true;
    // The generous amount is tried first, then the bare need. With nothing reserved and upTo at
    // 100000, the first try asks for 4294304 bytes, and later calls up to that offset return at
    // once.
    for (int64_t want : {upTo + kReserveStep, upTo}) {
      int r;
      do r = fallocate(fd, 0, reserved, want - reserved) == 0 ? 0 : errno;
      while (r == EINTR);
      if (r == 0) {
        reserved = want;
        return true;
      }
      // Any error other than a lack of room means that reserving does not work here. Writing then
      // goes on without it, and a full disk shows up in WritePacket instead.
      if (r != ENOSPC && r != EFBIG && r != EDQUOT) {
        canReserve = false;  // not a regular file, or a file system without it
        return true;
      }
      t_lastFileError = r;
    }
    return false;
  }

  // The packet only borrows the buffer: it has no reference-counted owner, so av_packet_free
  // leaves the data alone. Position and duration are in the stream's time base, frames for video
  // and samples for sound. Packets are not interleaved by av_write_frame, so the order of calls is
  // their order in the file.
  HRESULT Mux(const void* buffer, int32_t size, int64_t position, int64_t duration, int index,
              bool key) {
    AVPacket* pkt = av_packet_alloc();
    if (!pkt) return AVIERR_MEMORY;
    pkt->data = static_cast<uint8_t*>(const_cast<void*>(buffer));
    pkt->size = size;
    pkt->pts = pkt->dts = position;
    pkt->duration = duration;
    pkt->stream_index = index;
    if (key) pkt->flags |= AV_PKT_FLAG_KEY;
    int r = av_write_frame(ctx, pkt);
    av_packet_free(&pkt);
    if (r < 0) {
      failed = true;
      // An error on pb comes from the disk; without one the muxer itself refused the packet.
      return pb->error ? AVIERR_FILEWRITE : AVIERR_INTERNAL;
    }
    return AVIERR_OK;
  }

  // Pushes the buffered bytes through WritePacket now, so that a disk error is reported by the
  // call that wrote the frame and not by a later one.
  bool Flushed() {
    avio_flush(pb);
    return !failed && !pb->error;
  }

  // Writes the index and final headers, then closes the file at the end of its data.
  void Complete() {
    // The trailer needs the context, the I/O buffer and the descriptor, so it comes before any of
    // them is released, and it is valid only after a header. Each member is cleared once freed,
    // which makes a second call do nothing.
    if (ctx) {
      if (headerWritten) {
        av_write_trailer(ctx);
        avio_flush(pb);
      }
      avformat_free_context(ctx);
      ctx = nullptr;
    }
    if (pb) {
      // The buffer is taken from pb and not from the pointer AVIFileOpen allocated, since
      // libavformat may have replaced it; avio_context_free does not free it.
      av_freep(&pb->buffer);
      avio_context_free(&pb);
    }
    if (fd >= 0) {
      // fallocate has made the file as long as the reservation, so without this cut it would end
      // in unused zero bytes.
      if (reserved > end) {
        int r;
        do r = ftruncate(fd, end);
        while (r < 0 && errno == EINTR);
      }
      close(fd);
      fd = -1;
    }
  }
};

struct AviStream {
  std::atomic<uint32_t> refs{1};
  virtual ~AviStream() = default;
  virtual HRESULT SetFormat(int32_t position, const void* format, int32_t size) = 0;
  virtual HRESULT Write(int32_t position, const void* buffer, int32_t size, uint32_t flags) = 0;
};

namespace {

// The video stream. Its reference keeps the file alive even if the caller releases the file handle
// first.
struct RawStream : AviStream {
  AviFile* file;
  explicit RawStream(AviFile* f) : file(f) { file->refs.fetch_add(1); }
  ~RawStream() override { AVIFileRelease(file); }

  // Accepts only the encoder's output format, and writes the file header as its last step. Both
  // stream descriptions must be complete by then, and the format cannot be changed afterwards.
  HRESULT SetFormat(int32_t position, const void* format, int32_t size) override {
    std::lock_guard lock(file->m);
    if (position != 0 || !format || size < int32_t(sizeof(BITMAPINFOHEADER)))
      return AVIERR_BADPARAM;
    if (file->headerWritten) return AVIERR_UNSUPPORTED;
    BITMAPINFOHEADER h;
    std::memcpy(&h, format, sizeof h);
    if (h.Compression != kMsvcFourCC || (h.BitCount != 16 && h.BitCount != 8) || h.Width <= 0 ||
        h.Height <= 0)
      return AVIERR_BADFORMAT;
    // With 8 bits and a ClrUsed of 0 the palette is 1024 bytes, so the format must have at least
    // 40 + 1024 = 1064.
    size_t palette = h.BitCount == 8 ? 4 * size_t(DibColorCount(h)) : 0;
    if (size_t(size) < sizeof h + palette) return AVIERR_BADSIZE;

    AviFile& f = *file;
    AVCodecParameters* p = f.st->codecpar;
    p->codec_type = AVMEDIA_TYPE_VIDEO;
    p->codec_id = AV_CODEC_ID_MSVIDEO1;
    p->codec_tag = kMsvcFourCC;
    p->width = h.Width;
    p->height = h.Height;
    p->bits_per_coded_sample = h.BitCount;
    if (palette) {
      // Allocated with libav's allocator because the codec parameters own it and free it with the
      // context; the zeroed padding is what libav's readers expect after extradata.
      p->extradata = static_cast<uint8_t*>(av_mallocz(palette + AV_INPUT_BUFFER_PADDING_SIZE));
      if (!p->extradata) return AVIERR_MEMORY;
      std::memcpy(p->extradata, static_cast<const uint8_t*>(format) + sizeof h, palette);
      p->extradata_size = int(palette);
    }
    if (f.ast && !f.audioFormatSet) return AVIERR_NOFORMAT;  // the sound's format comes first
    // One tick is one frame, so positions serve directly as timestamps: Rate 30000 and Scale 1001
    // give 29.97 frames a second. The casts hold because AVIFileCreateStream limits both to
    // INT32_MAX.
    f.st->time_base = AVRational{int(f.info.Scale), int(f.info.Rate)};
    f.st->avg_frame_rate = AVRational{int(f.info.Rate), int(f.info.Scale)};
    if (!f.Reserve(kTrailerRoom)) return AVIERR_FILEWRITE;
    if (avformat_write_header(f.ctx, nullptr) < 0) {
      f.failed = true;
      return f.pb->error ? AVIERR_FILEWRITE : AVIERR_INTERNAL;
    }
    f.headerWritten = true;
    return f.Flushed() ? AVIERR_OK : AVIERR_FILEWRITE;
  }

  HRESULT Write(int32_t position, const void* buffer, int32_t size, uint32_t flags) override {
    std::lock_guard lock(file->m);
    AviFile& f = *file;
    if (!f.headerWritten) return AVIERR_NOFORMAT;
    // Positions must rise but may leave gaps.
    if (position < 0 || position <= f.lastPosition || !buffer || size <= 0) return AVIERR_BADPARAM;
    if (f.failed) return AVIERR_FILEWRITE;
    int64_t frames = position + 1;  // entries in the index, the skipped positions included
    int64_t gap = position - f.lastPosition;
    // Room for an 8-byte chunk header for each position in the gap, the data, a pad byte and the
    // index so far. After position 9, a frame of 5000 bytes at 12 asks for 24 + 5000 + 1 + 32 * 13
    // + 65536 = 70977 bytes beyond pos.
    if (!f.Reserve(f.pos + 8 * gap + size + 1 + kIndexBytesPerFrame * frames + kTrailerRoom)) {
      f.failed = true;
      return AVIERR_FILEWRITE;
    }
    // Positions before the first frame are skipped ones too: an empty frame at 0 makes the
    // muxer count them.
    if (f.lastPosition < 0 && position > 0) {
      static uint8_t none[AV_INPUT_BUFFER_PADDING_SIZE];
      if (HRESULT r = Mux(none, 0, 0, false); r != AVIERR_OK) return r;
    }
    HRESULT r = Mux(buffer, size, position, flags & AVIIF_KEYFRAME);
    if (r != AVIERR_OK) return r;
    // Set before the flush is checked: the muxer has taken the frame by now, whatever the disk
    // says.
    f.lastPosition = position;
    return f.Flushed() ? AVIERR_OK : AVIERR_FILEWRITE;
  }

  // Stream index 0 is the video, because AVIFileOpen creates that stream before any sound stream
  // can exist.
  HRESULT Mux(const void* buffer, int32_t size, int64_t position, bool key) {
    return file->Mux(buffer, size, position, 1, 0, key);
  }
};

// A stream of 16-bit PCM sound beside the video.
struct AudioStream : AviStream {
  AviFile* file;
  // Stays 0 until the format is set. Write may still divide by it, since it first requires the
  // header, and the header is not written while a sound stream lacks its format.
  int blockAlign = 0;
  explicit AudioStream(AviFile* f) : file(f) { file->refs.fetch_add(1); }
  ~AudioStream() override { AVIFileRelease(file); }

  HRESULT SetFormat(int32_t position, const void* format, int32_t size) override {
    std::lock_guard lock(file->m);
    if (position != 0 || !format || size < int32_t(sizeof(WAVEFORMATEX))) return AVIERR_BADPARAM;
    if (file->headerWritten || file->audioFormatSet) return AVIERR_UNSUPPORTED;
    WAVEFORMATEX w;
    std::memcpy(&w, format, sizeof w);
    // A block is one sample for every channel, so 16-bit stereo must give a BlockAlign of 4.
    if (w.FormatTag != WAVE_FORMAT_PCM || w.BitsPerSample != 16 || w.Channels < 1 ||
        w.Channels > 8 || w.SamplesPerSec < 1000 || w.SamplesPerSec > 384000 ||
        w.BlockAlign != 2 * w.Channels)
      return AVIERR_BADFORMAT;
    AVCodecParameters* p = file->ast->codecpar;
    p->codec_type = AVMEDIA_TYPE_AUDIO;
    p->codec_id = AV_CODEC_ID_PCM_S16LE;
    p->sample_rate = int(w.SamplesPerSec);
    av_channel_layout_default(&p->ch_layout, w.Channels);
    p->bits_per_coded_sample = 16;
    p->block_align = w.BlockAlign;
    p->bit_rate = int64_t(w.SamplesPerSec) * w.BlockAlign * 8;
    // One tick is one sample, which lets Write use sample positions as timestamps.
    file->ast->time_base = AVRational{1, int(w.SamplesPerSec)};
    blockAlign = w.BlockAlign;
    file->audioFormatSet = true;
    return AVIERR_OK;
  }

  HRESULT Write(int32_t position, const void* buffer, int32_t size, uint32_t) override {
    std::lock_guard lock(file->m);
    AviFile& f = *file;
    if (!f.headerWritten) return AVIERR_NOFORMAT;
    // Sound has to be continuous and in whole blocks: after 4096 bytes of stereo at position 0,
    // which are 1024 samples, the next position must be exactly 1024.
    if (!buffer || size <= 0 || size % blockAlign || position != f.audioNext)
      return AVIERR_BADPARAM;
    if (f.failed) return AVIERR_FILEWRITE;
    if (!f.Reserve(f.pos + size + 64 + kTrailerRoom)) {
      f.failed = true;
      return AVIERR_FILEWRITE;
    }
    const int64_t samples = size / blockAlign;
    HRESULT r = f.Mux(buffer, size, position, samples, f.ast->index, true);
    if (r != AVIERR_OK) return r;
    f.audioNext += samples;
    return f.Flushed() ? AVIERR_OK : AVIERR_FILEWRITE;
  }
};

// Encodes frames on their way to the raw stream. Encoding happens outside the file's lock, which
// only the raw stream takes, and nothing here guards encoder and packet, so calls on one such
// stream must not overlap.
struct CompressedStream : AviStream {
  AviStream* raw;
  msvc::Settings settings;
  // Empty until both the encoder and the raw stream have accepted a format, so it also tells
  // whether one is set.
  std::unique_ptr<msvc::Encoder> encoder;
  std::string formatError;  // why the encoder refused the last format
  std::vector<uint8_t> packet;
  int32_t lastPosition = -1;

  CompressedStream(AviStream* r, const msvc::Settings& s) : raw(r), settings(s) {
    raw->refs.fetch_add(1);
  }
  ~CompressedStream() override { AVIStreamRelease(raw); }

  HRESULT SetFormat(int32_t position, const void* format, int32_t size) override {
    if (position != 0 || !format || size <= 0) return AVIERR_BADPARAM;
    if (encoder) return AVIERR_UNSUPPORTED;
    // Built aside and kept only once the raw stream agrees, so a refused format leaves the stream
    // open to another try. An empty formatError after a failure here means that the encoder
    // accepted the input and the raw stream did not.
    auto e = std::make_unique<msvc::Encoder>(settings);
    formatError = e->SetInput(format, size_t(size));
    if (!formatError.empty()) return AVIERR_BADFORMAT;
    const auto& out = e->OutputFormat();
    HRESULT r = raw->SetFormat(0, out.data(), int32_t(out.size()));
    if (r != AVIERR_OK) return r;
    encoder = std::move(e);
    return AVIERR_OK;
  }

  HRESULT Write(int32_t position, const void* buffer, int32_t size, uint32_t) override {
    if (!encoder) return AVIERR_NOFORMAT;
    if (position < 0 || position <= lastPosition || !buffer) return AVIERR_BADPARAM;
    // A buffer larger than one image is accepted; a smaller one would be read past its end.
    if (size < 0 || size_t(size) < encoder->InputImageSize()) return AVIERR_BADSIZE;
    bool key = encoder->Encode(static_cast<const uint8_t*>(buffer), packet);
    HRESULT r =
        raw->Write(position, packet.data(), int32_t(packet.size()), key ? AVIIF_KEYFRAME : 0);
    // A frame that failed does not advance the position.
    if (r == AVIERR_OK) lastPosition = position;
    return r;
  }
};

}  // namespace

int LastFileError() { return t_lastFileError; }

// Only creating a file for writing is supported, so both mode flags are required. The path is
// opened last: a failure in the set-up before it leaves an existing file there untouched, while
// success empties it.
HRESULT AVIFileOpen(PAVIFILE* file, const char* path, uint32_t mode, const void* handler) {
  if (!file) return AVIERR_BADPARAM;
  *file = nullptr;
  t_lastFileError = 0;
  if (!path || handler) return AVIERR_BADPARAM;
  if ((mode & (OF_WRITE | OF_CREATE)) != (OF_WRITE | OF_CREATE)) return AVIERR_UNSUPPORTED;
  if (g_initCount.load() <= 0) return AVIERR_NOTINIT;
  auto f = std::make_unique<AviFile>();
  if (avformat_alloc_output_context2(&f->ctx, nullptr, "avi", nullptr) < 0 || !f->ctx)
    return AVIERR_INTERNAL;
  f->st = avformat_new_stream(f->ctx, nullptr);
  constexpr int kBuffer = 1 << 16;
  auto* buf = static_cast<uint8_t*>(av_malloc(kBuffer));
  if (!f->st || !buf) {
    // Until avio_alloc_context succeeds nothing else owns the buffer, so both early exits free it
    // by hand; afterwards Complete does, through pb.
    av_free(buf);
    return AVIERR_MEMORY;
  }
  f->pb =
      avio_alloc_context(buf, kBuffer, 1, f.get(), nullptr, &AviFile::WritePacket, &AviFile::Seek);
  if (!f->pb) {
    av_free(buf);
    return AVIERR_MEMORY;
  }
  f->pb->seekable = AVIO_SEEKABLE_NORMAL;
  f->ctx->pb = f->pb;
  // Tells libavformat that pb is ours, so it leaves closing it to Complete.
  f->ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
  int fd;
  do fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    t_lastFileError = errno;
    return AVIERR_FILEOPEN;
  }
  f->fd = fd;
  *file = f.release();
  return AVIERR_OK;
}

HRESULT AVIFileCreateStream(PAVIFILE file, PAVISTREAM* stream, const AVISTREAMINFO* info) {
  if (!stream) return AVIERR_BADPARAM;
  *stream = nullptr;
  if (!file || !info) return AVIERR_BADPARAM;
  if (info->StreamType == streamtypeAUDIO) {
    std::lock_guard lock(file->m);
    // One sound stream at most, and only before the header, which has to describe it.
    if (file->ast || file->headerWritten) return AVIERR_UNSUPPORTED;
    file->ast = avformat_new_stream(file->ctx, nullptr);
    if (!file->ast) return AVIERR_MEMORY;
    *stream = new (std::nothrow) AudioStream(file);
    return *stream ? AVIERR_OK : AVIERR_MEMORY;
  }
  if (info->StreamType != streamtypeVIDEO) return AVIERR_UNSUPPORTED;
  // Zero in either would leave the frame rate undefined, and both are later cast to int.
  if (info->Rate == 0 || info->Scale == 0 || info->Rate > INT32_MAX || info->Scale > INT32_MAX)
    return AVIERR_BADPARAM;
  std::lock_guard lock(file->m);
  if (file->hasStream) return AVIERR_UNSUPPORTED;
  file->info = *info;
  file->hasStream = true;
  *stream = new (std::nothrow) RawStream(file);
  return *stream ? AVIERR_OK : AVIERR_MEMORY;
}

HRESULT AVIMakeCompressedStream(PAVISTREAM* compressed, PAVISTREAM source,
                                const AVICOMPRESSOPTIONS* o, const void* handler) {
  if (!compressed) return AVIERR_BADPARAM;
  *compressed = nullptr;
  // The cast admits only the raw video stream: neither a sound stream nor an already compressed
  // one can be a source.
  if (!source || !o || handler || !dynamic_cast<RawStream*>(source)) return AVIERR_BADPARAM;
  if (o->StreamType != streamtypeVIDEO) return AVIERR_UNSUPPORTED;
  // The handler code, in either case, under either of its names.
  FOURCC h = o->Handler | 0x20202020u;
  // Setting bit 0x20 in each byte turns capitals into small letters: 'M' is 0x4D and becomes 0x6D,
  // 'm'.
  if (h != MakeFourCC('m', 's', 'v', 'c') && h != MakeFourCC('c', 'r', 'a', 'm'))
    return AVIERR_NOCOMPRESSOR;
  if (o->Quality > 10000 || o->FormatRef || o->FormatSize || o->ParamsRef || o->ParamsSize)
    return AVIERR_BADPARAM;
  msvc::Settings s;
  s.quality = int(o->Quality);
  // The cap at 2^30 keeps the unsigned count within int.
  s.keyFrameEvery =
      o->Flags & AVICOMPRESSF_KEYFRAMES ? int(std::min(o->KeyFrameEvery, 1u << 30)) : 0;
  *compressed = new (std::nothrow) CompressedStream(source, s);
  return *compressed ? AVIERR_OK : AVIERR_MEMORY;
}

// Only possible before the format is set, because the encoder receives its settings when it is
// constructed.
HRESULT AVIStreamSetCompressorThreads(PAVISTREAM stream, int threads) {
  auto* c = dynamic_cast<CompressedStream*>(stream);
  if (!c || threads < 0) return AVIERR_BADPARAM;
  if (c->encoder) return AVIERR_UNSUPPORTED;
  c->settings.threads = threads;
  return AVIERR_OK;
}

std::string AVIStreamFormatError(PAVISTREAM stream) {
  auto* c = dynamic_cast<CompressedStream*>(stream);
  return c ? c->formatError : std::string();
}

HRESULT AVIStreamSetFormat(PAVISTREAM stream, int32_t position, const void* format,
                           int32_t formatSize) {
  if (!stream) return AVIERR_BADPARAM;
  return stream->SetFormat(position, format, formatSize);
}

// Video takes one frame per call. For sound, samples only has to be at least 1: the real count
// comes from the buffer size. Both results are zeroed first, so they read 0 after any failure.
HRESULT AVIStreamWrite(PAVISTREAM stream, int32_t position, int32_t samples, const void* buffer,
                       int32_t bufferSize, uint32_t flags, int32_t* samplesWritten,
                       int32_t* bytesWritten) {
  if (samplesWritten) *samplesWritten = 0;
  if (bytesWritten) *bytesWritten = 0;
  if (!stream || samples < 1 || (samples != 1 && !dynamic_cast<AudioStream*>(stream)))
    return AVIERR_BADPARAM;
  HRESULT r = stream->Write(position, buffer, bufferSize, flags);
  if (r == AVIERR_OK) {
    if (samplesWritten) *samplesWritten = 1;
    // The size of the caller's buffer, not that of the encoded packet.
    if (bytesWritten) *bytesWritten = bufferSize;
  }
  return r;
}

// Clears the fields that AVIMakeCompressedStream refuses when set; null entries are skipped.
HRESULT AVISaveOptionsFree(int n, AVICOMPRESSOPTIONS** options) {
  if (n < 0 || (n > 0 && !options)) return AVIERR_BADPARAM;
  for (int i = 0; i < n; ++i)
    if (options[i]) {
      options[i]->FormatRef = options[i]->FormatSize = 0;
      options[i]->ParamsRef = options[i]->ParamsSize = 0;
    }
  return AVIERR_OK;
}

// The count is lowered atomically, so just one caller sees zero and deletes. That deletion writes
// the index and closes the file.
uint32_t AVIFileRelease(PAVIFILE file) {
  if (!file) return 0;
  uint32_t left = file->refs.fetch_sub(1) - 1;
  if (left == 0) delete file;
  return left;
}

// Deleting a stream releases what it wrote into: a compressed stream lets go of its raw stream,
// which in turn lets go of the file. The last release can therefore be the one that completes the
// file.
uint32_t AVIStreamRelease(PAVISTREAM stream) {
  if (!stream) return 0;
  uint32_t left = stream->refs.fetch_sub(1) - 1;
  if (left == 0) delete stream;
  return left;
}

}  // namespace vfw
