/*
 * Reads the text of a speech bubble with Tesseract on a small pool of its own. The picture is read
 * as a horizontal block, as vertical columns, or as both, in which case the better score wins. For
 * the vertical read each column is cut into cells that are laid side by side, so that the engine
 * sees an ordinary horizontal line. The asynchronous entry runs this on the pool and carries the
 * result, failure or cancellation back to the caller.
 */
#include "manga/MangaTextRecognition.h"

#include "base/Errors.h"
#include "base/UnicodeText.h"
#include "base/engines/TesseractEngine.h"
#include "core/ErrorText.h"

#include <QCoreApplication>
#include <QFuture>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPromise>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <omp.h>

#include <cmath>
#include <exception>
#include <memory>

namespace korvanel {
namespace {

// Grey values below this count as ink: 159 does, 160 does not.
constexpr int inkLevel = 160;

// The bubble reader's pool and its engines, one per pool thread, kept warm
// for the life of the application and ended before it goes (Tesseract's own
// shared data must still be there when an engine ends).
class BubbleEngines {
public:
    static BubbleEngines& shared()
    {
        static BubbleEngines* engines = [] {
            auto* made = new BubbleEngines;
            qAddPostRoutine([] {
                // A running read holds a bare pointer to its engine, so the pool must be idle
                // before the engines are destroyed.
                shared().m_pool.waitForDone();
                const QMutexLocker lock(&shared().m_mutex);
                shared().m_engines.clear();
            });
            return made;
        }();
        return *engines;
    }

    QThreadPool& pool() { return m_pool; }

    // The calling thread's engine, made on first use; null when the
    // Japanese data cannot be loaded.
    TesseractInstance* engine()
    {
        // Guards the table, and stays held while an engine loads, so two threads load one after
        // the other. The returned engine is used without the lock because only its own thread
        // looks it up.
        const QMutexLocker lock(&m_mutex);
        auto found = m_engines.find(QThread::currentThread());
        if (found != m_engines.end())
            return found->get();
        const TesseractEngine* tesseract = tesseractEngine();
        std::shared_ptr<TesseractInstance> engine(tesseract ? tesseract->create() : nullptr);
        if (!engine || engine->Init("jpn", tesseract::OEM_LSTM_ONLY, {}, {}) != 0) {
            // The failure is remembered as a null entry, so later calls on this thread return null
            // at once instead of loading again.
            m_engines.insert(QThread::currentThread(), nullptr);
            return nullptr;
        }
        engine->SetVariable("debug_file", "/dev/null");
        engine->SetVariable("preserve_interword_spaces", "1");
        m_engines.insert(QThread::currentThread(), engine);
        return engine.get();
    }

private:
    BubbleEngines()
    {
        m_pool.setMaxThreadCount(2);
        // A negative timeout keeps idle threads alive. The engines are keyed by thread, so an
        // expired thread would leave its warm engine behind.
        m_pool.setExpiryTimeout(-1);
    }

    QThreadPool m_pool;
    QMutex m_mutex;
    QHash<QThread*, std::shared_ptr<TesseractInstance>> m_engines;
};

// Covers CJK punctuation, kana, ideographs and the full-width forms; Hangul and Latin letters are
// outside, so spaces beside them survive.
bool isCJK(char32_t c)
{
    return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF)
        || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

// The picture over white in 8-bit grey, as the engine and the masks read it.
QImage greyOverWhite(const QImage& image)
{
    QImage grey(image.size(), QImage::Format_Grayscale8);
    if (grey.isNull())
        return grey;
    // Filled before drawing, so transparent parts come out as white paper and not as ink.
    grey.fill(255);
    QPainter painter(&grey);
    painter.drawImage(0, 0, image);
    return grey;
}

// Whether any pixel is ink. A single-line read of a picture without ink
// makes up text ("ーー"), so such a picture is not read at all.
bool hasInk(const QImage& grey)
{
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            if (row[x] < inkLevel)
                return true;
        }
    }
    return false;
}

