#pragma once
// The capture tools of the desktop: JPEGs through Qt's image writer, the
// text picture through QTextDocument, video frames and audio through
// FFmpeg's libraries. Encoding and all video work run on the thread pool.

#include "core/MiningCaptureTools.h"

namespace korvanel {

class DesktopMiningCaptureTools final : public MiningCaptureTools {
public:
    QCoro::Task<QByteArray> jpeg(QImage image, double maximumSize, qsizetype maximumBytes) override;
    QCoro::Task<QByteArray> readingImage(QString title, QString text) override;
    QCoro::Task<MiningCapture> video(QUrl url, double time, double start, double end, CancelToken token = {}) override;
};

} // namespace korvanel
