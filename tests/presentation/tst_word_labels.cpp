// The label codes, the frequency badge's values and the pitch graph's morae,
// levels and accessibility text, as tables.

#include "base/SettingsStore.h"
#include "model/KorvanelLocalization.h"
#include "presentation/FrequencyChart.h"
#include "presentation/PartOfSpeechLabels.h"
#include "presentation/PitchAccentGraph.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace korvanel;

Q_DECLARE_METATYPE(std::optional<QString>)

class WordLabelsTest : public QObject {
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

    void labelsCodes_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("none") << QStringList{} << QStringList{};
        QTest::newRow("noun and suru verb") << QStringList{QStringLiteral("n, vs")}
                                            << QStringList{QStringLiteral("сущ."), QStringLiteral("гл.")};
        QTest::newRow("case and underscore") << QStringList{QStringLiteral("V5K_S")} << QStringList{QStringLiteral("гл.")};
        QTest::newRow("two verb classes") << QStringList{QStringLiteral("v5k vt")}
                                          << QStringList{QStringLiteral("гл."), QStringLiteral("гл.")};
        QTest::newRow("jlpt and p") << QStringList{QStringLiteral("n3;P"), QStringLiteral("p")}
                                    << QStringList{QStringLiteral("N3"), QStringLiteral("P"), QStringLiteral("P")};
        QTest::newRow("unknown as written") << QStringList{QStringLiteral("Weird_Code")}
                                            << QStringList{QStringLiteral("Weird_Code")};
        QTest::newRow("priority phrase normalised")
            << QStringList{QStringLiteral("  Приор.\u00a0форма \n")} << QStringList{QStringLiteral("приор. форма")};
        QTest::newRow("rare form") << QStringList{QStringLiteral("редк. форма")} << QStringList{QStringLiteral("редк. форма")};
        QTest::newRow("grammar phrase") << QStringList{QStringLiteral("Grammar")} << QStringList{QStringLiteral("Грамматика")};
        QTest::newRow("only kana phrase") << QStringList{QStringLiteral("only kana")}
                                          << QStringList{QStringLiteral("Только кана")};
        QTest::newRow("only kana with underscore")
            << QStringList{QStringLiteral("only_kana")} << QStringList{QStringLiteral("Только кана")};
        QTest::newRow("russian pieces") << QStringList{QStringLiteral("только, кана")}
                                        << QStringList{QStringLiteral("Только кана"), QStringLiteral("Только кана")};
        QTest::newRow("separators only") << QStringList{QStringLiteral(" ,; ")} << QStringList{};
        QTest::newRow("equal labels kept") << QStringList{QStringLiteral("adj-i"), QStringLiteral("adj-na")}
                                           << QStringList{QStringLiteral("прил."), QStringLiteral("прил.")};
        QTest::newRow("assorted") << QStringList{QStringLiteral("adj-no adv-to ctr hon sl music spec")}
                                  << QStringList{QStringLiteral("сущ. с の"), QStringLiteral("нареч. с と"),
                                                 QStringLiteral("сч. слово"), QStringLiteral("почтительное"),
                                                 QStringLiteral("сленг"),     QStringLiteral("Музыка"),
                                                 QStringLiteral("spec")};
    }

    void labelsCodes()
    {
        QFETCH(QStringList, codes);
        QFETCH(QStringList, labels);
        QCOMPARE(metadataDisplayLabels(codes), labels);
    }

    void posLabelsOfNothing()
    {
        QCOMPARE(posLabels(std::nullopt), QStringList{});
        QCOMPARE(posLabels(QString()), QStringList{});
    }

    // Table labels are translated; JLPT levels, "P" and unknown codes are not.
    void translatesOnlyTableLabels()
    {
        store->set(QStringLiteral("interfaceLanguage"), QStringLiteral("en"));
        QCOMPARE(metadataDisplayLabels({QStringLiteral("n vs n5 p Х_Y"), QStringLiteral("приор. форма")}),
                 (QStringList{QStringLiteral("n."), QStringLiteral("v."), QStringLiteral("N5"), QStringLiteral("P"),
                              QStringLiteral("Х_Y"), QStringLiteral("priority form")}));
    }

    void frequencyValues_data()
    {
        QTest::addColumn<bool>("common");
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<int>("bars");
        QTest::addColumn<QString>("description");
        const auto rank = [](int n) { return std::optional<QString>(QStringLiteral("Jiten: №%1").arg(n)); };
        const QString suffix = QStringLiteral(" · Global · CC BY-SA 4.0");
        QTest::newRow("common") << true << rank(90000) << 5 << QStringLiteral("Частое");
        QTest::newRow("common without label") << true << std::optional<QString>() << 5 << QStringLiteral("Частое");
        QTest::newRow("no label") << false << std::optional<QString>() << 0 << QStringLiteral("Нет данных");
        QTest::newRow("1000") << false << rank(1000) << 5 << QStringLiteral("Jiten: №1000") + suffix;
        QTest::newRow("1001") << false << rank(1001) << 4 << QStringLiteral("Jiten: №1001") + suffix;
        QTest::newRow("5000") << false << rank(5000) << 4 << QStringLiteral("Jiten: №5000") + suffix;
        QTest::newRow("5001") << false << rank(5001) << 3 << QStringLiteral("Jiten: №5001") + suffix;
        QTest::newRow("15000") << false << rank(15000) << 3 << QStringLiteral("Jiten: №15000") + suffix;
        QTest::newRow("15001") << false << rank(15001) << 2 << QStringLiteral("Jiten: №15001") + suffix;
        QTest::newRow("30000") << false << rank(30000) << 2 << QStringLiteral("Jiten: №30000") + suffix;
        QTest::newRow("30001") << false << rank(30001) << 1 << QStringLiteral("Jiten: №30001") + suffix;
        QTest::newRow("first run counts") << false << std::optional<QString>(QStringLiteral("a12b99999")) << 5
                                          << QStringLiteral("a12b99999") + suffix;
        QTest::newRow("no digits") << false << std::optional<QString>(QStringLiteral("<b>often</b>")) << 3
                                   << QStringLiteral("<b>often</b>") + suffix;
        QTest::newRow("zero") << false << rank(0) << 3 << QStringLiteral("Jiten: №0") + suffix;
        QTest::newRow("full-width digits") << false << std::optional<QString>(QStringLiteral("１２")) << 3
                                           << QStringLiteral("１２") + suffix;
        QTest::newRow("too large") << false << std::optional<QString>(QStringLiteral("99999999999999999999")) << 3
                                   << QStringLiteral("99999999999999999999") + suffix;
        QTest::newRow("empty label") << false << std::optional<QString>(QString()) << 0 << suffix;
    }

    void frequencyValues()
    {
        QFETCH(bool, common);
        QFETCH(std::optional<QString>, value);
        QFETCH(int, bars);
        QFETCH(QString, description);
        QCOMPARE(FrequencyChart::filledBars(common, value), bars);
        QCOMPARE(FrequencyChart::accessibilityDescription(common, value), description);
    }

    void splitsMorae_data()
    {
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QStringList>("morae");
        QTest::newRow("empty") << QString() << QStringList{};
        QTest::newRow("only spaces and dots") << QStringLiteral(" ・\u3000") << QStringList{};
        QTest::newRow("small kana joins") << QStringLiteral("きょう")
                                          << QStringList{QStringLiteral("きょ"), QStringLiteral("う")};
        QTest::newRow("small kana first") << QStringLiteral("ゃあ") << QStringList{QStringLiteral("ゃ"), QStringLiteral("あ")};
        QTest::newRow("sokuon and long vowel count")
            << QStringLiteral("がっこう")
            << QStringList{QStringLiteral("が"), QStringLiteral("っ"), QStringLiteral("こ"), QStringLiteral("う")};
        QTest::newRow("katakana, dot skipped") << QStringLiteral("チョコ・ケーキ")
                                               << QStringList{QStringLiteral("チョ"), QStringLiteral("コ"), QStringLiteral("ケ"),
                                                              QStringLiteral("ー"), QStringLiteral("キ")};
        QTest::newRow("combining mark stays whole")
            << QStringLiteral("か\u3099き") << QStringList{QStringLiteral("か\u3099"), QStringLiteral("き")};
    }

    void splitsMorae()
    {
        QFETCH(QString, reading);
        QFETCH(QStringList, morae);
        QCOMPARE(PitchAccentGraph::morae(reading), morae);
    }

    void pitchLevels_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("accent");
        QTest::addColumn<QList<bool>>("levels");
        QTest::newRow("none") << 0 << 0 << QList<bool>{};
        QTest::newRow("heiban") << 3 << 0 << QList<bool>{false, true, true};
        QTest::newRow("atamadaka") << 3 << 1 << QList<bool>{true, false, false};
        QTest::newRow("nakadaka") << 3 << 2 << QList<bool>{false, true, false};
        QTest::newRow("odaka") << 3 << 3 << QList<bool>{false, true, true};
        QTest::newRow("beyond") << 3 << 7 << QList<bool>{false, true, true};
        QTest::newRow("negative") << 3 << -1 << QList<bool>{false, false, false};
        QTest::newRow("one mora flat") << 1 << 0 << QList<bool>{false};
        QTest::newRow("one mora high") << 1 << 1 << QList<bool>{true};
    }

    void pitchLevels()
    {
        QFETCH(int, count);
        QFETCH(int, accent);
        QFETCH(QList<bool>, levels);
        QCOMPARE(PitchAccentGraph::levels(count, accent), levels);
    }

    void pitchAccessibility()
    {
        QCOMPARE(PitchAccentGraph::accessibilityLabel(0), QStringLiteral("Ровный тон"));
        QCOMPARE(PitchAccentGraph::accessibilityLabel(2), QStringLiteral("Падение после моры 2"));
        QCOMPARE(PitchAccentGraph::accessibilityLabel(-3), QStringLiteral("Падение после моры -3"));
        store->set(QStringLiteral("interfaceLanguage"), QStringLiteral("en"));
        QCOMPARE(PitchAccentGraph::accessibilityLabel(2), QStringLiteral("Pitch drops after mora 2"));
    }

private:
    std::unique_ptr<QTemporaryDir> directory;
    std::unique_ptr<SettingsStore> store;
};

QTEST_MAIN(WordLabelsTest)
#include "tst_word_labels.moc"
