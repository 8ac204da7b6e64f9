// The deck detail screen over a cached deck of 5,000 cards: the first
// painted frame of the sheet (made, laid out and drawn once), and a full
// scroll of its tile grid with all 5,000 rows, one viewport at a time, each
// step drawn; beside a bare QListView in icon mode with the same rows and
// cell size. The goal is at most 1.5 times the bare view.

#include "BenchDeckCards.h"
#include "base/Clock.h"
#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "core/KorvanelModel.h"
#include "core/keychain/KorvanelModelTestPeer.h"
#include "deckviews/DeckCardGrid.h"
#include "deckviews/DeckDetailView.h"

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QScrollBar>
#include <QStringListModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace korvanel;

namespace {

constexpr int cardCount = 5'000;
const QSize windowSize(1000, 800);

struct Rig {
    QTemporaryDir dir;
    SettingsStore settings{dir.filePath(QStringLiteral("settings.json"))};
    KeychainTokenStore store; // no token: the model sends nothing here
    std::unique_ptr<KorvanelModel> model;
    Deck deck;
    QList<DeckCard> cards;

    Rig()
    {
        model = std::make_unique<KorvanelModel>(settings, Clock::system(), store);
        cards = bench::makeDeckCardsCache(1, cardCount).first();
        deck.id = QStringLiteral("big");
        deck.name = QStringLiteral("Большая колода");
        KorvanelModelTestPeer(*model).cachedDeckCardsByID().insert(deck.id, cards);
    }
};

Rig* rig = nullptr;

void render(QWidget& widget)
{
    QImage frame(widget.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&frame);
    widget.render(&painter);
}

// A full scroll: the view drawn at every viewport's height down to the end.
void scrollThrough(QAbstractItemView& view)
{
    QScrollBar* bar = view.verticalScrollBar();
    for (int value = 0;; value += view.viewport()->height()) {
        bar->setValue(value);
        render(*view.viewport());
        if (value >= bar->maximum())
            break;
    }
    bar->setValue(0);
}

QStringList rowTexts()
{
    QStringList texts;
    for (const DeckCard& card : rig->cards)
        texts.append(card.displayFront());
    return texts;
}

void BM_BareListFirstFrame(benchmark::State& state)
{
    const QStringList rows = rowTexts().mid(0, 50);
    for (auto _ : state) {
        QWidget window;
        window.resize(windowSize);
        QListView view(&window);
        QStringListModel model(rows);
        view.setViewMode(QListView::IconMode);
        view.setGridSize(QSize(243, 234));
        view.setUniformItemSizes(true);
        view.setModel(&model);
        view.setGeometry(QRect(QPoint(24, 200), windowSize - QSize(48, 300)));
        render(window);
    }
}

void BM_DetailFirstFrame(benchmark::State& state)
{
    for (auto _ : state) {
        QWidget window;
        window.resize(windowSize);
        rig->model->openDeck(rig->deck);
        auto* sheet = new DeckDetailView(*rig->model, rig->settings, rig->deck);
        sheet->present(&window);
        render(window);
        delete sheet;
        rig->model->openDeck(std::nullopt);
    }
}

void BM_BareListScroll(benchmark::State& state)
{
    QStringListModel model(rowTexts());
    QListView view;
    view.resize(windowSize - QSize(48, 300));
    view.setViewMode(QListView::IconMode);
    view.setGridSize(QSize(243, 234));
    view.setUniformItemSizes(true);
    view.setModel(&model);
    render(view);
    for (auto _ : state)
        scrollThrough(view);
}

void BM_TileGridScroll(benchmark::State& state)
{
    DeckCardTileState tiles;
    DeckCardListModel model;
    model.setCards(rig->cards);
    DeckCardGridView view(tiles);
    DeckCardTileDelegate delegate(tiles);
    view.setItemDelegate(&delegate);
    view.resize(windowSize - QSize(48, 300));
    view.setModel(&model);
    render(view);
    for (auto _ : state)
        scrollThrough(view);
}

BENCHMARK(BM_BareListFirstFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_DetailFirstFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_BareListScroll)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TileGridScroll)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    {
        Rig setUp;
        rig = &setUp;
        benchmark::RunSpecifiedBenchmarks();
        rig = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
