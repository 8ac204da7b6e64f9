// The mining panel's view as the model's mining fields change: what shows
// before any mining, for a capture without hits, for a recognised region,
// under a filter that hides every word, for the one looked-up word; texts
// that are never cut; status changes that leave the cards alone; and the
// deck chooser inside the panel, closed by a click on its dimmed layer only.

#include "core/KorvanelModel.h"
#include "core/keychain/KorvanelModelTestPeer.h"
#include "mining/MiningHUDView.h"
#include "model/KorvanelLocalization.h"
#include "presentation/AddVocabularyToDeckSheet.h"
#include "presentation/LookupResultCard.h"
#include "presentation/PhraseTranslation.h"
#include "presentation/SearchResultSectionsView.h"
#include "presentation/GrammarResultsView.h"
#include "presentation/keychain/WordViewsRig.h"
#include "ui/KorvanelLabel.h"
#include "ui/SettingsPickerMenu.h"

#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace korvanel;
using namespace korvanel::testing;

namespace {

// The settings key of the frequency filter. The tests write it to choose a filter, and the panel's
// own menu writes the same key.
const QString filterKey = QStringLiteral("searchFrequencyFilter");

// Leaving out the rank makes a word without frequency data, which the filters treat as not
// frequent.
LookupHit word(const QString& jp, const QString& kana, const QString& ru, std::optional<qint64> rank = std::nullopt)
{
    LookupHit hit;
    hit.jp = jp;
    hit.kana = kana;
    hit.ru = ru;
    hit.jitenRank = rank;
    return hit;
}

CapturedText capture(const QString& value, CapturedText::Source source)
{
    CapturedText captured;
    captured.value = value;
    captured.source = source;
    return captured;
}

// The tokens stand in one row, each 30 to the right of the one before and 28 wide, so they do not
// touch. The first string joins the text with the x and y of the box, for example 語1-30-10, and so
// differs from token to token.
OCROverlayToken token(int index)
{
    const QString text = QStringLiteral("語%1").arg(index);
    return OCROverlayToken{text + QStringLiteral("-%1-10").arg(index * 30), text, QRectF(index * 30, 10, 28, 20)};
}

// The model's mining fields, seeded as an operation would publish them.
struct MiningState {
    std::optional<CapturedText> captured;
    std::optional<LookupResult> result;
    // The list of hits. When it is empty, the panel falls back on the single hit inside the result
    // above.
    QList<LookupHit> results;
    QList<OCROverlayToken> tokens;
    QString status;
};

// Sets all five fields before the first signal goes out. The view reacts to each signal at once,
// and a signal sent between two assignments would let it build its body from a mix of old and new
// fields.
void publish(KorvanelModel& model, const MiningState& state)
{
    KorvanelModelTestPeer peer(model);
    peer.miningCapturedText = state.captured;
    peer.miningLookupResult = state.result;
    peer.miningLookupResults = state.results;
    peer.miningOCRTokens = state.tokens;
    peer.miningStatus = state.status;
    Q_EMIT model.miningCapturedTextChanged();
    Q_EMIT model.miningLookupResultChanged();
    Q_EMIT model.miningLookupResultsChanged();
    Q_EMIT model.miningOCRTokensChanged();
    Q_EMIT model.miningStatusChanged();
}

// Shows the new content and runs the layouts it asked for (a widget put
// into a shown layout is shown from the event queue; the scroll area sizes
// its content after the content's own layout ran).
void settleLayouts()
{
    // Layout events set off further ones in other widgets, hence several rounds. Posted events are
    // delivered without waiting for timers, so the tests stay quick.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents();
}

// The words in the order of their cards, so a comparison checks the sorting as well as the filter.
QStringList shownWords(const MiningHUDView& view)
{
    QStringList words;
    for (const LookupResultCard* card : view.cards())
        words.append(card->hit().jp);
    return words;
}

} // namespace

Q_DECLARE_METATYPE(MiningState)
Q_DECLARE_METATYPE(MiningHUDView::Body)

class MiningPanelViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row seeds the model and a stored filter, then names the body expected, the words on its
    // cards, whether the frequency menu shows, and the body's own text.
    void theViewFollowsTheMiningFields_data()
    {
        QTest::addColumn<MiningState>("state");
        QTest::addColumn<QString>("filter"); // the stored raw value; empty: none stored
        QTest::addColumn<MiningHUDView::Body>("body");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<bool>("menuShown");
        QTest::addColumn<QString>("shownText"); // the body's own text line, if any

        // Only this word has a rank. The other two have none, and the filter rows below depend on
        // that difference.
        const LookupHit frequent = word(QStringLiteral("猫"), QStringLiteral("ねこ"), QStringLiteral("кошка"), 800);
        const LookupHit rare = word(QStringLiteral("橋梁"), QStringLiteral("きょうりょう"), QStringLiteral("мост"));
        const LookupHit rarer = word(QStringLiteral("鵺"), QStringLiteral("ぬえ"), QStringLiteral("химера"));

        QTest::newRow("before any mining: the status alone")
            << MiningState{{}, {}, {}, {}, QStringLiteral("Готово.")} << QString() << MiningHUDView::Body::status << QStringList()
            << false << QString();

        // The captured text has spaces at its ends and a line break inside. The panel shows it
        // normalised, with the ends trimmed and the break turned into a space. The result holds
        // the term that was looked up but no hit.
        MiningState none{capture(QStringLiteral("  猫が\n好き  "), CapturedText::Source::clipboard),
                         LookupResult{QStringLiteral("猫が好き"), std::nullopt},
                         {},
                         {},
                         QStringLiteral("В словаре ничего не найдено.")};
        QTest::newRow("a capture without hits: its text, then the status")
            << none << QString() << MiningHUDView::Body::capturedText << QStringList() << false << QStringLiteral("猫が 好き");

        QList<OCROverlayToken> twelve;
        for (int i = 0; i < 12; ++i)
            twelve.append(token(i));
        // There is no result yet and the tokens are already there, the state between recognition
        // and the answer of the lookup. The status line and the word count then stand together.
        MiningState recognised{capture(QStringLiteral("語0 語1"), CapturedText::Source::screenOCR),
                               std::nullopt,
                               {},
                               twelve,
                               QStringLiteral("Ищу 語0…")};
        QTest::newRow("a recognised region under a running lookup: the status and the count")
            << recognised << QString() << MiningHUDView::Body::recognisedStatus << QStringList() << false
            << QStringLiteral("Распознано слов: 12");

        // Both hits lack a rank, so the filter for frequent words hides them. The menu has to
        // stay, or the user could not leave the filter that emptied the list.
        MiningState filtered{capture(QStringLiteral("橋梁と鵺"), CapturedText::Source::accessibility),
                             LookupResult{QStringLiteral("橋梁"), rare},
                             {rare, rarer},
                             {},
                             QStringLiteral("Найдено 2")};
        QTest::newRow("only frequent, none has frequency data: the note under the menu")
            << filtered << QStringLiteral("onlyFrequent") << MiningHUDView::Body::noneForFilter << QStringList() << true
            << QStringLiteral("Нет слов для выбранного фильтра.");

        // The hits are stored with the rare word first, so the expected order 猫, 橋梁 can only come
        // from the view's sorting. The stored value of the first row using this state is no known
        // filter and falls back to frequent first.
        MiningState mixed{capture(QStringLiteral("橋梁と猫"), CapturedText::Source::accessibility),
                          LookupResult{QStringLiteral("橋梁"), rare},
                          {rare, frequent},
                          {},
                          QStringLiteral("Найдено 2")};
        QTest::newRow("an unknown stored filter: frequent first")
            << mixed << QStringLiteral("sometimes") << MiningHUDView::Body::sections
            << QStringList{QStringLiteral("猫"), QStringLiteral("橋梁")} << true << QString();
        // Hiding frequent words takes out 猫 with its rank of 800 and leaves the word without a
        // rank.
        QTest::newRow("hide frequent") << mixed << QStringLiteral("hideFrequent") << MiningHUDView::Body::sections
                                       << QStringList{QStringLiteral("橋梁")} << true << QString();

        // The hit is in the result alone and the list is empty, so one card shows without sections
        // or a menu. The stored filter still applies to it: if it hides the word, the panel falls
        // back to the captured text.
        MiningState single{capture(QStringLiteral("猫"), CapturedText::Source::clipboard),
                           LookupResult{QStringLiteral("猫"), frequent},
                           {},
                           {},
                           QStringLiteral("Найдено 1")};
        QTest::newRow("the one looked-up word") << single << QStringLiteral("all") << MiningHUDView::Body::singleCard
                                                << QStringList{QStringLiteral("猫")} << false << QString();
        QTest::newRow("the one word hidden by the filter: the captured text")
            << single << QStringLiteral("hideFrequent") << MiningHUDView::Body::capturedText << QStringList() << false
            << QStringLiteral("猫");
    }
    // Shows the view over an empty model first and publishes the state afterwards, so the body
    // checked here is reached through the change signals, not built by the constructor.
    void theViewFollowsTheMiningFields()
    {
        QFETCH(MiningState, state);
        QFETCH(QString, filter);
        QFETCH(MiningHUDView::Body, body);
        QFETCH(QStringList, words);
        QFETCH(bool, menuShown);
        QFETCH(QString, shownText);

        WordViewsRig rig;
        // The filter is stored before the view is created. An empty column stores nothing, which
        // leaves the default filter in force.
        if (!filter.isEmpty())
            rig.settings->set(filterKey, filter);
        MiningHUDView view(*rig.model, *rig.settings, &rig.window);
        view.resize(700, 720);
        view.show();
        publish(*rig.model, state);

        QCOMPARE(view.body(), body);
        QCOMPARE(shownWords(view), words);
        QCOMPARE(view.isFrequencyMenuShown(), menuShown);
        if (filter == QStringLiteral("sometimes"))
            QCOMPARE(view.frequencyFilter(), SearchFrequencyFilter::frequentFirst);

        // The result sections hold the cards.
        QCOMPARE(view.sectionsView() != nullptr, body == MiningHUDView::Body::sections);
        if (view.sectionsView())
            QCOMPARE(view.sectionsView()->allRows().size(), words.size());

        // The captured text's phrase button, with the normalised text, and its grammar list.
        QCOMPARE(view.grammarView() != nullptr, state.captured.has_value());
        QCOMPARE(view.phraseButton() != nullptr, state.captured.has_value());
        if (state.captured)
            QCOMPARE(view.phraseButton()->lineText(), state.captured->normalized());

        // The body's own text and the status line where the body has one.
        KorvanelLabel* text = view.capturedTextLabel() ? view.capturedTextLabel()
            : view.recognisedCountLabel()              ? view.recognisedCountLabel()
                                                       : view.noneForFilterLabel();
        QCOMPARE(text ? text->text() : QString(), shownText);
        // Three bodies have a status line of their own. With cards on show the status is on the
        // cards instead, as the loop at the end checks, and the note for an empty filter result
        // comes without it.
        const bool hasStatusLine = body == MiningHUDView::Body::status || body == MiningHUDView::Body::recognisedStatus
            || body == MiningHUDView::Body::capturedText;
        QCOMPARE(view.statusLabel() != nullptr, hasStatusLine);
        if (view.statusLabel())
            QCOMPARE(view.statusLabel()->text(), state.status);
        for (LookupResultCard* card : view.cards())
            QCOMPARE(card->displayedStatusText(), std::optional(state.status));
    }

    void theCountFollowsTheFramedWords()
    {
        WordViewsRig rig;
        MiningHUDView view(*rig.model, *rig.settings, &rig.window);
        view.show();
        publish(
            *rig.model,
            MiningState{
                capture(QStringLiteral("語"), CapturedText::Source::screenOCR), std::nullopt, {}, {}, QStringLiteral("Ищу 語…")});
        QCOMPARE(view.body(), MiningHUDView::Body::recognisedStatus);
        // With no framed words the label is hidden, so the panel does not announce a count of
        // zero.
        QVERIFY(view.recognisedCountLabel()->isHidden());

        // Changes the tokens alone and sends only their signal: the count must follow without a
        // new capture or status.
        KorvanelModelTestPeer(*rig.model).miningOCRTokens = {token(1), token(2), token(3)};
        Q_EMIT rig.model->miningOCRTokensChanged();
        QVERIFY(!view.recognisedCountLabel()->isHidden());
        QCOMPARE(view.recognisedCountLabel()->text(), QStringLiteral("Распознано слов: 3"));

        rig.settings->set(QStringLiteral("interfaceLanguage"), QStringLiteral("en"));
        // Storing the language does not by itself reach the labels, so the event that makes a
        // widget translate its texts again is sent by hand. sendEvent delivers it before
        // returning, which is why it may live on the stack.
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&view, &change);
        QCOMPARE(view.recognisedCountLabel()->text(), QStringLiteral("Recognized words: 3"));
        QVERIFY(!view.recognisedCountLabel()->text().startsWith(QStringLiteral("Распознано")));
    }

    // The texts break in three different ways: Japanese between any two characters, the long Latin
    // word only inside itself, the last one at its spaces.
    void theCapturedTextWrapsAndIsNeverCut_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("Japanese without spaces") << QStringLiteral("吾輩は猫である。名前はまだ無い。").repeated(30);
        QTest::newRow("one unbroken Latin word") << QStringLiteral("x").repeated(400);
        QTest::newRow("many lines of words") << QStringLiteral("слово ").repeated(150);
    }
    void theCapturedTextWrapsAndIsNeverCut()
    {
        QFETCH(QString, text);
        WordViewsRig rig;
        MiningHUDView view(*rig.model, *rig.settings, &rig.window);
        // The smallest panel is the hardest case for wrapping, as it leaves the least width for
        // the text.
        view.resize(MiningHUDView::minimumWidth, MiningHUDView::minimumHeight);
        view.show();
        publish(*rig.model,
                MiningState{capture(text, CapturedText::Source::accessibility),
                            LookupResult{QStringLiteral("猫"), std::nullopt},
                            {},
                            {},
                            QStringLiteral("В словаре ничего не найдено.")});
        KorvanelLabel* label = view.capturedTextLabel();
        QVERIFY(label);
        // The row of repeated words ends in a space, which normalising takes off.
        QCOMPARE(label->text(), text.trimmed());
        settleLayouts();
        // Inside the width, every line shown, none cut with an ellipsis.
        const int width = label->contentsRect().width();
        QVERIFY(width <= view.scrollArea()->viewport()->width());
        // More than four lines must show, so a label with a small line limit would fail here.
        QVERIFY(label->shownLineCount(width) > 4);
        // The height must reach what the wrapped text needs at this width; a smaller one would cut
        // off the last lines. Long texts may scroll downwards but not sideways.
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
        QVERIFY(!view.scrollArea()->horizontalScrollBar()->isVisible());
    }

    void aStatusChangeKeepsTheCards()
    {
        WordViewsRig rig;
        MiningHUDView view(*rig.model, *rig.settings, &rig.window);
        view.show();
        const LookupHit cat = word(QStringLiteral("猫"), QStringLiteral("ねこ"), QStringLiteral("кошка"), 800);
        publish(*rig.model,
                MiningState{capture(QStringLiteral("猫"), CapturedText::Source::clipboard),
                            LookupResult{QStringLiteral("猫"), cat},
                            {cat},
                            {},
                            QStringLiteral("Ищу 猫…")});
        QCOMPARE(view.cards().size(), 1);
        // A QPointer turns null when its object is destroyed. It shows first that the card
        // survives a status change and later that the filter has removed it.
        const QPointer<LookupResultCard> card = view.cards().constFirst();

        KorvanelModelTestPeer(*rig.model).miningStatus = QStringLiteral("Найдено 1");
        Q_EMIT rig.model->miningStatusChanged();
        // Compares the objects, not their words: a rebuilt card with the same hit would fail, and
        // it would lose whatever state the user had opened in it.
        QCOMPARE(view.cards().constFirst(), card.data());
        QCOMPARE(card->displayedStatusText(), std::optional(QStringLiteral("Найдено 1")));

        // The menu writes the shared filter and the sections follow at once.
        Q_EMIT view.frequencyMenu()->selectionChosen(QStringLiteral("hideFrequent"));
        QCOMPARE(rig.settings->value(filterKey).toString(), QStringLiteral("hideFrequent"));
        // The one hit has a rank of 800, so hiding frequent words leaves nothing to show, and the
        // old card is gone without a turn of the event loop.
        QCOMPARE(view.body(), MiningHUDView::Body::noneForFilter);
        QVERIFY(!card);
    }

    // Follows the chooser through two openings, one closed by its dimmed layer and one by its
    // sheet. The chosen hit and the chooser appear and go together.
    void theDeckChooserOpensInsideThePanelAndClosesOnItsDimmedLayer()
    {
        WordViewsRig rig;
        MiningHUDView view(*rig.model, *rig.settings, &rig.window);
        view.resize(700, 720);
        view.show();
        const LookupHit cat = word(QStringLiteral("猫"), QStringLiteral("ねこ"), QStringLiteral("кошка"), 800);
        publish(*rig.model,
                MiningState{capture(QStringLiteral("猫"), CapturedText::Source::clipboard),
                            LookupResult{QStringLiteral("猫"), cat},
                            {cat},
                            {},
                            QStringLiteral("Найдено 1")});
        QCOMPARE(view.cards().size(), 1);

        // The card's deck action opens the chooser of the panel, not the window's sheet.
        view.cards().constFirst()->addButton()->click();
        QVERIFY(view.deckSelectionHit());
        QCOMPARE(view.deckSelectionHit()->jp, QStringLiteral("猫"));
        // The model's pending hit is what would open the window's own sheet, so it has to stay
        // empty while the panel handles the word itself.
        QVERIFY(!rig.model->pendingVocabularyHit());
        MiningDeckChooser* chooser = view.deckChooser();
        QVERIFY(chooser);
        QVERIFY(chooser->isVisible());
        // The layer covers the whole panel, while the card inside it keeps at least 24 points from
        // each edge. That border is where the clicks at (5, 5) below land.
        QCOMPARE(chooser->geometry(), view.rect());
        QVERIFY(chooser->findChild<AddVocabularyToDeckSheet*>());
        const QRect card = chooser->card()->geometry();
        QVERIFY(view.rect().adjusted(24, 24, -24, -24).contains(card));

        // A click inside the card, on its padding and on the sheet, keeps it open.
        QTest::mouseClick(chooser->card(), Qt::LeftButton, {}, QPoint(2, 2));
        QWidget* title = chooser->findChild<AddVocabularyToDeckSheet*>()->wordLabel();
        QTest::mouseClick(title, Qt::LeftButton, {}, title->rect().center());
        QVERIFY(view.deckSelectionHit());
        QCOMPARE(view.deckChooser(), chooser);
        // A press inside that ends on the layer is no click on the layer.
        QTest::mousePress(chooser, Qt::LeftButton, {}, card.center());
        QTest::mouseRelease(chooser, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(view.deckSelectionHit());
        // A right click on the layer does nothing; a left click closes it.
        QTest::mouseClick(chooser, Qt::RightButton, {}, QPoint(5, 5));
        QVERIFY(view.deckSelectionHit());
        // The view lets go of the chooser at once, but the object itself may be deleted a little
        // later, from the event loop. Hence the immediate checks on the view and the waiting one
        // on this pointer; the raw pointer must not be used after the click.
        const QPointer<MiningDeckChooser> watched(chooser);
        QTest::mouseClick(chooser, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!view.deckSelectionHit());
        QVERIFY(!view.deckChooser());
        QTRY_VERIFY(!watched);

        // The sheet's own "Отмена" closes it as well.
        view.cards().constFirst()->addButton()->click();
        QVERIFY(view.deckChooser());
        view.deckChooser()->findChild<AddVocabularyToDeckSheet*>()->cancel();
        QVERIFY(!view.deckSelectionHit());
        QVERIFY(!rig.model->pendingVocabularyHit());
    }
};

QTEST_MAIN(MiningPanelViewTest)
#include "tst_mining_panel_view.moc"
