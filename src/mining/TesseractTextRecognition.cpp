#include "mining/TesseractTextRecognition.h"

#include "base/engines/TesseractEngine.h"

#include "core/ErrorText.h"
#include "lookup/SearchQueryNormalizer.h"
#include "mining/OCRImagePreparation.h"
#include "model/KorvanelLocalization.h"

#include <QCoro/QCoroFuture>
#include <QScopeGuard>
#include <QtConcurrent/QtConcurrentRun>

#include <omp.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace korvanel {

namespace {

using Engine = std::unique_ptr<TesseractInstance>;

} // namespace

// Initialised engines by language; an entry without an engine records a
// language that cannot be loaded.
struct TesseractEngines {
    std::map<QString, Engine> engines;
};

namespace {

// The engines a recognition on this thread uses: those lent to it by a
// TesseractTextRecognition for the run, else the thread's own.
thread_local TesseractEngines* lentEngines = nullptr;

TesseractEngines& currentEngines()
{
    if (lentEngines)
        return *lentEngines;
    thread_local TesseractEngines own;
    return own;
}

// The current engine for `language`, made on first use; null when the
// language cannot be loaded.
TesseractInstance* engineFor(const QString& language)
{
    std::map<QString, Engine>& engines = currentEngines().engines;
    auto found = engines.find(language);
    if (found != engines.end())
        return found->second.get();
    const TesseractEngine* tesseract = tesseractEngine();
    if (!tesseract) {
        engines.emplace(language, nullptr);
        return nullptr;
    }
    Engine engine(tesseract->create());
    std::vector<std::string> names;
    std::vector<std::string> values;
    if (language == QLatin1String("rus")) {
        // No dictionary correction for the Russian pass.
        names = {"load_system_dawg", "load_freq_dawg"};
        values = {"0", "0"};
    }
    const QByteArray code = language.toUtf8();
    if (engine->Init(code.constData(), tesseract::OEM_LSTM_ONLY, names, values) != 0) {
        engines.emplace(language, nullptr);
        return nullptr;
    }
    engine->SetVariable("preserve_interword_spaces", "1");
    // The prepared picture already has dark text on white.
    engine->SetVariable("tessedit_do_invert", "0");
    engine->SetVariable("debug_file", "/dev/null");
    // A dragged region is one block of lines: the automatic layout breaks a
    // short strip into pieces. Tesseract's own vertical layout loses the
    // symbols' x positions, so a vertical picture comes turned a quarter to
    // the left (its columns become lines, the rightmost on top) and is read
    // the same way.
    engine->SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    return engines.emplace(language, std::move(engine)).first->second.get();
}

QRect boxAt(const TesseractResults& it, tesseract::PageIteratorLevel level)
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    if (!it.BoundingBox(level, &left, &top, &right, &bottom))
        return {};
    return {left, top, right - left, bottom - top};
}

QString textAt(const TesseractResults& it, tesseract::PageIteratorLevel level)
{
    std::unique_ptr<char[]> text(it.GetUTF8Text(level));
    return text ? QString::fromUtf8(text.get()) : QString();
}

bool holdsJapanese(const QList<ScreenOCRToken>& tokens)
{
    return std::any_of(tokens.begin(), tokens.end(),
                       [](const ScreenOCRToken& token) { return SearchQueryNormalizer::containsJapaneseScript(token.text); });
}

struct Outcome {
    std::optional<ScreenOCRResult> result;
    std::exception_ptr failure;
};

} // namespace

TesseractTextRecognition::TesseractTextRecognition() : m_engines(std::make_unique<TesseractEngines>())
{
    m_pool.setMaxThreadCount(1);
    m_pool.setExpiryTimeout(-1);
}

TesseractTextRecognition::~TesseractTextRecognition()
{
    m_pool.waitForDone();
    // The engines end here, not with the worker thread: a thread's own
    // engines end after QThread::wait() has returned, which can be after
    // Tesseract's shared dictionary cache is gone at exit.
    m_engines.reset();
}

bool TesseractTextRecognition::isLanguageAvailable(const QString& language)
{
    TesseractInstance* engine = engineFor(QStringLiteral("jpn"));
    if (!engine)
        return language == QLatin1String("jpn") ? false : engineFor(language) != nullptr;
    std::vector<std::string> languages;
    engine->GetAvailableLanguagesAsVector(&languages);
    const std::string wanted = language.toStdString();
    return std::find(languages.begin(), languages.end(), wanted) != languages.end();
}

