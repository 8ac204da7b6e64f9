/*
 * Exercises the shared settings controls one by one: text, colours, sizes, accessibility values
 * and signals, as a user or host would cause them to change. Each test runs against its own
 * settings file with Russian as the interface language, so expected texts are Russian until a test
 * stores another language and posts LanguageChange. Animated or queued effects are polled with
 * QTRY macros, while plain comparisons demand the result at once. The macro must precede the QTest
 * header; it routes simulated mouse input through the window system's path, so clicked widgets
 * have to be shown first.
 */
#define QTEST_QPA_MOUSE_HANDLING

#include "base/SettingsStore.h"
#include "model/KorvanelLocalization.h"
#include "ui/CompactToggle.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelAccessibility.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelLogo.h"
#include "ui/KorvanelStyles.h"
#include "ui/KorvanelSymbol.h"
#include "ui/SettingsPickerMenu.h"
#include "ui/SettingsSearchField.h"
#include "ui/SettingsSection.h"
#include "ui/SettingsSelectLabel.h"
#include "ui/StatusCard.h"
#include "ui/SymbolButton.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>
#include <memory>

using namespace korvanel;

namespace {

// Gives a readable marker when a widget has no interface, so a failed comparison names the reason
// instead of crashing. Qt keeps ownership of the interface, so it is not deleted here.
QString accessible(QWidget* widget, QAccessible::Text text)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(text) : QStringLiteral("<no interface>");
}

// Puts a check mark after checked entries, so one comparison covers texts, order and which entry
// is current.
QStringList entries(const SettingsPickerMenu& menu)
{
    QStringList out;
    for (QAction* action : menu.menu()->actions())
        out << action->text() + (action->isChecked() ? QStringLiteral(" ✓") : QString());
    return out;
}

} // namespace

class SharedControlsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before every test function and every data row, so no setting carries over
    // from one to the next.
    void init()
    {
        directory = std::make_unique<QTemporaryDir>();
        store = std::make_unique<SettingsStore>(directory->filePath(QStringLiteral("settings.json")));
        // The language is stored before the localization gets the store, so the first lookup is
        // already in Russian.
        store->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        KorvanelLocalization::setSettingsStore(store.get());
    }

    void cleanup()
    {
        // The localization holds a plain pointer to the store, so it is detached before the store
        // is destroyed; the directory holding the store's file goes last.
        KorvanelLocalization::setSettingsStore(nullptr);
        store.reset();
        directory.reset();
    }

    void searchFieldShowsClearButtonOnlyWithText()
    {
        SettingsSearchField field(InterfaceText::key(QStringLiteral("Поиск")));
        field.resize(300, 38);
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        // isHidden() tells the button's own state; isVisible() would also depend on its parents.
        QVERIFY(field.clearButton()->isHidden());
        QCOMPARE(field.clearButton()->accessibleName(), QStringLiteral("Очистить поиск"));
        QCOMPARE(field.lineEdit()->placeholderText(), QStringLiteral("Поиск"));

        QTest::keyClick(field.lineEdit(), Qt::Key_A);
        QVERIFY(!field.clearButton()->isHidden());
        QTest::keyClick(field.lineEdit(), Qt::Key_Backspace);
        QVERIFY(field.clearButton()->isHidden());

        // The spy starts after the key presses, so the two changes counted below are the setText()
        // and the clearing click.
        QSignalSpy changes(&field, &SettingsSearchField::textChanged);
        field.setText(QStringLiteral("猫"));
        QVERIFY(!field.clearButton()->isHidden());
        QTest::mouseClick(field.clearButton(), Qt::LeftButton);
        QCOMPARE(field.text(), QString());
        QVERIFY(field.clearButton()->isHidden());
        QCOMPARE(changes.count(), 2);
    }

    void inputSurfaceLineFollowsFocus()
    {
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* elsewhere = new QLineEdit;
        layout->addWidget(elsewhere);
        auto* withoutBorder = new SettingsInputSurface(new QLineEdit, false);
        auto* withBorder = new SettingsInputSurface(new QLineEdit, true);
        layout->addWidget(withoutBorder);
        layout->addWidget(withBorder);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Focus is parked on a third field, so both surfaces start from their resting look.
        elsewhere->setFocus();
        QTRY_VERIFY(elsewhere->hasFocus());
        const KorvanelEnvironment environment = KorvanelEnvironment::of(withBorder);

        // Without a border, an invalid colour and a width of 0 together mean that no line is drawn
        // at rest.
        QVERIFY(!withoutBorder->restingLineColor().isValid());
        QCOMPARE(withoutBorder->restingLineWidth(), 0.0);
        QCOMPARE(withBorder->restingLineColor(), separatorColor(environment)); // no palette: the separator colour
        QCOMPARE(withBorder->restingLineWidth(), 1.0);

        // Focus goes to the inner field, yet the surface has to report it; even a surface without
        // a border then gets the accent line, 2 wide.
        withoutBorder->content()->setFocus();
        QTRY_VERIFY(withoutBorder->isFocused());
        QCOMPARE(withoutBorder->restingLineColor(), environment.korvanelAccent);
        QCOMPARE(withoutBorder->restingLineWidth(), 2.0);
        // Moving focus to the other surface must take the first one back to having no line, not
        // leave the accent behind.
        withBorder->content()->setFocus();
        QTRY_VERIFY(!withoutBorder->isFocused());
        QVERIFY(!withoutBorder->restingLineColor().isValid());
    }

    void accentButtonsFillPressAndDisable()
    {
        QWidget window;
        auto* layout = new QHBoxLayout(&window);
        auto* button = new SettingsPrimaryButton(InterfaceText::key(QStringLiteral("Сохранить")), std::nullopt, 32);
        layout->addWidget(button);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy clicks(button, &QAbstractButton::clicked);
        QCOMPARE(button->height(), 32);
        QCOMPARE(button->fillColor(), korvanelOrange());
        QCOMPARE(button->text(), QStringLiteral("Сохранить"));

        // Drawn without the window's background, so the fill's own opacity shows.
        const auto drawn = [button] {
            QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds undefined pixels, so it is cleared before the button is drawn
            // over it.
            image.fill(Qt::transparent);
            button->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        QImage image = drawn();
        // Three pixels from the left edge at half height lies clear of the rounded corners and the
        // centred text. rgb() leaves out the alpha, so the next line checks it separately.
        QCOMPARE(image.pixelColor(3, image.height() / 2).rgb(), korvanelOrange().rgb());
        QCOMPARE(image.pixelColor(3, image.height() / 2).alpha(), 255);

        QTest::mousePress(button, Qt::LeftButton);
        // The fill is polled, so it may reach the pressed colour gradually.
        QTRY_COMPARE(button->fillColor(), KorvanelButtonBackgroundStyle::pressedColor(korvanelOrange()));
        QTest::mouseRelease(button, Qt::LeftButton);
        QTRY_COMPARE(button->fillColor(), korvanelOrange());
        QCOMPARE(clicks.count(), 1);

        button->setEnabled(false);
        QCOMPARE(button->fillOpacity(), 0.45);
        image = drawn();
        // The opacity must reach the painted pixels too: 0.45 * 255 is 114.75, which rounds to an
        // alpha of 115.
        QCOMPARE(image.pixelColor(3, image.height() / 2).alpha(), qRound(0.45 * 255));
        QTest::mouseClick(button, Qt::LeftButton);
        // The count is still the one from the press and release above, so the disabled button
        // added nothing.
        QCOMPARE(clicks.count(), 1);
    }

    void headerButtonFillsItsRowWithoutAWidth()
    {
        QWidget row;
        row.resize(400, 60);
        auto* layout = new QHBoxLayout(&row);
        // Without margins the button can take the row's full 400, which makes the exact comparison
        // below possible.
        layout->setContentsMargins(0, 0, 0, 0);
        auto* stretched = new LookupHeaderButton(InterfaceText::key(QStringLiteral("Добавить")), QColor(Qt::red));
        layout->addWidget(stretched);
        row.show();
        QVERIFY(QTest::qWaitForWindowExposed(&row));
        QCOMPARE(stretched->width(), 400);
        // A colour other than the palette's primary keeps itself.
        QCOMPARE(stretched->fillColor(), QColor(Qt::red));

        auto* fixed = new LookupHeaderButton(InterfaceText::key(QStringLiteral("Добавить")), std::nullopt, 120, 28);
        layout->addWidget(fixed);
        // The button joins a row already on screen and is laid out later by the event loop, so its
        // width is polled; the height is read once that has settled.
        QTRY_COMPARE(fixed->width(), 120);
        QCOMPARE(fixed->height(), 28);
    }

    void volumePercentage_data()
    {
        QTest::addColumn<double>("volume");
        QTest::addColumn<QString>("expected");
        // Halves round up: 0.125 is 12.5 percent and shows as 13%.
        QTest::newRow("0.125") << 0.125 << "13%";
        QTest::newRow("0.995") << 0.995 << "100%";
        QTest::newRow("0.005") << 0.005 << "1%";
        QTest::newRow("0.004") << 0.004 << "0%";
        // Out of range values are limited for display only: 1.7 shows as 100% and -0.3 as 0%.
        QTest::newRow("stored 1.7") << 1.7 << "100%";
        QTest::newRow("negative") << -0.3 << "0%";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "100%";
        // Values that are not finite fall back to 100%, even negative infinity. They have to be
        // caught before the limiting, which would turn this one into 0%.
        QTest::newRow("infinite") << -std::numeric_limits<double>::infinity() << "100%";
    }

    void volumePercentage()
    {
        QFETCH(double, volume);
        QFETCH(QString, expected);
        QCOMPARE(SettingsVolumeRow::percentageText(volume), expected);
        SettingsVolumeRow row(InterfaceText::key(QStringLiteral("Громкость слов")));
        QSignalSpy moved(&row, &SettingsVolumeRow::volumeChanged);
        row.setVolume(volume);
        QCOMPARE(row.percentageLabel()->text(), expected);
        // Assistive tools read the percentage shown beside the slider, not the slider's raw
        // position.
        QCOMPARE(accessible(row.slider(), QAccessible::Value), expected);
        QCOMPARE(accessible(row.slider(), QAccessible::Name), QStringLiteral("Громкость слов"));
        QCOMPARE(moved.count(), 0); // a set value is no move of the user's
    }

    void volumeRowReportsSliderMoves()
    {
        SettingsVolumeRow row(InterfaceText::key(QStringLiteral("Громкость слов")));
        row.setVolume(1.7);
        // The stored value comes back unlimited, although the label would show 100% for it.
        QCOMPARE(row.volume(), 1.7);
        QSignalSpy moved(&row, &SettingsVolumeRow::volumeChanged);
        // This is an integer division, so the exact 0.25 expected below needs a step count
        // divisible by four.
        row.slider()->setValue(VolumeSlider::steps / 4);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(moved.at(0).at(0).toDouble(), 0.25);
        QCOMPARE(row.percentageLabel()->text(), QStringLiteral("25%"));
    }

    void compactToggleFlipsFromAnywhereInTheRow()
    {
        CompactToggle toggle(InterfaceText::key(QStringLiteral("Автоматическое распознавание")));
        toggle.resize(360, 30);
        toggle.show();
        QVERIFY(QTest::qWaitForWindowExposed(&toggle));
        QSignalSpy toggled(&toggle, &QAbstractButton::toggled);
        QCOMPARE(accessible(&toggle, QAccessible::Value), QStringLiteral("Выключено"));
        QCOMPARE(accessible(&toggle, QAccessible::Name), QStringLiteral("Автоматическое распознавание"));
        QCOMPARE(QAccessible::queryAccessibleInterface(&toggle)->role(), QAccessible::CheckBox);

        QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(10, 15)); // on the label text
        // The checked state flips at once, while the knob follows and is polled below until it
        // reaches 1.0.
        QVERIFY(toggle.isChecked());
        QCOMPARE(accessible(&toggle, QAccessible::Value), QStringLiteral("Включено"));
        QVERIFY(QAccessible::queryAccessibleInterface(&toggle)->state().checked);
        QTRY_COMPARE(toggle.knobPosition(), 1.0);

        QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(200, 15)); // on the space between
        QVERIFY(!toggle.isChecked());
        // One signal for each of the two clicks, wherever in the row they landed.
        QCOMPARE(toggled.count(), 2);
        QTRY_COMPARE(toggle.knobPosition(), 0.0);
    }

    void selectLabelShowsItsTextVerbatim()
    {
        SettingsSelectLabel empty;
        // With no text the label is hidden rather than left blank, and the chevron alone keeps the
        // control recognisable.
        QVERIFY(empty.textLabel()->isHidden());
        QVERIFY(!empty.chevron()->isHidden());
        QVERIFY(empty.toolTip().isEmpty());

        const QString markup = QStringLiteral("<b>Колода</b> & <img src=\"file:///etc/passwd\">");
        SettingsSelectLabel deck(markup, std::nullopt, true);
        QCOMPARE(deck.textLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(deck.textLabel()->text(), markup);
        QCOMPARE(deck.textLabel()->elideMode(), Qt::ElideRight);
        // The tooltip renders the text as written, not its markup.
        QVERIFY(deck.toolTip().contains(QStringLiteral("&lt;b&gt;Колода&lt;/b&gt; &amp; &lt;img")));

        // The run has no spaces, so wrapping has to break between characters. Two lines of 240
        // hold 480, which would fit 200 characters only at 2.4 each, so more than two lines are
        // certain.
        const QString longText(200, QChar(u'語'));
        // The last argument picks the layout: true keeps one elided line, false lets the text
        // wrap.
        SettingsSelectLabel stretched(longText, std::nullopt, true);
        SettingsSelectLabel wrapping(longText, std::nullopt, false);
        stretched.setFixedWidth(240);
        wrapping.setFixedWidth(240);
        stretched.show();
        wrapping.show();
        QVERIFY(QTest::qWaitForWindowExposed(&wrapping));
        const int line = stretched.textLabel()->fontMetrics().height();
        QVERIFY(stretched.textLabel()->height() < 2 * line);
        QVERIFY(wrapping.textLabel()->wordWrap());
        // Asks for the height the text needs at this width, which does not depend on how much the
        // layout granted.
        QVERIFY(wrapping.textLabel()->heightForWidth(wrapping.textLabel()->width()) > 2 * line);
    }

    // The label remembers heights per width; whatever changes the height
    // of its text at a width gives the new height at once.
    void labelHeightForWidthFollowsItsText_data()
    {
        QTest::addColumn<int>("lineLimit");
        // A limit of 0 means no limit and leaves the wrapping to QLabel; the other row uses the
        // label's own line counting, so both ways of measuring are covered.
        QTest::newRow("wrapped by QLabel") << 0;
        QTest::newRow("line limit") << 3;
    }
    void labelHeightForWidthFollowsItsText()
    {
        QFETCH(int, lineLimit);
        const QString longText = QStringLiteral("слово ").repeated(40).trimmed();
        KorvanelLabel label(InterfaceText::verbatim(QStringLiteral("слово")));
        label.setWordWrap(true);
        label.setLineLimit(lineLimit);
        const int one = label.heightForWidth(200);
        // The second question at the same width may be answered from memory and must agree with
        // the first.
        QCOMPARE(label.heightForWidth(200), one);

        // Same width, new text: a height remembered for the old text would fail here.
        label.setInterfaceText(InterfaceText::verbatim(longText));
        const int more = label.heightForWidth(200);
        QVERIFY(more >= 2 * one);
        QVERIFY(label.heightForWidth(800) < more); // another width, its own height
        QCOMPARE(label.heightForWidth(200), more);

        // QLabel::setText is not virtual, so a call through it cannot be relied on to clear
        // remembered heights; the label has to notice the change another way.
        label.setText(QStringLiteral("слово")); // past the label's own setter
        QCOMPARE(label.heightForWidth(200), one);
        label.setText(longText);
        const QFont original = label.font();
        QFont larger = original;
        // QFont::pixelSize() is -1 for a font sized in points, so the resolved size is taken from
        // QFontInfo before doubling.
        larger.setPixelSize(QFontInfo(larger).pixelSize() * 2);
        label.setFont(larger);
        QVERIFY(label.heightForWidth(200) > more);
        label.setFont(original);
        QCOMPARE(label.heightForWidth(200), more);
        label.setContentsMargins(0, 10, 0, 10);
        // Only the top and bottom margins changed, 10 each, so the wrapping stays the same and the
        // height grows by exactly 20.
        QCOMPARE(label.heightForWidth(200), more + 20);
    }

    void labelsShowOutsideTextAsTyped()
    {
        KorvanelLabel label(InterfaceText::verbatim(QStringLiteral("<b>x</b>")));
        QCOMPARE(label.textFormat(), Qt::PlainText);
        QCOMPARE(label.text(), QStringLiteral("<b>x</b>"));
        // The width check catches markup being interpreted, since a lone bold letter would be far
        // narrower than the typed text.
        label.adjustSize();
        // Drawn as seven characters, not as a bold "x".
        QVERIFY(label.sizeHint().width() >= label.fontMetrics().horizontalAdvance(QStringLiteral("<b>x</b>")));

        StatusCard card(QStringLiteral("<i>Сервер</i> недоступен"));
        QCOMPARE(card.label()->textFormat(), Qt::PlainText);
        QCOMPARE(card.label()->text(), QStringLiteral("<i>Сервер</i> недоступен"));
    }

    void searchFrequencyMenuFollowsItsBinding()
    {
        SearchFrequencyMenu menu;
        QSignalSpy chosen(&menu, &SettingsPickerMenu::selectionChosen);
        QCOMPARE(menu.accessibleName(), QStringLiteral("Частотность"));

        menu.setSelection(QStringLiteral("onlyFrequent"));
        QCOMPARE(menu.currentLabel(), QStringLiteral("Только частотные"));
        QCOMPARE(menu.selectLabel()->text(), QStringLiteral("Только частотные"));
        // The list literal is in parentheses because its commas would otherwise split the macro's
        // arguments.
        QCOMPARE(entries(menu), (QStringList{"Все слова", "Частотные сначала", "Только частотные ✓", "Скрыть частотные"}));

        // An empty and an unrecognised value behave alike: the label falls back to the second
        // entry's text, but no entry is checked, so the fallback is not presented as a choice.
        for (const QString unknown : {"", "rare"}) {
            menu.setSelection(unknown);
            QCOMPARE(menu.currentLabel(), QStringLiteral("Частотные сначала"));
            QCOMPARE(menu.selection(), unknown); // kept until an entry is chosen
            QCOMPARE(entries(menu), (QStringList{"Все слова", "Частотные сначала", "Только частотные", "Скрыть частотные"}));
        }

        menu.menu()->actions().at(3)->trigger();
        // The spy has watched since before the setSelection() calls, so a count of one shows that
        // only triggering an entry reports a choice.
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("hideFrequent"));
        QCOMPARE(menu.currentLabel(), QStringLiteral("Скрыть частотные"));
    }

    // The entry posts LanguageChange when "interfaceLanguage" changes: every
    // text is redone in place, the widgets stay the same.
    void languageChangeRetranslatesInPlace()
    {
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* toggle = new CompactToggle(InterfaceText::key(QStringLiteral("Включено")));
        auto* menu = new SearchFrequencyMenu;
        menu->setSelection(QStringLiteral("all"));
        // The field borrows a menu entry's key as its prompt, so its translation can be compared
        // with a text already known here.
        auto* field = new SettingsSearchField(InterfaceText::key(QStringLiteral("Все слова")));
        // The menu becomes the section's content, which is why it is missing from the list added
        // to the column below.
        auto* section = new SettingsSection(InterfaceText::key(QStringLiteral("Частотность")), QStringLiteral("gearshape"), menu);
        auto* empty = new EmptyStateView(QStringLiteral("chart.bar.xaxis"), InterfaceText::key(QStringLiteral("Частотность")),
                                         InterfaceText::key(QStringLiteral("Очистить поиск")));
        // Same word as the section's title, but given verbatim: the title must be translated and
        // this label must not.
        auto* deck = new KorvanelLabel(InterfaceText::verbatim(QStringLiteral("Частотность")));
        auto* logo = new KorvanelLogo(48);
        for (QWidget* w : std::initializer_list<QWidget*>{toggle, field, section, empty, deck, logo})
            column->addWidget(w);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(logo->accessibleName(), QStringLiteral("Логотип Korvanel"));

        store->set(QStringLiteral("interfaceLanguage"), QStringLiteral("en"));
        // Storing the language does not redraw anything by itself in this test. The posted event
        // belongs to the event queue from here on, and Qt hands it from the application to the
        // windows and their children.
        QCoreApplication::postEvent(qApp, new QEvent(QEvent::LanguageChange));
        // Only the first check polls for the event's delivery; those after it expect the same
        // delivery to have reached every control.
        QTRY_COMPARE(toggle->text(), QStringLiteral("On"));
        // The toggle's text and its state are translated separately: the label reads "On" while
        // the unchecked state is read out as "Off".
        QCOMPARE(accessible(toggle, QAccessible::Value), QStringLiteral("Off"));
        QCOMPARE(menu->currentLabel(), QStringLiteral("All words"));
        QCOMPARE(menu->selectLabel()->text(), QStringLiteral("All words"));
        QCOMPARE(menu->accessibleName(), QStringLiteral("Frequency"));
        QCOMPARE(menu->menu()->actions().at(2)->text(), QStringLiteral("Frequent words only"));
        QCOMPARE(field->lineEdit()->placeholderText(), QStringLiteral("All words"));
        QCOMPARE(field->clearButton()->accessibleName(), QStringLiteral("Clear search"));
        QCOMPARE(section->titleLabel()->text(), QStringLiteral("Frequency"));
        QCOMPARE(empty->titleLabel()->text(), QStringLiteral("Frequency"));
        QCOMPARE(empty->messageLabel()->text(), QStringLiteral("Clear search"));
        QCOMPARE(deck->text(), QStringLiteral("Частотность")); // outside text stays as it is
        QCOMPARE(logo->accessibleName(), QStringLiteral("Korvanel logo"));

        store->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ja"));
        // Going on from English shows that each control keeps its original key; looking up the
        // text currently displayed would fail on this second change.
        QCoreApplication::postEvent(qApp, new QEvent(QEvent::LanguageChange));
        QTRY_COMPARE(section->titleLabel()->text(), QStringLiteral("頻出度"));
        QCOMPARE(menu->currentLabel(), QStringLiteral("すべての単語"));
        // The section still holds the same menu object, so the texts were replaced without
        // rebuilding the widgets.
        QCOMPARE(section->content(), menu);
    }

private:
    // Declared before the store so that it is destroyed after it, the same order cleanup() uses.
    std::unique_ptr<QTemporaryDir> directory;
    std::unique_ptr<SettingsStore> store;
};

QTEST_MAIN(SharedControlsTest)
#include "tst_shared_controls.moc"
