// What the shared controls show, painted offscreen: a label limited to a
// number of lines asks for the height of all the lines it shows; a line
// edit in an input surface draws no box of its own; keyboard focus draws the
// accent ring around every focusable control (a click does not); menus of
// choices mark the current one with a check mark.

#include "base/SettingsStore.h"
#include "model/KorvanelLocalization.h"
#include "ui/CompactToggle.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelEnvironment.h"
#include "ui/KorvanelFocusRing.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"
#include "ui/SettingsInputSurface.h"
#include "ui/SettingsPickerMenu.h"
#include "ui/SymbolButton.h"
#include "ui/SymbolMenuButton.h"

#include <QActionGroup>
#include <QLineEdit>
#include <QMenu>
#include <QStyleOptionMenuItem>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace korvanel;

namespace {

// How far apart two colours are, the largest of the channel differences.
int distance(QColor a, QColor b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// The check mark kind a menu draws for `action` (the menu's own style option).
struct MenuPeek : QMenu {
    static QStyleOptionMenuItem::CheckType checkType(const QMenu* menu, QAction* action)
    {
        QStyleOptionMenuItem option;
        (menu->*(&MenuPeek::initStyleOption))(&option, action);
        return option.checkType;
    }
};

using ControlFactory = std::function<QWidget*()>;

} // namespace

Q_DECLARE_METATYPE(ControlFactory)

class ControlLooksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        directory = std::make_unique<QTemporaryDir>();
        store = std::make_unique<SettingsStore>(directory->filePath(QStringLiteral("settings.json")));
        store->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        KorvanelLocalization::setSettingsStore(store.get());
    }

    void cleanup()
    {
        KorvanelLocalization::setSettingsStore(nullptr);
        store.reset();
        directory.reset();
    }

    void lineLimitedLabelHoldsItsLines_data()
    {
        // The text is "токен " repeated to `length` widths of 390 points (short
        // words, so the wrapping wastes little), or the given text.
        QTest::addColumn<double>("length");
        QTest::addColumn<QString>("given");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("cut");
        QTest::newRow("one line") << 0.5 << QString() << 1 << false;
        QTest::newRow("three lines") << 2.4 << QString() << 3 << false;
        QTest::newRow("longer than three") << 6.0 << QString() << 3 << true;
        QTest::newRow("line break") << 0.0 << QStringLiteral("Не удалось\nсохранить") << 2 << false;
    }

    void lineLimitedLabelHoldsItsLines()
    {
        QFETCH(double, length);
        QFETCH(QString, given);
        QFETCH(int, lines);
        QFETCH(bool, cut);
        const QFont font = KorvanelStyles::font(KorvanelFont::callout);
        QString text = given;
        while (given.isEmpty() && QFontMetricsF(font).horizontalAdvance(text) < length * 390)
            text += QStringLiteral("токен ");
        // As on the login screen: centred in a wider column, at most 390 wide.
        QWidget column;
        column.setFixedWidth(450);
        auto* layout = new QVBoxLayout(&column);
        layout->setContentsMargins(22, 22, 22, 22);
        auto* label = new KorvanelLabel(InterfaceText::verbatim(text.trimmed()));
        label->setFont(font);
        label->setAlignment(Qt::AlignCenter);
        label->setMaximumWidth(390);
        label->setLineLimit(3);
        layout->addWidget(label, 0, Qt::AlignHCenter);
        column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column));

        QVERIFY(label->width() <= 390);
        QCOMPARE(label->shownLineCount(label->width()), lines);
        const QFontMetrics metrics(label->font());
        // Every line shown fits whole: the label is at least as tall as its lines.
        QVERIFY2(label->height() >= lines * metrics.height(),
                 qPrintable(QStringLiteral("%1 < %2 × %3").arg(label->height()).arg(lines).arg(metrics.height())));
        QVERIFY(label->height() < (lines + 1) * metrics.height());
        if (!cut) {
            // Short enough: the text would need no more lines at any larger limit.
            label->setLineLimit(10);
            QCOMPARE(label->shownLineCount(label->width()), lines);
        }
    }

    void inputSurfaceIsTheFieldsOnlyBox()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* edit = new QLineEdit;
        auto* surface = new SettingsInputSurface(edit, true);
        layout->addWidget(surface);
        window.resize(320, 80);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QVERIFY(surface->height() >= SettingsInputSurface::minimumHeight);
        QVERIFY(!edit->hasFrame());
        // Inside the field (away from the text and the cursor) only the
        // surface's canvas colour shows.
        const QImage image = surface->grab().toImage();
        const QPoint inside = edit->geometry().center() + QPoint(edit->width() / 3, 0);
        const QColor canvas = KorvanelCanvasStyle{}.resolve(KorvanelEnvironment::of(surface));
        QVERIFY2(distance(image.pixelColor(inside), canvas) <= 2,
                 qPrintable(image.pixelColor(inside).name() + QStringLiteral(" is not ") + canvas.name()));
    }

    void keyboardFocusDrawsTheRing_data()
    {
        QTest::addColumn<ControlFactory>("make");
        QTest::newRow("accent button") << ControlFactory(
            [] { return new SettingsPrimaryButton(InterfaceText::verbatim(QStringLiteral("Войти"))); });
        QTest::newRow("symbol button") << ControlFactory([] { return new SymbolButton(QStringLiteral("eye")); });
        QTest::newRow("menu button") << ControlFactory([] { return new SymbolMenuButton({{QStringLiteral("globe"), 20}}, 10); });
        QTest::newRow("picker menu") << ControlFactory([] { return new SearchFrequencyMenu; });
        QTest::newRow("toggle") << ControlFactory(
            [] { return new CompactToggle(InterfaceText::verbatim(QStringLiteral("Включено"))); });
    }

    void keyboardFocusDrawsTheRing()
    {
        QFETCH(ControlFactory, make);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(24, 24, 24, 24);
        auto* elsewhere = new QLineEdit;
        layout->addWidget(elsewhere);
        QWidget* control = make();
        layout->addWidget(control, 0, Qt::AlignHCenter);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        elsewhere->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(elsewhere->hasFocus());
        QVERIFY(!KorvanelFocusRing::shownFor(control));

        const QColor accent = KorvanelEnvironment::of(control).korvanelAccent;
        // The ring's line runs 1 to 3.5 points outside the control's edge.
        const auto ringPixel = [&] {
            const QImage image = window.grab().toImage();
            const QRect edge = control->geometry();
            return image.pixelColor(edge.left() - 2, edge.center().y());
        };
        const QColor before = ringPixel();
        QVERIFY(distance(before, accent) > 40);

        control->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(control->hasFocus());
        QVERIFY(KorvanelFocusRing::shownFor(control));
        QVERIFY2(distance(ringPixel(), accent) <= 24, qPrintable(ringPixel().name() + QStringLiteral(" vs ") + accent.name()));

        // Away and back by a click: no ring.
        elsewhere->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!KorvanelFocusRing::shownFor(control));
        control->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(control->hasFocus());
        QVERIFY(!KorvanelFocusRing::shownFor(control));
        QCOMPARE(ringPixel(), before);
    }

    void choiceMenusUseCheckMarks()
    {
        SearchFrequencyMenu picker;
        picker.setSelection(QStringLiteral("onlyFrequent"));
        const QList<QAction*> actions = picker.menu()->actions();
        QCOMPARE(actions.size(), 4);
        for (QAction* action : actions) {
            QCOMPARE(MenuPeek::checkType(picker.menu(), action), QStyleOptionMenuItem::NonExclusive);
            QCOMPARE(action->isChecked(), action == actions.at(2));
        }
        // Choosing the entry already checked keeps it checked.
        actions.at(2)->trigger();
        QVERIFY(actions.at(2)->isChecked());
        actions.at(0)->trigger();
        QVERIFY(actions.at(0)->isChecked());
        QVERIFY(!actions.at(2)->isChecked());
    }

private:
    std::unique_ptr<QTemporaryDir> directory;
    std::unique_ptr<SettingsStore> store;
};

QTEST_MAIN(ControlLooksTest)
#include "tst_control_looks.moc"