QList<ScreenOCRToken> TesseractTextRecognition::recognizeLines(const OCRImagePreparation& prepared, const QString& language)
{
    TesseractInstance* engine = engineFor(language);
    if (!engine)
        throw TextRecognitionFailure(QStringLiteral("Tesseract cannot load the language data \"%1\"").arg(language));
    QList<ScreenOCRToken> tokens;
    if (prepared.image.isNull())
        return tokens;
    const QImage& image = prepared.image;
    // Tesseract asks OpenMP for teams of its own fixed size; with dynamic
    // teams the runtime sizes them by the free processors (the load average)
    // instead, so a busy machine is not oversubscribed and the team's
    // threads do not spin at barriers waiting for processors.
    omp_set_dynamic(1);
    engine->SetImage(image.constBits(), image.width(), image.height(), 1, static_cast<int>(image.bytesPerLine()));
    engine->SetSourceResolution(300);
    if (engine->Recognize() != 0) {
        engine->Clear();
        throw TextRecognitionFailure(QStringLiteral("Tesseract could not read the image"));
    }
    std::unique_ptr<TesseractResults> it(engine->GetIterator());
    if (!it || it->Empty(tesseract::RIL_SYMBOL)) {
        engine->Clear();
        return tokens;
    }
    it->Begin();
    do {
        if (it->Empty(tesseract::RIL_TEXTLINE))
            continue;
        struct Symbol {
            QString text;
            QRect box;
            bool startsWord = false;
        };
        QList<Symbol> symbols;
        do {
            symbols.append({textAt(*it, tesseract::RIL_SYMBOL), boxAt(*it, tesseract::RIL_SYMBOL),
                            it->IsAtBeginningOf(tesseract::RIL_WORD)});
        } while (!it->IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_SYMBOL) && it->Next(tesseract::RIL_SYMBOL));
        const QRect lineBox = boxAt(*it, tesseract::RIL_TEXTLINE);
        QStringList texts;
        QList<bool> wordStarts;
        for (const Symbol& symbol : symbols) {
            texts.append(symbol.text);
            wordStarts.append(symbol.startsWord);
        }
        // The Japanese engines' symbol boxes are off by up to a character,
        // so their lines are shared out by width; the Russian engine's boxes
        // of alphabetic text are good, each cut where the next one starts.
        QList<QRect> boxes;
        if (language == QLatin1String("rus")) {
            for (qsizetype i = 0; i < symbols.size(); ++i) {
                QRect box = symbols.at(i).box;
                const int nextLeft = i + 1 < symbols.size() ? symbols.at(i + 1).box.left() : box.left();
                if (!box.isEmpty() && nextLeft > box.left() && nextLeft <= box.right())
                    box.setRight(nextLeft - 1);
                boxes.append(box);
            }
        } else {
            boxes = ScreenOCRTokens::apportionedBoxes(lineBox, texts, wordStarts);
        }
        RecognizedLine line;
        line.boundingBox = prepared.toNormalized(lineBox);
        for (qsizetype s = 0; s < symbols.size(); ++s) {
            const Symbol& symbol = symbols.at(s);
            if (symbol.startsWord && !line.text.isEmpty()) {
                line.text.append(QLatin1Char(' '));
                line.unitBoxes.append(QRectF());
            }
            const QRectF box = boxes.at(s).isEmpty() ? QRectF() : prepared.toNormalized(boxes.at(s));
            line.text.append(symbol.text);
            for (qsizetype i = 0; i < symbol.text.size(); ++i)
                line.unitBoxes.append(box);
        }
        if (std::optional<ScreenOCRToken> token = ScreenOCRTokens::token(ScreenOCRTokens::removingSpacesBetweenCjk(line)))
            tokens.append(std::move(*token));
    } while (it->Next(tesseract::RIL_TEXTLINE));
    it.reset();
    engine->Clear();
    return tokens;
}

std::optional<ScreenOCRResult> TesseractTextRecognition::recognizeResult(const QImage& image)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return std::nullopt;
    const bool tall = image.height() >= verticalAspect * image.width();
    const QString first = tall ? QStringLiteral("jpn_vert") : QStringLiteral("jpn");
    const QString second = tall ? QStringLiteral("jpn") : QStringLiteral("jpn_vert");

    const OCRImagePreparation prepared = OCRImagePreparation::prepare(image, tall);
    if (prepared.image.isNull())
        return std::nullopt;
    QList<ScreenOCRToken> tokens = recognizeLines(prepared, first);
    if (!holdsJapanese(tokens)) {
        try {
            const OCRImagePreparation other = OCRImagePreparation::prepare(image, !tall);
            QList<ScreenOCRToken> otherTokens = recognizeLines(other, second);
            if (holdsJapanese(otherTokens) || tokens.isEmpty())
                tokens = std::move(otherTokens);
        } catch (const TextRecognitionFailure&) {
            // Without the other data the first pass stands.
        }
    }

    if (!isLanguageAvailable(QStringLiteral("rus")))
        return ScreenOCRTokens::result(std::move(tokens));
    QList<ScreenOCRToken> russian;
    try {
        const OCRImagePreparation horizontal = tall ? OCRImagePreparation::prepare(image, false) : prepared;
        russian = recognizeLines(horizontal, QStringLiteral("rus"));
    } catch (const TextRecognitionFailure&) {
        // A failing Russian pass leaves the Japanese tokens as they are.
        return ScreenOCRTokens::result(std::move(tokens));
    }
    return ScreenOCRTokens::result(ScreenOCRTokens::mergingCyrillic(russian, std::move(tokens)));
}

QCoro::Task<std::optional<ScreenOCRResult>> TesseractTextRecognition::recognizeResultOffMain(QImage image)
{
    TesseractEngines* engines = m_engines.get();
    QFuture<Outcome> future = QtConcurrent::run(&m_pool, [image = std::move(image), engines] {
        lentEngines = engines;
        const auto giveBack = qScopeGuard([] { lentEngines = nullptr; });
        Outcome outcome;
        try {
            outcome.result = recognizeResult(image);
        } catch (...) {
            outcome.failure = std::current_exception();
        }
        return outcome;
    });
    Outcome outcome = co_await future;
    if (outcome.failure) {
        try {
            std::rethrow_exception(outcome.failure);
        } catch (const TextRecognitionFailure& failure) {
            throw ModelError(KorvanelLocalization::text(QStringLiteral("Не удалось распознать текст: ")) + failure.detail());
        }
    }
    co_return std::move(outcome.result);
}

} // namespace korvanel
