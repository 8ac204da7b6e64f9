// A word's readings, badge and pitch graph as they reach the X server, in
// the furigana modes "above" and "inline", kept as PNG files under the build
// folder. The readings must reach the picture: the band above (or beside)
// each ruby base holds ink in the reading colour, and the lines of a long
// gloss wrap inside the window. The lookup card of the sample account's 橋
// with its other matches open ("lookup-card") draws its headword and badge.
// The deck chooser of the sample account ("add-to-deck") draws its word and
// a card for every deck, the deck that holds the word marked.

#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "client/KorvanelAPIClient.h"
#include "core/KorvanelModel.h"
#include "model/KorvanelLocalization.h"
#include "presentation/AddVocabularyToDeckSheet.h"
#include "presentation/FrequencyChart.h"
#include "presentation/FuriganaText.h"
#include "presentation/LookupResultCard.h"
#include "presentation/PitchAccentGraph.h"
#include "support/FakeClock.h"
#include "support/LocalizationStore.h"
#include "support/SampleAccount.h"
#include "support/ScreenPictures.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"
#include "support/Waits.h"
#include "ui/KorvanelAppearanceModifier.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"
#include "ui/KorvanelSystemAppearance.h"

#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListView>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace korvanel;

class WordScreenshotsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Under another platform plugin, such as offscreen, the windows would never reach an X
        // server. A failure in initTestCase makes Qt Test skip the test functions, so no
        // misleading pictures are written.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        // QImage::save does not create folders, so the target has to exist before the first test.
        // mkpath also succeeds when the folder is already there.
        QVERIFY(QDir().mkpath(QStringLiteral(KORVANEL_SCREENSHOT_DIR)));
    }

    // The column is written to the furiganaDisplayMode setting as it stands, and the row's tag
    // becomes the name of the PNG. A new row therefore needs a tag that is unique and valid in a
    // file name.
    void readingsReachTheScreen_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("furigana-above") << QStringLiteral("above");
        QTest::newRow("furigana-inline") << QStringLiteral("inline");
    }

    void readingsReachTheScreen()
    {
        QFETCH(QString, mode);
        QTemporaryDir dir;
        // The store writes inside the temporary folder. The folder is declared first, so it is
        // removed only after the store has been destroyed.
        SettingsStore settings(dir.filePath(QStringLiteral("settings.json")));
        settings.set(QStringLiteral("themeMode"), QStringLiteral("light"));
        settings.set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        settings.set(QStringLiteral("furiganaDisplayMode"), mode);
        LocalizationStore localization(settings);

        QWidget window;
        KorvanelSystemAppearance system;
        new KorvanelAppearanceModifier(&window, settings, system);
        // The ink count at the end takes the palette's Window colour as background, so the window
        // has to be filled with that colour.
        window.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(12);

        auto* header = new QHBoxLayout;
        // Ruby is written as {base|reading}: here 食 carries た, and べる follows as plain text.
        auto* headword = new FuriganaText(settings, QStringLiteral("{食|た}べる"));
        headword->setFont(KorvanelStyles::systemFont(42, QFont::Medium));
        // With stretch 1 the headword takes the spare width, while the graph and the badge, added
        // with 0, keep their own width and sit at the bottom of the row.
        header->addWidget(headword, 1);
        const QColor accent = KorvanelEnvironment::of(&window).korvanelAccent;
        auto* pitch = new PitchAccentGraph(QStringLiteral("たべる"), 2, accent, true);
        header->addWidget(pitch, 0, Qt::AlignBottom);
        auto* badge = new FrequencyChart(FrequencyInfo{false, QStringLiteral("Jiten: №812")}, accent);
        header->addWidget(badge, 0, Qt::AlignBottom);
        column->addLayout(header);

        // Accent 0 is the flat pattern without a drop, where the graph in the header has its drop
        // at 2. The fourth argument, true in the header, is left at its default here.
        auto* fullPitch = new PitchAccentGraph(QStringLiteral("ともだち"), 0, accent);
        column->addWidget(fullPitch, 0, Qt::AlignLeft);

        auto* example =
            new FuriganaText(settings, QStringLiteral("{毎朝|まいあさ}パンを{食|た}べてから{学校|がっこう}へ{行|い}きます。"));
        example->setFont(KorvanelStyles::systemFont(19));
        example->setSelectable(true);
        column->addWidget(example);

        // The text mixes bold and break tags, ruby groups, an image tag that names a local file, a
        // joined emoji, a flag and a brace group that never closes. The checks below look only at
        // where its items are laid out; how these pieces are drawn can be seen in the saved
        // picture.
        auto* gloss = new FuriganaText(
            settings,
            QStringLiteral("<b>1)</b> есть, кушать; {日本|にほん}の{料理|りょうり}を{食|た}べる — есть японскую еду"
                           "<br>2) жить, кормиться // {彼|かれ}は{筆|ふで}で{食|た}べている【разг.】"
                           "<img src=\"file:///etc/passwd\"> 👨‍👩‍👧 🇯🇵 {unbalanced|ruby"));
        gloss->setFont(KorvanelStyles::font(KorvanelFont::callout));
        column->addWidget(gloss);
        // The stretch takes the left-over height. Without it the layout could share that height
        // among the texts, and the wait for the example's exact height below might never end.
        column->addStretch();

        window.resize(460, 520);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The height of a wrapped text depends on its width, which is final only after the layout
        // has run. The item rectangles read further down use these widths, so they must have
        // settled first.
        QTRY_VERIFY(example->height() == example->heightForWidth(example->width()));
        QCOMPARE(window.size(), QSize(460, 520)); // a long text does not stretch its window

        QImage frame;
        // An exposed window may not have drawn its content yet, so each try grabs again. The last
        // grab stays in frame, and the same image is then saved and measured. Sixteen distinct
        // colours are the least that counts as painted.
        const auto painted = [&] {
            frame = grabFromScreen(window);
            return distinctColours(frame, 16) >= 16;
        };
        // The result is kept instead of checked at once, so that the PNG is saved even for a blank
        // frame and can be looked at after the failure.
        const bool wasPainted = QTest::qWaitFor(painted, 5000);
        const QString name = QStringLiteral(KORVANEL_SCREENSHOT_DIR "/%1.png").arg(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY2(frame.save(name), qPrintable(name));
        QVERIFY2(wasPainted, "the frame is blank");

        // Every line of the gloss stays inside the window.
        for (const QRectF& rect : gloss->itemRects(gloss->width()))
            QVERIFY(rect.right() <= gloss->width() + 0.5);
        QVERIFY(gloss->itemRects(gloss->width()).last().top() > 0); // it wrapped

        // The reading of 毎朝 reaches the screen where the layout put it.
        const qreal scale = window.devicePixelRatio();
        const QColor background = window.palette().color(QPalette::Window);
        // The first item of the example is the group 毎朝 with its reading まいあさ.
        const QRectF group = example->itemRects(example->width()).first();
        // Both bands start at the group's top left corner and are 10 high. For a group 60 wide,
        // "above" measures 60 by 10 and "inline" the first 20 by 10.
        const QRectF readingBand = mode == QStringLiteral("above") ? QRectF(group.left(), group.top(), group.width(), 10)
                                                                   : QRectF(group.left(), group.top(), group.width() / 3, 10);
        const QPoint origin = example->mapTo(&window, QPoint(0, 0));
        // Widget geometry is in logical pixels and the frame in device pixels, so position and
        // size are both scaled. toAlignedRect rounds outwards: at a ratio of 1.5, a band at (24,
        // 101) of 60 by 10 becomes (36, 151.5) of 90 by 15, and then (36, 151) of 90 by 16.
        const QRect onScreen =
            QRectF((readingBand.translated(origin)).topLeft() * scale, readingBand.size() * scale).toAlignedRect();
        QVERIFY2(inkIn(frame, onScreen, background) > 10, "no reading over the first group");
    }

    // Loads the details of 橋 through the model, builds the card from the result and measures its
    // header in the grabbed frame. The card gets a copy of nothing else: model, settings and hit
    // all have to be there before it is built.
    void lookupCardReachesTheScreen()
    {
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath(QStringLiteral("settings.json")));
        settings.set(QStringLiteral("themeMode"), QStringLiteral("light"));
        settings.set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        settings.set(QStringLiteral("searchFrequencyFilter"), QStringLiteral("frequentFirst"));
        LocalizationStore localization(settings);
        StandInService service;
        FakeClock clock;
        SampleAccount::install(service, clock.now());
        ServiceEndpointTestSeam::pointAt(service);
        KeychainTokenStore tokenStore;
        tokenStore.save(SampleAccount::token());
        // Declared outside the inner scope because the coroutine below writes to it by reference,
        // so it has to outlive both the task and the model.
        std::optional<LookupHit> hit;
        {
            KorvanelModel model(settings, clock, tokenStore);
            // The model and the result come in as parameters, not as captures: captures live in
            // the lambda object and not in the coroutine's frame. The references must still stay
            // valid until the task ends.
            const auto load = [](KorvanelModel& model, std::optional<LookupHit>& into) -> QCoro::Task<void> {
                into = co_await model.lookupCardDetails(QStringLiteral("橋"), QStringLiteral("はし"));
            };
            // A QCoro task starts running at once and pauses at its first unfinished await. The
            // wait below turns the event loop, which lets the reply arrive and fill hit.
            auto task = load(model, hit);
            QTRY_VERIFY_WITH_TIMEOUT(hit.has_value(), kNetworkWait);

            QWidget window;
            KorvanelSystemAppearance system;
            new KorvanelAppearanceModifier(&window, settings, system);
            window.setAutoFillBackground(true);
            auto* column = new QVBoxLayout(&window);
            column->setContentsMargins(16, 16, 16, 16);
            // In a scroll area, as the screens show it: the card is as high as
            // its wrapped lines need at the width it gets.
            auto* scroll = new QScrollArea;
            scroll->setWidgetResizable(true);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            auto* card = new LookupResultCard(model, settings, *hit, {});
            card->setShowingOtherMatches(true);
            scroll->setWidget(card);
            column->addWidget(scroll);
            window.resize(720, 960);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));

            QImage frame;
            const auto painted = [&] {
                frame = grabFromScreen(window);
                return distinctColours(frame, 24) >= 24;
            };
            const bool wasPainted = QTest::qWaitFor(painted, 5000);
            const QString name = QStringLiteral(KORVANEL_SCREENSHOT_DIR "/lookup-card.png");
            QVERIFY2(frame.save(name), qPrintable(name));
            QVERIFY2(wasPainted, "the frame is blank");

            // The headword and the badge reach the screen where the card put them.
            const qreal scale = window.devicePixelRatio();
            const QColor background = window.palette().color(QPalette::Window);
            // Maps a whole widget to device pixels of the frame. At a ratio of 2, a badge at (600,
            // 20) of 80 by 24 is measured at (1200, 40) of 160 by 48.
            const auto onScreen = [&](const QWidget* widget) {
                const QPoint origin = widget->mapTo(&window, QPoint(0, 0));
                return QRectF(QPointF(origin) * scale, QSizeF(widget->size()) * scale).toAlignedRect();
            };
            // The search starts at the header, so a chart elsewhere in the card, such as among the
            // other matches, cannot be taken for the headword's badge.
            const auto* badge = card->headerWidget()->findChild<FrequencyChart*>();
            QVERIFY(badge);
            QVERIFY2(inkIn(frame, onScreen(badge), background) > 20, "no badge");
            // The badge lies inside the header, so its ink counts here too. The limit is therefore
            // far above the 20 asked of the badge alone.
            QVERIFY2(inkIn(frame, onScreen(card->headerWidget()), background) > 400, "no headword");
            // The count belongs to the sample account's 橋 with the other matches open, and changes
            // when that data does.
            QCOMPARE(card->groupAddButtons().size(), 7);
        }
        KorvanelAPIClient::session().clearConnectionCache();
        ServiceEndpointTestSeam::reset();
    }

    // Shows the chooser for 水 over the sample account's decks, waits until the model knows that
    // the first deck holds the word, then measures the word label and each deck row that is in
    // view.
    void deckChooserReachesTheScreen()
    {
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath(QStringLiteral("settings.json")));
        settings.set(QStringLiteral("themeMode"), QStringLiteral("light"));
        settings.set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        LocalizationStore localization(settings);
        StandInService service;
        FakeClock clock;
        SampleAccount::install(service, clock.now());
        ServiceEndpointTestSeam::pointAt(service);
        KeychainTokenStore tokenStore;
        tokenStore.save(SampleAccount::token());
        {
            KorvanelModel model(settings, clock, tokenStore);
            bool loaded = false;
            const auto load = [](KorvanelModel& model, bool& done) -> QCoro::Task<void> {
                co_await model.loadDecks();
                done = true;
            };
            auto task = load(model, loaded);
            // The flag alone would also be set by a load that brought no decks, and the code below
            // takes the first deck without asking.
            QTRY_VERIFY_WITH_TIMEOUT(loaded && !model.decks().isEmpty(), kNetworkWait);

            QWidget window;
            KorvanelSystemAppearance system;
            new KorvanelAppearanceModifier(&window, settings, system);
            window.setAutoFillBackground(true);
            auto* column = new QVBoxLayout(&window);
            column->setContentsMargins(0, 0, 0, 0);
            LookupHit water;
            water.jp = QStringLiteral("水");
            water.kana = QStringLiteral("みず");
            water.ru = QStringLiteral("вода");
            auto* chooser = new AddVocabularyToDeckSheet(model, water, [] {});
            column->addWidget(chooser);
            // No size is set, so the window takes the one its layout suggests for the chooser.
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            const QString home = model.decks().first().id;
            // The picture is taken only once the model reports the word in the first deck, so that
            // the deck's mark can be in it.
            QTRY_VERIFY_WITH_TIMEOUT(model.hasVocabulary(water, home), kNetworkWait);

            QImage frame;
            const auto painted = [&] {
                frame = grabFromScreen(window);
                return distinctColours(frame, 24) >= 24;
            };
            const bool wasPainted = QTest::qWaitFor(painted, 5000);
            const QString name = QStringLiteral(KORVANEL_SCREENSHOT_DIR "/add-to-deck.png");
            QVERIFY2(frame.save(name), qPrintable(name));
            QVERIFY2(wasPainted, "the frame is blank");

            const qreal scale = window.devicePixelRatio();
            // The chooser fills the window without margins, so the background is read from the
            // frame itself. The pixel at (2, 2) has to stay free of any drawing.
            const QColor background = frame.pixelColor(2, 2);
            const auto onScreen = [&](const QWidget* widget, QRect rect) {
                const QPoint origin = widget->mapTo(&window, rect.topLeft());
                return QRectF(QPointF(origin) * scale, QSizeF(rect.size()) * scale).toAlignedRect();
            };
            QVERIFY2(inkIn(frame, onScreen(chooser->wordLabel(), chooser->wordLabel()->rect()), background) > 200, "no word");
            QListView* list = chooser->deckList();
            for (int row = 0; row < chooser->deckModel()->rowCount(); ++row) {
                // visualRect is in viewport coordinates. Clipping leaves the part of a row that
                // can be seen: in a viewport 300 high, a row at 280 with height 60 keeps 20. Rows
                // wholly out of view become empty and are skipped.
                const QRect rowRect = list->visualRect(chooser->deckModel()->index(row)).intersected(list->viewport()->rect());
                if (rowRect.isEmpty())
                    continue;
                QVERIFY2(inkIn(frame, onScreen(list->viewport(), rowRect), background) > 200,
                         qPrintable(QStringLiteral("no row %1").arg(row)));
            }
        }
        KorvanelAPIClient::session().clearConnectionCache();
        ServiceEndpointTestSeam::reset();
    }
};

// Supplies main with a QApplication. The moc file is included below because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_MAIN(WordScreenshotsTest)
#include "tst_word_screenshots.moc"
