#pragma once
// The platform's text recognition, as the model uses it: the Japanese lines
// of a captured image with their words and boxes, Cyrillic words of a second
// pass merged in. The Tesseract implementation lives in the mining library;
// tests script one.
//
// Boxes are in normalised image coordinates: 0 to 1 on both axes, origin at
// the bottom-left corner of the image, y up
// (ScreenCaptureRegion::screenRectOfNormalizedBox maps them onto the screen).

#include "model/CapturedText.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

namespace korvanel {

// One recognised line.
struct ScreenOCRToken {
    // One word of a line.
    struct Part {
        QString text;
        QRectF boundingBox;
        friend bool operator==(const Part&, const Part&) = default;
    };

    // The line as recognised, or after a Cyrillic replacement its parts'
    // texts joined with one space.
    QString text;
    QRectF boundingBox;
    // The words of the line that hold a letter, in text order.
    QList<Part> ranges;

    friend bool operator==(const ScreenOCRToken&, const ScreenOCRToken&) = default;
};

struct ScreenOCRResult {
    // The tokens' texts joined with one space, source screenOCR, title "Экран".
    CapturedText captured;
    // The lines in their final order.
    QList<ScreenOCRToken> observations;
};

class TextRecognition {
public:
    virtual ~TextRecognition() = default;

    // Recognises `image` away from the main thread; the result comes back on
    // the caller's (main) thread. Nothing when no line was recognised.
    // Throws ModelError ("Не удалось распознать текст: " and the engine's
    // own description) when the Japanese pass cannot run, for example
    // without its language data; a failing Russian pass is left out silently.
    virtual QCoro::Task<std::optional<ScreenOCRResult>> recognizeResultOffMain(QImage image) = 0;
};

} // namespace korvanel
