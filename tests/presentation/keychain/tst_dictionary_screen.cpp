// The dictionary module's screen over a real model on the stand-in service,
// through the rows of its state table: an empty field, a search not yet
// answered, hits, no hits, a failed search, an opened hit while its lookup
// runs and once it answered (found or not), the way back, the clipboard
// looked up or empty; "Готово." in each block, a field of spaces, the hint
// when the hot key changes, the clipboard button while a held lookup keeps
// the model busy, and no request when the module comes back.

#include "DictionaryScreenRig.h"

#include "core/keychain/KorvanelModelTestPeer.h"
#include "presentation/DictionarySearchResultsView.h"
#include "presentation/GrammarResultsView.h"
#include "presentation/LookupResultCard.h"
#include "presentation/MiningModuleView.h"
#include "presentation/SearchResultSectionsView.h"
#include "support/RequestBarrier.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelSymbol.h"
#include "ui/SettingsSearchField.h"
#include "ui/StatusCard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace korvanel;
using namespace korvanel::testing;
using namespace std::chrono_literals;

namespace {

const QString ready = QStringLiteral("Готово.");
const QString notFound = QStringLiteral("В словаре ничего не найдено.");

struct Screen {
    explicit Screen(DictionaryScreenRig& rig) : rig(rig)
    {
        auto* layout = new QVBoxLayout(&rig.window);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new MiningModuleView(*rig.model, *rig.settings);
        layout->addWidget(view);
        QCoreApplication::processEvents(); // the search the screen asks for when shown
    }

    // Puts `text` into the field as typing does (an input method's commit
    // replacing what is selected), then lets the screen hand the query on.
    void type(const QString& text)
    {
        QLineEdit* edit = view->searchField()->lineEdit();
        edit->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(edit, Qt::Key_Backspace);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(text);
            QCoreApplication::sendEvent(edit, &commit);
        }
        QCoreApplication::processEvents();
    }

    // Every status card and label that shows text now.
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const KorvanelLabel* label : view->findChildren<KorvanelLabel*>()) {
            if (label->isVisibleTo(view))
                texts.append(label->text());
        }
        return texts;
    }

    // What shows below the search block: grammar, hits, dictionary status,
    // captured line, back, lookup cards, lookup status.
    QString below() const
    {
        QStringList parts;
        if (view->grammarView()->isVisibleTo(view))
            parts.append(QStringLiteral("grammar"));
        if (view->hitList()->isVisibleTo(view))
            parts.append(QStringLiteral("hits"));
        if (view->dictionaryStatusCard()->isVisibleTo(view))
            parts.append(QStringLiteral("status:") + view->dictionaryStatusCard()->text());
        if (view->capturedTextRow()->isVisibleTo(view))
            parts.append(QStringLiteral("line:") + view->capturedTextLabel()->text());
        if (view->backButton()->isVisibleTo(view))
            parts.append(QStringLiteral("back"));
        if (!view->lookupCards().isEmpty())
            parts.append(QStringLiteral("cards:") + QString::number(view->lookupCards().size()));
        if (view->lookupStatusCard()->isVisibleTo(view))
            parts.append(QStringLiteral("lookup-status:") + view->lookupStatusCard()->text());
        return parts.join(u' ');
    }

    DictionaryScreenRig& rig;
    MiningModuleView* view = nullptr;
};

QStringList hitWords(const MiningModuleView& view)
{
    QStringList words;
    for (const DictionaryHitRow* row : view.hitList()->rows())
        words.append(row->hit().jp);
    return words;
}

void fillDictionary(DictionaryScreenRig& rig)
{
    rig.dictionary[QStringLiteral("犬")] = QJsonArray{
        dictHit(QStringLiteral("犬"), QStringLiteral("いぬ"), QStringLiteral("собака"), 1630),
        dictHit(QStringLiteral("子犬"), QStringLiteral("こいぬ"), QStringLiteral("щенок")),
    };
    rig.entries[QStringLiteral("犬")] = lookupEntry(QStringLiteral("犬"), QStringLiteral("いぬ"), QStringLiteral("собака"), 1630);
    rig.grammar[QStringLiteral("犬")] =
        QJsonArray{grammarPointJSON(QStringLiteral("inu"), QStringLiteral("犬も歩けば"), QStringLiteral("N2"))};
}

} // namespace

class DictionaryScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QGuiApplication::clipboard()->clear(QClipboard::Clipboard); }

    void theStatesOfASearchAndAnOpenedHit()
    {
        DictionaryScreenRig rig;
        fillDictionary(rig);
        Screen screen(rig);
        // Empty field: nothing below the search block, nothing sent.
        QCOMPARE(screen.below(), QString());
        QCOMPARE(requestsBeforeSentinel(*rig.service), 0);

        // Typed, not yet answered: the grammar block says it found nothing;
        // "Готово." makes no status card of the dictionary block.
        screen.type(QStringLiteral("犬"));
        QCOMPARE(rig.model->manualQuery(), QStringLiteral("犬"));
        QCOMPARE(rig.model->status(), ready);
        QCOMPARE(screen.below(), QStringLiteral("grammar"));
        QVERIFY(screen.view->grammarView()->emptyLabel()->isVisibleTo(screen.view));

        // Hits found: the hit list and the grammar points; the count status shows nowhere.
        rig.clock.advance(350ms);
        QTRY_COMPARE_WITH_TIMEOUT(rig.model->status(), QStringLiteral("Найдено 2"), kNetworkWait);
        QTRY_COMPARE_WITH_TIMEOUT(screen.view->grammarView()->rows().size(), 1, kNetworkWait);
        QCOMPARE(screen.below(), QStringLiteral("grammar hits"));
        QCOMPARE(hitWords(*screen.view), (QStringList{"犬", "子犬"}));
        QVERIFY(!screen.shownTexts().contains(QStringLiteral("Найдено 2")));

        // Hit opened, lookup running: the list goes at once; the captured line,
        // the back button and the lookup's status show.
        rig.overrides[QStringLiteral("lookup:犬")] =
            StandInResponse::json(compactJSON({{QStringLiteral("query"), QStringLiteral("犬")},
                                               {QStringLiteral("hit"), rig.entries.value(QStringLiteral("犬"))}}))
                .heldUntilReleased();
        const int held = int(rig.service->requestCount());
        DictionaryHitRow* dog = screen.view->hitList()->rows().value(0);
        QVERIFY(dog);
        QTest::mouseClick(dog, Qt::LeftButton, {}, QPoint(dog->width() - 40, dog->height() / 2));
        QVERIFY(rig.model->dictionaryResults().isEmpty());
        QVERIFY(!screen.view->hitList()->isVisibleTo(screen.view));
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        QCOMPARE(rig.model->status(), QStringLiteral("Ищу 犬…"));
        QCOMPARE(screen.below(), QStringLiteral("grammar line:Ввод вручную: 犬 back lookup-status:Ищу 犬…"));
        QCOMPARE(screen.view->capturedTextSymbol()->symbolName(), QStringLiteral("keyboard"));

        // Entry found: the lookup cards in sections, the back button.
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(rig.model->lookupResult() && rig.model->lookupResult()->hit, kNetworkWait);
        QTRY_COMPARE_WITH_TIMEOUT(screen.below(), QStringLiteral("grammar back cards:1"), kNetworkWait);
        QCOMPARE(screen.view->lookupCards().value(0)->hit().jp, QStringLiteral("犬"));
        // The grammar block shows the points kept or found, or says there are none.
        GrammarResultsView* grammar = screen.view->grammarView();
        QCOMPARE(grammar->rows().size() + (grammar->emptyLabel()->isVisibleTo(grammar) ? 1 : 0), 1);
        for (GrammarResultRow* row : grammar->rows())
            QVERIFY(row->isVisibleTo(grammar));
        QVERIFY(screen.view->lookupSections()->isVisibleTo(screen.view));
        QVERIFY(held < rig.service->requestCount());

        // Back to the hits: the list, the grammar points and the count return; the back button goes.
        QTest::mouseClick(screen.view->backButton(), Qt::LeftButton);
        QCOMPARE(screen.below(), QStringLiteral("grammar hits"));
        QCOMPARE(hitWords(*screen.view), (QStringList{"犬", "子犬"}));
        QCOMPARE(screen.view->grammarView()->rows().size(), 1);
        QCOMPARE(rig.model->status(), QStringLiteral("Найдено 2"));

        // Opened, nothing found: the captured line, the back button and the status card.
        DictionaryHitRow* puppy = screen.view->hitList()->rows().value(1);
        QVERIFY(puppy);
        QTest::mouseClick(puppy, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(rig.model->status(), notFound, kNetworkWait);
        QTRY_COMPARE_WITH_TIMEOUT(screen.below(),
                                  QStringLiteral("grammar line:Ввод вручную: 子犬 back lookup-status:") + notFound, kNetworkWait);

        // Emptying the field removes the list, the grammar block and the opened entry at once; no search starts.
        const qsizetype before = requestsBeforeSentinel(*rig.service);
        screen.type(QString());
        QCOMPARE(rig.model->manualQuery(), QString());
        QCOMPARE(screen.below(), QString());
        QCOMPARE(rig.model->status(), ready);
        rig.clock.advance(1s);
        QCOMPARE(requestsBeforeSentinel(*rig.service), before + 1); // the earlier sentinel only
    }

    void noHitsAndFailuresShowTheirStatus_data()
    {
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QString>("card");
        QTest::newRow("no hits") << 200 << notFound;
        QTest::newRow("a failed search") << 500 << QString();
    }
    void noHitsAndFailuresShowTheirStatus()
    {
        QFETCH(int, httpStatus);
        QFETCH(QString, card);
        DictionaryScreenRig rig;
        if (httpStatus != 200)
            rig.overrides[QStringLiteral("dict:鳥")] = StandInResponse::json("{\"message\":\"Сервер занят\"}", httpStatus);
        Screen screen(rig);
        screen.type(QStringLiteral("鳥"));
        rig.clock.advance(350ms);
        QTRY_VERIFY_WITH_TIMEOUT(rig.model->status() != ready, kNetworkWait);
        const QString status = rig.model->status();
        if (!card.isEmpty())
            QCOMPARE(status, card);
        else
            QVERIFY2(status.contains(QStringLiteral("Сервер занят")) || status.contains(QStringLiteral("500")),
                     qPrintable(status));
        QTRY_COMPARE_WITH_TIMEOUT(screen.below(), QStringLiteral("grammar status:") + status, kNetworkWait);
    }

    void aFieldOfSpacesCountsAsEmpty()
    {
        DictionaryScreenRig rig;
        Screen screen(rig);
        screen.type(QStringLiteral("   "));
        QCOMPARE(rig.model->manualQuery(), QStringLiteral("   "));
        // The clipboard is empty: its message reaches `status` too, yet with
        // nothing typed no block shows it; it stands under the search row.
        QTest::mouseClick(screen.view->clipboardButton(), Qt::LeftButton);
        const QString empty = QStringLiteral("В буфере обмена нет текста. Скопируйте слово или фразу.");
        QTRY_COMPARE_WITH_TIMEOUT(rig.model->status(), empty, kNetworkWait);
        QVERIFY(screen.view->clipboardErrorLabel()->isVisibleTo(screen.view));
        QCOMPARE(screen.view->clipboardErrorLabel()->text(), empty);
        QCOMPARE(screen.below(), QString());
        rig.clock.advance(1s);
        QCOMPARE(requestsBeforeSentinel(*rig.service), 0);
    }

    void readyMakesACardOnlyInTheLookupBlock()
    {
        DictionaryScreenRig rig;
        Screen screen(rig);
        KorvanelModelTestPeer peer(*rig.model);
        // The dictionary block: a query, nothing captured, "Готово.".
        screen.type(QStringLiteral("鳥"));
        QCOMPARE(rig.model->status(), ready);
        QCOMPARE(screen.view->dictionaryBlock(), MiningModuleView::DictionaryBlock::nothing);
        // The lookup block: a capture without a hit; whatever the status, it shows.
        peer.capturedText = CapturedText{QStringLiteral("鳥"), CapturedText::Source::accessibility, std::nullopt};
        Q_EMIT rig.model->capturedTextChanged();
        QCOMPARE(screen.view->lookupBlock(), MiningModuleView::LookupBlock::statusCard);
        QCOMPARE(screen.below(), QStringLiteral("grammar line:Выделение: 鳥 lookup-status:") + ready);
        QCOMPARE(screen.view->capturedTextSymbol()->symbolName(), QStringLiteral("text.cursor"));
    }

    void theClipboardIsLookedUpOnceWhileTheModelIsBusy()
    {
        DictionaryScreenRig rig;
        const QJsonObject cat = lookupEntry(QStringLiteral("猫"), QStringLiteral("ねこ"), QStringLiteral("кошка"), 1450);
        rig.entries[QStringLiteral("猫")] = cat;
        rig.overrides[QStringLiteral("ws:猫")] =
            StandInResponse::json(compactJSON({{QStringLiteral("queries"), QJsonArray{QStringLiteral("猫")}},
                                               {QStringLiteral("hits"), QJsonObject{{QStringLiteral("猫"), cat}}}}))
                .heldUntilReleased();
        Screen screen(rig);
        QVERIFY(screen.view->clipboardButton()->isEnabled());
        QCOMPARE(screen.view->clipboardButton()->text(), QStringLiteral("Из буфера обмена"));
        QCOMPARE(screen.view->clipboardButton()->toolTip(), QStringLiteral("Найти слова из скопированного текста."));
        QGuiApplication::clipboard()->setText(QStringLiteral("猫"), QClipboard::Clipboard);

        QTest::mouseClick(screen.view->clipboardButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        QVERIFY(rig.model->isWorking());
        QVERIFY(!screen.view->clipboardButton()->isEnabled());
        // The text reached the field; the lookup is running.
        QCOMPARE(screen.view->searchField()->text(), QStringLiteral("猫"));
        QCOMPARE(screen.below(), QStringLiteral("grammar line:Буфер обмена: 猫 lookup-status:Ищу 猫…"));
        QCOMPARE(screen.view->capturedTextSymbol()->symbolName(), QStringLiteral("doc.on.clipboard"));
        QTest::mouseClick(screen.view->clipboardButton(), Qt::LeftButton); // disabled: nothing happens
        screen.view->lookUpClipboard();                                    // and the action itself refuses
        QCOMPARE(rig.model->clipboardMiningError(), std::nullopt);

        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->isWorking(), kNetworkWait);
        QVERIFY(screen.view->clipboardButton()->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(screen.below(), QStringLiteral("grammar cards:1"), kNetworkWait);
        // One lookup of the clipboard text, and no search of the field on top of it.
        QCoreApplication::processEvents();
        rig.clock.advance(1s);
        (void)requestsBeforeSentinel(*rig.service);
        QCOMPARE(rig.log().filter(QStringLiteral("ws:猫")).size(), 1);
        QCOMPARE(rig.log().filter(QStringLiteral("dict:猫")).size(), 1);
        QCOMPARE(rig.log().filter(QStringLiteral("grammar:猫")).size(), 1);
        QCOMPARE(rig.model->status(), QStringLiteral("Результат готов."));
    }

    void theHintFollowsTheHotKey()
    {
        DictionaryScreenRig rig;
        Screen screen(rig);
        QCOMPARE(screen.view->hintLabel()->text(),
                 QStringLiteral("Совет: выделите текст в любом приложении и нажмите Ctrl+Alt+N для быстрого поиска."));
        rig.model->updateGlobalShortcut(10, 0x1300);
        QCOMPARE(
            screen.view->hintLabel()->text(),
            QStringLiteral("Совет: выделите текст в любом приложении и нажмите Ctrl+Shift+Super+Key 10 для быстрого поиска."));
        rig.model->updateGlobalShortcut(49, 0x800);
        QCOMPARE(screen.view->hintLabel()->text(),
                 QStringLiteral("Совет: выделите текст в любом приложении и нажмите Alt+Space для быстрого поиска."));
    }

    void theFilterOfTheSingleCardAndOfTheLookupSections()
    {
        DictionaryScreenRig rig;
        rig.entries[QStringLiteral("猫舌")] =
            lookupEntry(QStringLiteral("猫舌"), QStringLiteral("ねこじた"), QStringLiteral("не выносящий горячего"));
        Screen screen(rig);
        QGuiApplication::clipboard()->setText(QStringLiteral("猫舌"), QClipboard::Clipboard);
        QTest::mouseClick(screen.view->clipboardButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.model->isWorking(), kNetworkWait);
        QTRY_COMPARE_WITH_TIMEOUT(screen.below(), QStringLiteral("grammar cards:1"), kNetworkWait);

        // Only frequent words: the word without frequency data leaves the sections
        // and the single card; the capture's status card shows instead.
        rig.settings->set(QStringLiteral("searchFrequencyFilter"), QStringLiteral("onlyFrequent"));
        QVERIFY(screen.view->resultSections().isEmpty());
        QCOMPARE(screen.view->lookupBlock(), MiningModuleView::LookupBlock::statusCard);
        QCOMPARE(screen.below(), QStringLiteral("grammar lookup-status:") + rig.model->status());
        // A text that names no filter is "frequentFirst".
        rig.settings->set(QStringLiteral("searchFrequencyFilter"), QStringLiteral("frequentOnly"));
        QCOMPARE(screen.view->frequencyFilter(), SearchFrequencyFilter::frequentFirst);
        QCOMPARE(screen.below(), QStringLiteral("grammar cards:1"));
    }

    void aCapturedTextShowsAtMostTwoLines()
    {
        DictionaryScreenRig rig;
        Screen screen(rig);
        rig.window.resize(420, 900);
        KorvanelModelTestPeer peer(*rig.model);
        const QString longText = QStringLiteral("長い文章です。").repeated(40);
        peer.capturedText = CapturedText{longText, CapturedText::Source::screenOCR, std::nullopt};
        Q_EMIT rig.model->capturedTextChanged();
        QCoreApplication::processEvents();
        KorvanelLabel* line = screen.view->capturedTextLabel();
        QVERIFY(line->isVisibleTo(screen.view));
        QCOMPARE(line->text(), QStringLiteral("OCR экрана: ") + longText); // the whole text; the label cuts it
        QCOMPARE(line->lineLimit(), 2);
        QCOMPARE(line->shownLineCount(line->contentsRect().width()), 2);
        QCOMPARE(screen.view->capturedTextSymbol()->symbolName(), QStringLiteral("viewfinder"));
    }

    void comingBackToTheModuleSendsNothing()
    {
        DictionaryScreenRig rig;
        fillDictionary(rig);
        Screen screen(rig);
        screen.type(QStringLiteral("犬"));
        rig.clock.advance(350ms);
        QTRY_COMPARE_WITH_TIMEOUT(hitWords(*screen.view), (QStringList{"犬", "子犬"}), kNetworkWait);
        const qsizetype sent = requestsBeforeSentinel(*rig.service);

        screen.view->hide(); // another module
        screen.view->show(); // and back
        QCoreApplication::processEvents();
        rig.clock.advance(1s);
        QCOMPARE(requestsBeforeSentinel(*rig.service), sent + 1);
        QCOMPARE(screen.below(), QStringLiteral("grammar hits"));
        QCOMPARE(screen.view->searchField()->text(), QStringLiteral("犬"));

        // A screen made anew (the window rebuilt) shows the same content and searches nothing either.
        delete screen.view;
        screen.view = new MiningModuleView(*rig.model, *rig.settings);
        rig.window.layout()->addWidget(screen.view);
        QCoreApplication::processEvents();
        rig.clock.advance(1s);
        QCOMPARE(requestsBeforeSentinel(*rig.service), sent + 2);
        QCOMPARE(screen.below(), QStringLiteral("grammar hits"));
        QCOMPARE(screen.view->searchField()->text(), QStringLiteral("犬"));
    }
};

QTEST_MAIN(DictionaryScreenTest)
#include "tst_dictionary_screen.moc"
