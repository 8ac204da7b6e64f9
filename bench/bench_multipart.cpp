// Assembling the multipart bodies of the media uploads (an 8 MiB file, and
// an animation of 24 frames of 400 KiB), beside the floor: one allocation of
// the same size and memcpy of the same payload bytes into it.

#include "client/MultipartFormBody.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstring>

using namespace korvanel;

namespace {

// Compares building multipart bodies with simply copying the same payload into a fresh buffer.
// Payloads are generated before the timed loops, and each iteration allocates a new body, so
// allocation counts on both sides. Throughput is computed from payload bytes alone, which keeps
// the rates comparable although the multipart bodies also contain headers and boundaries.
constexpr qsizetype uploadBytes = 8'388'608;
constexpr int frameCount = 24;
constexpr qsizetype frameBytes = 409'600;

// Fills the buffer with a repeatable pattern in steps of 31 that wraps at the size of a char: seed
// 7 gives 7, 38, 69, 100. Different seeds make the animation frames differ from one another.
QByteArray payload(qsizetype size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(seed + i * 31);
    return bytes;
}

QList<QByteArray> animationFrames()
{
    QList<QByteArray> frames;
    for (int i = 0; i < frameCount; ++i)
        frames.append(payload(frameBytes, char(i)));
    return frames;
}

void BM_UploadBody(benchmark::State& state)
{
    const QByteArray data = payload(uploadBytes, 7);
    const QByteArray boundary = MultipartFormBody::makeBoundary();
    // The name contains a space and double quotes, so the body is built for a file name that is
    // not plain letters.
    const QString fileName = QStringLiteral("context \"image\".jpg");
    const QString mimeType = QStringLiteral("image/jpeg");
    for (auto _ : state) {
        QByteArray body = MultipartFormBody::upload(boundary, fileName, mimeType, data);
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(state.iterations() * uploadBytes);
}

void BM_UploadMemcpy(benchmark::State& state)
{
    const QByteArray data = payload(uploadBytes, 7);
    for (auto _ : state) {
        // The 200 extra bytes leave 100 on each side of the payload, about the room that part
        // headers and the closing boundary take up.
        QByteArray body(uploadBytes + 200, Qt::Uninitialized);
        std::memcpy(body.data() + 100, data.constData(), size_t(data.size()));
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(state.iterations() * uploadBytes);
}

void BM_AnimationBody(benchmark::State& state)
{
    const QList<QByteArray> frames = animationFrames();
    const QByteArray boundary = MultipartFormBody::makeBoundary();
    for (auto _ : state) {
        QByteArray body = MultipartFormBody::animation(boundary, frames);
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(state.iterations() * frameCount * frameBytes);
}

void BM_AnimationMemcpy(benchmark::State& state)
{
    const QList<QByteArray> frames = animationFrames();
    for (auto _ : state) {
        // Reserves 150 bytes ahead of each frame: 24 × (409,600 + 150) = 9,834,000 in total. The
        // loop advances by the same amounts, so the last copy ends exactly at the end of the
        // buffer, provided every frame is frameBytes long.
        QByteArray body(frameCount * (frameBytes + 150), Qt::Uninitialized);
        char* out = body.data();
        for (const QByteArray& frame : frames) {
            out += 150;
            std::memcpy(out, frame.constData(), size_t(frame.size()));
            out += frame.size();
        }
        benchmark::DoNotOptimize(body.data());
    }
    state.SetBytesProcessed(state.iterations() * frameCount * frameBytes);
}

} // namespace

BENCHMARK(BM_UploadBody)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UploadMemcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimationBody)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimationMemcpy)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
