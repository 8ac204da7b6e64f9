// The card editor with a refused save and the bulk words sheet with the
// sample account's report, as they reach the X server, kept as PNG files
// under the build folder ("card-editor.png", "bulk-words.png"). A frame
// without enough distinct colours counts as blank and fails.

#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "client/KorvanelAPIClient.h"
#include "core/KorvanelModel.h"
#include "decks/BulkWordsSheet.h"
#include "decks/DeckCardEditor.h"
#include "model/KorvanelLocalization.h"
#include "support/FakeClock.h"
#include "support/SampleAccount.h"
#include "support/ScreenPictures.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"
#include "support/Waits.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelAppearanceModifier.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelSystemAppearance.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace korvanel;

namespace {

// Types `text` code point by code point (QTest::keyClicks takes Latin-1 only).
void typeInto(EditorField* field, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair goes out as one event of two units, since half a pair is not a
        // character. For such a pair the step below adds 1 and the loop adds the other 1. A high
        // surrogate at the very end is sent alone, which keeps mid() within the text.
        const qsizetype units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        // The characters travel in the event's text, so the key code can stay unknown. The event
        // goes to the inner editor, the widget that takes the typing.
        QTest::sendKeyEvent(QTest::Click, field->editor(), Qt::Key_unknown, text.mid(i, units), Qt::NoModifier);
        i += units - 1;
    }
}

} // namespace

class DeckSheetScreenshotsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // mkpath also succeeds when the folder exists, so repeated runs overwrite the pictures.
    void initTestCase() { QVERIFY(QDir().mkpath(QStringLiteral(KORVANEL_SCREENSHOT_DIR))); }

    void sheets()
    {
        QTemporaryDir dir;
        SettingsStore settings(dir.filePath(QStringLiteral("settings.json")));
        // Theme and language are fixed so that the pictures do not depend on the machine's own
        // settings.
        settings.set(QStringLiteral("themeMode"), QStringLiteral("light"));
        settings.set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        // The localization keeps using this local object, so the pointer has to be taken back
        // before the function returns.
        KorvanelLocalization::setSettingsStore(&settings);
        StandInService service;
        FakeClock clock;
        SampleAccount::install(service, clock.now());
        // Creating a card in this deck answers 409 with a message, which gives the editor an error
        // to show.
        service.route("POST", "/api/v1/vocab/decks/n5-basics/cards",
                      StandInResponse::json(R"({"message":"Карточка с такой лицевой стороной уже есть"})", 409));
        ServiceEndpointTestSeam::pointAt(service);
        KeychainTokenStore tokenStore;
        tokenStore.save(SampleAccount::token());
        {
            // The inner block ends the model, the window and the sheets while the settings, clock,
            // token store and service they use still exist, and before the endpoint is reset.
            KorvanelModel model(settings, clock, tokenStore);
            QWidget window;
            KorvanelSystemAppearance system;
            new KorvanelAppearanceModifier(&window, settings, system);
            window.setAutoFillBackground(true);
            window.resize(760, 900);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));

            const auto shoot = [&](const QString& file) {
                QImage frame;
                const auto painted = [&] {
                    frame = grabFromScreen(window);
                    return distinctColours(frame, 24) >= 24;
                };
                // The outcome is kept and checked only after saving, so a blank frame is still
                // written and can be looked at. `frame` holds the last grab, from the attempt that
                // passed or from the final one before the five seconds ran out.
                const bool wasPainted = QTest::qWaitFor(painted, 5000);
                const QString name = QStringLiteral(KORVANEL_SCREENSHOT_DIR "/") + file;
                QVERIFY2(frame.save(name), qPrintable(name));
                QVERIFY2(wasPainted, "the frame is blank");
            };

            {
                // No card is passed, so the editor creates one and its save reaches the route that
                // answers 409.
                DeckCardEditor editor(model, QStringLiteral("n5-basics"), std::nullopt);
                editor.present(&window);
                typeInto(editor.fields()[0], QStringLiteral("水"));
                typeInto(editor.fields()[1], QStringLiteral("вода"));
                typeInto(editor.fields()[2], QStringLiteral("みず"));
                editor.submitButton()->click();
                // The error and the end of the busy state are awaited separately, so the picture
                // shows the editor settled, not in the middle of its request.
                QTRY_VERIFY_WITH_TIMEOUT(editor.error().has_value(), kNetworkWait);
                QTRY_VERIFY(!editor.isBusy());
                // The error line sits under the fields: scrolled into view.
                editor.scrollArea()->ensureWidgetVisible(editor.errorLabel());
                // isVisible() would be true even for a label scrolled out of sight. A non-empty
                // visible region means that part of it really lies within the viewport.
                QTRY_VERIFY(!editor.errorLabel()->visibleRegion().isEmpty());
                shoot(QStringLiteral("card-editor.png"));
                editor.dismiss();
            }
            {
                BulkWordsSheet bulk(model, QStringLiteral("n5-basics"));
                bulk.present(&window);
                // The commas separate five words, and the space after each comma is trimmed by the
                // split.
                typeInto(bulk.wordsField(), QStringLiteral("猫, 水, 魚, hello, ほげほげ"));
                bulk.submitButton()->click();
                QTRY_VERIFY_WITH_TIMEOUT(bulk.result().has_value(), kNetworkWait);
                QVERIFY(bulk.report()->isVisible());
                shoot(QStringLiteral("bulk-words.png"));
            }
        }
        KorvanelAPIClient::session().clearConnectionCache();
        ServiceEndpointTestSeam::reset();
        KorvanelLocalization::setSettingsStore(nullptr);
    }
};

QTEST_MAIN(DeckSheetScreenshotsTest)
#include "tst_deck_sheet_screenshots.moc"
