// One keystroke at the end of the card editor's back field holding 2,000
// user-perceived characters: the field's line fitting, the draft's
// validation (grapheme counts of front and back) and the submit button's
// state, beside the same keystroke in a bare QPlainTextEdit with the same
// text ("ratioToBare", goal at most 2).
//
//   CardEditorBackKeystroke   type "x" then Backspace in the back field
//   BarePlainTextReference    the same two keys in a bare QPlainTextEdit
//
// Run it inside tests/support/with-keyring.sh so the model's token read
// finds a Secret Service.

#include "BenchWidgetsMain.h"
#include "base/Clock.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "core/KorvanelModel.h"
#include "decks/DeckCardEditor.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextCursor>

#include <memory>

using namespace korvanel;

namespace {

// 2,000 characters: letters with combining marks and emoji with modifiers among plain letters.
QString backText()
{
    QString text;
    for (int i = 0; i < 2000; ++i)
        text += i % 10 == 0 ? QStringLiteral("e\u0301")
            : i % 10 == 5   ? QStringLiteral("\U0001F44D\U0001F3FD")
                            : QStringLiteral("я");
    return text;
}

struct Fixture {
    QTemporaryDir directory;
    SettingsStore settings{directory.filePath(QStringLiteral("settings.json"))};
    KeychainTokenStore tokenStore;
    std::unique_ptr<KorvanelModel> model;
    Fixture() { model = std::make_unique<KorvanelModel>(settings, Clock::system(), tokenStore); }
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

double& bareNanoseconds()
{
    static double value = 0;
    return value;
}

void press(QWidget* target, int key, const QString& text)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &up);
}

// Types "x" and deletes it again; nanoseconds per keystroke.
qint64 typeAndDelete(benchmark::State& state, QPlainTextEdit* edit)
{
    edit->moveCursor(QTextCursor::End);
    QElapsedTimer timer;
    qint64 total = 0;
    qint64 keys = 0;
    for (auto _ : state) {
        timer.start();
        press(edit, Qt::Key_X, QStringLiteral("x"));
        press(edit, Qt::Key_Backspace, QString());
        total += timer.nsecsElapsed();
        keys += 2;
    }
    return keys ? total / keys : 0;
}

void BarePlainTextReference(benchmark::State& state)
{
    QPlainTextEdit edit;
    edit.setPlainText(backText());
    edit.resize(532, 120);
    edit.show();
    const qint64 perKey = typeAndDelete(state, &edit);
    bareNanoseconds() = double(perKey);
    state.counters["usPerKey"] = double(perKey) / 1e3;
}

void CardEditorBackKeystroke(benchmark::State& state)
{
    Fixture& f = fixture();
    DeckCard card;
    card.cardId = QStringLiteral("c1");
    card.front = QStringLiteral("猫");
    card.back = backText();
    DeckCardEditor sheet(*f.model, QStringLiteral("deck"), card);
    sheet.resize(580, 700);
    sheet.show();
    auto* edit = qobject_cast<QPlainTextEdit*>(sheet.fields()[1]->editor());
    const qint64 perKey = typeAndDelete(state, edit);
    state.counters["usPerKey"] = double(perKey) / 1e3;
    if (bareNanoseconds() > 0)
        state.counters["ratioToBare"] = double(perKey) / bareNanoseconds();
}

} // namespace

BENCHMARK(BarePlainTextReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(CardEditorBackKeystroke)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    return korvanel::bench::runWidgetBenchmarks(argc, argv);
}