// Returns each text line with a confidence from 0 to 1. A picture without ink gives an empty list,
// while a missing engine or a failed run throws.
QList<std::pair<QString, float>> readLines(const QImage& image, tesseract::PageSegMode mode)
{
    TesseractInstance* engine = BubbleEngines::shared().engine();
    if (!engine)
        throw ModelError(QStringLiteral("Не удалось распознать текст: ") + QStringLiteral("jpn"));
    QList<std::pair<QString, float>> lines;
    const QImage grey = greyOverWhite(image);
    if (grey.isNull() || grey.width() < 1 || grey.height() < 1 || !hasInk(grey))
        return lines;
    // Lets OpenMP use fewer threads than asked for. The setting belongs to the calling thread, so
    // it is made here on the thread that reads.
    omp_set_dynamic(1);
    engine->SetPageSegMode(mode);
    // One byte per pixel; the row stride is passed separately because QImage pads rows to four
    // bytes.
    engine->SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    // Raw pixels carry no resolution, so one is stated.
    engine->SetSourceResolution(300);
    if (engine->Recognize() != 0) {
        // The engine is reused by the next read, so its state is dropped on failure as well as at
        // the end.
        engine->Clear();
        throw ModelError(QStringLiteral("Не удалось распознать текст: ") + QStringLiteral("Tesseract"));
    }
    std::unique_ptr<TesseractResults> it(engine->GetIterator());
    if (it && !it->Empty(tesseract::RIL_TEXTLINE)) {
        it->Begin();
        do {
            std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!text)
                continue;
            // The engine ends each line with a line feed.
            const QString line = MangaTextRecognition::withoutCJKSpaces(text::trimmed(QString::fromUtf8(text.get())));
            lines.append({line, it->Confidence(tesseract::RIL_TEXTLINE) / 100.0f});
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    engine->Clear();
    return lines;
}

[[noreturn]] void damaged()
{
    throw MangaBubbleImageError();
}

} // namespace

MangaBubbleImageError::MangaBubbleImageError() : MediaFailure(text()) {}

QString MangaBubbleImageError::text()
{
    return QStringLiteral("Изображение реплики повреждено или слишком велико.");
}

// Drops a run of spaces only when both neighbours are CJK: "あ い" becomes "あい", while "a い" keeps
// its space. Line feeds are never removed and also end a run.
QString MangaTextRecognition::withoutCJKSpaces(const QString& text)
{
    // Works on whole code points, so ideographs beyond U+FFFF are tested as one character and not
    // as surrogate halves.
    const QList<uint> points = text.toUcs4();
    QList<uint> kept;
    kept.reserve(points.size());
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (text::isWhitespaceOrNewline(points[i]) && points[i] != '\n') {
            qsizetype next = i;
            while (next < points.size() && text::isWhitespaceOrNewline(points[next]) && points[next] != '\n')
                ++next;
            if (!kept.isEmpty() && next < points.size() && isCJK(kept.last()) && isCJK(points[next])) {
                // The loop's own increment then lands on the character after the run.
                i = next - 1;
                continue;
            }
        }
        kept.append(points[i]);
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
}

// The score is the sum of characters times confidence, divided by the square root of the character
// count, so longer text gains but not in proportion. Sixteen characters at 0.5 give 8 / 4 = 2,
// which beats four at 0.9 with 3.6 / 2 = 1.8.
MangaTextRecognition::Pass MangaTextRecognition::scored(const QList<std::pair<QString, float>>& lines, bool vertical)
{
    QStringList texts;
    qint64 count = 0;
    float weighted = 0;
    for (const auto& [line, confidence] : lines) {
        texts.append(line);
        qint64 n = 0;
        // Counts graphemes that are not blank, so a base letter with combining marks weighs as
        // one.
        for (const QString& grapheme : text::graphemes(line)) {
            if (!text::trimmed(grapheme).isEmpty())
                ++n;
        }
        count += n;
        weighted += float(n) * confidence;
    }
    Pass pass;
    const QString joined = text::trimmed(texts.join(vertical ? QString() : QStringLiteral(" ")));
    if (!joined.isEmpty())
        pass.text = joined;
    // The minimum of 1 gives a score of 0 for no text instead of dividing by zero.
    pass.score = weighted / std::sqrt(float(std::max<qint64>(count, 1)));
    return pass;
}

