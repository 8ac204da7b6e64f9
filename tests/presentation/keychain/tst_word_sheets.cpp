// The grammar and translation sheets against the sample account: the frame
// (buttons, busy state, Escape, height), loading with held answers, 404 and
// 500, an account switch during a load, the cloze practice with the answer
// sent as typed, retries, and the Markdown view's links and resources.

#include "WordViewsRig.h"

#include "presentation/EditorSheet.h"
#include "presentation/FuriganaText.h"
#include "presentation/GrammarDetailSheet.h"
#include "presentation/AddVocabularyToDeckSheet.h"
#include "presentation/MarkdownTextView.h"
#include "presentation/PhraseTranslation.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelLabel.h"

#include <QDesktopServices>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace korvanel;
using namespace korvanel::testing;

namespace {

// Sets only the slug and the title and leaves the other fields at their defaults. The slug is what
// matters: for te-shimau it is the last part of the path the sheet loads from.
GrammarPoint point(const QString& slug, const QString& title)
{
    GrammarPoint point;
    point.slug = slug;
    point.title = title;
    return point;
}

// The slug has to match the last part of teShimauPath below, because tests replace the answer on
// that path and expect the sheet for this point to receive it.
const GrammarPoint teShimau = point(QStringLiteral("te-shimau"), QStringLiteral("〜てしまう"));
const QByteArray teShimauPath = "/api/v1/grammar/te-shimau";

QString shown(const KorvanelLabel* label)
{
    return label->text();
}

// Replaces the field's text as an input method commits Japanese text.
void type(EditorField* field, const QString& text)
{
    // Only for fields whose editor is a QLineEdit. For any other editor class qobject_cast gives
    // null, and the result is used unchecked.
    auto* edit = qobject_cast<QLineEdit*>(field->editor());
    // With everything selected the commit replaces the old text. Without this it would be inserted
    // at the cursor, next to the previous answer.
    edit->selectAll();
    QInputMethodEvent commit;
    commit.setCommitString(text);
    // sendEvent() delivers before it returns, so callers can check the field and the buttons right
    // after type() without waiting.
    QCoreApplication::sendEvent(edit, &commit);
}

} // namespace

// Records the links handed to the desktop, by scheme.
class LinkCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    // QDesktopServices finds this slot by the name "open" passed to setUrlHandler(), so it must
    // stay a slot with that name that takes one QUrl.
    void open(const QUrl& url) { opened.append(url); }
};

