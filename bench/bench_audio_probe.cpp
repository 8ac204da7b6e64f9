// Probing a word's audio clip in the probe's worker process: a 0.3 s WAV
// tone and a 1 s MP3 (accepted), and the 56-byte WAV whose INFO item asks
// for 2 GB (refused within the worker's bound), beside the floor of starting
// a bare program (/bin/true) through the same pipe and waiting for its end.

#include "../tests/lookup/AudioFixtures.h"

#include "lookup/AudioClip.h"

#include <QCoreApplication>
#include <QProcess>

#include <benchmark/benchmark.h>

using namespace korvanel;
using namespace korvanel::testing;

namespace {

void probe(benchmark::State& state, const QByteArray& bytes, bool accepted)
{
    for (auto _ : state) {
        if (AudioClipProbe::probe(bytes).has_value() != accepted)
            state.SkipWithError("unexpected verdict");
    }
}

void BM_ProbeWavTone(benchmark::State& state)
{
    probe(state, wavTone(0.3), true);
}
BENCHMARK(BM_ProbeWavTone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProbeMp3(benchmark::State& state)
{
    probe(state, mp3Silence(38), true);
}
BENCHMARK(BM_ProbeMp3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ProbeWavAskingFor2GB(benchmark::State& state)
{
    probe(state, wavWithHugeInfoItem(), false);
}
BENCHMARK(BM_ProbeWavAskingFor2GB)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Floor_StartABareProgram(benchmark::State& state)
{
    const QByteArray bytes = wavTone(0.3);
    for (auto _ : state) {
        QProcess process;
        process.start(QStringLiteral("/bin/true"), {});
        process.waitForStarted();
        process.write(bytes);
        process.closeWriteChannel();
        process.waitForFinished();
    }
}
BENCHMARK(BM_Floor_StartABareProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