MangaTextRecognition::Pass MangaTextRecognition::recognizeLines(const QList<QImage>& images, bool vertical,
                                                                const std::function<bool()>& cancelled)
{
    QList<std::pair<QString, float>> lines;
    for (const QImage& image : images) {
        // Cancellation is noticed between pictures; a read already under way runs to its end.
        if (cancelled && cancelled())
            throw CancelledError();
        lines.append(readLines(image, vertical ? tesseract::PSM_SINGLE_LINE : tesseract::PSM_SINGLE_BLOCK));
    }
    return scored(lines, vertical);
}

// Turns flags into half-open runs, bridging up to `gap` unset flags. For 1 1 0 0 1, a gap of 1
// gives (0,2) and (4,5), and a gap of 2 gives (0,5).
QList<std::pair<int, int>> MangaTextRecognition::ranges(const std::vector<bool>& flags, int gap)
{
    QList<std::pair<int, int>> runs;
    std::optional<int> start;
    int last = 0;
    for (int i = 0; i < int(flags.size()); ++i) {
        if (flags[size_t(i)]) {
            if (!start)
                start = i;
            last = i;
        } else if (start && i - last > gap) {
            runs.append({*start, last + 1});
            start.reset();
        }
    }
    if (start)
        runs.append({*start, last + 1});
    return runs;
}

QList<QImage> MangaTextRecognition::horizontalColumns(const QImage& image)
{
    // Widened to 64 bits so that the product below cannot overflow an int.
    const qint64 width = image.width();
    const qint64 height = image.height();
    if (width <= 0 || height <= 0 || width * height > pixelLimit)
        damaged();
    const QImage grey = greyOverWhite(image);
    if (grey.isNull())
        damaged();
    const int w = int(width);
    const int h = int(height);

    std::vector<int> columnInk(static_cast<size_t>(w), 0);
    for (int y = 0; y < h; ++y) {
        const uchar* row = grey.constScanLine(y);
        for (int x = 0; x < w; ++x) {
            if (row[x] < inkLevel)
                ++columnInk[size_t(x)];
        }
    }
    // Asks for more ink in taller pictures, so specks do not count as a column: 2 pixels up to a
    // height of 299, 10 at a height of 1000.
    const int columnThreshold = h < 200 ? 2 : h / 100;
    std::vector<bool> columnMask(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x)
        columnMask[size_t(x)] = columnInk[size_t(x)] >= columnThreshold;
    const QList<std::pair<int, int>> columns = ranges(columnMask, 3);

    QList<QImage> strips;
    // Walked from right to left, the reading order of vertical Japanese.
    for (auto column = columns.crbegin(); column != columns.crend(); ++column) {
        const auto [x0, x1] = *column;
        const int cw = x1 - x0;
        if (cw < 3)
            continue;
        const int rowThreshold = cw < 40 ? 1 : cw / 40;
        std::vector<bool> rowMask(static_cast<size_t>(h));
        for (int y = 0; y < h; ++y) {
            const uchar* row = grey.constScanLine(y);
            int ink = 0;
            for (int x = x0; x < x1; ++x) {
                if (row[x] < inkLevel)
                    ++ink;
            }
            rowMask[size_t(y)] = ink >= rowThreshold;
        }
        // The bridged gap grows with the column, so the separate strokes of one character stay in
        // one cell: a column 40 wide joins parts up to 10 blank rows apart.
        const QList<std::pair<int, int>> cells = ranges(rowMask, std::max(2, cw / 4));
        // At most 40 cells go into a strip, so 95 cells make strips of 40, 40 and 15.
        for (qsizetype first = 0; first < cells.size(); first += 40) {
            const qsizetype n = std::min<qsizetype>(40, cells.size() - first);
            // The side of the square slot, large enough for the column's width and the tallest
            // cell of this batch.
            int cellSize = cw;
            for (qsizetype j = 0; j < n; ++j)
                cellSize = std::max(cellSize, cells[first + j].second - cells[first + j].first);
            const qint64 c = cellSize;
            // For c = 40 the padding is 10 and the step 50, so three cells need a strip of 10 + 3
            // * 50 = 160 by 60.
            const qint64 p = c < 32 ? 8 : c / 4;
            const qint64 step = c + p;
            const qint64 stripWidth = p + n * step;
            const qint64 stripHeight = 2 * p + c;
            // A heavily inked crop makes one huge strip: it is held to the
            // same bound as the input.
            if (stripWidth * stripHeight > pixelLimit)
                damaged();
            QImage strip(int(stripWidth), int(stripHeight), QImage::Format_RGB32);
            if (strip.isNull())
                damaged();
            strip.fill(Qt::white);
            QPainter painter(&strip);
            for (qsizetype j = 0; j < n; ++j) {
                const auto [y0, y1] = cells[first + j];
                const int ch = y1 - y0;
                const QImage cell = image.copy(x0, y0, cw, ch);
                if (cell.isNull())
                    continue;
                // Centres the cell in its slot: with c = 40, p = 10 and a cell 30 wide and 20
                // high, the second one lands at left 65, top 20.
                const qint64 left = j * step + p + (c - cw) / 2;
                const qint64 top = p + (c - ch) / 2;
                painter.drawImage(int(left), int(top), cell);
            }
            painter.end();
            strips.append(strip);
        }
    }
    // Without a usable column the picture itself is returned, so the caller always has something
    // to read.
    if (strips.isEmpty())
        return {image};
    return strips;
}

