// The AVI file library and the video compression manager, as the recorder uses them.
//
// A file opened for writing holds one video stream. Writing to the raw stream stores
// packets that are already compressed; a compressed stream made on top of it takes
// uncompressed device-independent bitmaps, compresses them with Microsoft Video 1 and writes
// the packets to the raw stream at the same positions.
//
// Files and streams are reference counted. A stream keeps its file alive, a compressed
// stream keeps its raw stream alive; the file is completed (headers and index written, file
// closed) when the last reference to it is released, whatever the order of the releases.
//
// Every call returns AVIERR_OK (0) on success and one of the negative AVIERR_* values on
// failure. Underneath, the container is written by libavformat's AVI muxer (index, and the
// OpenDML extension once the file passes 1 GB).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace vfw {

using FOURCC = uint32_t;
using HRESULT = int32_t;

// Four characters in one 32-bit code, the first in the least significant byte.
constexpr FOURCC MakeFourCC(char a, char b, char c, char d) {
  return FOURCC(uint8_t(a)) | FOURCC(uint8_t(b)) << 8 | FOURCC(uint8_t(c)) << 16 |
         FOURCC(uint8_t(d)) << 24;
}

constexpr FOURCC streamtypeVIDEO = MakeFourCC('v', 'i', 'd', 's');
constexpr FOURCC streamtypeAUDIO = MakeFourCC('a', 'u', 'd', 's');
constexpr FOURCC kMsvcFourCC = MakeFourCC('M', 'S', 'V', 'C');

enum : HRESULT {
  AVIERR_OK = 0,
  AVIERR_UNSUPPORTED = -1,  // a mode, stream type or format change this layer does not do
  AVIERR_BADFORMAT = -2,  // a bitmap format the compressor does not take
  AVIERR_MEMORY = -3,
  AVIERR_INTERNAL = -4,  // the container library refused a call
  AVIERR_BADPARAM = -5,  // a null object, a bad value, a position not after the last
  AVIERR_BADSIZE = -6,  // a buffer smaller than the format says
  AVIERR_FILEWRITE = -7,  // writing the file failed (disk full, I/O error)
  AVIERR_FILEOPEN = -8,  // the file cannot be created
  AVIERR_NOCOMPRESSOR = -9,  // no compressor for the handler code
  AVIERR_NOTINIT = -10,  // AVIFileInit has not been called
  AVIERR_NOFORMAT = -11,  // a write before the format was set
};

// The version of this layer: major.minor in the high 16 bits (1.10 and later are what
// recording needs).
uint32_t VideoForWindowsVersion();

// AVIFileOpen modes.
constexpr uint32_t OF_WRITE = 0x0001;
constexpr uint32_t OF_CREATE = 0x1000;

// AVIStreamWrite flags.
constexpr uint32_t AVIIF_KEYFRAME = 0x10;

// AVICOMPRESSOPTIONS flags.
constexpr uint32_t AVICOMPRESSF_INTERLEAVE = 0x01;
constexpr uint32_t AVICOMPRESSF_DATARATE = 0x02;
constexpr uint32_t AVICOMPRESSF_KEYFRAMES = 0x04;
constexpr uint32_t AVICOMPRESSF_VALID = 0x08;

struct RECT {
  int32_t left, top, right, bottom;
};

// The stream information record (140 bytes).
struct AVISTREAMINFO {
  FOURCC StreamType;
  FOURCC Handler;
  uint32_t Flags;
  uint32_t Caps;
  uint16_t Priority;
  uint16_t Language;
  uint32_t Scale;  // Rate / Scale samples per second
  uint32_t Rate;
  uint32_t Start;
  uint32_t Length;
  uint32_t InitialFrames;
  uint32_t SuggestedBufferSize;
  uint32_t Quality;
  uint32_t SampleSize;
  RECT Frame;
  uint32_t EditCount;
  uint32_t FormatChangeCount;
  char Name[64];
};
static_assert(sizeof(AVISTREAMINFO) == 140);

// The compression options record (44 bytes). This layer takes no compressor-specific
// format or parameter blocks: FormatRef and ParamsRef must be 0 with sizes 0.
struct AVICOMPRESSOPTIONS {
  FOURCC StreamType;
  FOURCC Handler;  // the compressor: MakeFourCC('M', 'S', 'V', 'C')
  uint32_t KeyFrameEvery;  // with AVICOMPRESSF_KEYFRAMES: a key frame every N frames
  uint32_t Quality;  // 0..10000
  uint32_t BytesPerSecond;
  uint32_t Flags;
  uint32_t FormatRef;
  uint32_t FormatSize;
  uint32_t ParamsRef;
  uint32_t ParamsSize;
  uint32_t InterleaveEvery;
};
static_assert(sizeof(AVICOMPRESSOPTIONS) == 44);

