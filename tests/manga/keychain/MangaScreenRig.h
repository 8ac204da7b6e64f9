#pragma once
// What the manga screen's tests share: a model signed in to the sample
// account on the stand-in service with the real recogniser and capture
// tools, the real media library on a temporary folder with manga imported
// from archives made here, the window's one reader state, and the screen.

#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "client/KorvanelAPIClient.h"
#include "core/KorvanelModel.h"
#include "library/LocalMediaLibrary.h"
#include "manga/MangaFixtures.h"
#include "manga/MangaModuleView.h"
#include "manga/MangaReaderState.h"
#include "mining/DesktopMiningCaptureTools.h"
#include "mining/TesseractTextRecognition.h"
#include "model/KorvanelLocalization.h"
#include "support/FakeClock.h"
#include "support/SampleAccount.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"
#include "support/Waits.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <optional>

namespace korvanel::testing {

// The lines of the sample pages: words the sample account's dictionary knows.
inline const QString sampleLine = QStringLiteral("猫が本を食べる");
inline const QStringList sampleBubble{QStringLiteral("今日は雨が"), QStringLiteral("降っている")};

class MangaScreenRig {
public:
    MangaScreenRig()
    {
        service = std::make_unique<StandInService>();
        SampleAccount::install(*service, clock.now());
        ServiceEndpointTestSeam::pointAt(*service);
        KorvanelAPIClient::invalidateReads();
        settings = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("settings.json")));
        settings->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        KorvanelLocalization::setSettingsStore(settings.get());
        tokenStore.save(SampleAccount::token());
        PlatformServices platform;
        auto recognition = std::make_shared<TesseractTextRecognition>();
        m_recognition = recognition;
        platform.textRecognition = std::move(recognition);
        platform.captureTools = std::make_shared<DesktopMiningCaptureTools>();
        model = std::make_unique<KorvanelModel>(*settings, clock, tokenStore, platform);
        library = std::make_unique<LocalMediaLibrary>(m_dir.filePath(QStringLiteral("library")));
        state = std::make_unique<MangaReaderState>();
        window.resize(1200, 800);
        new QVBoxLayout(&window);
        window.layout()->setContentsMargins(0, 0, 0, 0);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        (void)test::awaitValue(awaitLoad());
    }
    ~MangaScreenRig()
    {
        screen.reset();
        state.reset();
        library.reset();
        model.reset();
        // A page recognition still running holds the recogniser until it
        // ends; the process must not exit under it.
        (void)QTest::qWaitFor([this] { return m_recognition.expired(); }, 120000);
        KorvanelAPIClient::session().clearConnectionCache();
        ServiceEndpointTestSeam::reset();
        service.reset();
        KorvanelLocalization::setSettingsStore(nullptr);
    }

    QCoro::Task<bool> awaitLoad()
    {
        co_await library->load();
        co_return true;
    }

    // A CBZ of `count` pages of `size`, each with the sample line and bubble.
    QString writeArchive(const QString& name, int count, QSize size = QSize(600, 900))
    {
        test::ZipBuilder zip;
        for (int i = 1; i <= count; ++i) {
            const QImage page = test::mangaPage(size.width(), size.height(), sampleLine, sampleBubble, &bubble);
            zip.file(QStringLiteral("pages/p%1.png").arg(i), test::encodedAs(page, "png"));
        }
        QString path = m_dir.filePath(name);
        if (!zip.write(path))
            return QString();
        return path;
    }

    // The imported item of an archive of `count` pages.
    std::optional<LocalMediaItem> importManga(const QString& name, int count, QSize size = QSize(600, 900))
    {
        const QString path = writeArchive(name, count, size);
        std::optional<std::optional<LocalMediaItem>> item = test::awaitValue(library->importFile(path, LocalMediaKind::manga));
        if (!item || !*item)
            return std::nullopt;
        return **item;
    }

    MangaModuleView& makeScreen()
    {
        screen = std::make_unique<MangaModuleView>(*model, *settings, *library, *state);
        window.layout()->addWidget(screen.get());
        screen->show();
        return *screen;
    }

    // Opens the item and waits for its reader.
    bool open(const LocalMediaItem& item)
    {
        screen->openManga(item);
        return QTest::qWaitFor([&] { return !state->isLoading() && state->itemID() == item.id; }, 20000);
    }

    // The item as "library.json" holds it now.
    QJsonObject storedItem(const QUuid& id) const
    {
        QFile file(library->rootPath() + QStringLiteral("/library.json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QJsonArray items = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("items")).toArray();
        for (const auto& value : items) {
            if (value.toObject()
                    .value(QStringLiteral("id"))
                    .toString()
                    .compare(id.toString(QUuid::WithoutBraces), Qt::CaseInsensitive)
                == 0)
                return value.toObject();
        }
        return {};
    }

    int requestsFor(const QByteArray& path) const
    {
        int count = 0;
        for (const StandInRequest& request : service->requests())
            count += request.path() == path ? 1 : 0;
        return count;
    }

    QList<StandInRequest> requests(const QByteArray& path) const
    {
        QList<StandInRequest> found;
        for (const StandInRequest& request : service->requests()) {
            if (request.path() == path)
                found.append(request);
        }
        return found;
    }

private:
    QTemporaryDir m_dir;
    std::weak_ptr<TesseractTextRecognition> m_recognition;

public:
    std::unique_ptr<StandInService> service;
    std::unique_ptr<SettingsStore> settings;
    FakeClock clock;
    KeychainTokenStore tokenStore;
    std::unique_ptr<KorvanelModel> model;
    std::unique_ptr<LocalMediaLibrary> library;
    std::unique_ptr<MangaReaderState> state;
    std::unique_ptr<MangaModuleView> screen;
    QWidget window;
    // Where the bubble is on each page, in its pixels.
    QRect bubble;
};

} // namespace korvanel::testing
