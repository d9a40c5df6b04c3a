#include "platform/media/MediaDecoder.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
#include <libavutil/mem.h>
}

#include "platform/media/Mp4AudioView.h"
#include "platform/media/TrailingTags.h"
#include "platform/picture/PictureBudget.h"

namespace qm::platform
{
namespace
{
// Frames decoded before a seek target so that decoders that carry state from
// frame to frame (the MP3 bit reservoir, AAC and WMA overlap) have settled.
constexpr int64_t kMinimumPreroll = 4096;
// The MP3 bit reservoir reaches 511 bytes back, which at low bit rates spans
// several frames, and each frame overlaps the one before: MP3 seeks decode
// this many whole frames before the target.
constexpr int64_t kMpegAudioPrerollFrames = 10;
// The longest stretch of rejected or missing packets that is kept on the
// timeline as silence. A timestamp jump further ahead than this is damage in
// the timestamps themselves, and the frame is taken as following on.
constexpr int64_t kMaxGapSeconds = 60;
// A stream shorter than this many seconds is measured by decoding it whole.
constexpr int64_t kWholeDecodeSeconds = 20;
// The stretch before the estimated end that the length measurement decodes.
constexpr int64_t kTailSeconds = 3;
// Tries of that measurement, each 30 seconds further back, before the
// stream is decoded whole instead.
constexpr int kTailAttempts = 4;
// Demuxer (or decoder) errors in a row, other than the end of the file,
// after which reading gives up on a file whose I/O layer reports no error.
constexpr int kMaxDemuxErrorsInRow = 1000;
// The containers the media layer opens: MP4/QuickTime only when our own
// walk of its atoms found it, and then no other.
constexpr const char* kMp4Demuxer = "mov,mp4,m4a,3gp,3g2,mj2";
constexpr const char* kOtherDemuxers = "mp3,asf,aac";
// The bytes the stream probe may read to learn the audio streams'
// parameters (the library's usual amount, fixed here so that no file can
// raise it); what it has not learnt by then it does not learn.
constexpr const char* kProbeBytes = "5000000";
// The largest block the library may allocate for one file: what the picture
// byte budget allows, with room for the library's padding. The library never
// sees an MP4 cover or a sample table that was not bounded first; this is
// the last line behind that. A file that would need more cannot be read; it
// is refused before the block is taken, never paid for.
constexpr size_t kLargestBlock = size_t{qm::platform::kPictureByteBudget} + (size_t{16} << 20);
// The size of the reading buffer the library is given.
constexpr int kIoBufferSize = 1 << 16;

// What the library says when the probe asks for a decoder outside the
// decoder list: the decoder's name follows.
constexpr const char* kRefusedDecoderMessage = "Codec (%s) not on whitelist";

std::mutex g_refusedLock;
std::set<std::string> g_refused;

// The library reports every recoverable oddity of a file (a damaged frame,
// a stream without time scale); only errors are worth the standard error.
// A decoder refused by the decoder list is the list doing its work: noted,
// not printed.
void LibraryLog(void* object, int level, const char* format, va_list arguments)
{
    if (level > av_log_get_level() || format == nullptr)
        return;
    if (std::strncmp(format, kRefusedDecoderMessage, std::strlen(kRefusedDecoderMessage)) == 0)
    {
        va_list copy;
        va_copy(copy, arguments);
        const char* name = va_arg(copy, const char*);
        va_end(copy);
        const std::lock_guard<std::mutex> guard(g_refusedLock);
        g_refused.insert(name != nullptr ? name : "");
        return;
    }
    av_log_default_callback(object, level, format, arguments);
}

// The library's settings for the whole program, once.
void PrepareLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_ERROR);
        av_log_set_callback(&LibraryLog);
        av_max_alloc(kLargestBlock);
    });
}

// Every audio decoder the library has, as its decoder list: the probe and
// the reading open no other decoder (no picture, video or subtitle decoder
// ever sees bytes from a file).
const char* AudioDecoderList()
{
    static const std::string list = [] {
        std::string names;
        void* state = nullptr;
        while (const AVCodec* codec = av_codec_iterate(&state))
        {
            if (!av_codec_is_decoder(codec) || codec->type != AVMEDIA_TYPE_AUDIO || codec->name == nullptr)
                continue;
            if (!names.empty())
                names += ',';
            names += codec->name;
        }
        return names;
    }();
    return list.c_str();
}

// An ASF file's first object, the header object.
bool IsAsfHeader(const uint8_t* h)
{
    static const uint8_t kGuid[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                      0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
    return std::memcmp(h, kGuid, sizeof kGuid) == 0;
}

// An ID3v2 header as the library itself recognises one: "ID3", a version and
// flags that are not 0xFF, and a sync-safe size.
bool IsId3v2Header(const uint8_t* h)
{
    return h[0] == 'I' && h[1] == 'D' && h[2] == '3' && h[3] != 0xFF && h[4] != 0xFF &&
           ((h[6] | h[7] | h[8] | h[9]) & 0x80) == 0;
}

// The bytes the tag with that header takes, header and footer included.
int64_t Id3v2TagBytes(const uint8_t* h)
{
    const int64_t size = (int64_t{h[6]} << 21) | (int64_t{h[7]} << 14) | (int64_t{h[8]} << 7) | int64_t{h[9]};
    const bool footer = (h[5] & 0x10) != 0;
    return 10 + size + (footer ? 10 : 0);
}

// Scales a float sample (never NaN) by 2^31, clips it to 32 bits and rounds
// to the nearest integer, ties to even as lrint does; written without calls
// so that the loops over a block become vector code.
inline int32_t floatToInt32(float v)
{
    double s = static_cast<double>(v) * 2147483648.0;
    s = s < -2147483648.0 ? -2147483648.0 : s;
    s = s > 2147483647.0 ? 2147483647.0 : s;
    // Adding and taking away 1.5 * 2^52 leaves s rounded to an integer.
    constexpr double kRound = 6755399441055744.0;
    s = (s + kRound) - kRound;
    return static_cast<int32_t>(s);
}

} // namespace