std::optional<QString> MangaTextRecognition::recognizeNow(const QImage& image, std::optional<bool> vertical,
                                                          const std::function<bool()>& cancelled)
{
    if (vertical == false)
        return recognizeLines({image}, false, cancelled).text;
    if (vertical == true)
        return recognizeLines(horizontalColumns(image), true, cancelled).text;
    // With no direction given both reads run, and the columns must score strictly higher to win,
    // so a tie keeps the horizontal text.
    const Pass horizontal = recognizeLines({image}, false, cancelled);
    const QList<QImage> strips = horizontalColumns(image);
    const Pass columns = recognizeLines(strips, true, cancelled);
    // A score that is not a number keeps the horizontal text.
    return columns.score > horizontal.score ? columns.text : horizontal.text;
}

QCoro::Task<std::optional<QString>> MangaTextRecognition::recognize(QImage image, std::optional<bool> vertical, CancelToken token)
{
    struct Outcome {
        std::optional<QString> text;
        std::exception_ptr error;
    };
    // Owned by both the worker and the coroutine, so a run that outlasts its caller still writes
    // to valid memory.
    const auto outcome = std::make_shared<Outcome>();
    const auto work = [image, vertical, outcome](QPromise<void>& promise) {
        try {
            const auto cancelled = [&promise] { return promise.isCanceled(); };
            outcome->text = recognizeNow(image, vertical, cancelled);
        } catch (...) {
            outcome->error = std::current_exception();
        }
    };
    // Runs on the engines' own pool, because an engine is found by its thread and the global
    // pool's threads would each load another.
    QFuture<void> running = QtConcurrent::run(&BubbleEngines::shared().pool(), work);
    const auto cancelRun = [running]() mutable { running.cancel(); };
    CancelRegistration link = token.onCancel(cancelRun);
    co_await qCoro(running).waitForFinished();
    link.reset();
    // Comes before the stored error, so a fired token is what the caller hears of even if the read
    // failed too.
    token.throwIfCancelled();
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    co_return outcome->text;
}

} // namespace korvanel
