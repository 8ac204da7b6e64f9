#pragma once
// The main() of a widget benchmark: the offscreen platform unless the caller
// chose one (a real X server, say), an application object, and Google
// Benchmark's usual command line.

#include <QApplication>
#include <QtGlobal>

#include <benchmark/benchmark.h>

namespace korvanel::bench {

inline int runWidgetBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace korvanel::bench