struct MediaDecoder::Impl
{
    // The source: a file (open), or bytes in memory that the caller keeps
    // (openMemory). The library reads a view of it through `io`: from `base`
    // on (the ID3v2 tags before the audio are the engine's to read, and the
    // library never sees them: it would read every picture in them whole),
    // up to `end` (tags after MP3 or AAC audio are cut off), with the types
    // of the MP4 atoms the audio does not need read as "free" (at the file
    // offsets in `hidden`), so that the library passes over them.
    std::string path;
    int fd = -1;
    const uint8_t* memory = nullptr;
    size_t memorySize = 0;
    int64_t base = 0;
    int64_t end = -1; // none
    std::vector<int64_t> hidden;
    int hiddenTracks = 0;
    int64_t ioPos = 0; // from base
    AVIOContext* io = nullptr;
    AVFormatContext* fmt = nullptr;
    AVCodecContext* dec = nullptr;
    AVPacket* pkt = nullptr;
    AVFrame* frame = nullptr;

    std::string container;
    std::vector<MediaAudioStreamInfo> audio;
    int other = 0;
    int64_t containerBitRate = 0;
    int64_t fileSize = 0;

    int chosen = -1;
    AVStream* st = nullptr;
    int decBits = 0;

    // Decoded samples waiting to be delivered, [pendOffset, pendCount): pendGap
    // frames of silence, then the decoded `frame`'s samples, read where the
    // decoder left them and converted only as they are delivered (no copy of
    // their own). Float samples reach float reads unclipped (a lossy decode
    // may overshoot full scale).
    enum class PendFormat
    {
        None,
        Float,
        Double,
        U8,
        S16,
        S32,
        S64,
    };
    struct PendChannel
    {
        const uint8_t* data = nullptr; // null: the frame lacks the channel
        size_t stride = 1;             // in samples
    };
    std::vector<PendChannel> pend;
    PendFormat pendFormat = PendFormat::None;
    size_t pendGap = 0;
    size_t pendOffset = 0;
    size_t pendCount = 0;

    uint64_t pos = 0; // index of pend[c][pendOffset]
    uint64_t len = 0;
    bool eof = false;
    bool failed = false;
    bool demuxEnd = false;

    int64_t refPts = AV_NOPTS_VALUE; // timestamp of the first frame delivered
    // The codec's frame length where every packet decodes to whole frames of
    // it; frame starts are then snapped to it, at `phase` (the length of the
    // first delivered frame, which the encoder delay may have shortened).
    int grid = 0;
    int64_t phase = 0;
    bool snapToGrid = false;
    int64_t preroll = kMinimumPreroll;

    ~Impl() { closeAll(); }

    void closeDecoder()
    {
        avcodec_free_context(&dec);
        av_frame_free(&frame);
        av_packet_free(&pkt);
        st = nullptr;
        pend.clear();
        pendFormat = PendFormat::None;
        pendGap = 0;
        pendOffset = pendCount = 0;
        pos = len = 0;
        eof = failed = demuxEnd = false;
        refPts = AV_NOPTS_VALUE;
        grid = 0;
        phase = 0;
        snapToGrid = false;
        decBits = 0;
    }

    void closeAll()
    {
        closeDecoder();
        closeFormat();
        chosen = -1;
        audio.clear();
        other = 0;
        container.clear();
        containerBitRate = 0;
        fileSize = 0;
    }

    // Opens the demuxer on the file or the bytes and lists the streams.
    MediaOpenResult openStreams();

