// The subtitle parser over an SRT file of 5,000 cues (texts with tags, one or
// two lines) and over one of about 10 MiB, beside libavformat's SRT demuxer
// reading every packet of the same bytes from memory, in the same run. The
// parser gets the decoded text, as its callers hand it over.

#include "video/SubtitleParser.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <benchmark/benchmark.h>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <cstring>

using namespace korvanel;

namespace {

QByteArray srt(int cues)
{
    QByteArray text;
    qint64 at = 1000;
    for (int i = 0; i < cues; ++i) {
        const qint64 end = at + 1800;
        const auto stamp = [](qint64 ms) {
            return QString::asprintf("%02lld:%02lld:%02lld,%03lld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000)
                .toLatin1();
        };
        text += QByteArray::number(i + 1) + '\n' + stamp(at) + " --> " + stamp(end) + '\n';
        text += i % 3 == 0 ? "今日は<i>いい天気</i>ですね。\n" : "駅まで一緒に歩いて行きましょう。\n";
        if (i % 2 == 0)
            text += "<b>line two</b> of the cue\n";
        text += '\n';
        at = end + 400;
    }
    return text;
}

const QByteArray& bytesOf(int cues)
{
    static QHash<int, QByteArray> made;
    if (!made.contains(cues))
        made.insert(cues, srt(cues));
    return made[cues];
}

struct Reader {
    const QByteArray* bytes;
    qint64 offset = 0;
};

int readPacket(void* opaque, uint8_t* buffer, int size)
{
    auto* reader = static_cast<Reader*>(opaque);
    const qint64 left = reader->bytes->size() - reader->offset;
    if (left <= 0)
        return AVERROR_EOF;
    const int n = int(std::min<qint64>(left, size));
    std::memcpy(buffer, reader->bytes->constData() + reader->offset, n);
    reader->offset += n;
    return n;
}

// Every packet of the bytes through libavformat's SRT demuxer.
int demuxAll(const QByteArray& bytes)
{
    Reader reader{&bytes};
    constexpr int bufferSize = 65536;
    auto* buffer = static_cast<uint8_t*>(av_malloc(bufferSize));
    AVIOContext* io = avio_alloc_context(buffer, bufferSize, 0, &reader, readPacket, nullptr, nullptr);
    AVFormatContext* format = avformat_alloc_context();
    format->pb = io;
    int packets = 0;
    if (avformat_open_input(&format, nullptr, av_find_input_format("srt"), nullptr) == 0) {
        AVPacket* packet = av_packet_alloc();
        while (av_read_frame(format, packet) >= 0) {
            ++packets;
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        avformat_close_input(&format);
    } else {
        avformat_free_context(format);
    }
    av_freep(&io->buffer);
    avio_context_free(&io);
    return packets;
}

int cuesFor(const benchmark::State& state)
{
    return int(state.range(0));
}

void parserOnSrt(benchmark::State& state)
{
    const QString text = QString::fromUtf8(bytesOf(cuesFor(state)));
    for (auto _ : state)
        benchmark::DoNotOptimize(SubtitleParser::parse(text));
    state.counters["MiB"] = double(bytesOf(cuesFor(state)).size()) / (1 << 20);
}

void libavformatOnSrt(benchmark::State& state)
{
    const QByteArray& bytes = bytesOf(cuesFor(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(demuxAll(bytes));
}

} // namespace

// 5,000 cues, and about 10 MiB (the library's limit for a subtitles file).
BENCHMARK(parserOnSrt)->Arg(5000)->Arg(112000)->Unit(benchmark::kMillisecond);
BENCHMARK(libavformatOnSrt)->Arg(5000)->Arg(112000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
