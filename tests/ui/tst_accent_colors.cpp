/*
 * Checks the accent palettes, the choice of scheme and accent, and the reading and writing of
 * colours as hex text. Most tests come in pairs: a slot ending in `_data` fills a table, and Qt
 * Test then calls the slot of the same name once for each row. Colours are mostly compared as text
 * made by hexString, so a failure in its own tests makes the palette and accent results doubtful
 * too. The tests share no changing state, and each can run alone.
 */
#include "ui/KorvanelAppearance.h"
#include "ui/KorvanelPalette.h"

#include <QTest>

#include <limits>

using namespace korvanel;

namespace {

// Gives a palette as the eight texts the table rows are written in. The order here is the order of
// the words in a row: in "sakura light" the sixth, #BF225E, is `primary`, and the eighth is
// `buttonBackground`. Changing the order means rewriting each row.
QStringList hexes(const KorvanelPalette& p)
{
    QStringList out;
    for (const QColor& c :
         {p.background, p.surface, p.card, p.foreground, p.secondary, p.primary, p.primaryForeground, p.buttonBackground})
        out << hexString(c);
    return out;
}

// The desktop's accent in these tests, "#3584E4" as text. It differs from the brand's #D94221, so
// the result shows which of the two was chosen.
const QColor systemBlue = QColor::fromRgb(0x35, 0x84, 0xE4);

} // namespace

class AccentColorsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void themedAccentsHaveTheirTables_data()
    {
        QTest::addColumn<AccentMode>("mode");
        QTest::addColumn<ColorScheme>("scheme");
        QTest::addColumn<QString>("row");
        const auto L = ColorScheme::light;
        const auto D = ColorScheme::dark;
        QTest::newRow("sakura light") << AccentMode::sakura << L
                                      << "#FDF5F7 #F8EBF1 #F3E0E9 #2A1820 #6B4856 #BF225E #FFF5F8 #BF225E";
        QTest::newRow("sakura dark") << AccentMode::sakura << D
                                     << "#1D1318 #241820 #34222D #F1DCE5 #B3949F #F068A0 #2A0D18 #D2286A";
        QTest::newRow("matcha light") << AccentMode::matcha << L
                                      << "#F5F8F3 #ECF2E7 #E3EDD9 #1C2419 #4F5D49 #3E712E #F3FBEF #3E712E";
        QTest::newRow("matcha dark") << AccentMode::matcha << D
                                     << "#131711 #181D16 #263020 #E1ECDB #9BADAB #7EB866 #131711 #4C833B";
        QTest::newRow("winter light") << AccentMode::winter << L
                                      << "#F3F6FB #EAF0F9 #E1EAF7 #161E2C #4D5A72 #295FA3 #F1F6FC #295FA3";
        QTest::newRow("winter dark") << AccentMode::winter << D
                                     << "#10141C #151A24 #232D40 #D8E0EB #93A0B6 #65A3E3 #0C121B #3977BF";
        QTest::newRow("sunset light") << AccentMode::sunset << L
                                      << "#FFF3E8 #FFF0E0 #F9E3CD #2A1D12 #6F5644 #AB431C #FFF5EC #AB431C";
        QTest::newRow("sunset dark") << AccentMode::sunset << D
                                     << "#1C1410 #221812 #37261C #EEDCCC #AD9482 #EF8657 #1C0E07 #BD5227";
        // Both tanabata rows hold the same eight colours, as this accent looks the same whichever
        // scheme is asked for.
        QTest::newRow("tanabata light") << AccentMode::tanabata << L
                                        << "#14122E #1B1740 #211C4A #ECE9FF #B4AFE0 #9678F5 #100A2E #7957D2";
        QTest::newRow("tanabata dark") << AccentMode::tanabata << D
                                       << "#14122E #1B1740 #211C4A #ECE9FF #B4AFE0 #9678F5 #100A2E #7957D2";
    }

    void themedAccentsHaveTheirTables()
    {
        QFETCH(AccentMode, mode);
        QFETCH(ColorScheme, scheme);
        QFETCH(QString, row);
        const auto palette = KorvanelPalette::create(mode, scheme);
        // On an empty result QVERIFY leaves the test here, so the dereferences below have a
        // palette to read.
        QVERIFY(palette);
        QCOMPARE(hexes(*palette).join(u' '), row);
        // hexString leaves alpha out, so a translucent primary would pass the text comparison; its
        // opacity is checked by itself.
        QCOMPARE(palette->primary.alpha(), 255);
        // The accent of a themed mode is its palette's primary colour.
        QCOMPARE(KorvanelAppearance::activeAccent(rawValue(mode), QString(), scheme, {}), palette->primary);
    }

    void otherAccentsHaveNoPalette()
    {
        // These modes yield an accent but no palette, in either scheme. Callers must therefore
        // expect an empty result from `create`.
        for (AccentMode mode : {AccentMode::automatic, AccentMode::brand, AccentMode::system, AccentMode::custom}) {
            QVERIFY(!KorvanelPalette::create(mode, ColorScheme::light));
            QVERIFY(!KorvanelPalette::create(mode, ColorScheme::dark));
        }
    }

    void preferredColorScheme_data()
    {
        QTest::addColumn<ThemeMode>("theme");
        QTest::addColumn<AccentMode>("accent");
        QTest::addColumn<int>("expected"); // -1 none, else ColorScheme
        // Tanabata asks for dark even when the theme says light. Sakura with the same light theme
        // gives light, so the override belongs to the accent and not to themed accents in general.
        QTest::newRow("tanabata, light theme") << ThemeMode::light << AccentMode::tanabata << int(ColorScheme::dark);
        QTest::newRow("tanabata, system theme") << ThemeMode::system << AccentMode::tanabata << int(ColorScheme::dark);
        QTest::newRow("sakura, light") << ThemeMode::light << AccentMode::sakura << int(ColorScheme::light);
        QTest::newRow("brand, dark") << ThemeMode::dark << AccentMode::brand << int(ColorScheme::dark);
        // With the system theme and an accent that forces nothing, no scheme is preferred and the
        // desktop's own stays in force.
        QTest::newRow("winter, system") << ThemeMode::system << AccentMode::winter << -1;
        QTest::newRow("custom, system") << ThemeMode::system << AccentMode::custom << -1;
    }

    void preferredColorScheme()
    {
        QFETCH(ThemeMode, theme);
        QFETCH(AccentMode, accent);
        QFETCH(int, expected);
        const auto scheme = KorvanelAppearance::preferredColorScheme(theme, accent);
        // The optional is flattened to a number, with -1 for none, so one int column can hold both
        // kinds of result.
        QCOMPARE(scheme ? int(*scheme) : -1, expected);
    }

    void activeAccent_data()
    {
        QTest::addColumn<QString>("accent");
        QTest::addColumn<QString>("customHex");
        QTest::addColumn<bool>("systemChoseAccent");
        QTest::addColumn<QString>("expected");
        // These three rows separate automatic from system. Automatic takes the desktop's colour
        // just when one was chosen there and otherwise falls back to the brand's; system takes the
        // colour whatever the flag says.
        QTest::newRow("automatic, no accent chosen") << "automatic"
                                                     << "" << false << "#D94221";
        QTest::newRow("automatic, accent chosen") << "automatic"
                                                  << "" << true << "#3584E4";
        QTest::newRow("system, no accent chosen") << "system"
                                                  << "" << false << "#3584E4";
        QTest::newRow("brand") << "brand"
                               << "#112233" << true << "#D94221";
        // A text that names no mode falls back to the brand's accent, even though the desktop has
        // a chosen one. The next row shows that names are matched by case: "Custom" leaves #112233
        // unused.
        QTest::newRow("names no mode") << "neon"
                                       << "" << true << "#D94221";
        QTest::newRow("wrong case") << "Custom"
                                    << "#112233" << false << "#D94221";
        // One step away from the brand's #D94221 in green and in blue, so falling back by mistake
        // would still show.
        QTest::newRow("custom") << "custom"
                                << "#D94322" << false << "#D94322";
        QTest::newRow("custom, lower case, no #") << "custom"
                                                  << " d94322\n"
                                                  << false << "#D94322";
        QTest::newRow("custom, unparsable") << "custom"
                                            << "#D9432" << false << "#D94221";
        QTest::newRow("sakura dark") << "sakura"
                                     << "" << false << "#F068A0";
    }

    void activeAccent()
    {
        QFETCH(QString, accent);
        QFETCH(QString, customHex);
        QFETCH(bool, systemChoseAccent);
        QFETCH(QString, expected);
        // The desktop's colour is passed in each row; the flag alone tells whether the user chose
        // it.
        const SystemAccent system{systemChoseAccent, systemBlue};
        // The scheme is fixed to dark, which is why the sakura row expects #F068A0 and not the
        // light table's #BF225E.
        QCOMPARE(hexString(KorvanelAppearance::activeAccent(accent, customHex, ColorScheme::dark, system)), expected);
    }

    void colorFromHexTakesSixDigitsOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty: no colour
        QTest::newRow("plain") << "#D94322"
                               << "#D94322";
        QTest::newRow("lower case") << "#d94322"
                                    << "#D94322";
        QTest::newRow("no #") << "D94322"
                              << "#D94322";
        // The # sign is dropped wherever it stands and however often, before the digits are
        // counted.
        QTest::newRow("repeated #") << "##D94322"
                                    << "#D94322";
        QTest::newRow("# inside") << "D9#4322"
                                  << "#D94322";
        QTest::newRow("white space and line breaks") << " \t#D94322\r\n"
                                                     << "#D94322";
        QTest::newRow("no-break space") << QStringLiteral("\u00A0#D94322\u2028") << "#D94322";
        QTest::newRow("black") << "#000000"
                               << "#000000";
        QTest::newRow("white") << "#FFFFFF"
                               << "#FFFFFF";
        QTest::newRow("five digits") << "#D9432"
                                     << "";
        QTest::newRow("seven digits") << "#D943220"
                                      << "";
        QTest::newRow("three digits") << "#FFF"
                                      << "";
        // Eight digits are refused rather than read as alpha and colour.
        QTest::newRow("eight digits with alpha") << "#FFD94322"
                                                 << "";
        QTest::newRow("not a digit") << "#D9432G"
                                     << "";
        QTest::newRow("colour name") << "red"
                                     << "";
        // Six characters long, as are the sign, prefix, inner space and full-width rows below, so
        // a length check alone would let them through. A number parser that accepts "+" or "0x"
        // would also take two of them; each character has to be an ASCII hex digit.
        QTest::newRow("six-letter colour name") << "purple"
                                                << "";
        QTest::newRow("sign") << "+D9432"
                              << "";
        QTest::newRow("0x prefix") << "0xD943"
                                   << "";
        QTest::newRow("inner space") << "D9 432"
                                     << "";
        QTest::newRow("full-width digits") << QStringLiteral("\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16") << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void colorFromHexTakesSixDigitsOnly()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const auto color = colorFromHex(text);
        QCOMPARE(color ? hexString(*color) : QString(), expected);
        if (color)
            QCOMPARE(color->alpha(), 255);
    }

    void hexStringClampsAndRounds_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("expected");
        const float nan = std::numeric_limits<float>::quiet_NaN();
        QTest::newRow("brand orange") << korvanelOrange() << "#D94221";
        // 0.5 × 255 is 127.5, which is expected as 128, or 0x80.
        QTest::newRow("halves round up") << QColor::fromRgbF(0.5f, 0.0f, 1.0f) << "#8000FF";
        QTest::newRow("extended range clamped") << QColor(QColor::fromRgbF(-0.25f, 1.5f, 0.5f).toExtendedRgb()) << "#00FF80";
        QTest::newRow("extended, far out") << QColor::fromRgbF(-40.0f, 300.0f, 1.0f).toExtendedRgb() << "#00FFFF";
        // NaN fails each ordered comparison, so a clamp can let it slip by; the row expects it to
        // end as 00.
        QTest::newRow("not a number") << QColor::fromRgbF(nan, 1.0f, 0.0f).toExtendedRgb() << "#00FF00";
        QTest::newRow("hsv") << QColor::fromHsv(0, 255, 255) << "#FF0000";
        QTest::newRow("alpha ignored") << QColor(0x12, 0x34, 0x56, 10) << "#123456";
    }

    void hexStringClampsAndRounds()
    {
        QFETCH(QColor, color);
        QFETCH(QString, expected);
        const QString text = hexString(color);
        QCOMPARE(text, expected);
        // Every text it makes is one the app's own reading accepts.
        QVERIFY(colorFromHex(text));
    }

    void hexTextsRoundTrip()
    {
        // The texts cover both ends of a channel, values one step inside them (01 and FE), mixed
        // case and a missing #. So "7957d2" must come back as "#7957D2".
        for (const QString text : {"#000000", "#FFFFFF", "#D94322", "#0a1B2c", "7957d2", "#808080", "#010101", "#FEFEFE"}) {
            const auto color = colorFromHex(text);
            QVERIFY2(color, qPrintable(text));
            QString expected = text.toUpper();
            if (!expected.startsWith(u'#'))
                expected.prepend(u'#');
            QCOMPARE(hexString(*color), expected);
        }
    }
};

// Runs without a GUI application, as QColor needs none. The test class is declared in this source,
// so its moc output is included below.
QTEST_GUILESS_MAIN(AccentColorsTest)
#include "tst_accent_colors.moc"
