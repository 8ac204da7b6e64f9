// The frequency badge and the pitch-accent graph as widgets: sizes, painted
// bars and dots, tooltips and what they read out.

#include "base/SettingsStore.h"
#include "model/KorvanelLocalization.h"
#include "presentation/FrequencyChart.h"
#include "presentation/PitchAccentGraph.h"

#include <QAccessible>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace korvanel;

namespace {

// A widget without an interface yields a marker text, so the comparison fails with a readable
// message and no null pointer is followed.
QString accessible(QWidget* widget, QAccessible::Text text)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(text) : QStringLiteral("<no interface>");
}

} // namespace

// The widgets here are never shown: they are measured, asked for their accessible text, or
// rendered straight into an image.
class WordBadgesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        directory = std::make_unique<QTemporaryDir>();
        store = std::make_unique<SettingsStore>(directory->filePath(QStringLiteral("settings.json")));
        // Fixed to Russian because the tests compare tooltips and accessible names with literal
        // Russian texts.
        store->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        KorvanelLocalization::setSettingsStore(store.get());
    }

    void cleanup()
    {
        // Detach the localization first, then destroy the store it pointed to, and last the
        // directory with the settings file.
        KorvanelLocalization::setSettingsStore(nullptr);
        store.reset();
        directory.reset();
    }

    // Five bars from the left of a 64 by 28 badge, bottom-aligned: the filled
    // ones in the colour, the others faint.
    void badgePaintsFilledAndFaintBars()
    {
        const QColor red(220, 0, 0);
        FrequencyChart chart(FrequencyInfo{false, QStringLiteral("Jiten: №4000")}, red);
        QCOMPARE(chart.size(), QSize(64, 28));
        QCOMPARE(chart.filledBars(), 4);
        QImage image(chart.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        // Passing DrawChildren alone leaves out the window background, so pixels the badge does
        // not paint keep the white filled in above.
        chart.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        for (int i = 0; i < 5; ++i) {
            // Bars repeat every 11 points and are 8 wide (4 * 11 + 8 = 52), so the columns 4, 15,
            // 26, 37 and 48 fall inside them.
            const int x = i * 11 + 4;
            // Row 26 is one above the last row of the badge and lies within even the lowest bar,
            // which covers rows 21 to 27.
            const QColor bottom = image.pixelColor(x, 26);
            if (i < 4)
                QCOMPARE(bottom, red);
            else
                QVERIFY(bottom != red && bottom != QColor(Qt::white)); // faint
            // Bar i is 7 + 4i high: above it the badge is empty.
            QCOMPARE(image.pixelColor(x, 28 - (7 + 4 * i) - 2), QColor(Qt::white));
        }
        for (int x = 53; x < 64; ++x) // the bars take 52 of the 64 points
            QCOMPARE(image.pixelColor(x, 26), QColor(Qt::white));
    }

    void badgeTooltipAndValueAreTheDescription()
    {
        FrequencyChart chart(FrequencyInfo{false, QStringLiteral("<b>№12</b>")}, Qt::blue);
        const QString description = QStringLiteral("<b>№12</b> · Global · CC BY-SA 4.0");
        QCOMPARE(chart.accessibilityDescription(), description);
        // A tooltip that looks like markup is rendered as rich text by Qt, so the description must
        // be escaped there, while the accessible value above carries it raw.
        QVERIFY(chart.toolTip().contains(QStringLiteral("&lt;b&gt;"))); // shown as typed
        QCOMPARE(accessible(&chart, QAccessible::Name), QStringLiteral("Частотность"));
        QCOMPARE(accessible(&chart, QAccessible::Value), description);
        // The bars are not separate accessible objects; the name and the value say everything.
        QCOMPARE(QAccessible::queryAccessibleInterface(&chart)->childCount(), 0);

        // With no description text, the value falls back to the localized word for a frequent
        // entry.
        chart.setFrequency(FrequencyInfo{true, std::nullopt});
        QCOMPARE(accessible(&chart, QAccessible::Value), QStringLiteral("Частое"));
        store->set(QStringLiteral("interfaceLanguage"), QStringLiteral("en"));
        QEvent change(QEvent::LanguageChange);
        // sendEvent delivers at once and does not take ownership, so the event can live on the
        // stack and the new texts can be checked on the next line.
        QCoreApplication::sendEvent(&chart, &change);
        QCOMPARE(accessible(&chart, QAccessible::Value), chart.accessibilityDescription());
        QVERIFY(!chart.toolTip().contains(QStringLiteral("Частое")));
    }

    void pitchGraphSizes_data()
    {
        QTest::addColumn<QString>("reading");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<QSize>("size");
        // Spaces and the middle dot are separators and not morae, so nothing is left to draw and
        // the frame is empty.
        QTest::newRow("empty") << QStringLiteral(" ・ ") << false << QSize(0, 0);
        QTest::newRow("two morae, minimum width") << QStringLiteral("はし") << false << QSize(110, 64);
        // The small っ counts as a mora, giving five at 30 points each. The two morae of the row
        // above would need 60 and are raised to the minimum of 110.
        QTest::newRow("five morae") << QStringLiteral("がっこうに") << false << QSize(150, 64);
        // きょ is a single mora, so this word has two. At 22 points each, as the 132 for six morae
        // below shows, they need 44 and get the minimum of 68.
        QTest::newRow("compact minimum") << QStringLiteral("きょう") << true << QSize(68, 46);
        QTest::newRow("compact six morae") << QStringLiteral("ともだちです") << true << QSize(132, 46);
    }

    void pitchGraphSizes()
    {
        QFETCH(QString, reading);
        QFETCH(bool, compact);
        QFETCH(QSize, size);
        PitchAccentGraph graph(reading, 0, Qt::red, compact);
        QCOMPARE(graph.frameSize(), QSizeF(size));
        // The widget takes the frame and what the outer labels need beside it.
        const QSize hint = graph.sizeHint();
        // The hint may exceed the frame to make room for labels, but the next check caps the extra
        // at 24 across and 8 down.
        QVERIFY(hint.width() >= size.width() && hint.height() >= size.height());
        QVERIFY2(hint.width() <= size.width() + 24 && hint.height() <= size.height() + 8,
                 qPrintable(QStringLiteral("%1 x %2").arg(hint.width()).arg(hint.height())));
    }

    void pitchGraphPlacesDots()
    {
        // Accent 1 puts the first mora high and the second low, so y grows from 11 to 37.
        PitchAccentGraph two(QStringLiteral("はし"), 1, Qt::red);
        // A two-mora word in the 110-wide frame: dots at the far left and right.
        QCOMPARE(two.points(), (QList<QPointF>{QPointF(5, 11), QPointF(105, 64 - 22 - 5)}));
        // A single mora has no left and right end, so its dot sits in the middle of the 68 wide
        // compact frame.
        PitchAccentGraph one(QStringLiteral("き"), 0, Qt::red, true);
        QCOMPARE(one.points(), (QList<QPointF>{QPointF(34, 46 - 16 - 4)}));

        QCOMPARE(two.toolTip(), QStringLiteral("Падение после моры 1"));
        QCOMPARE(accessible(&two, QAccessible::Name), QStringLiteral("Падение после моры 1"));
        PitchAccentGraph flat(QStringLiteral("さくら"), 0, Qt::red);
        QCOMPARE(flat.toolTip(), QStringLiteral("Ровный тон"));
    }

    void pitchGraphPaintsInItsColour()
    {
        const QColor green(0, 160, 0);
        PitchAccentGraph graph(QStringLiteral("さくら"), 0, green);
        graph.resize(graph.sizeHint());
        QImage image(graph.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        graph.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // The frame sits in the middle of the widget.
        const QPointF origin((graph.width() - graph.frameSize().width()) / 2, (graph.height() - graph.frameSize().height()) / 2);
        // Points are relative to the frame, while the image covers the whole widget, so the origin
        // is added before any pixel is read.
        QList<QPointF> dots = graph.points();
        for (QPointF& dot : dots)
            dot += origin;
        // Each dot's outline is in the colour; the line joins low to high.
        for (const QPointF& dot : dots)
            QCOMPARE(image.pixelColor(dot.toPoint() + QPoint(0, 5)), green);
        // With accent 0 the word starts low and then rises, so the midpoint of the first two dots
        // lies on a sloping line and away from both dots.
        const QPointF between = (dots[0] + dots[1]) / 2;
        QCOMPARE(image.pixelColor(between.toPoint()), green);
        // The morae are written in the label band.
        bool labelInk = false;
        // Looks through rows 44 to 61 of the frame and stops at the first pixel that is not white.
        for (int x = 0; x < image.width() && !labelInk; ++x) {
            for (int y = int(origin.y()) + 64 - 20; y < int(origin.y()) + 64 - 2 && !labelInk; ++y)
                labelInk = image.pixelColor(x, y) != QColor(Qt::white);
        }
        QVERIFY(labelInk);

        PitchAccentGraph empty(QString(), 0, green);
        QCOMPARE(empty.sizeHint(), QSize(0, 0));
    }

private:
    std::unique_ptr<QTemporaryDir> directory;
    std::unique_ptr<SettingsStore> store;
};

// The macro sets up the QApplication that widgets need even when they are only rendered to an
// image.
QTEST_MAIN(WordBadgesTest)
#include "tst_word_badges.moc"