    // Closes the demuxer, the reading context the demuxer does not own and
    // the file.
    void closeFormat()
    {
        avformat_close_input(&fmt);
        if (io != nullptr)
        {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        base = 0;
        end = -1;
        hidden.clear();
        hiddenTracks = 0;
        ioPos = 0;
    }

    // Reads up to `count` bytes of the view at `at` (a file offset): the
    // number read, 0 at its end, -1 (errno set) when the file cannot be read.
    int64_t readAt(int64_t at, uint8_t* to, size_t count) const
    {
        if (at < 0)
            return 0;
        if (end >= 0)
        {
            if (at >= end)
                return 0;
            count = static_cast<size_t>(std::min<uint64_t>(count, static_cast<uint64_t>(end - at)));
        }
        const int64_t n = readRaw(at, to, count);
        if (n > 0)
            hideTypes(at, to, n);
        return n;
    }

    // The source's bytes as stored, without the view's changes.
    int64_t readRaw(int64_t at, uint8_t* to, size_t count) const
    {
        if (memory != nullptr)
        {
            if (static_cast<uint64_t>(at) >= memorySize)
                return 0;
            const size_t n = std::min(count, memorySize - static_cast<size_t>(at));
            std::memcpy(to, memory + at, n);
            return static_cast<int64_t>(n);
        }
        for (;;)
        {
            const ssize_t n = ::pread(fd, to, count, static_cast<off_t>(at));
            if (n >= 0 || errno != EINTR)
                return n;
        }
    }

    // Writes "free" over the hidden atom types within the n bytes read at `at`.
    void hideTypes(int64_t at, uint8_t* to, int64_t n) const
    {
        static constexpr char kFree[4] = {'f', 'r', 'e', 'e'};
        auto it = std::lower_bound(hidden.begin(), hidden.end(), at - 3);
        for (; it != hidden.end() && *it < at + n; ++it)
        {
            for (int64_t k = 0; k < 4; ++k)
            {
                const int64_t p = *it + k;
                if (p >= at && p < at + n)
                    to[p - at] = static_cast<uint8_t>(kFree[k]);
            }
        }
    }

    // Where the view ends: the cut-off point, or the source's end; -1 when
    // the file cannot be looked at.
    int64_t viewEnd() const
    {
        const int64_t whole = sourceSize();
        return whole >= 0 && end >= 0 ? std::min(whole, end) : whole;
    }

    // Makes the view of the source from `base` on: an MP4 file's atoms are
    // walked and checked, and what its sound track does not need is hidden;
    // MP3 and raw AAC audio ends before the tags after it. The demuxers the
    // library may try for it go to `demuxers`. False when the MP4 file
    // declares more than it holds.
    bool makeView(const char*& demuxers)
    {
        end = -1;
        hidden.clear();
        hiddenTracks = 0;
        const int64_t whole = sourceSize();
        if (whole < 0)
            return false;
        const int64_t size = std::max<int64_t>(whole - base, 0);
        const ByteReader read = [this](int64_t at, uint8_t* to, size_t count) { return readRaw(base + at, to, count); };
        Mp4AudioView view;
        switch (MakeMp4AudioView(read, size, view))
        {
        case Mp4ViewResult::Refused:
            return false;
        case Mp4ViewResult::Ok:
            hidden.reserve(view.hiddenTypes.size());
            for (const int64_t at : view.hiddenTypes)
                hidden.push_back(base + at);
            hiddenTracks = view.otherTracks;
            end = view.end >= 0 ? base + view.end : -1;
            demuxers = kMp4Demuxer;
            return true;
        case Mp4ViewResult::NotMp4:
            break;
        }
        demuxers = kOtherDemuxers;
        uint8_t first[16];
        if (readRaw(base, first, sizeof first) == static_cast<int64_t>(sizeof first) && IsAsfHeader(first))
            return true;
        end = base + AudioEndBeforeTrailingTags(read, 0, size);
        return true;
    }

    // The source's whole size; -1 when the file cannot be looked at.
    int64_t sourceSize() const
    {
        if (memory != nullptr)
            return static_cast<int64_t>(memorySize);
        struct stat status
        {
        };
        return ::fstat(fd, &status) == 0 ? static_cast<int64_t>(status.st_size) : -1;
    }

    // Where the audio container begins: after every ID3v2 tag at the start,
    // one after another, as the library itself would pass over them.
    int64_t leadingTagsEnd() const
    {
        int64_t at = 0;
        uint8_t header[10];
        while (readAt(at, header, sizeof header) == static_cast<int64_t>(sizeof header) && IsId3v2Header(header))
            at += Id3v2TagBytes(header);
        return at;
    }

    static int readSource(void* opaque, uint8_t* buffer, int size)
    {
        Impl* self = static_cast<Impl*>(opaque);
        const int64_t n = self->readAt(self->base + self->ioPos, buffer, static_cast<size_t>(std::max(size, 0)));
        if (n < 0)
            return AVERROR(errno != 0 ? errno : EIO);
        if (n == 0)
            return AVERROR_EOF;
        self->ioPos += n;
        return static_cast<int>(n);
    }

    static int64_t seekSource(void* opaque, int64_t offset, int whence)
    {
        Impl* self = static_cast<Impl*>(opaque);
        const int64_t whole = self->viewEnd();
        if (whole < 0)
            return AVERROR(EIO);
        const int64_t size = std::max<int64_t>(whole - self->base, 0);
        int64_t from = 0;
        switch (whence & ~AVSEEK_FORCE)
        {
        case AVSEEK_SIZE:
            return size;
        case SEEK_SET:
            break;
        case SEEK_CUR:
            from = self->ioPos;
            break;
        case SEEK_END:
            from = size;
            break;
        default:
            return AVERROR(EINVAL);
        }
        if ((offset > 0 && from > std::numeric_limits<int64_t>::max() - offset) || from + offset < 0)
            return AVERROR(EINVAL);
        self->ioPos = from + offset;
        return self->ioPos;
    }

    bool openFormat()
    {
        if (memory == nullptr)
        {
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            struct stat status
            {
            };
            if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
            {
                closeFormat();
                return false;
            }
        }
        base = leadingTagsEnd();
        ioPos = 0;
        const char* demuxers = nullptr;
        if (!makeView(demuxers))
        {
            closeFormat();
            return false;
        }
        auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
        io = buffer ? avio_alloc_context(buffer, kIoBufferSize, 0, this, &Impl::readSource, nullptr, &Impl::seekSource)
                    : nullptr;
        if (io == nullptr)
            av_free(buffer);
        fmt = io ? avformat_alloc_context() : nullptr;
        if (fmt == nullptr)
        {
            closeFormat();
            return false;
        }
        fmt->pb = io;
        fmt->flags |= AVFMT_FLAG_CUSTOM_IO;
        // Only the containers the readers take, and nothing opened beside
        // the source: a file is never read as a playlist or a list of other
        // files or URLs. Only audio decoders, for the probe as for reading.
        AVDictionary* opts = nullptr;
        av_dict_set(&opts, "protocol_whitelist", "file", 0);
        av_dict_set(&opts, "format_whitelist", demuxers, 0);
        av_dict_set(&opts, "codec_whitelist", AudioDecoderList(), 0);
        av_dict_set(&opts, "probesize", kProbeBytes, 0);
        // The name is only a hint for the container probe (its extension).
        const int r = avformat_open_input(&fmt, memory != nullptr ? nullptr : path.c_str(), nullptr, &opts);
        av_dict_free(&opts);
        if (r < 0)
        {
            fmt = nullptr; // freed by the library on failure
            closeFormat();
            return false;
        }
        // Every stream but audio (covers, video, data) is left out before
        // the probe: the demuxer passes over its packets.
        for (unsigned i = 0; i < fmt->nb_streams; ++i)
        {
            AVStream* s = fmt->streams[i];
            if (s->codecpar->codec_type != AVMEDIA_TYPE_AUDIO || (s->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0)
                s->discard = AVDISCARD_ALL;
        }
        if (avformat_find_stream_info(fmt, nullptr) < 0)
        {
            closeFormat();
            return false;
        }
        return true;
    }

    bool openDecoder()
    {
        st = fmt->streams[audio[chosen].streamIndex];
        const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
        if (!codec)
            return false;
        dec = avcodec_alloc_context3(codec);
        pkt = av_packet_alloc();
        frame = av_frame_alloc();
        if (!dec || !pkt || !frame)
            return false;
        if (avcodec_parameters_to_context(dec, st->codecpar) < 0)
            return false;
        dec->pkt_timebase = st->time_base;
        AVDictionary* opts = nullptr;
        av_dict_set(&opts, "codec_whitelist", AudioDecoderList(), 0);
        const int opened = avcodec_open2(dec, codec, &opts);
        av_dict_free(&opts);
        if (opened < 0)
            return false;
        decBits = dec->bits_per_raw_sample;
        const uint16_t channels = audio[chosen].channels;
        pend.assign(channels, {});
        return true;
    }

    // Next decoded frame into `frame`: 1 a frame, 0 the stream's end, -1 the
    // file could not be read.
    int nextFrame()
    {
        int demuxErrors = 0;
        int decodeErrors = 0;
        for (;;)
        {
            int r = avcodec_receive_frame(dec, frame);
            if (r == 0)
                return 1;
            if (r == AVERROR_EOF)
                return 0;
            if (r != AVERROR(EAGAIN))
            {
                // A damaged frame: the decoder goes on with the next one. A
                // decoder that only ever answers with errors ends the stream.
                if (++decodeErrors > kMaxDemuxErrorsInRow)
                    return 0;
                continue;
            }
            if (demuxEnd)
                return 0;
            r = av_read_frame(fmt, pkt);
            if (r < 0)
            {
                if (fmt->pb && fmt->pb->error < 0 && fmt->pb->error != AVERROR_EOF)
                    return -1;
                if (r == AVERROR_EOF || (fmt->pb && avio_feof(fmt->pb)) || ++demuxErrors > kMaxDemuxErrorsInRow)
                {
                    avcodec_send_packet(dec, nullptr);
                    demuxEnd = true;
                }
                continue;
            }
            demuxErrors = 0;
            if (pkt->stream_index != st->index)
            {
                av_packet_unref(pkt);
                continue;
            }
            // A packet the decoder rejects as damaged is skipped.
            avcodec_send_packet(dec, pkt);
            av_packet_unref(pkt);
        }
    }

    // Points the pending channels at the decoded frame's samples.
    void takeFrame()
    {
        const int n = frame->nb_samples;
        const int frameChannels = frame->ch_layout.nb_channels;
        const auto sf = static_cast<AVSampleFormat>(frame->format);
        const bool planar = av_sample_fmt_is_planar(sf) != 0;
        const int bytes = av_get_bytes_per_sample(sf);
        switch (av_get_packed_sample_fmt(sf))
        {
        case AV_SAMPLE_FMT_FLT:
            pendFormat = PendFormat::Float;
            break;
        case AV_SAMPLE_FMT_DBL:
            pendFormat = PendFormat::Double;
            break;
        case AV_SAMPLE_FMT_U8:
            pendFormat = PendFormat::U8;
            break;
        case AV_SAMPLE_FMT_S16:
            pendFormat = PendFormat::S16;
            break;
        case AV_SAMPLE_FMT_S32:
            pendFormat = PendFormat::S32;
            break;
        case AV_SAMPLE_FMT_S64:
            pendFormat = PendFormat::S64;
            break;
        default:
            // A format without samples we know: silence of the frame's length.
            pendFormat = PendFormat::None;
            break;
        }
        for (size_t c = 0; c < pend.size(); ++c)
        {
            PendChannel& channel = pend[c];
            channel = {};
            if (pendFormat == PendFormat::None || static_cast<int>(c) >= frameChannels || n <= 0)
                continue;
            channel.data = planar ? frame->extended_data[c] : frame->extended_data[0] + c * static_cast<size_t>(bytes);
            channel.stride = planar ? 1 : static_cast<size_t>(frameChannels);
        }
        pendGap = 0;
        pendOffset = 0;
        pendCount = static_cast<size_t>(std::max(n, 0));
    }

    // Converts count samples of a channel, from sample `first` of the frame on,
    // with `convert(in, out)` for each; one loop per sample format, so that the
    // compiler can make each a vector loop.
    template <typename In, typename T, typename Convert>
    static void convertRun(const PendChannel& channel, size_t first, T* out, size_t count, Convert convert)
    {
        const In* in = reinterpret_cast<const In*>(channel.data) + first * channel.stride;
        const size_t stride = channel.stride;
        if (stride == 1)
        {
            for (size_t i = 0; i < count; ++i)
                out[i] = convert(in[i]);
            return;
        }
        for (size_t i = 0; i < count; ++i)
            out[i] = convert(in[i * stride]);
    }

    // Delivers k pending frames of channel c: the gap's silence, then the
    // frame's samples converted (or silence for a channel the frame lacks).
    template <typename Sample>
    void copyPending(Sample* out, size_t c, uint32_t k) const
    {
        size_t at = pendOffset;
        size_t left = k;
        if (at < pendGap)
        {
            const size_t zeros = std::min(left, pendGap - at);
            std::fill_n(out, zeros, Sample{});
            out += zeros;
            at += zeros;
            left -= zeros;
        }
        if (left == 0)
            return;
        if (pend[c].data == nullptr)
        {
            std::fill_n(out, left, Sample{});
            return;
        }
        convertInto(out, pend[c], at - pendGap, left);
    }

    // Left-aligned 32-bit integers: integer samples shifted up, float ones
    // scaled by 2^31, rounded and clipped (NaN as 0; doubles through float, as
    // a float decoder gives them).
    void convertInto(int32_t* out, const PendChannel& channel, size_t first, size_t left) const
    {
        switch (pendFormat)
        {
        case PendFormat::Float:
            convertRun<float>(channel, first, out, left, [](float v) { return floatToInt32(v == v ? v : 0.0f); });
            break;
        case PendFormat::Double:
            convertRun<double>(channel, first, out, left, [](double v) {
                const float f = v == v ? static_cast<float>(v) : 0.0f;
                return floatToInt32(f);
            });
            break;
        case PendFormat::U8:
            convertRun<uint8_t>(channel, first, out, left,
                                [](uint8_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v ^ 0x80u) << 24); });
            break;
        case PendFormat::S16:
            convertRun<int16_t>(channel, first, out, left, [](int16_t v) {
                return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(v)) << 16);
            });
            break;
        case PendFormat::S32:
            convertRun<int32_t>(channel, first, out, left, [](int32_t v) { return v; });
            break;
        case PendFormat::S64:
            convertRun<int64_t>(channel, first, out, left, [](int64_t v) { return static_cast<int32_t>(v >> 32); });
            break;
        case PendFormat::None:
            std::fill_n(out, left, 0);
            break;
        }
    }

    // Floats: float samples as they are (NaN as 0), integer ones as their
    // 32-bit value scaled by 2^-31.
    void convertInto(float* out, const PendChannel& channel, size_t first, size_t left) const
    {
        constexpr float kScale = 1.0f / 2147483648.0f;
        switch (pendFormat)
        {
        case PendFormat::Float:
            convertRun<float>(channel, first, out, left, [](float v) { return v == v ? v : 0.0f; });
            break;
        case PendFormat::Double:
            convertRun<double>(channel, first, out, left,
                               [](double v) { return v == v ? static_cast<float>(v) : 0.0f; });
            break;
        case PendFormat::U8:
            convertRun<uint8_t>(channel, first, out, left, [](uint8_t v) {
                return static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(v ^ 0x80u) << 24)) * kScale;
            });
            break;
        case PendFormat::S16:
            convertRun<int16_t>(channel, first, out, left, [](int16_t v) {
                return static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(v)) << 16)) *
                       kScale;
            });
            break;
        case PendFormat::S32:
            convertRun<int32_t>(channel, first, out, left, [](int32_t v) { return static_cast<float>(v) * kScale; });
            break;
        case PendFormat::S64:
            convertRun<int64_t>(channel, first, out, left,
                                [](int64_t v) { return static_cast<float>(static_cast<int32_t>(v >> 32)) * kScale; });
            break;
        case PendFormat::None:
            std::fill_n(out, left, 0.0f);
            break;
        }
    }

    template <typename Sample>
    uint32_t readInto(Sample* const* channels, uint32_t frames, uint32_t offset);

    int64_t frameTimestamp() const
    {
        return frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    }

    bool coarseTimestamps() const
    {
        const int64_t rate = audio[chosen].sampleRate;
        return static_cast<int64_t>(st->time_base.num) * rate > st->time_base.den;
    }

    // The frame index of a timestamp, relative to the first delivered frame.
    // Where the codec's frames have a fixed length, the index is snapped to
    // the nearest frame start: containers may state packet durations that
    // differ from what the codec decodes, or only to the millisecond.
    // Damaged files may carry timestamps anywhere in the 64-bit range, and the
    // first frame may have none: the index then saturates at the ends of the
    // range, which the callers take as no place on the timeline.
    int64_t indexOf(int64_t ts) const
    {
        constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
        constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
        int64_t since = 0;
        if (refPts == AV_NOPTS_VALUE || ts == AV_NOPTS_VALUE || __builtin_sub_overflow(ts, refPts, &since))
            since = ts > refPts ? kMax : kMin;
        const int64_t rate = audio[chosen].sampleRate;
        const int64_t idx = av_rescale_rnd(since, static_cast<int64_t>(st->time_base.num) * rate, st->time_base.den,
                                           static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
        // Far beyond any stream's length nothing is snapped (and the snapping
        // cannot overflow).
        if (!snapToGrid || grid <= 0 || idx == kMin || idx == kMax || std::llabs(idx) > (int64_t{1} << 62))
            return idx;
        // Frame starts are 0 and phase + k * grid.
        const int64_t g = grid;
        const int64_t rel = idx - phase;
        const int64_t k = rel >= 0 ? (rel + g / 2) / g : -((-rel + g / 2 - 1) / g);
        const int64_t snapped = phase + k * g;
        return std::llabs(idx) < std::llabs(idx - snapped) ? 0 : snapped;
    }

    // Samples of timestamp jitter to ignore: timestamps coarser than one
    // sample that are not snapped to a frame grid are only near.
    int64_t timestampTolerance() const
    {
        if (snapToGrid || !coarseTimestamps())
            return 0;
        const int64_t rate = audio[chosen].sampleRate;
        return av_rescale_rnd(st->time_base.num, rate, st->time_base.den, AV_ROUND_UP);
    }

    // Where the decoded `frame` begins on the timeline, given that the block
    // before it ended at `expected`: its timestamp says, so that packets the
    // decoder rejected keep their length (as silence) and seeks, which find
    // their place by timestamps, agree with a straight read. -1 when the frame
    // is no part of the stream (a false frame header in damaged data decoded
    // at another sample rate).
    int64_t frameStart(int64_t expected) const
    {
        if (frame->sample_rate > 0 && frame->sample_rate != static_cast<int>(audio[chosen].sampleRate))
            return -1;
        const int64_t ts = frameTimestamp();
        if (ts == AV_NOPTS_VALUE || refPts == AV_NOPTS_VALUE)
            return expected;
        const int64_t at = indexOf(ts);
        if (at < 0)
            return expected;
        const int64_t gap = at - expected;
        const int64_t maxGap = kMaxGapSeconds * static_cast<int64_t>(audio[chosen].sampleRate);
        if (std::llabs(gap) <= timestampTolerance() || gap > maxGap)
            return expected;
        return at;
    }

    // Converts the decoded `frame` into pend and places it after the block
    // that ended at `expected`: a gap before it becomes silence, an overlap
    // with what was delivered is left out. False when nothing of the frame
    // is left to deliver.
    bool placeFrame(uint64_t expected)
    {
        const int64_t start = frameStart(static_cast<int64_t>(expected));
        if (start < 0)
            return false;
        takeFrame();
        pos = expected;
        if (start > static_cast<int64_t>(expected))
        {
            pendGap = static_cast<size_t>(start - static_cast<int64_t>(expected));
            pendCount += pendGap;
        }
        else if (start < static_cast<int64_t>(expected))
        {
            const uint64_t overlap = expected - static_cast<uint64_t>(start);
            if (overlap >= pendCount)
            {
                pendOffset = pendCount = 0;
                return false;
            }
            pendOffset = static_cast<size_t>(overlap);
        }
        return true;
    }

    // The timestamp of a frame index (refPts known); saturated like indexOf.
    int64_t timestampOf(int64_t index) const
    {
        const int64_t rate = audio[chosen].sampleRate;
        const int64_t offset =
            av_rescale_rnd(index, st->time_base.den, static_cast<int64_t>(st->time_base.num) * rate, AV_ROUND_DOWN);
        int64_t ts = 0;
        if (offset == std::numeric_limits<int64_t>::min() || __builtin_add_overflow(refPts, offset, &ts))
            return offset < 0 ? std::numeric_limits<int64_t>::min() + 1 : std::numeric_limits<int64_t>::max();
        return ts;
    }

    void resetReading()
    {
        pendOffset = pendCount = 0;
        eof = failed = demuxEnd = false;
    }

    // Back to the very first frame, in the state the file was opened in:
    // the file is opened afresh, so the encoder delay and priming that the
    // demuxer removes at the start are removed again.
    bool rewind()
    {
        const uint64_t keptLength = len;
        const int64_t keptRefPts = refPts;
        const int keptGrid = grid;
        const int64_t keptPhase = phase;
        const bool keptSnap = snapToGrid;
        closeDecoder();
        len = keptLength;
        refPts = keptRefPts;
        grid = keptGrid;
        phase = keptPhase;
        snapToGrid = keptSnap;
        closeFormat();
        if (!openFormat() || !openDecoder())
            return false;
        resetReading();
        pos = 0;
        return true;
    }

    // Discards decoded frames up to `target`, given that `frame` was just
    // decoded and begins at index `start`. False when the stream ends first.
    bool settleAt(int64_t start, uint64_t target)
    {
        takeFrame();
        pos = static_cast<uint64_t>(std::max<int64_t>(start, 0));
        while (pos + (pendCount - pendOffset) <= target)
        {
            const uint64_t end = pos + (pendCount - pendOffset);
            pos = end;
            pendOffset = pendCount;
            int r;
            while ((r = nextFrame()) > 0 && !placeFrame(end))
            {
            }
            if (r <= 0)
            {
                pos = end;
                failed = r < 0;
                eof = r == 0;
                return false;
            }
        }
        pendOffset += static_cast<size_t>(target - pos);
        pos = target;
        return true;
    }

    // Seeks the demuxer to land before `target` with at least the pre-roll
    // between, and decodes forward to it. False when the landing could not be
    // placed exactly, or when the stream ended before the target; the caller
    // then decodes from the start.
    bool seekByTimestamp(uint64_t target)
    {
        // Without the first frame's timestamp there is no timeline to seek on.
        if (refPts == AV_NOPTS_VALUE)
            return false;
        int64_t back = 2 * preroll;
        for (int attempt = 0; attempt < 5; ++attempt, back *= 4)
        {
            const int64_t want = static_cast<int64_t>(target) - back;
            if (want <= 0)
                return false;
            if (av_seek_frame(fmt, st->index, timestampOf(want), AVSEEK_FLAG_BACKWARD) < 0)
                return false;
            avcodec_flush_buffers(dec);
            resetReading();
            int r;
            int frames = 0;
            while ((r = nextFrame()) > 0 && (frameTimestamp() == AV_NOPTS_VALUE || frameStart(0) < 0) && ++frames < 16)
            {
            }
            if (r <= 0 || frameTimestamp() == AV_NOPTS_VALUE || frameStart(0) < 0)
                return false;
            const int64_t start = indexOf(frameTimestamp());
            if (start < 0 || start > static_cast<int64_t>(target) - preroll)
                continue; // landed too late for the decoder to settle: further back
            // An end before the target need not be the stream's: a stream
            // without an index (raw AAC) is found again after a seek by its
            // frame headers, and in damaged data a false header can lead
            // the demuxer along another chain of frames than a straight read
            // takes, one that ends early. Decoding from the start says where
            // the stream really ends.
            return settleAt(start, target);
        }
        return false;
    }

    bool seekTo(uint64_t target)
    {
        if (target >= static_cast<uint64_t>(2 * preroll) && seekByTimestamp(target))
            return true;
        if (!rewind())
        {
            failed = true;
            return false;
        }
        if (target == 0)
            return true;
        const int r = nextFrame();
        if (r <= 0)
        {
            failed = r < 0;
            eof = r == 0;
            return r == 0;
        }
        settleAt(0, target);
        return !failed;
    }

    // Decodes the first frame, fixing the timestamp origin and the frame grid.
    bool startStream()
    {
        const int r = nextFrame();
        if (r < 0)
            return false;
        if (r == 0)
        {
            eof = true;
            return true;
        }
        refPts = frameTimestamp();
        grid = dec->frame_size > 0 ? dec->frame_size : frame->nb_samples;
        // Lossy codecs of fixed-length frames: every packet decodes to whole
        // frames, whatever duration the container states for it.
        switch (dec->codec_id)
        {
        case AV_CODEC_ID_MP1:
        case AV_CODEC_ID_MP2:
        case AV_CODEC_ID_MP3:
        case AV_CODEC_ID_AAC:
        case AV_CODEC_ID_WMAV1:
        case AV_CODEC_ID_WMAV2:
            snapToGrid = grid > 0;
            break;
        default:
            snapToGrid = coarseTimestamps() && grid > 0;
            break;
        }
        phase = grid > 0 ? frame->nb_samples % grid : 0;
        const bool mpegAudio =
            dec->codec_id == AV_CODEC_ID_MP1 || dec->codec_id == AV_CODEC_ID_MP2 || dec->codec_id == AV_CODEC_ID_MP3;
        preroll =
            std::max<int64_t>(kMinimumPreroll, (mpegAudio ? kMpegAudioPrerollFrames : 2) * static_cast<int64_t>(grid));
        takeFrame();
        pos = 0;
        return true;
    }

    // Counts frames from the current decoding point to the end; -1 when the
    // file could not be read.
    int64_t countToEnd()
    {
        int64_t n = static_cast<int64_t>(pos + (pendCount - pendOffset));
        pendOffset = pendCount;
        int r;
        while ((r = nextFrame()) > 0)
        {
            const int64_t start = frameStart(n);
            if (start >= 0)
                n = std::max(n, start + frame->nb_samples);
        }
        return r < 0 ? -1 : n;
    }

    // Measures the stream's length exactly: short streams are decoded whole,
    // longer ones from a few seconds before the estimated end. Leaves the
    // stream at frame 0 with its first frame decoded.
    bool measureLength()
    {
        const int64_t rate = audio[chosen].sampleRate;
        int64_t estimate = 0;
        if (fmt->duration != AV_NOPTS_VALUE && fmt->duration > 0)
            estimate = av_rescale(fmt->duration, rate, AV_TIME_BASE);
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
            estimate =
                std::max(estimate, av_rescale_q(st->duration, st->time_base, AVRational{1, static_cast<int>(rate)}));

        int64_t measured = -1;
        if (!eof && refPts != AV_NOPTS_VALUE && estimate > kWholeDecodeSeconds * rate)
        {
            // A header may state any length, years included: a few tries
            // further back, then the whole decode, which ends with the data.
            int64_t from = estimate - kTailSeconds * rate;
            for (int attempt = 0; attempt < kTailAttempts && from > 2 * preroll && measured < 0;
                 ++attempt, from -= 30 * rate)
            {
                if (seekByTimestamp(static_cast<uint64_t>(from)) && !eof && !failed)
                    measured = countToEnd();
            }
        }
        if (measured < 0)
        {
            if (!rewind())
                return false;
            const int r = nextFrame();
            if (r < 0)
                return false;
            if (r > 0)
            {
                pos = static_cast<uint64_t>(frame->nb_samples);
                pendOffset = pendCount = 0;
                measured = countToEnd();
                if (measured < 0)
                    return false;
            }
            else
                measured = 0;
        }
        // An MP4 edit list states the presented length; the decoder also
        // delivers the encoder's padding after it.
        if (container.rfind("mov", 0) == 0 && st->duration != AV_NOPTS_VALUE && st->duration > 0)
        {
            const int64_t presented = av_rescale_q(st->duration, st->time_base, AVRational{1, static_cast<int>(rate)});
            if (presented > 0 && presented < measured)
                measured = presented;
        }
        len = static_cast<uint64_t>(measured);
        if (!rewind())
            return false;
        const int r = nextFrame();
        if (r < 0)
            return false;
        if (r == 0)
        {
            eof = true;
            len = 0;
            return true;
        }
        takeFrame();
        pos = 0;
        return true;
    }
};

