/*
 * One object here stands up everything a reader test needs and takes it down again. The rig's
 * constructor builds the service, settings, token, model, library, state and view in the order
 * they depend on one another, and its destructor undoes that by hand. A test then generates a book
 * through importBook, drives the view with open, and uses stored to compare what the reader shows
 * with what the library keeps. The endpoint, client session and localization settings are reached
 * through static calls, so rigs must follow one another, not overlap. Library tasks run through
 * finished, which turns the event loop.
 */
#pragma once
// What the book reader's tests share: a model signed in to the sample
// account on the stand-in service (its token in the private Secret Service),
// a fake clock, the real context capture tools counted, a real library in a
// temporary folder filled through its own import with Japanese EPUB and TXT
// books, and the books module in a shown window.

#include "base/SettingsStore.h"
#include "base/TaskOutcome.h"
#include "client/KeychainTokenStore.h"
#include "client/KorvanelAPIClient.h"
#include "core/KorvanelModel.h"
#include "library/BookReaderState.h"
#include "library/BooksModuleView.h"
#include "library/LocalMediaLibrary.h"
#include "mining/DesktopMiningCaptureTools.h"
#include "model/KorvanelLocalization.h"
#include "support/FakeClock.h"
#include "support/SampleAccount.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"
#include "support/Waits.h"
#include "support/ZipBuilder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>
#include <optional>
#include <stdexcept>

namespace korvanel::testing {

// The real tools, counting the pictures of text they render.
class CountingCaptureTools final : public MiningCaptureTools {
public:
    QCoro::Task<QByteArray> jpeg(QImage image, double maximumSize, qsizetype maximumBytes) override
    {
        return m_tools.jpeg(std::move(image), maximumSize, maximumBytes);
    }
    QCoro::Task<QByteArray> readingImage(QString title, QString text) override
    {
        // Recorded before the moves below hand both strings away. This is no coroutine, so the
        // entry appears as soon as the method is called, even if the returned task has not run
        // yet.
        readings.append(title + u'|' + text);
        return m_tools.readingImage(std::move(title), std::move(text));
    }
    QCoro::Task<MiningCapture> video(QUrl url, double time, double start, double end, CancelToken token) override
    {
        return m_tools.video(std::move(url), time, start, end, token);
    }

    // One "title|text" entry for each readingImage call, in call order; an empty list means no
    // picture of text was asked for.
    QStringList readings;

private:
    DesktopMiningCaptureTools m_tools;
};

// A paragraph of Japanese of about `length` characters made of sample words.
inline QString japaneseParagraph(int number, int length = 110)
{
    static const QStringList sentences{QStringLiteral("猫が本を読む。"), QStringLiteral("犬は日本語を話す。"),
                                       QStringLiteral("私はラーメンを食べる。"), QStringLiteral("橋の上に猫がいる。"),
                                       QStringLiteral("本屋で新しい本を買った。")};
    QString text = QStringLiteral("第%1段落。").arg(number);
    // Starting at `number` gives neighbouring paragraphs different openings: paragraph 1 starts
    // with sentence 1, paragraph 5 wraps round to sentence 0. Whole sentences are added, so the
    // text can pass `length` by up to 11 characters. `number` must not be negative, or the index
    // would be too.
    for (int i = number; text.size() < length; ++i)
        text += sentences[i % sentences.size()];
    return text;
}

// Chapters of Japanese paragraphs, about 20 to a page.
inline test::EpubBuilder japaneseEpub(const QString& title, int chapters, int paragraphsPerChapter)
{
    test::EpubBuilder epub;
    epub.container(QStringLiteral("OEBPS/content.opf")).package(QStringLiteral("OEBPS/content.opf"), title);
    // The count runs on across chapters, so with 3 paragraphs to a chapter the second chapter
    // opens with 第4段落 and no two paragraphs of a book are the same.
    int number = 0;
    for (int c = 0; c < chapters; ++c) {
        QString body;
        for (int p = 0; p < paragraphsPerChapter; ++p)
            body += QStringLiteral("<p>") + japaneseParagraph(++number) + QStringLiteral("</p>");
        epub.chapter(QStringLiteral("c%1").arg(c), QStringLiteral("OEBPS/ch%1.xhtml").arg(c), body);
    }
    return epub;
}

// Waits for a task through the event loop.
template<typename T>
T finished(QCoro::Task<T>&& task)
{
    const auto outcome = watch(std::move(task));
    if (!QTest::qWaitFor([&outcome] { return outcome->finished; }, 120'000))
        throw std::runtime_error("the task did not finish");
    // The error comes first because a failed task has no value to move out below.
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome->value);
}

// Tests reach the parts directly through the public members. Keep the set-up order when adding
// one: the view takes references to the state, library, model and settings.
class BookReaderRig {
public:
    BookReaderRig()
    {
        service = std::make_unique<StandInService>();
        SampleAccount::install(*service, clock.now());
        // The endpoint is switched and earlier reads are invalidated before the model is built, so
        // the model starts out against this rig's service.
        ServiceEndpointTestSeam::pointAt(*service);
        KorvanelAPIClient::invalidateReads();
        settings = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("settings.json")));
        settings->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        KorvanelLocalization::setSettingsStore(settings.get());
        tokenStore.save(SampleAccount::token());
        PlatformServices platform;
        auto counting = std::make_shared<CountingCaptureTools>();
        // A borrowed pointer for reading the counts. Ownership goes to the model with `platform`,
        // so it must not be used after the model is gone.
        tools = counting.get();
        platform.captureTools = counting;
        model = std::make_unique<KorvanelModel>(*settings, clock, tokenStore, std::move(platform));
        model->setSelectedModule(KorvanelModule::books);
        library = std::make_unique<LocalMediaLibrary>(m_dir.filePath(QStringLiteral("MediaLibrary")));
        finished(library->load());
        state = std::make_unique<BookReaderState>();
        window.resize(1200, 800);
        view = new BooksModuleView(*state, *library, *model, *settings, &window);
        view->setGeometry(0, 0, 1200, 800);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
    }
    ~BookReaderRig()
    {
        // The window would delete its child too, but only after this body has run, when the state,
        // library and model the view refers to are already gone. Deleting it here also takes it
        // out of the window, so it is not deleted twice.
        delete view;
        state.reset();
        library.reset();
        model.reset();
        KorvanelAPIClient::session().clearConnectionCache();
        ServiceEndpointTestSeam::reset();
        service.reset();
        // The settings store is a member and dies after this body; the static pointer to it has to
        // be cleared first.
        KorvanelLocalization::setSettingsStore(nullptr);
    }

