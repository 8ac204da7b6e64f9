// The layers over the video picture on their own: where the lookup card
// goes, how far the subtitle box may be dragged, the wrapping of its words,
// the words a line is drawn as (MeCab), and the subtitle layer on a picture
// area: its place, the drag with its threshold, clicks, highlights, frames
// in the picture area's coordinates and the stored look.

#include "video/SubtitleFlowLayout.h"
#include "video/VideoOverlayLayout.h"
#include "video/VideoScreenState.h"
#include "video/VideoSubtitleLayer.h"

#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "core/KorvanelModel.h"
#include "support/FakeClock.h"
#include "support/LocalizationStore.h"

#include <QEnterEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace korvanel;

Q_DECLARE_METATYPE(std::optional<QRectF>)

namespace {

std::optional<QRectF> rect(double x, double y, double w, double h)
{
    return QRectF(x, y, w, h);
}

// A picture area with one subtitle layer over it, on a model without a service.
struct Canvas {
    QTemporaryDir folder;
    SettingsStore settings{folder.filePath(QStringLiteral("settings.json"))};
    LocalizationStore scope{settings};
    FakeClock clock;
    KeychainTokenStore tokens;
    std::unique_ptr<KorvanelModel> model;
    VideoScreenState state;
    QWidget window;
    QWidget* canvas = nullptr;
    VideoSubtitleLayer* layer = nullptr;

    explicit Canvas(QSize size = QSize(800, 450))
    {
        settings.set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        model = std::make_unique<KorvanelModel>(settings, clock, tokens);
        canvas = new QWidget(&window);
        canvas->setObjectName(VideoOverlayLayout::coordinateSpace.toString());
        canvas->move(30, 20);
        canvas->resize(size);
        layer = new VideoSubtitleLayer(state, *model, settings, canvas);
        window.resize(size + QSize(60, 40));
        window.show();
    }
    ~Canvas()
    {
        delete canvas;
        model.reset();
    }
    SubtitleOverlayWord* word(int index) const { return layer->wordViews().value(index); }
};

} // namespace

class OverlayTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<std::optional<QRectF>>(); }

    void placesTheCard_data()
    {
        QTest::addColumn<QSizeF>("container");
        QTest::addColumn<std::optional<QRectF>>("subtitle");
        QTest::addColumn<std::optional<QRectF>>("word");
        QTest::addColumn<QSizeF>("desired");
        QTest::addColumn<std::optional<QRectF>>("expected");
        const QSizeF card(440, 440);
        const QSizeF loading(440, 64);
        QTest::newRow("above, full height") << QSizeF(1000, 600) << rect(300, 480, 400, 80) << rect(350, 490, 60, 30) << card
                                            << rect(160, 28, 440, 440);
        QTest::newRow("neither fits: the larger room above")
            << QSizeF(1000, 400) << rect(300, 200, 400, 80) << rect(350, 210, 60, 30) << card << rect(160, 16, 440, 172);
        QTest::newRow("below") << QSizeF(1000, 600) << rect(300, 40, 400, 80) << rect(350, 50, 60, 30) << card
                               << rect(160, 132, 440, 440);
        QTest::newRow("held at the right edge")
            << QSizeF(1000, 600) << rect(300, 480, 400, 80) << rect(900, 490, 60, 30) << loading << rect(544, 404, 440, 64);
        QTest::newRow("no frames: the bottom centre")
            << QSizeF(1000, 600) << std::optional<QRectF>() << std::optional<QRectF>() << loading << rect(280, 508, 440, 64);
        QTest::newRow("only the word") << QSizeF(1000, 600) << std::optional<QRectF>() << rect(350, 490, 60, 30) << loading
                                       << rect(160, 414, 440, 64);
        QTest::newRow("a tie goes above") << QSizeF(1000, 232) << rect(300, 100, 400, 32) << std::optional<QRectF>() << card
                                          << rect(280, 16, 440, 72);
        QTest::newRow("30 wide: none") << QSizeF(30, 600) << std::optional<QRectF>() << std::optional<QRectF>() << loading
                                       << std::optional<QRectF>();
        QTest::newRow("32 high: none") << QSizeF(1000, 32) << std::optional<QRectF>() << std::optional<QRectF>() << loading
                                       << std::optional<QRectF>();
        QTest::newRow("a box filling the area: none")
            << QSizeF(1000, 600) << rect(0, 0, 1000, 600) << std::optional<QRectF>() << loading << std::optional<QRectF>();
    }

    void placesTheCard()
    {
        QFETCH(QSizeF, container);
        QFETCH(std::optional<QRectF>, subtitle);
        QFETCH(std::optional<QRectF>, word);
        QFETCH(QSizeF, desired);
        QFETCH(std::optional<QRectF>, expected);
        QCOMPARE(VideoOverlayLayout::cardFrame(container, subtitle, word, desired), expected);
    }

    void confinesTheOffset_data()
    {
        QTest::addColumn<QSizeF>("offset");
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<QSizeF>("area");
        QTest::addColumn<QSizeF>("expected");
        QTest::newRow("past the right and below") << QSizeF(500, 40) << QSizeF(300, 60) << QSizeF(800, 450) << QSizeF(236, 0);
        QTest::newRow("past the left and the top")
            << QSizeF(-500, -1000) << QSizeF(300, 60) << QSizeF(800, 450) << QSizeF(-236, -362);
        QTest::newRow("inside stays") << QSizeF(-20, -100) << QSizeF(300, 60) << QSizeF(800, 450) << QSizeF(-20, -100);
        QTest::newRow("too tall to move up") << QSizeF(0, -50) << QSizeF(300, 440) << QSizeF(800, 450) << QSizeF(0, 0);
        QTest::newRow("too wide to move sideways") << QSizeF(90, 0) << QSizeF(790, 60) << QSizeF(800, 450) << QSizeF(0, 0);
    }

    void confinesTheOffset()
    {
        QFETCH(QSizeF, offset);
        QFETCH(QSizeF, box);
        QFETCH(QSizeF, area);
        QFETCH(QSizeF, expected);
        QCOMPARE(VideoOverlayLayout::confinedOffset(offset, box, area), expected);
    }

    void wrapsTheWords_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<QList<QSizeF>>("sizes");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QList<QRectF>>("frames");
        QTest::newRow("nothing") << 100.0 << QList<QSizeF>{} << QSizeF() << QList<QRectF>{};
        QTest::newRow("one line, no trailing spacing") << 100.0 << QList<QSizeF>{{9, 12}, {30, 20}, {40, 10}} << QSizeF(89, 20)
                                                       << QList<QRectF>{{0, 0, 9, 12}, {14, 0, 30, 20}, {49, 0, 40, 10}};
        QTest::newRow("wraps at the width") << 60.0 << QList<QSizeF>{{30, 20}, {30, 10}, {20, 10}} << QSizeF(55, 35)
                                            << QList<QRectF>{{0, 0, 30, 20}, {0, 25, 30, 10}, {35, 25, 20, 10}};
        QTest::newRow("a wide word stands alone") << 50.0 << QList<QSizeF>{{10, 10}, {80, 10}, {10, 10}} << QSizeF(80, 40)
                                                  << QList<QRectF>{{0, 0, 10, 10}, {0, 15, 80, 10}, {0, 30, 10, 10}};
        QTest::newRow("the first item never wraps")
            << 0.0 << QList<QSizeF>{{80, 10}} << QSizeF(80, 10) << QList<QRectF>{{0, 0, 80, 10}};
    }

    void wrapsTheWords()
    {
        QFETCH(double, width);
        QFETCH(QList<QSizeF>, sizes);
        QFETCH(QSizeF, size);
        QFETCH(QList<QRectF>, frames);
        const SubtitleFlowLayout::Arrangement arranged = SubtitleFlowLayout::arrangement(width, sizes, 5);
        QCOMPARE(arranged.size, size);
        QCOMPARE(arranged.frames, frames);
    }

    void splitsTheLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("words, the full stop left out")
            << QStringLiteral("猫が本を食べる。")
            << QStringList{QStringLiteral("猫"), QStringLiteral("が"), QStringLiteral("本"), QStringLiteral("を"),
                           QStringLiteral("食べる")};
        QTest::newRow("brackets and commas left out")
            << QStringLiteral("「猫」、 猫！") << QStringList{QStringLiteral("猫"), QStringLiteral("猫")};
        QTest::newRow("spaces only: the line as it is") << QStringLiteral("   ") << QStringList{QStringLiteral("   ")};
        QTest::newRow("symbols only: the line as it is") << QStringLiteral(" ♪♪ ") << QStringList{QStringLiteral(" ♪♪ ")};
        QTest::newRow("markup stays text") << QStringLiteral("<b>猫</b>")
                                           << QStringList{QStringLiteral("b"), QStringLiteral("猫"), QStringLiteral("b")};
    }

    void splitsTheLine()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, words);
        QCOMPARE(VideoOverlayLayout::subtitleWords(line), words);
    }

    // The box sits centred 14 above the bottom; a drag past an edge stops at
    // it; a smaller area holds the stored displacement at once.
    void placesDragsAndConfinesTheBox()
    {
        Canvas canvas;
        QSignalSpy frames(canvas.layer, &VideoSubtitleLayer::frameChanged);
        canvas.layer->setText(QStringLiteral("猫が本を食べる"));
        QVERIFY(canvas.layer->isVisible());
        QCOMPARE(canvas.layer->words().size(), 5);
        const QRect box = canvas.layer->geometry();
        QCOMPARE(box.bottom() + 1, 450 - 14);
        QVERIFY(std::abs(box.center().x() - 400) <= 1);
        QCOMPARE(frames.size(), 1);
        QCOMPARE(frames.last().first().value<std::optional<QRectF>>(), std::optional<QRectF>(QRectF(box)));

        // Drag up-right far beyond the area.
        const QPoint start = canvas.layer->dragHandle()->geometry().center();
        QTest::mousePress(canvas.layer, Qt::LeftButton, {}, start);
        QTest::mouseMove(canvas.layer, start + QPoint(2, -2));
        QCOMPARE(canvas.state.subtitleOffset(), QSizeF(0, 0)); // under the threshold: no drag yet
        QTest::mouseMove(canvas.layer, canvas.layer->mapFromGlobal(canvas.layer->mapToGlobal(start) + QPoint(900, -900)));
        QTest::mouseRelease(canvas.layer, Qt::LeftButton, {},
                            canvas.layer->mapFromGlobal(canvas.layer->mapToGlobal(start) + QPoint(900, -900)));
        const QSizeF size = canvas.layer->size();
        const QSizeF limit((800 - size.width()) / 2 - 14, size.height() + 28 - 450);
        QCOMPARE(canvas.state.subtitleOffset(), limit);
        QCOMPARE(canvas.layer->geometry().top(), 14);
        QCOMPARE(canvas.layer->geometry().right() + 1, 800 - 14);
        QCOMPARE(canvas.layer->boxFrame(), std::optional<QRectF>(QRectF(canvas.layer->geometry())));

        // A smaller area: still at its top right edge.
        canvas.canvas->resize(600, 300);
        QCOMPARE(canvas.layer->geometry().top(), 14);
        QCOMPARE(canvas.layer->geometry().right() + 1, 600 - 14);
        QCOMPARE(canvas.state.subtitleOffset(), QSizeF((600 - size.width()) / 2 - 14, size.height() + 28 - 300));

        // The screen setting the offset is held too.
        canvas.state.setSubtitleOffset(QSizeF(-5000, 80));
        QCOMPARE(canvas.state.subtitleOffset(), QSizeF(-((600 - size.width()) / 2 - 14), 0));

        // Narrower than the insets: no width left.
        canvas.canvas->resize(20, 300);
        QCOMPARE(canvas.layer->width(), 0);

        // No current line: the layer goes and says so.
        canvas.layer->setText(std::nullopt);
        QVERIFY(!canvas.layer->isVisible());
        QCOMPARE(frames.last().first().value<std::optional<QRectF>>(), std::optional<QRectF>());
    }

    // A press that moves less than 4 pixels is a click on the word under it.
    void clicksAWord_data()
    {
        QTest::addColumn<QPoint>("move");
        QTest::addColumn<bool>("selects");
        QTest::newRow("still") << QPoint(0, 0) << true;
        QTest::newRow("3 pixels") << QPoint(3, 0) << true;
        QTest::newRow("4 pixels drags") << QPoint(0, -4) << false;
    }

    void clicksAWord()
    {
        QFETCH(QPoint, move);
        QFETCH(bool, selects);
        Canvas canvas;
        canvas.layer->setText(QStringLiteral("猫が本を食べる"));
        QSignalSpy selected(canvas.layer, &VideoSubtitleLayer::wordSelected);
        SubtitleOverlayWord* word = canvas.word(2);
        QCOMPARE(word->word(), QStringLiteral("本"));
        const QPoint at = word->geometry().center();
        QTest::mousePress(canvas.layer, Qt::LeftButton, {}, at);
        QTest::mouseMove(canvas.layer, at + move);
        QTest::mouseRelease(canvas.layer, Qt::LeftButton, {}, at + move);
        QCOMPARE(selected.size(), selects ? 1 : 0);
        if (selects) {
            QCOMPARE(selected.first().at(0).toString(), QStringLiteral("本"));
            QCOMPARE(selected.first().at(1).value<std::optional<QRectF>>(), std::optional<QRectF>(word->wordFrame()));
        } else {
            QCOMPARE(canvas.state.subtitleOffset(), QSizeF(0, -4));
        }
    }

    // Frames are in the picture area's coordinates; a hovered word reports
    // again when the box moves; every occurrence of the selected word is lit.
    void reportsWordFramesAndHighlights()
    {
        Canvas canvas;
        canvas.layer->setText(QStringLiteral("猫と猫"));
        QCOMPARE(canvas.layer->words(), (QStringList{QStringLiteral("猫"), QStringLiteral("と"), QStringLiteral("猫")}));
        SubtitleOverlayWord* first = canvas.word(0);
        const QRectF expected(QRectF(first->mapTo(canvas.canvas, QPoint(0, 0)), QSizeF(first->size())));
        QCOMPARE(first->wordFrame(), expected);
        QCOMPARE(first->wordFrame().bottom() <= 450 - 14, true);

        QSignalSpy hovered(canvas.layer, &VideoSubtitleLayer::wordHovered);
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(first, &enter);
        QCOMPARE(hovered.size(), 1);
        QCOMPARE(hovered.last().at(1).toBool(), true);
        QCOMPARE(hovered.last().at(2).value<std::optional<QRectF>>(), std::optional<QRectF>(expected));

        canvas.state.setSubtitleOffset(QSizeF(-40, -100));
        QCOMPARE(hovered.size(), 2);
        QCOMPARE(hovered.last().at(0).toString(), QStringLiteral("猫"));
        QCOMPARE(hovered.last().at(2).value<std::optional<QRectF>>(), std::optional<QRectF>(expected.translated(-40, -100)));

        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(first, &leave);
        QCOMPARE(hovered.last().at(1).toBool(), false);
        canvas.state.setSubtitleOffset(QSizeF(0, 0));
        QCOMPARE(hovered.size(), 3); // no longer hovered: no report

        canvas.state.setSelectedWord(QStringLiteral("猫"));
        QVERIFY(canvas.word(0)->isSelected());
        QVERIFY(!canvas.word(1)->isSelected());
        QVERIFY(canvas.word(2)->isSelected());

        // Views are kept by place: the hovered one shows the next line's word.
        QCoreApplication::sendEvent(canvas.word(1), &enter);
        canvas.layer->setText(QStringLiteral("本を読む"));
        QCOMPARE(hovered.last().at(0).toString(), canvas.layer->words().at(1));
        QCOMPARE(hovered.last().at(1).toBool(), true);
    }

    void followsTheStoredLook_data()
    {
        QTest::addColumn<QVariant>("size");
        QTest::addColumn<QString>("hex");
        QTest::addColumn<double>("fontSize");
        QTest::addColumn<QColor>("color");
        QTest::newRow("defaults") << QVariant() << QString() << 28.0 << QColor(Qt::white);
        QTest::newRow("stored") << QVariant(40.0) << QStringLiteral(" #ff8000") << 40.0 << QColor(255, 128, 0);
        QTest::newRow("no colour: white") << QVariant(18) << QStringLiteral("orange") << 18.0 << QColor(Qt::white);
    }

    void followsTheStoredLook()
    {
        QFETCH(QVariant, size);
        QFETCH(QString, hex);
        QFETCH(double, fontSize);
        QFETCH(QColor, color);
        Canvas canvas;
        canvas.layer->setText(QStringLiteral("猫"));
        const int before = canvas.word(0)->sizeHint().height();
        if (size.isValid())
            canvas.settings.set(QStringLiteral("videoSubtitleFontSize"), size);
        if (!hex.isEmpty())
            canvas.settings.set(QStringLiteral("videoSubtitleColorHex"), hex);
        QCOMPARE(canvas.layer->fontSize(), fontSize);
        QCOMPARE(canvas.layer->textColor(), color);
        QCOMPARE(canvas.word(0)->sizeHint().height() > before, fontSize > 28);
        QCOMPARE(canvas.layer->geometry().bottom() + 1, 450 - 14);
    }

    void translatesTheWholeLine()
    {
        Canvas canvas;
        canvas.layer->setText(QStringLiteral("猫が本を食べる"));
        canvas.layer->translateLine();
        QVERIFY(canvas.layer->translationSheet());
        QCOMPARE(canvas.layer->translationSheet()->text(), QStringLiteral("猫が本を食べる"));
        QCOMPARE(canvas.layer->dragHandle()->toolTip(), QStringLiteral("Перетащите субтитры в нужное место"));
    }
};

QTEST_MAIN(OverlayTest)
#include "tst_overlay.moc"