MediaDecoder::MediaDecoder()
    : m(std::make_unique<Impl>())
{
    PrepareLibrary();
}

MediaDecoder::~MediaDecoder() = default;

MediaOpenResult MediaDecoder::open(const std::string& path)
{
    close();
    m->path = path;
    m->memory = nullptr;
    m->memorySize = 0;
    return m->openStreams();
}

MediaOpenResult MediaDecoder::openMemory(const uint8_t* data, size_t size)
{
    close();
    m->path.clear();
    m->memory = data != nullptr ? data : reinterpret_cast<const uint8_t*>("");
    m->memorySize = data != nullptr ? size : 0;
    return m->openStreams();
}

MediaOpenResult MediaDecoder::Impl::openStreams()
{
    Impl* const m = this;
    if (!m->openFormat())
        return MediaOpenResult::CannotOpen;
    m->container = m->fmt->iformat && m->fmt->iformat->name ? m->fmt->iformat->name : "";
    m->containerBitRate = m->fmt->bit_rate;
    m->fileSize = std::max<int64_t>(m->sourceSize(), 0);
    m->other = m->hiddenTracks;
    for (unsigned i = 0; i < m->fmt->nb_streams; ++i)
    {
        const AVStream* s = m->fmt->streams[i];
        if (s->disposition & AV_DISPOSITION_ATTACHED_PIC)
            continue;
        if (s->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
        {
            ++m->other;
            continue;
        }
        MediaAudioStreamInfo info;
        info.streamIndex = static_cast<int>(i);
        const AVCodecDescriptor* d = avcodec_descriptor_get(s->codecpar->codec_id);
        info.codecName = d && d->name ? d->name : "";
        info.codecLossless = d && (d->props & AV_CODEC_PROP_LOSSLESS) && !(d->props & AV_CODEC_PROP_LOSSY);
        info.sampleRate = s->codecpar->sample_rate > 0 ? static_cast<uint32_t>(s->codecpar->sample_rate) : 0;
        info.channels = static_cast<uint16_t>(std::clamp(s->codecpar->ch_layout.nb_channels, 0, 65535));
        info.bitsPerRawSample = s->codecpar->bits_per_raw_sample;
        info.bitRate = s->codecpar->bit_rate;
        m->audio.push_back(info);
    }
    if (m->audio.empty())
    {
        const MediaOpenResult r = MediaOpenResult::NoAudio;
        m->closeAll();
        return r;
    }
    return MediaOpenResult::Ok;
}

void MediaDecoder::close()
{
    m->closeAll();
}

bool MediaDecoder::isOpen() const
{
    return m->fmt != nullptr;
}

const std::string& MediaDecoder::containerName() const
{
    return m->container;
}

const std::vector<MediaAudioStreamInfo>& MediaDecoder::audioStreams() const
{
    return m->audio;
}

int MediaDecoder::otherStreamCount() const
{
    return m->other;
}

int64_t MediaDecoder::containerBitRate() const
{
    return m->containerBitRate;
}

int64_t MediaDecoder::fileSize() const
{
    return m->fileSize;
}

MediaChooseResult MediaDecoder::chooseAudioStream(size_t index)
{
    m->closeDecoder();
    if (!m->fmt || index >= m->audio.size() || m->audio[index].sampleRate == 0 || m->audio[index].channels == 0)
        return MediaChooseResult::NoDecoder;
    m->chosen = static_cast<int>(index);
    if (!m->openDecoder() || !m->startStream() || !m->measureLength())
    {
        m->closeDecoder();
        m->chosen = -1;
        // The demuxer may have been reopened or left anywhere: start afresh.
        m->closeFormat();
        if (!m->openFormat())
            m->closeAll();
        return MediaChooseResult::NoDecoder;
    }
    return MediaChooseResult::Ok;
}

bool MediaDecoder::hasChosenStream() const
{
    return m->chosen >= 0 && m->dec != nullptr;
}

const MediaAudioStreamInfo& MediaDecoder::chosenStream() const
{
    static const MediaAudioStreamInfo none;
    return m->chosen >= 0 ? m->audio[static_cast<size_t>(m->chosen)] : none;
}

int MediaDecoder::decoderBitsPerRawSample() const
{
    return m->decBits;
}

uint64_t MediaDecoder::length() const
{
    return m->len;
}

uint64_t MediaDecoder::position() const
{
    return m->pos;
}

bool MediaDecoder::seek(uint64_t frame)
{
    if (!hasChosenStream())
        return false;
    frame = std::min(frame, m->len);
    if (frame == m->pos && !m->failed)
        return true;
    // Forward within what is already decoded: no demuxer seek needed.
    if (frame > m->pos && frame - m->pos <= m->pendCount - m->pendOffset && !m->failed)
    {
        m->pendOffset += static_cast<size_t>(frame - m->pos);
        m->pos = frame;
        return true;
    }
    const bool ok = m->seekTo(frame);
    if (m->eof && m->pos < frame)
        m->len = m->pos;
    return ok;
}

template <typename Sample>
uint32_t MediaDecoder::Impl::readInto(Sample* const* channels, uint32_t frames, uint32_t offset)
{
    uint32_t done = 0;
    while (done < frames && pos < len)
    {
        if (pendOffset >= pendCount)
        {
            if (eof || failed)
                break;
            const int r = nextFrame();
            if (r <= 0)
            {
                if (r < 0)
                    failed = true;
                else
                {
                    eof = true;
                    len = pos; // the stream ended before its measured end
                }
                break;
            }
            placeFrame(pos);
            continue;
        }
        const uint64_t k64 = std::min<uint64_t>(
            {static_cast<uint64_t>(frames - done), static_cast<uint64_t>(pendCount - pendOffset), len - pos});
        const uint32_t k = static_cast<uint32_t>(k64);
        for (size_t c = 0; c < pend.size(); ++c)
        {
            if (channels[c])
                copyPending(channels[c] + offset + done, c, k);
        }
        pendOffset += k;
        pos += k;
        done += k;
    }
    return done;
}

uint32_t MediaDecoder::read(int32_t* const* channels, uint32_t frames, uint32_t offset)
{
    return hasChosenStream() ? m->readInto(channels, frames, offset) : 0;
}

uint32_t MediaDecoder::readFloat(float* const* channels, uint32_t frames, uint32_t offset)
{
    return hasChosenStream() ? m->readInto(channels, frames, offset) : 0;
}

bool MediaDecoder::atEnd() const
{
    return m->eof || (hasChosenStream() && m->pos >= m->len);
}

bool MediaDecoder::readFailed() const
{
    return m->failed;
}

std::string MediaDecoder::tag(const std::string& key) const
{
    if (!m->fmt)
        return {};
    const AVDictionary* dicts[2] = {nullptr, m->fmt->metadata};
    if (m->chosen >= 0)
        dicts[0] = m->fmt->streams[m->audio[static_cast<size_t>(m->chosen)].streamIndex]->metadata;
    else if (!m->audio.empty())
        dicts[0] = m->fmt->streams[m->audio[0].streamIndex]->metadata;
    for (const AVDictionary* d : dicts)
    {
        if (!d)
            continue;
        const AVDictionaryEntry* e = av_dict_get(d, key.c_str(), nullptr, 0);
        if (e && e->value)
            return e->value;
    }
    return {};
}

std::vector<std::string> MediaDecoder::decodersRefused()
{
    const std::lock_guard<std::mutex> guard(g_refusedLock);
    return {g_refused.begin(), g_refused.end()};
}

bool MediaDecoder::hasDecoder(const char* name)
{
    return name && avcodec_find_decoder_by_name(name) != nullptr;
}

} // namespace qm::platform