    // A book imported through the library: an EPUB of `chapters` chapters
    // or, when `chapters` is 0, a TXT of `paragraphs` paragraphs.
    LocalMediaItem importBook(const QString& title, int chapters, int paragraphs)
    {
        QString path;
        if (chapters > 0) {
            // Integer division: 240 paragraphs in 6 chapters give 40 each, while 10 in 3 give 9 in
            // all. The title becomes the file name, so it must not contain a slash.
            path = m_dir.filePath(title + QStringLiteral(".epub"));
            if (!japaneseEpub(title, chapters, paragraphs / chapters).write(path))
                throw std::runtime_error("no EPUB");
        } else {
            path = m_dir.filePath(title + QStringLiteral(".txt"));
            QStringList texts;
            for (int p = 0; p < paragraphs; ++p)
                texts.append(japaneseParagraph(p + 1));
            // The file closes at the end of this block, so its bytes are written out before the
            // import reads them.
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(texts.join(QStringLiteral("\n\n")).toUtf8()) < 0)
                throw std::runtime_error("no TXT");
        }
        const std::optional<LocalMediaItem> item = finished(library->importFile(path, LocalMediaKind::book));
        if (!item)
            throw std::runtime_error(library->errorMessage().value_or(QStringLiteral("no import")).toStdString());
        return *item;
    }

    // Opens `item` and waits until the reader shows it.
    bool open(const LocalMediaItem& item)
    {
        // Only the id of `item` is used. The library's current copy is what opens, so changes a
        // test made through update after the import take effect.
        view->openBook(*library->item(item.id));
        // Loading also ends when an open fails and the grid comes back, hence the second
        // condition. False means either that or a timeout.
        return QTest::qWaitFor([this] { return !state->isLoading(); }, 60'000) && !state->showsLibrary();
    }

    LocalMediaItem stored(const LocalMediaItem& item) const { return *library->item(item.id); }

    int requestsFor(const QByteArray& path) const
    {
        int count = 0;
        // Only the path is compared, so lookups for different words count together.
        for (const StandInRequest& request : service->requests())
            count += request.path() == path ? 1 : 0;
        return count;
    }

private:
    // Declared first so that it is destroyed last: the settings file and the library live in this
    // folder.
    QTemporaryDir m_dir;

public:
    std::unique_ptr<StandInService> service;
    std::unique_ptr<SettingsStore> settings;
    FakeClock clock;
    KeychainTokenStore tokenStore;
    CountingCaptureTools* tools = nullptr;
    std::unique_ptr<KorvanelModel> model;
    std::unique_ptr<LocalMediaLibrary> library;
    std::unique_ptr<BookReaderState> state;
    QWidget window;
    BooksModuleView* view = nullptr;
};

} // namespace korvanel::testing
