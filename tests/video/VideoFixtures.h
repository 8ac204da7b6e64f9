#pragma once
// Clips and subtitle files the video tests make: a 12 s test picture
// (testsrc2, 320×180, 25 fps, the frame number burnt in) with a 440 Hz
// tone, H.264 with its only keyframe at 0 unless asked otherwise, made with
// the ffmpeg command line; and a text file named ".mp4".

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace korvanel::test {

struct ClipShape {
    double seconds = 12;
    int keyframeInterval = 100000; // frames; the default gives one keyframe at 0
    bool frameShade = false;       // the frame number as the picture's grey level instead
    QString size = QStringLiteral("320x180");
};

inline bool makeClip(const QString& path, const ClipShape& shape = {})
{
    const QString length = QString::number(shape.seconds);
    const QString picture = shape.frameShade
        ? QStringLiteral("color=c=black:size=%2:rate=25:duration=%1,format=gray,geq=lum='16+mod(N,100)*2'")
              .arg(length, shape.size)
        : QStringLiteral("testsrc2=size=%2:rate=25:duration=%1").arg(length, shape.size);
    QStringList arguments{QStringLiteral("-v"),
                          QStringLiteral("error"),
                          QStringLiteral("-y"),
                          QStringLiteral("-f"),
                          QStringLiteral("lavfi"),
                          QStringLiteral("-i"),
                          picture,
                          QStringLiteral("-f"),
                          QStringLiteral("lavfi"),
                          QStringLiteral("-i"),
                          QStringLiteral("sine=frequency=440:duration=%1").arg(length)};
    if (!shape.frameShade)
        arguments << QStringLiteral("-vf")
                  << QStringLiteral("drawtext=text='%{frame_num}':x=10:y=10:fontsize=40:fontcolor=white:box=1:boxcolor=black");
    const QString interval = QString::number(shape.keyframeInterval);
    arguments << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset") << QStringLiteral("ultrafast")
              << QStringLiteral("-g") << interval << QStringLiteral("-keyint_min") << interval << QStringLiteral("-sc_threshold")
              << QStringLiteral("0") << QStringLiteral("-bf") << QStringLiteral("0") << QStringLiteral("-pix_fmt")
              << QStringLiteral("yuv420p") << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-shortest")
              << path;
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"), arguments);
    return ffmpeg.waitForFinished(120'000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0
        && QFile::exists(path);
}

inline bool writeText(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace korvanel::test