// The header of a device-independent bitmap (40 bytes). A positive Height stores the rows
// bottom row first, a negative one top row first.
struct BITMAPINFOHEADER {
  uint32_t Size;
  int32_t Width;
  int32_t Height;
  uint16_t Planes;
  uint16_t BitCount;
  uint32_t Compression;  // 0: uncompressed RGB
  uint32_t SizeImage;
  int32_t XPelsPerMeter;
  int32_t YPelsPerMeter;
  uint32_t ClrUsed;
  uint32_t ClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

constexpr uint32_t BI_RGB = 0;

// The format of a sound stream (18 bytes); this layer takes 16-bit PCM.
#pragma pack(push, 2)
struct WAVEFORMATEX {
  uint16_t FormatTag;  // 1: PCM
  uint16_t Channels;
  uint32_t SamplesPerSec;
  uint32_t AvgBytesPerSec;
  uint16_t BlockAlign;
  uint16_t BitsPerSample;
  uint16_t Size;  // bytes of extra format data after the record: 0
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);
constexpr uint16_t WAVE_FORMAT_PCM = 1;

// Bytes per row of a bitmap: rows padded to 32 bits. -1 when it does not fit 31 bits.
int64_t DibStride(int64_t width, int bits);
// Entries of the colour table that follows the header: ClrUsed, or 2^bits for bits <= 8 when
// ClrUsed is 0; none above 8 bits.
uint32_t DibColorCount(const BITMAPINFOHEADER& h);
// Bytes from the start of a packed bitmap to its pixels: header and colour table.
size_t DibPixelOffset(const BITMAPINFOHEADER& h);

struct AviFile;
struct AviStream;
using PAVIFILE = AviFile*;
using PAVISTREAM = AviStream*;

// Initialises the library for the calling code; calls nest. Opening a file needs at least
// one AVIFileInit that has not been matched by AVIFileExit.
void AVIFileInit();
void AVIFileExit();

// Opens a file for writing, creating it or emptying an existing one (mode must contain
// OF_WRITE and OF_CREATE). Handler must be null (the default AVI handler). On failure
// nothing is created and *file is null.
HRESULT AVIFileOpen(PAVIFILE* file, const char* path, uint32_t mode, const void* handler);
// The system's error number of the last failed file operation on this thread (creating,
// writing or reserving room for an AVI file); 0 when none since the last AVIFileOpen.
int LastFileError();
// Creates the file's video stream (one per file) from the stream information record:
// type "vids", Rate and Scale non-zero; or its sound stream (at most one, type "auds"), whose
// format (a WAVEFORMATEX of 16-bit PCM) must be set before the video's.
HRESULT AVIFileCreateStream(PAVIFILE file, PAVISTREAM* stream, const AVISTREAMINFO* info);
// Makes a compressed stream on a raw video stream. The options name the compressor (Microsoft
// Video 1 only), its key frame interval and its quality. Handler must be null.
HRESULT AVIMakeCompressedStream(PAVISTREAM* compressed, PAVISTREAM source,
                                const AVICOMPRESSOPTIONS* options, const void* handler);
// Sets the stream's format at position 0, once, before the first write. On a raw stream:
// the compressed format (header + colour table) that the file declares. On a compressed
// stream: the uncompressed input (header + colour table); the compressor checks it and sets
// its output format on the raw stream, which writes the file's headers.
HRESULT AVIStreamSetFormat(PAVISTREAM stream, int32_t position, const void* format,
                           int32_t formatSize);
// Writes one sample at position, which must lie after the last written (a sound stream: any
// number of sound samples at the sample position after the last, buffer holding them all); the
// positions in between hold no frame of their own (a player shows the previous frame through them).
// On a compressed stream the buffer is the bitmap's pixels (at least the format's image size) and
// the compressor chooses the key frames; on a raw stream it is a packet, a key frame when
// flags has AVIIF_KEYFRAME. samplesWritten and bytesWritten may be null.
HRESULT AVIStreamWrite(PAVISTREAM stream, int32_t position, int32_t samples, const void* buffer,
                       int32_t bufferSize, uint32_t flags, int32_t* samplesWritten,
                       int32_t* bytesWritten);
// Frees the format and parameter blocks of n option records (this layer never allocates
// any; the references are cleared).
HRESULT AVISaveOptionsFree(int n, AVICOMPRESSOPTIONS** options);
// Drop one reference; return the references left. The last release of a file, direct or
// through its streams, completes it.
uint32_t AVIFileRelease(PAVIFILE file);
uint32_t AVIStreamRelease(PAVISTREAM stream);

// The number of threads a compressed stream encodes with (0, the default: a few, by the size
// of the frames and the machine; 1: all on the writing thread).
HRESULT AVIStreamSetCompressorThreads(PAVISTREAM compressed, int threads);
// Why the compressor refused the format last set on a compressed stream (AVIERR_BADFORMAT),
// in its words; empty when it took it, or for another stream.
std::string AVIStreamFormatError(PAVISTREAM compressed);

}  // namespace vfw
