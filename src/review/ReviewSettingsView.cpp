/*
 * Lets the user pick the decks and levels for review through two menus of checkable entries, above
 * the server study settings. The settings store holds the truth: a click writes a new selection
 * there, and refresh() then derives check marks and button summaries from the stored text. The
 * level menu is filled once in the constructor, while the deck menu is rebuilt whenever the model
 * reports new decks. A rebuild has to be followed by refresh(), since fresh actions start
 * unchecked.
 */
#include "review/ReviewSettingsView.h"

#include "base/SettingsStore.h"
#include "core/KorvanelModel.h"
#include "model/KorvanelLocalization.h"
#include "model/ReviewSelections.h"
#include "review/ServerStudySettingsView.h"
#include "ui/KorvanelFocusRing.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"
#include "ui/SettingsSection.h"
#include "ui/SettingsSelectLabel.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

namespace korvanel {

namespace {

const QString levelFilterKey = QStringLiteral("reviewLevelFilter");
const QString deckSelectionKey = QStringLiteral("reviewNewDeckID");
// Serves both as the stored level value and as the role of the level menu's first entry; for decks
// an empty string plays both parts.
const QString allKey = QStringLiteral("all");

// The action's role in its menu: the "all" entry or one id or level.
const char roleProperty[] = "reviewChoice";

QString storedLevels(const SettingsStore& settings)
{
    return settings.text(levelFilterKey).value_or(allKey);
}

QString storedDecks(const SettingsStore& settings)
{
    return settings.text(deckSelectionKey).value_or(QString());
}

} // namespace

ReviewSelectionButton::ReviewSelectionButton(QWidget* parent)
    : QAbstractButton(parent)
    , m_label(new SettingsSelectLabel(QString(), std::nullopt, false))
    , m_menu(new QMenu(this))
{
    // Without this the label, which covers the whole button, would be the widget under the cursor
    // and take the hover and presses meant for the button.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_label);
    setSizePolicy(m_label->sizePolicy());
    setCursor(Qt::PointingHandCursor);
    KorvanelFocusRing::attach(this, 10);
    connect(this, &QAbstractButton::clicked, this, [this] { m_menu->popup(mapToGlobal(QPoint(0, height()))); });
}

// The label draws the text; the button's own copy is never painted, because paintEvent() is empty.
// The size hints come from the label, so the layout has to be told when its text changes.
void ReviewSelectionButton::setSummary(const QString& text)
{
    m_label->setText(text);
    setText(text);
    setAccessibleName(text);
    updateGeometry();
}

QSize ReviewSelectionButton::sizeHint() const
{
    return m_label->sizeHint();
}

QSize ReviewSelectionButton::minimumSizeHint() const
{
    return m_label->minimumSizeHint();
}

void ReviewSelectionButton::paintEvent(QPaintEvent*)
{
    // The select label child draws everything.
}

// A path, when present, replaces the name altogether instead of being joined to it.
QString ReviewSettingsView::deckTitle(const QString& name, const std::optional<QString>& path)
{
    return path ? *path : name;
}

ReviewSettingsView::ReviewSettingsView(KorvanelModel& model, SettingsStore& settings, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_settings(settings)
    , m_deckRow(new QWidget(this))
    , m_deckButton(new ReviewSelectionButton(m_deckRow))
    , m_levelButton(new ReviewSelectionButton(this))
{
    setObjectName(QStringLiteral("reviewSettings"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The returned layout has no parent yet, so the caller must install it in the owner or in a
    // layout of the owner.
    const auto row = [](QWidget* owner, const QString& title, ReviewSelectionButton* button) {
        auto* line = new QHBoxLayout;
        line->setContentsMargins(0, 4, 0, 4);
        line->addWidget(new KorvanelLabel(InterfaceText::key(title), owner), 0, Qt::AlignVCenter);
        line->addStretch(1);
        line->addWidget(button, 0, Qt::AlignVCenter);
        return line;
    };
    auto* deckColumn = new QVBoxLayout(m_deckRow);
    deckColumn->setContentsMargins(0, 0, 0, 0);
    deckColumn->setSpacing(0);
    deckColumn->addLayout(row(m_deckRow, QStringLiteral("Колода"), m_deckButton));
    // The divider sits inside m_deckRow, so hiding the row when there are no decks takes the line
    // away with it.
    deckColumn->addWidget(new SettingsDivider(m_deckRow));
    m_deckButton->setObjectName(QStringLiteral("reviewDeckMenu"));
    column->addWidget(m_deckRow);

    auto* levelRow = new QWidget(this);
    // Installing the layout also moves m_levelButton, created as a child of the view, under
    // levelRow.
    levelRow->setLayout(row(levelRow, QStringLiteral("Уровень"), m_levelButton));
    m_levelButton->setObjectName(QStringLiteral("reviewLevelMenu"));
    column->addWidget(levelRow);
    column->addWidget(new SettingsDivider(this));
    m_studySettings = new ServerStudySettingsView(m_model, this);
    column->addWidget(m_studySettings);

    QMenu* levels = m_levelButton->menu();
    // Left without text here; refresh() names it, which also covers a later change of language.
    QAction* allLevels = levels->addAction(QString());
    allLevels->setCheckable(true);
    allLevels->setProperty(roleProperty, allKey);
    connect(allLevels, &QAction::triggered, this, [this] { chooseAllLevels(); });
    for (const QString& level : ReviewLevelSelection::levels()) {
        QAction* action = levels->addAction(level);
        action->setCheckable(true);
        action->setProperty(roleProperty, level);
        connect(action, &QAction::triggered, this, [this, level] { toggleLevel(level); });
    }

    connect(&m_model, &KorvanelModel::decksChanged, this, [this] {
        rebuildDeckMenu();
        refresh();
    });
    // Catches changes to the two selections made elsewhere; other keys have no effect on the
    // menus.
    connect(&m_settings, &SettingsStore::changed, this, [this](const QString& key) {
        if (key == levelFilterKey || key == deckSelectionKey)
            refresh();
    });
    // The signals above announce only later changes, so the first state is filled in by hand.
    rebuildDeckMenu();
    refresh();
}

void ReviewSettingsView::rebuildDeckMenu()
{
    QMenu* menu = m_deckButton->menu();
    // Deletes the old actions, which the menu owns, and their connections go with them.
    menu->clear();
    QAction* all = menu->addAction(KorvanelLocalization::text(QStringLiteral("Все колоды")));
    all->setCheckable(true);
    all->setProperty(roleProperty, QString());
    connect(all, &QAction::triggered, this, [this] { chooseAllDecks(); });
    for (const Deck& deck : m_model.decks()) {
        QAction* action = menu->addAction(deckTitle(deck.name, deck.path));
        action->setCheckable(true);
        action->setProperty(roleProperty, deck.id);
        // The id is captured by value because the action outlives the loop's reference to the
        // deck.
        connect(action, &QAction::triggered, this, [this, id = deck.id] { toggleDeck(id); });
    }
    m_deckRow->setVisible(!m_model.decks().isEmpty());
}

void ReviewSettingsView::refresh()
{
    // Decks: only ids that name a deck of the list count.
    const QStringList stored = ReviewDeckSelection{storedDecks(m_settings)}.selected();
    // Walking the model's list gives titles in its order, not the stored one. With 7 and 9 stored
    // and decks 7 and 8 listed, only 7 is shown. With just 9 stored nothing matches, so the "all"
    // entry is checked, yet the stored value stays as it was.
    QStringList titles;
    QStringList selectedIDs;
    for (const Deck& deck : m_model.decks()) {
        if (stored.contains(deck.id)) {
            titles.append(deckTitle(deck.name, deck.path));
            selectedIDs.append(deck.id);
        }
    }
    for (QAction* action : m_deckButton->menu()->actions()) {
        const QString id = action->property(roleProperty).toString();
        action->setChecked(id.isEmpty() ? selectedIDs.isEmpty() : selectedIDs.contains(id));
    }
    m_deckButton->setSummary(titles.isEmpty() ? KorvanelLocalization::text(QStringLiteral("Все колоды"))
                                              : titles.join(QStringLiteral(", ")));

    const QStringList levels = ReviewLevelSelection{storedLevels(m_settings)}.selected();
    const QList<QAction*> levelActions = m_levelButton->menu()->actions();
    for (QAction* action : levelActions) {
        const QString role = action->property(roleProperty).toString();
        action->setChecked(role == allKey ? levels.isEmpty() : levels.contains(role));
        if (role == allKey)
            action->setText(KorvanelLocalization::text(QStringLiteral("Все уровни")));
    }
    m_levelButton->setSummary(levels.isEmpty() ? KorvanelLocalization::text(QStringLiteral("Все уровни"))
                                               : levels.join(QStringLiteral(", ")));
}

// A click has already flipped the entry's check mark when this runs, so choosing "all" twice would
// leave it unchecked. The direct refresh() restores the mark from the store without relying on its
// changed signal.
void ReviewSettingsView::chooseAllDecks()
{
    m_settings.set(deckSelectionKey, QString());
    refresh();
}

// The new selection is computed from the stored one, not from the check marks, and toggling() is
// also given the ids of all current decks.
void ReviewSettingsView::toggleDeck(const QString& id)
{
    QStringList available;
    for (const Deck& deck : m_model.decks())
        available.append(deck.id);
    m_settings.set(deckSelectionKey, ReviewDeckSelection{storedDecks(m_settings)}.toggling(id, available));
    refresh();
}

void ReviewSettingsView::chooseAllLevels()
{
    m_settings.set(levelFilterKey, allKey);
    refresh();
}

void ReviewSettingsView::toggleLevel(const QString& level)
{
    m_settings.set(levelFilterKey, ReviewLevelSelection{storedLevels(m_settings)}.toggling(level));
    refresh();
}

void ReviewSettingsView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        QList<QAction*> actions = m_deckButton->menu()->actions();
        // The "all" entry is always added first by rebuildDeckMenu(), and refresh() does not touch
        // its text, so it is renamed here; refresh() then renews both summaries and the level
        // menu's "all" entry.
        if (!actions.isEmpty())
            actions.first()->setText(KorvanelLocalization::text(QStringLiteral("Все колоды")));
        refresh();
    }
}

} // namespace korvanel