// Tests that need the account or a window make their own WordViewsRig first and their sheets after
// it. Locals are destroyed in reverse order, so a sheet goes while the model, settings and window
// it was given still exist. Answers arrive through the event loop: checks directly after a call
// see the loading state, and the QTRY macros wait for the outcome.
class WordSheetsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void editorFrameFollowsBusyAndSubmit()
    {
        WordViewsRig rig;
        auto* content = new QWidget;
        // A fixed height makes the scroll area's height predictable: 200 for the content plus 24
        // while no error is shown.
        content->setFixedHeight(200);
        EditorSheet sheet(QStringLiteral("Перевод реплики"), QStringLiteral("Повторить"), content);
        sheet.present(&rig.window);
        QCOMPARE(sheet.width(), EditorSheet::sheetWidth);
        // Without a submit handler there is nothing to confirm or cancel, so the submit button is
        // hidden and the other button offers to close.
        QVERIFY(!sheet.submitButton()->isVisible());
        QCOMPARE(sheet.closeButton()->title().source, QStringLiteral("Закрыть"));

        int submits = 0;
        // Setting a handler on a sheet that is already open must show the button and change the
        // other title at once, without presenting again.
        sheet.setSubmit([&] { ++submits; });
        QVERIFY(sheet.submitButton()->isVisible());
        QCOMPARE(sheet.closeButton()->title().source, QStringLiteral("Отмена"));
        sheet.submitButton()->click();
        QCOMPARE(submits, 1);
        sheet.setCanSubmit(false);
        QVERIFY(!sheet.submitButton()->isEnabled());

        // Busy: content and buttons off, Escape and outside clicks do nothing.
        sheet.setCanSubmit(true);
        // Submitting was allowed again just before, so a disabled submit button below can come
        // only from the busy state.
        sheet.setBusy(true);
        QVERIFY(!content->isEnabled());
        QVERIFY(!sheet.submitButton()->isEnabled());
        QVERIFY(!sheet.closeButton()->isEnabled());
        QVERIFY(!sheet.dismissesOnOutsideClick());
        sheet.closeButton()->setFocus();
        QTest::keyClick(sheet.closeButton(), Qt::Key_Escape);
        QVERIFY(sheet.isPresented());

        // The error is plain text and counts towards the height.
        sheet.setBusy(false);
        // The new height may settle only after pending events have run, so this compare polls. The
        // same holds for the two height checks that follow.
        QTRY_COMPARE(sheet.scrollArea()->height(), 200 + 24);
        sheet.setError(QStringLiteral("<b>сбой</b>"));
        QCOMPARE(sheet.errorLabel()->textFormat(), Qt::PlainText);
        QTRY_VERIFY(sheet.scrollArea()->height() > 200 + 24);
        // At 900 the content alone is meant to exceed the limit, so the area stops at
        // maximumAreaHeight however much the error line adds.
        content->setFixedHeight(900);
        QTRY_COMPARE(sheet.scrollArea()->height(), EditorSheet::maximumAreaHeight);

        // The same key on the same button did nothing while the sheet was busy. That it closes the
        // sheet now shows that the busy state was what held it.
        QTest::keyClick(sheet.closeButton(), Qt::Key_Escape);
        QVERIFY(!sheet.isPresented());
    }

    void grammarSheetLoadsAndPractises()
    {
        WordViewsRig rig;
        GrammarDetailSheet sheet(*rig.model, *rig.settings, teShimau);
        sheet.present(&rig.window);
        // No waiting macro has run yet, so this is the state while the point is loading. A grammar
        // sheet has no submit button then or later.
        QVERIFY(sheet.progress()->isVisible());
        QVERIFY(!sheet.hasSubmit());
        // The wait is on detail(), because the explanation, the exercises and the first question
        // checked below are filled from it.
        QTRY_VERIFY_WITH_TIMEOUT(sheet.detail().has_value(), kNetworkWait);
        QVERIFY(!sheet.progress()->isVisible());
        QVERIFY(!sheet.error());
        QVERIFY(sheet.explanation());
        QVERIFY(sheet.explanation()->toPlainText().contains(QStringLiteral("〜ちゃう")));
        QCOMPARE(sheet.exercises().size(), 3); // the fourth example marks nothing
        // The marked answer しまった is cut out and replaced by three full-width low lines. The ruby
        // groups keep their markup, so their readings can still be shown with the question.
        QCOMPARE(sheet.question()->value(), QStringLiteral("{宿題|しゅくだい}を{全部|ぜんぶ}やって＿＿＿。"));

        // Blank answers cannot be checked; the answer goes as typed.
        QVERIFY(!sheet.checkButton()->isEnabled());
        type(sheet.answerField(), QStringLiteral("   "));
        QVERIFY(!sheet.checkButton()->isEnabled());
        type(sheet.answerField(), QStringLiteral(" しまった "));
        QVERIFY(sheet.checkButton()->isEnabled());
        sheet.checkButton()->click();
        // Seen before the reply can arrive: from the click until the verdict both the field and
        // the button are off, so the text cannot change under a running check.
        QVERIFY(!sheet.answerField()->isEnabled());
        QVERIFY(!sheet.checkButton()->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(sheet.result().has_value(), kNetworkWait);
        // The body carries the typed text and the expected answer side by side. The spaces around
        // " しまった " are passed on, and the answer still counts as right.
        const QJsonObject sent = rig.lastBody("/api/v1/grammar/check");
        QCOMPARE(sent.value(QStringLiteral("input")).toString(), QStringLiteral(" しまった "));
        QCOMPARE(sent.value(QStringLiteral("answer")).toString(), QStringLiteral("しまった"));
        QCOMPARE(shown(sheet.verdictLabel()), QStringLiteral("Верно"));
        QVERIFY(sheet.verdictLabel()->isVisible());
        QVERIFY(sheet.answerField()->isEnabled());

        // Typing after a verdict hides it at once.
        QTest::keyClick(sheet.answerField()->editor(), Qt::Key_Backspace);
        // Backspace removed only the trailing space, so the word itself is unchanged. The verdict
        // goes all the same, because it belongs to the exact text that was sent.
        QVERIFY(!sheet.result());
        QVERIFY(!sheet.verdictLabel()->isVisible());

        // Three exercises: three steps come back to the first, each empty.
        for (int step = 1; step <= 3; ++step) {
            sheet.nextButton()->click();
            // Steps 1, 2 and 3 give the indices 1, 2 and 0.
            QCOMPARE(sheet.exampleIndex(), step % 3);
            // The sheet's own input and the field's text are checked separately. If either kept
            // the old answer, it would carry over to the next exercise.
            QCOMPARE(sheet.input(), QString());
            QCOMPARE(sheet.answerField()->text(), QString());
        }

        // A wrong answer and a check the service fails.
        type(sheet.answerField(), QStringLiteral("しまう"));
        // The loop ended on the first exercise, so しまう is compared with しまった. check() is called
        // directly here and needs no click.
        sheet.check();
        QTRY_VERIFY_WITH_TIMEOUT(sheet.result().has_value(), kNetworkWait);
        QCOMPARE(shown(sheet.verdictLabel()), QStringLiteral("Попробуйте ещё раз"));
        // Only checks sent from here on get the 500; the wrong answer above was still judged by
        // the sample service.
        rig.service->route("POST", "/api/v1/grammar/check", StandInResponse::json("{\"message\":\"сбой\"}", 500));
        type(sheet.answerField(), QStringLiteral("しまい"));
        sheet.check();
        // A failed check must leave an error and no verdict, and must switch the button back on so
        // that the same answer can be sent again.
        QTRY_VERIFY_WITH_TIMEOUT(sheet.error().has_value(), kNetworkWait);
        QVERIFY(!sheet.result());
        QVERIFY(sheet.errorLabel()->isVisible());
        QVERIFY(sheet.checkButton()->isEnabled());
    }

    // Escape closes a sheet wherever the focus is inside it: in the answer
    // field, on a button, or in a field of an editor sheet; a busy sheet
    // stays.
    void escapeClosesTheSheetWhateverHasFocus()
    {
        WordViewsRig rig;
        // A widget has the focus only while its window is active, so the focus checks below would
        // time out without this.
        rig.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&rig.window));
        GrammarDetailSheet sheet(*rig.model, *rig.settings, teShimau);
        sheet.present(&rig.window);
        QTRY_VERIFY_WITH_TIMEOUT(sheet.detail().has_value(), kNetworkWait);
        QWidget* answer = sheet.answerField()->editor();
        answer->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(answer->hasFocus());
        // With text in the field, Escape must still close the sheet and not be used up by the
        // editor.
        type(sheet.answerField(), QStringLiteral("しまった"));
        QTest::keyClick(answer, Qt::Key_Escape);
        QVERIFY(!sheet.isPresented());

        auto* field = new EditorField(QStringLiteral("Перевод"), false);
        auto* multiline = new EditorField(QStringLiteral("Заметка"), true);
        auto* content = new QWidget;
        // Widgets added to this layout become children of content, so both fields travel with it
        // into the sheet.
        auto* column = new QVBoxLayout(content);
        column->addWidget(field);
        column->addWidget(multiline);
        EditorSheet editor(QStringLiteral("Перевод реплики"), QStringLiteral("Сохранить"), content);
        // The empty handler is there to make the submit button visible, since a hidden button
        // could not take the focus in the loop.
        editor.setSubmit([] {});
        // The cast gives the braced list a single element type, which the loop needs to deduce it.
        // One sheet is presented and dismissed three times, so presenting again after a dismissal
        // is covered too.
        for (QWidget* focus : {field->editor(), multiline->editor(), static_cast<QWidget*>(editor.submitButton())}) {
            editor.present(&rig.window);
            QVERIFY(editor.isPresented());
            focus->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(focus->hasFocus());
            editor.setBusy(true);
            // The busy sheet has disabled the widget, but the key is still sent to it directly, so
            // the sheet itself has to refuse.
            QTest::keyClick(focus, Qt::Key_Escape);
            QVERIFY(editor.isPresented()); // busy: it stays
            editor.setBusy(false);
            // Disabling a widget takes its focus away, so the focus is given back before the
            // second Escape.
            focus->setFocus(Qt::TabFocusReason);
            QTest::keyClick(focus, Qt::Key_Escape);
            // The class name tells which of the three widgets failed, as they all share this line.
            QVERIFY2(!editor.isPresented(), focus->metaObject()->className());
        }

        // A focus left behind the sheet (a control inside it was disabled)
        // does not keep Escape from it; of two stacked sheets the top one
        // closes first.
        auto* behind = new QLineEdit(&rig.window);
        // A child added to a window that is already shown stays hidden until it is shown itself,
        // and a hidden widget takes no focus.
        behind->show();
        EditorSheet above(QStringLiteral("Перевод реплики"), QString(), new QWidget);
        editor.present(&rig.window);
        above.present(&rig.window);
        // Both sheets were presented on the same window, yet the second one hangs on the first.
        // This link gives the stack its order.
        QCOMPARE(above.sheetParent(), &editor);
        behind->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY(behind->hasFocus());
        // The field is a child of neither sheet, so the key cannot reach them by passing up
        // through parents. The first Escape closes above and the second closes editor.
        QTest::keyClick(behind, Qt::Key_Escape);
        QVERIFY(!above.isPresented());
        QVERIFY(editor.isPresented());
        QTest::keyClick(behind, Qt::Key_Escape);
        QVERIFY(!editor.isPresented());
    }

    // A sheet sits centred in its window and never leaves it: from the
    // mining panel's least width to a wide screen, low and high, with little
    // and with too much content; its title and buttons stay whole inside it.
    void sheetsFitTheirWindow_data()
    {
        QTest::addColumn<QSize>("host");
        QTest::addColumn<int>("contentHeight");
        // Five window sizes with two content heights give ten rows. At 620x300 even the small
        // content meets a low window.
        for (const QSize host : {QSize(620, 520), QSize(700, 720), QSize(1024, 768), QSize(1920, 1080), QSize(620, 300)}) {
            for (const int content : {120, 900}) {
                const QByteArray name = QByteArray::number(host.width()) + "x" + QByteArray::number(host.height()) + ", "
                    + QByteArray::number(content) + " high";
                // The values must follow the order of the columns, and the column names must match
                // the variables fetched in the test.
                QTest::newRow(name.constData()) << host << content;
            }
        }
    }
    void sheetsFitTheirWindow()
    {
        QFETCH(QSize, host);
        QFETCH(int, contentHeight);
        WordViewsRig rig;
        rig.window.resize(host);
        // The window system may carry out a resize later, so the sheet is presented only once the
        // window really has the size of the row.
        QTRY_COMPARE(rig.window.size(), host);
        auto* content = new QWidget;
        content->setFixedHeight(contentHeight);
        EditorSheet sheet(QStringLiteral("Перевод реплики"), QStringLiteral("Сохранить"), content);
        sheet.setSubmit([] {});
        sheet.present(&rig.window);
        // The false argument lets edges touch, so a sheet that fills its window to the border
        // still counts as inside.
        const auto inside = [](const QRect& outer, const QRect& inner) { return outer.contains(inner, false); };
        // A button may sit in a nested widget, where its own geometry is relative to that parent.
        // Mapping to the sheet makes it comparable with the sheet's rectangle.
        const auto inSheet = [&](const QWidget* child) { return QRect(child->mapTo(&sheet, QPoint(0, 0)), child->size()); };
        // The rectangles are read again on each call, because the QTRY macros call this repeatedly
        // while the layout settles.
        const auto fits = [&] {
            const QRect window = rig.window.rect();
            const QRect frame = sheet.geometry();
            const QRect own = sheet.rect();
            // One pixel of tolerance covers integer centres: a frame 100 wide in a window 621 wide
            // starts at 260 and has its centre at 309, while the window's is 310. The size hints
            // make sure that no button is squeezed below the width its title needs.
            return inside(window, frame) && std::abs(frame.center().x() - window.center().x()) <= 1
                && std::abs(frame.center().y() - window.center().y()) <= 1 && inside(own, inSheet(sheet.submitButton()))
                && inside(own, inSheet(sheet.closeButton()))
                && sheet.submitButton()->width() >= sheet.submitButton()->sizeHint().width()
                && sheet.closeButton()->width() >= sheet.closeButton()->sizeHint().width();
        };
        QTRY_VERIFY2(fits(),
                     qPrintable(QStringLiteral("sheet %1,%2 %3x%4 in %5x%6")
                                    .arg(sheet.x())
                                    .arg(sheet.y())
                                    .arg(sheet.width())
                                    .arg(sheet.height())
                                    .arg(rig.window.width())
                                    .arg(rig.window.height())));
        // The sheet has its standard width if the window offers that much room, and otherwise
        // exactly the room that is left.
        QCOMPARE(sheet.width(), std::min(EditorSheet::sheetWidth, KorvanelSheet::room(&rig.window).width()));
        // Too much content scrolls inside the sheet.
        if (contentHeight > sheet.scrollArea()->height())
            QVERIFY(sheet.scrollArea()->verticalScrollBar()->maximum() > 0);

        // The window narrows and grows again: the sheet follows.
        rig.window.resize(host.width() - 100, host.height());
        QTRY_VERIFY(fits());
        rig.window.resize(host);
        QTRY_VERIFY(fits());
        // Being narrowed must leave no trace: back at the first size, the sheet has the same width
        // as when it was presented.
        QTRY_COMPARE(sheet.width(), std::min(EditorSheet::sheetWidth, KorvanelSheet::room(&rig.window).width()));

        // The deck chooser's sheet too.
        sheet.dismiss();
        // QVERIFY leaves the test when the lookup finds nothing, so the hit can be dereferenced
        // below.
        const std::optional<LookupHit> hit = rig.lookUp(QStringLiteral("橋"));
        QVERIFY(hit);
        // The caller owns the sheet that makeSheet() returns. Held here, it is destroyed before
        // the rig and its window.
        std::unique_ptr<KorvanelSheet> chooser(AddVocabularyToDeckSheet::makeSheet(*rig.model, *hit));
        chooser->present(&rig.window);
        QTRY_VERIFY(inside(rig.window.rect(), chooser->geometry()));
        auto* view = qobject_cast<AddVocabularyToDeckSheet*>(chooser->content());
        QVERIFY(view);
        QTRY_VERIFY(inside(chooser->rect(),
                           QRect(view->cancelButton()->mapTo(chooser.get(), QPoint(0, 0)), view->cancelButton()->size())));
    }

    void grammarSheetWithOneExerciseCannotAdvance()
    {
        WordViewsRig rig;
        // With a single exercise the next step would lead from index 0 back to 0, so the button is
        // off.
        GrammarDetailSheet sheet(*rig.model, *rig.settings, point(QStringLiteral("tai"), QStringLiteral("〜たい")));
        sheet.present(&rig.window);
        QTRY_VERIFY_WITH_TIMEOUT(sheet.detail().has_value(), kNetworkWait);
        QCOMPARE(sheet.exercises().size(), 1);
        QVERIFY(!sheet.nextButton()->isEnabled());
    }

    void grammarLoadFailuresShowOnlyTheError_data()
    {
        QTest::addColumn<int>("status");
        // Both statuses expect the same outcome: a point that does not exist gets no special
        // treatment.
        QTest::newRow("404") << 404;
        QTest::newRow("500") << 500;
    }

    void grammarLoadFailuresShowOnlyTheError()
    {
        QFETCH(int, status);
        WordViewsRig rig;
        // The route is replaced before the sheet exists, so its first request already meets the
        // failure.
        rig.service->route("GET", teShimauPath, StandInResponse::json("{\"message\":\"Точка не найдена\"}", status));
        GrammarDetailSheet sheet(*rig.model, *rig.settings, teShimau);
        sheet.present(&rig.window);
        QTRY_VERIFY_WITH_TIMEOUT(sheet.error().has_value(), kNetworkWait);
        QVERIFY(!sheet.progress()->isVisible());
        QVERIFY(!sheet.detail());
        QVERIFY(!sheet.explanation());
        QVERIFY(sheet.errorLabel()->isVisible());
        QVERIFY(!sheet.hasSubmit()); // no retry: close and open again
    }

    void grammarLoadEndsWithTheSheetOrTheAccount()
    {
        WordViewsRig rig;
        // A complete, valid answer: if it were applied after the account switch, detail() would be
        // set and the test would notice.
        const QByteArray detail = "{\"point\":{\"slug\":\"te-shimau\",\"title\":\"〜てしまう\"},\"examples\":[]}";
        rig.service->route("GET", teShimauPath, StandInResponse::json(detail).heldUntilReleased());
        {
            // Closing while loading: the held reply is dropped by the client.
            auto* sheet = new GrammarDetailSheet(*rig.model, *rig.settings, teShimau);
            sheet->present(&rig.window);
            // Once the service holds the request, the load is certainly under way, so the deletion
            // hits it in the middle and not before it was sent.
            QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
            delete sheet;
            // The count must be back at 0 before the second sheet loads, or the next wait for 1
            // could be met by the first request.
            QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 0, kNetworkWait);
        }
        // An account switch during the load: nothing is set.
        GrammarDetailSheet sheet(*rig.model, *rig.settings, teShimau);
        sheet.present(&rig.window);
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        // The order matters: the account goes first and the reply is let out afterwards, so it
        // arrives for an account that is no longer signed in.
        rig.model->signOut();
        rig.service->releaseAll();
        // Indices start at 0, so the newest request is the count minus one. Its outcome is awaited
        // because the sheet itself should show no change to wait for.
        const int settled = rig.service->requestCount();
        QTest::qWait(0);
        QTRY_VERIFY_WITH_TIMEOUT(rig.service->outcome(settled - 1) != StandInService::Outcome::pending, kNetworkWait);
        // Runs whatever the client has already received, so that a late update would show before
        // the checks.
        QCoreApplication::processEvents();
        QVERIFY(!sheet.detail());
        QVERIFY2(!sheet.error(), qPrintable(sheet.error().value_or(QString())));
        QVERIFY(!sheet.errorLabel()->isVisible());
    }

    void markdownOpensOnlyHttpsAndLoadsNothing()
    {
        // All five schemes lead to the catcher, so a link that is wrongly let through is recorded
        // here and does not start a desktop program.
        LinkCatcher catcher;
        for (const char* scheme : {"https", "http", "file", "javascript", "korvanel"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "open");
        MarkdownTextView view;
        view.setMarkdownText(QStringLiteral("*a* <b>b</b> <img src=\"file:///etc/hostname\"> ![x](file:///etc/hostname)"));
        QVERIFY(view.toPlainText().contains(QStringLiteral("<b>b</b>"))); // HTML is text
        // The image is asked for in two ways: through the document, which can turn to its browser,
        // and from the view directly. The file usually exists on Linux, so an invalid result there
        // means a refusal and not a missing file.
        QVERIFY(!view.document()->resource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///etc/hostname"))).isValid());
        QVERIFY(!view.loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("file:///etc/hostname"))).isValid());
        // With this property on, QTextBrowser would hand links to the desktop by itself, past the
        // view's own choice.
        QVERIFY(!view.openExternalLinks());

        // The last link has the right scheme but no host, so the scheme alone is not enough. Plain
        // http is refused as well.
        for (const char* link :
             {"file:///etc/passwd", "javascript:alert(1)", "korvanel://open", "http://example.com/", "https:relative"})
            Q_EMIT view.anchorClicked(QUrl(QString::fromLatin1(link)));
        QVERIFY(catcher.opened.isEmpty());
        Q_EMIT view.anchorClicked(QUrl(QStringLiteral("https://example.com/grammar")));
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://example.com/grammar"))});
        // URL handlers belong to the whole process, while the catcher is a local of this test, so
        // they are removed before it goes.
        for (const char* scheme : {"https", "http", "file", "javascript", "korvanel"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    void translationSheetTranslatesAndRetries()
    {
        WordViewsRig rig;
        // The first answer has to fail, because the submit button appears only after an error, as
        // the retry.
        rig.service->route("POST", "/api/v1/translate", StandInResponse::json("{\"message\":\"сбой\"}", 500));
        PhraseTranslationSheet sheet(*rig.model, QStringLiteral(" 猫が好き "));
        sheet.present(&rig.window);
        QVERIFY(sheet.progress()->isVisible());
        QVERIFY(!sheet.hasSubmit());
        QTRY_VERIFY_WITH_TIMEOUT(sheet.error().has_value(), kNetworkWait);
        // The line is sent with its outer spaces, exactly as the sheet was given it.
        QCOMPARE(rig.lastBody("/api/v1/translate").value(QStringLiteral("text")).toString(), QStringLiteral(" 猫が好き "));
        QVERIFY(sheet.hasSubmit());
        QVERIFY(sheet.submitButton()->isVisible());
        QCOMPARE(sheet.closeButton()->title().source, QStringLiteral("Отмена"));

        // The retry: the error and the retry button go at once.
        rig.service->route("POST", "/api/v1/translate",
                           StandInResponse::json("{\"ok\":true,\"text\":\"Я люблю кошек\"}").heldUntilReleased());
        // The second answer is held, so everything checked up to releaseAll() is the state while
        // the retry is running.
        sheet.submitButton()->click();
        QVERIFY(!sheet.error());
        QVERIFY(!sheet.hasSubmit());
        QVERIFY(sheet.progress()->isVisible());
        QCOMPARE(sheet.closeButton()->title().source, QStringLiteral("Закрыть"));
        sheet.retry(); // one translation at a time
        // The request must have arrived first; released too early, there would be nothing held to
        // let go.
        QTRY_COMPARE_WITH_TIMEOUT(rig.service->heldCount(), 1, kNetworkWait);
        rig.service->releaseAll();
        QTRY_VERIFY_WITH_TIMEOUT(sheet.translation().has_value(), kNetworkWait);
        QCOMPARE(*sheet.translation(), QStringLiteral("Я люблю кошек"));
        // One failed request and one retry. A third would mean that the extra retry() call had
        // gone through.
        QCOMPARE(rig.requestsFor("/api/v1/translate"), 2);
        QVERIFY(!sheet.error());
        QVERIFY(!sheet.progress()->isVisible());
        // Plain text keeps any markup in the service's answer from being interpreted.
        QCOMPARE(sheet.translationLabel()->textFormat(), Qt::PlainText);
    }

    void tooLongALineShowsTheRefusal()
    {
        WordViewsRig rig;
        // One character over the limit of 400. 猫 is a single UTF-16 unit, so units and characters
        // give the same count.
        PhraseTranslationSheet sheet(*rig.model, QString(401, QChar(u'猫')));
        sheet.present(&rig.window);
        QTRY_VERIFY(sheet.error().has_value());
        QVERIFY2(sheet.error()->contains(QStringLiteral("Выберите реплику до 400 символов.")), qPrintable(*sheet.error()));
        QVERIFY(sheet.hasSubmit());
        sheet.retry();
        QTRY_VERIFY(sheet.error().has_value());
        // The length is checked before anything is sent, on the first try and on the retry, so the
        // service sees no request.
        QCOMPARE(rig.requestsFor("/api/v1/translate"), 0);
    }

    void translationButtonOpensAFreshSheet()
    {
        WordViewsRig rig;
        // Spaces and a line feed count as no text, so there is nothing to translate and the button
        // is off.
        PhraseTranslationButton blank(*rig.model, QStringLiteral(" \n "), false, &rig.window);
        QVERIFY(!blank.isEnabled());
        PhraseTranslationButton compact(*rig.model, QStringLiteral("猫"), true, &rig.window);
        QVERIFY(compact.isEnabled());
        // The compact button has no title, so its meaning has to reach the user through the
        // accessible name and the tooltip.
        QVERIFY(compact.title().isEmpty());
        QCOMPARE(compact.accessibleName(), QStringLiteral("Перевести реплику"));
        QVERIFY2(compact.toolTip().contains(QStringLiteral("Перевести реплику")), qPrintable(compact.toolTip()));
        compact.show();
        compact.click();
        // A QPointer turns null when its object is destroyed, which makes the end of the first
        // sheet observable.
        QPointer<PhraseTranslationSheet> first = compact.sheet();
        QVERIFY(first);
        QTRY_VERIFY_WITH_TIMEOUT(first->translation().has_value(), kNetworkWait);
        QCOMPARE(*first->translation(), QStringLiteral("кошка"));
        first->closeButton()->click();
        // Closing must also delete the sheet, though perhaps not until events have run.
        QTRY_VERIFY(!first);
        // The first sheet is gone by now, so the sheet found after this click is a new one.
        compact.click();
        QVERIFY(compact.sheet());
        QVERIFY(compact.sheet()->isPresented());
    }
};

// Widgets need the QApplication this macro creates. The moc file is included below because classes
// with Q_OBJECT are defined in this source file.
QTEST_MAIN(WordSheetsTest)
#include "tst_word_sheets.moc"
