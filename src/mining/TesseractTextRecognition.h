#pragma once
// Text recognition with Tesseract 5 (Debian's "jpn", "jpn_vert" and "rus"
// data). A region at least 1.5 times taller than wide is read as vertical
// columns first, others as horizontal lines; when that pass finds no
// Japanese the other one is tried. Where "rus" is installed a Russian pass
// follows and its Cyrillic words are merged in.
//
// One initialised engine per language stays warm for the life of this
// object, used by the one thread of its own pool, which never expires; a
// synchronous recognition on another thread uses that thread's own engines.

#include "core/TextRecognition.h"
#include "mining/ScreenOCRTokens.h"

#include <QStringList>
#include <QThreadPool>

#include <exception>
#include <memory>

namespace korvanel {

struct OCRImagePreparation;
struct TesseractEngines;

// A recognition that could not run; `detail` is the engine's own account.
class TextRecognitionFailure : public std::exception {
public:
    explicit TextRecognitionFailure(QString detail) : m_detail(std::move(detail)), m_what(m_detail.toUtf8()) {}
    const QString& detail() const { return m_detail; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_detail;
    QByteArray m_what;
};

class TesseractTextRecognition : public TextRecognition {
public:
    // A region this many times taller than wide is read as vertical text first.
    static constexpr double verticalAspect = 1.5;

    TesseractTextRecognition();
    // Waits for a recognition that is still running.
    ~TesseractTextRecognition() override;

    QCoro::Task<std::optional<ScreenOCRResult>> recognizeResultOffMain(QImage image) override;

    // Recognises on the calling thread with that thread's engines; blocks it.
    // Throws TextRecognitionFailure when the Japanese pass cannot run.
    static std::optional<ScreenOCRResult> recognizeResult(const QImage& image);

    // The lines one engine reads on a prepared picture ("jpn", "jpn_vert"
    // or "rus"), as tokens in the engine's order.
    static QList<ScreenOCRToken> recognizeLines(const OCRImagePreparation& prepared, const QString& language);

    // Whether the language data is installed, as the engine reports it.
    static bool isLanguageAvailable(const QString& language);

private:
    std::unique_ptr<TesseractEngines> m_engines; // the pool thread's
    QThreadPool m_pool;
};

} // namespace korvanel
