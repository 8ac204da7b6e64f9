/*
 * Builds the settings screen as one scrolling column of titled cards and keeps its controls in
 * step with the settings store and the application model. The make…Section methods create the
 * controls and connect them; a control writes its value to the store or hands it to the model, and
 * the change signals come back to the show… methods, which read the value again and display it. So
 * what a control shows comes from the store or the model, and a change made elsewhere arrives by
 * the same path. The screen itself holds two states, whether a shortcut is being recorded and
 * whether the token is readable. The sections have to exist before a show… method runs, since
 * those methods use the widgets without checking them.
 */
#include "shell/AppSettingsModuleView.h"

#include "base/SettingsStore.h"
#include "client/ServiceEndpoint.h"
#include "core/AudioVolumeSettings.h"
#include "core/GlobalHotKey.h"
#include "core/KorvanelModel.h"
#include "core/LocalAppSettings.h"
#include "model/ImmersionModePolicy.h"
#include "model/KorvanelLocalization.h"
#include "model/SettingsEnumerations.h"
#include "review/ReviewSettingsView.h"
#include "shell/GlobalShortcutRecorder.h"
#include "shell/LoginView.h"
#include "shell/SettingsArchiveController.h"
#include "ui/KorvanelFocusRing.h"
#include "ui/CompactToggle.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelAppearance.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"
#include "ui/SettingsColorWell.h"
#include "ui/SettingsInputSurface.h"
#include "ui/SettingsPickerMenu.h"
#include "ui/SettingsSection.h"
#include "ui/SettingsSelectLabel.h"
#include "ui/SymbolButton.h"

#include <QAction>
#include <QDesktopServices>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QShowEvent>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace korvanel {

namespace {

// These texts are the store's keys. storedSettingChanged compares the changed key with them to
// find which controls to refresh, so a key that differs from the one written elsewhere would leave
// its control stale.
const QString themeModeKey = QStringLiteral("themeMode");
const QString accentModeKey = QStringLiteral("accentMode");
const QString customAccentHexKey = QStringLiteral("customAccentHex");
const QString furiganaKey = QStringLiteral("furiganaDisplayMode");
const QString subtitleSizeKey = QStringLiteral("videoSubtitleFontSize");
const QString subtitleColorKey = QStringLiteral("videoSubtitleColorHex");
const QString videoAutoplayKey = QStringLiteral("videoAutoplay");
const QString wordAudioVolumeKey = QStringLiteral("wordAudioVolume");
const QString wordVideoVolumeKey = QStringLiteral("wordVideoVolume");
// Written by storedSettingChanged when the interface language changes while this screen is
// visible; no control here displays it.
const QString userSelectedKey = QStringLiteral("interfaceLanguageUserSelected");

// The slider of the subtitle size moves in hundredths of a point, so it is
// continuous for the eye.
constexpr int subtitleSteps = 100;
// In points. The two limits set the slider's range, 16 · 100 = 1600 to 56 · 100 = 5600, and
// showVideo clamps the shown size to them.
constexpr double subtitleMinimum = 16;
constexpr double subtitleMaximum = 56;

// The red of the destructive button.
QColor destructiveRed()
{
    return QColor(255, 59, 48);
}

// Built at the first call and kept. The labels are stored as interface text keys, and labelFor
// asks for the text with shown() at the time of the call.
const QList<SettingsPickerMenu::Choice>& furiganaChoices()
{
    static const QList<SettingsPickerMenu::Choice> choices{
        {rawValue(FuriganaDisplayMode::inline_), InterfaceText::key(QStringLiteral("Над кандзи, слева"))},
        {rawValue(FuriganaDisplayMode::above), InterfaceText::key(QStringLiteral("Над кандзи"))},
        {rawValue(FuriganaDisplayMode::hidden), InterfaceText::key(QStringLiteral("Не показывать"))},
    };
    return choices;
}

const QList<SettingsPickerMenu::Choice>& themeChoices()
{
    static const QList<SettingsPickerMenu::Choice> choices{
        {rawValue(ThemeMode::system), InterfaceText::key(QStringLiteral("Системная"))},
        {rawValue(ThemeMode::light), InterfaceText::key(QStringLiteral("Светлая"))},
        {rawValue(ThemeMode::dark), InterfaceText::key(QStringLiteral("Тёмная"))},
    };
    return choices;
}

// Every accent mode in the enumeration's order. The menu hides "system":
// it cannot be chosen there, but an imported archive can store it, and the
// label then names it.
const QList<SettingsPickerMenu::Choice>& paletteChoices()
{
    static const QList<SettingsPickerMenu::Choice> choices{
        {rawValue(AccentMode::automatic), InterfaceText::key(QStringLiteral("Автоматически"))},
        {rawValue(AccentMode::brand), InterfaceText::key(QStringLiteral("Классика"))},
        {rawValue(AccentMode::system), InterfaceText::key(QStringLiteral("Цвет системы"))},
        {rawValue(AccentMode::sakura), InterfaceText::key(QStringLiteral("Сакура"))},
        {rawValue(AccentMode::matcha), InterfaceText::key(QStringLiteral("Матча"))},
        {rawValue(AccentMode::winter), InterfaceText::key(QStringLiteral("Зима"))},
        {rawValue(AccentMode::sunset), InterfaceText::key(QStringLiteral("Закат"))},
        {rawValue(AccentMode::tanabata), InterfaceText::key(QStringLiteral("Танабата"))},
        {rawValue(AccentMode::custom), InterfaceText::key(QStringLiteral("Пользовательский"))},
    };
    return choices;
}

// Built anew at each call, because the name of the system language is asked from LoginView. The
// other names are verbatim, so a reader finds his own language whatever the interface speaks. The
// system entry has to stay first: the language menu and languageLabel take the first label as
// their fallback.
QList<SettingsPickerMenu::Choice> languageChoices()
{
    return {
        {rawValue(InterfaceLanguage::system), InterfaceText::verbatim(LoginView::systemLanguageName())},
        {rawValue(InterfaceLanguage::russian), InterfaceText::verbatim(QStringLiteral("Русский"))},
        {rawValue(InterfaceLanguage::english), InterfaceText::verbatim(QStringLiteral("English"))},
        {rawValue(InterfaceLanguage::japanese), InterfaceText::verbatim(QStringLiteral("日本語"))},
    };
}

// Compares raw values exactly and returns the first match. A stored text that matches no choice,
// for instance one from an imported archive, gives the fallback instead of an empty label.
QString labelFor(const QList<SettingsPickerMenu::Choice>& choices, const QString& rawValue, const InterfaceText& fallback)
{
    for (const SettingsPickerMenu::Choice& choice : choices) {
        if (choice.value == rawValue)
            return choice.label.shown();
    }
    return fallback.shown();
}

// A menu's label asks for the width of its text on one line (a wrapping
// label alone asks for less and breaks a deck name of two words).
void keepLabelOnOneLine(SettingsPickerMenu* menu)
{
    menu->selectLabel()->textLabel()->setLineLimit(2);
    // The line limit affects the size the menu asks for, so the layouts above are told to measure
    // it again.
    menu->updateGeometry();
}

// The picker that stands for a stored setting: shows its stored text and
// writes the chosen value at once.
SettingsPickerMenu* storedPicker(SettingsStore& settings, const QString& key, const QList<SettingsPickerMenu::Choice>& choices,
                                 const QString& title, const InterfaceText& fallback, QWidget* owner)
{
    // The store is captured by reference and therefore has to outlive the connection. The first
    // selection is set before the connection is made, so displaying the stored text cannot write
    // it back.
    auto* menu = new SettingsPickerMenu(choices, InterfaceText::key(title), fallback, owner);
    keepLabelOnOneLine(menu);
    menu->setSelection(LocalAppSettings::text(settings, key));
    // The key is captured by value, because the lambda outlives this call and the caller's
    // reference.
    QObject::connect(menu, &SettingsPickerMenu::selectionChosen, owner,
                     [&settings, key](const QString& value) { settings.set(key, value); });
    return menu;
}

// Returned without a parent; the layout it is added to hands it to the widget that layout belongs
// to. The caller has to place it in one.
KorvanelLabel* bodyLabel(const InterfaceText& text)
{
    auto* label = new KorvanelLabel(text);
    label->setFont(KorvanelStyles::font(KorvanelFont::body));
    label->setTextStyle(KorvanelTextStyle::primary);
    return label;
}

KorvanelLabel* captionLabel(const InterfaceText& text)
{
    auto* label = new KorvanelLabel(text);
    label->setFont(KorvanelStyles::font(KorvanelFont::callout));
    label->setTextStyle(KorvanelTextStyle::secondary);
    // Descriptions are whole sentences, so they wrap at the card's width instead of widening the
    // column.
    label->setWordWrap(true);
    return label;
}

// A card whose rows stand in one column without spacing, 20 points in from
// the sides and 12 from the top and bottom.
KorvanelCardFrame* makeCard(QVBoxLayout** rows)
{
    // Hands back two things: the card as the result and its column through `rows`, where the
    // section adds its content. The card has no parent yet.
    auto* card = new KorvanelCardFrame(16, 0.45);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(20, 12, 20, 12);
    column->setSpacing(0);
    *rows = column;
    return card;
}

// A row of a title at the leading edge and a control at the trailing edge.
QWidget* titledRow(const InterfaceText& title, QWidget* control, int verticalPadding = 0, int spacing = 6)
{
    // The row becomes the parent of both the label and the control through its layout, so deleting
    // the row deletes them too.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    layout->setSpacing(spacing);
    KorvanelLabel* label = bodyLabel(title);
    label->setBuddy(control); // assistive technology reads the title as the control's label
    layout->addWidget(label, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, which holds the title at one edge and the control at the
    // other.
    layout->addStretch(1);
    layout->addWidget(control, 0, Qt::AlignVCenter);
    return row;
}

// A toggle with 5 points above and below.
QWidget* paddedToggle(CompactToggle* toggle)
{
    // The space belongs to the holder and not to the toggle, so the toggle's own size and click
    // area stay as they are.
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 5, 0, 5);
    layout->addWidget(toggle);
    return holder;
}

void addDescription(QVBoxLayout* rows, const QString& russian)
{
    // Puts the divider before the caption, so it is meant to be called after the rows of the card
    // have been added; a row added later would stand below the description.
    rows->addWidget(new SettingsDivider);
    rows->addWidget(captionLabel(InterfaceText::key(russian)));
}

// A holder whose one child can be replaced (menus built anew).
QWidget* holder()
{
    // Without margins or spacing the child stands exactly where it would stand without the holder.
    // The holder keeps its place in the row while its child changes.
    auto* widget = new QWidget;
    auto* layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return widget;
}

void putInto(QWidget* holder, QWidget* child, QWidget* old)
{
    // At the first build there is no old child and the new one is simply added. Later the old one
    // leaves the layout and is hidden at once, so the two are not seen side by side until the
    // deletion happens.
    if (old) {
        holder->layout()->removeWidget(old);
        old->hide();
        // Deleted from the event loop and not here, because a rebuild may have been set off from a
        // signal handler of the old menu itself, which must still exist when that handler returns.
        old->deleteLater();
    }
    holder->layout()->addWidget(child);
    // A child added to a widget that is already on screen is not visible by itself. The call
    // follows addWidget, which has made the holder its parent, so it cannot open as a window.
    child->show();
}

} // namespace

// The order matters: the sections create the widgets, the connections then refer to them, and the
// show… calls at the end fill them. The archive controller exists before the body runs, as
// makeConfigurationSection connects its buttons to it. The model and the store are kept as
// references and must outlive the view.
AppSettingsModuleView::AppSettingsModuleView(KorvanelModel& model, SettingsStore& settings, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_settings(settings)
    , m_archive(new SettingsArchiveController(settings, model, this))
    , m_scroll(new QScrollArea)
{
    auto* content = new QWidget;
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(20, 20, 20, 20);
    m_column->setSpacing(12);

    auto* title = new KorvanelLabel(InterfaceText::key(QStringLiteral("Настройки")));
    title->setFont(KorvanelStyles::font(KorvanelFont::title2, QFont::Bold));
    title->setTextStyle(KorvanelTextStyle::primary);
    m_column->addWidget(title);
    m_column->addSpacing(6);

    // This one returns a finished section and is added directly, so it is not in m_sections and
    // section() does not find it. The other make…Section methods return a bare card that
    // addSection wraps.
    m_column->addWidget(makeProfileSection());
    addSection(QStringLiteral("Приложение"), QStringLiteral("info.circle"), makeApplicationSection());
    addSection(QStringLiteral("Разрешения"), QStringLiteral("lock.shield"), makePermissionsSection());
    // The abbreviation reads the same in every language.
    addSection(InterfaceText::verbatim(QStringLiteral("SRS")), QStringLiteral("arrow.triangle.2.circlepath"),
               makeReviewSection());
    addSection(QStringLiteral("Погружение"), QStringLiteral("character.bubble"), makeImmersionSection());
    addSection(QStringLiteral("Колоды"), QStringLiteral("square.stack.3d.up"), makeDecksSection());
    addSection(QStringLiteral("Текст"), QStringLiteral("textformat"), makeTextSection());
    addSection(QStringLiteral("Аудио"), QStringLiteral("speaker.wave.2"), makeAudioSection());
    addSection(QStringLiteral("Видео"), QStringLiteral("play.rectangle"), makeVideoSection());
    addSection(QStringLiteral("Оформление"), QStringLiteral("paintbrush"), makeAppearanceSection());
    addSection(QStringLiteral("API-токен"), QStringLiteral("key.horizontal"), makeTokenSection());
    addSection(QStringLiteral("Конфигурация"), QStringLiteral("gearshape"), makeConfigurationSection());
    // Takes the height left over when the window is taller than the content, so the cards stay at
    // the top with their own heights.
    m_column->addStretch(1);

    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus); // the controls inside take the focus; the keys they leave scroll it
    // The content follows the width of the viewport, which is why the horizontal scroll bar can be
    // off without hiding anything that is able to shrink.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The scroll area takes ownership of the content here. It happens after the layout has been
    // set and filled, as QScrollArea requires for the widget to be visible and sized.
    m_scroll->setWidget(content);
    // The container's canvas shows through.
    m_scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);

    // Writes from the controls of this screen come back here as well. That is why most of their
    // handlers just store the value and do not refresh anything themselves.
    connect(&m_settings, &SettingsStore::changed, this, &AppSettingsModuleView::storedSettingChanged);
    // showProfile falls back from the user to the overview, so a change of either can alter the
    // name.
    connect(&m_model, &KorvanelModel::userChanged, this, &AppSettingsModuleView::showProfile);
    connect(&m_model, &KorvanelModel::overviewChanged, this, &AppSettingsModuleView::showProfile);
    // The key code and the modifiers are announced separately, so a new pair may run showHotKey
    // twice. It reads both values at each run, and the last run shows the complete pair.
    connect(&m_model, &KorvanelModel::globalShortcutKeyCodeChanged, this, &AppSettingsModuleView::showHotKey);
    connect(&m_model, &KorvanelModel::globalShortcutModifiersChanged, this, &AppSettingsModuleView::showHotKey);
    connect(&m_model, &KorvanelModel::isScreenCapturePermissionGrantedChanged, this, &AppSettingsModuleView::showPermissions);
    connect(&m_model, &KorvanelModel::isAutoOCRChanged, this, &AppSettingsModuleView::showPermissions);
    connect(&m_model, &KorvanelModel::decksChanged, this, &AppSettingsModuleView::rebuildDeckMenu);
    connect(&m_model, &KorvanelModel::isLoadingModuleChanged, this, &AppSettingsModuleView::showDeckMenuState);
    // Typing goes from textEdited to setTokenInput and returns here with the text the field
    // already has. The comparison then skips setText, which would move the cursor to the end in
    // the middle of an edit. When the model changes the token itself, the texts differ and the
    // field takes the model's.
    connect(&m_model, &KorvanelModel::tokenInputChanged, this, [this] {
        if (m_token->text() != m_model.tokenInput())
            m_token->setText(m_model.tokenInput());
        // Every change but the first display hands the token to the debounced save.
        if (isVisible() && !m_isSigningOut)
            m_model.scheduleTokenSaveAndSync();
    });
    // The permission can be changed outside the application, so it is asked for again when the
    // application becomes active. The answer reaches the toggle through
    // isScreenCapturePermissionGrantedChanged.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && isVisible())
            m_model.refreshScreenCapturePermission();
    });
    // Export and import share one busy state, so while one of them runs neither can be started.
    connect(m_archive, &SettingsArchiveController::busyChanged, this, [this] {
        m_export->setEnabled(!m_archive->busy());
        m_import->setEnabled(!m_archive->busy());
    });
    connect(m_archive, &SettingsArchiveController::exportStatusKeyChanged, this, &AppSettingsModuleView::showExportStatus);

    // The signals tell of changes, not of the present state, so the first display is made by hand.
    // The deck menu is missing here because makeDecksSection has already filled it through
    // rebuildDeckMenu.
    showProfile();
    showHotKey();
    showPermissions();
    showImmersion();
    showVolumes();
    showVideo();
    showAppearance();
    showExportStatus();
}

// If hideEvent has ended the recording before, the flag is down and the call does nothing. The
// child widgets it uses still exist, since QWidget's destructor deletes them after this body. The
// model is used too and must still be alive.
AppSettingsModuleView::~AppSettingsModuleView()
{
    // A screen that goes while recording gives the hot key back.
    endAbandonedRecording();
}

SettingsSection* AppSettingsModuleView::addSection(const QString& russianTitle, const QString& icon, QWidget* card)
{
    return addSection(InterfaceText::key(russianTitle), icon, card);
}

// The list keeps plain pointers in the order of display; the sections belong to the content widget
// through its layout.
SettingsSection* AppSettingsModuleView::addSection(const InterfaceText& title, const QString& icon, QWidget* card)
{
    auto* section = new SettingsSection(title, icon, card);
    m_sections.append(section);
    m_column->addWidget(section);
    return section;
}

// Compares the Russian source text and not the displayed one, so the search gives the same result
// in each interface language. Returns null when no section in the list has that title.
SettingsSection* AppSettingsModuleView::section(const QString& russianTitle) const
{
    for (SettingsSection* section : m_sections) {
        if (section->titleLabel()->interfaceText().source == russianTitle)
            return section;
    }
    return nullptr;
}

QWidget* AppSettingsModuleView::makeProfileSection()
{
    QVBoxLayout* rows = nullptr;
    KorvanelCardFrame* card = makeCard(&rows);

    auto* first = new QWidget;
    auto* row = new QHBoxLayout(first);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Left empty here; showProfile fills it at the end of the constructor.
    m_profileName = bodyLabel({});
    // The name takes the spare width of the row and is shortened with an ellipsis, so a long one
    // does not push the sign-out button out of the card.
    m_profileName->setElideMode(Qt::ElideRight);
    m_signOut = new SettingsPrimaryButton(InterfaceText::key(QStringLiteral("Выйти")), destructiveRed(), 32);
    row->addWidget(m_profileName, 1, Qt::AlignVCenter);
    row->addWidget(m_signOut, 0, Qt::AlignVCenter);
    rows->addWidget(first);
    rows->addWidget(new SettingsDivider);
    m_profileLink = new LinkButton(InterfaceText::key(QStringLiteral("Открыть настройки профиля на сайте")));
    rows->addWidget(m_profileLink, 0, Qt::AlignLeft);

    connect(m_signOut, &QAbstractButton::clicked, this, [this] {
        // Signing out empties the token text; that is no edit to be saved
        // (a save of the empty text would sign out and reset the settings
        // once more, 0.6 s later).
        const QScopedValueRollback<bool> signingOut(m_isSigningOut, true);
        // The flag is read by the tokenInputChanged handler and falls back when this handler
        // returns. It therefore covers the changes signOut makes before returning, not ones that
        // arrive later.
        m_model.signOut();
    });
    connect(m_profileLink, &QAbstractButton::clicked, this, [] {
        // Works on a copy of the base address. setPath replaces a path the base may have, so a
        // base ending in "/api" still leads to "/settings" on the same host.
        QUrl url = ServiceEndpoint::baseUrl();
        url.setPath(QStringLiteral("/settings"));
        QDesktopServices::openUrl(url);
    });
    return new SettingsSection(InterfaceText::key(QStringLiteral("Профиль")), QStringLiteral("person.crop.circle"), card);
}

QWidget* AppSettingsModuleView::makeApplicationSection()
{
    QVBoxLayout* rows = nullptr;
    KorvanelCardFrame* card = makeCard(&rows);

    // The title and the symbol come from showHotKey, which depends on whether a recording runs.
    m_hotKeyButton = new SettingsPrimaryButton({}, std::nullopt, 32);
    m_hotKeyButton->setFocusPolicy(Qt::TabFocus); // a click leaves the focus with the recorder
    QWidget* hotKeyRow = titledRow(InterfaceText::key(QStringLiteral("Глобальное сочетание клавиш")), m_hotKeyButton);
    // The recorder lies behind the row.
    m_recorder = new GlobalShortcutRecorder(hotKeyRow);
    // The recorder is a child of the row but not part of its layout, so it has to be positioned by
    // hand. Lowering it keeps the button above it in the stacking order, and clicks reach the
    // button.
    m_recorder->move(0, 0);
    m_recorder->lower();
    rows->addWidget(hotKeyRow);
    rows->addWidget(new SettingsDivider);

    // A choice is written to the store, and the rest follows in storedSettingChanged: the mark of
    // a user's choice, new theme menus and the immersion toggle.
    m_languageMenu = storedPicker(m_settings, interfaceLanguageKey, languageChoices(), QStringLiteral("Язык интерфейса"),
                                  languageChoices().constFirst().label, this);
    rows->addWidget(titledRow(InterfaceText::key(QStringLiteral("Язык интерфейса")), m_languageMenu));
    addDescription(rows, QStringLiteral("Основные параметры запуска, сочетания клавиш и языка интерфейса."));

    connect(m_hotKeyButton, &QAbstractButton::clicked, this, &AppSettingsModuleView::startShortcutRecording);
    // The model gets the new pair before the recording ends, because setRecordingShortcut calls
    // showHotKey, which reads the pair from the model. The other way round the button would
    // briefly show the old shortcut.
    connect(m_recorder, &GlobalShortcutRecorder::captured, this, [this](quint32 keyCode, quint32 modifiers) {
        m_model.updateGlobalShortcut(keyCode, modifiers);
        setRecordingShortcut(false);
    });
    // Escape and a lost focus end the same way, with the old shortcut kept. Both may be reported
    // for one recording; the second call finds the flag down and returns.
    connect(m_recorder, &GlobalShortcutRecorder::cancelled, this, &AppSettingsModuleView::endAbandonedRecording);
    connect(m_recorder, &GlobalShortcutRecorder::focusLost, this, &AppSettingsModuleView::endAbandonedRecording);
    return card;
}

QWidget* AppSettingsModuleView::makePermissionsSection()
{
    QVBoxLayout* rows = nullptr;
    KorvanelCardFrame* card = makeCard(&rows);
    m_screenOCR = new CompactToggle(InterfaceText::key(QStringLiteral("OCR экрана")));
    m_autoOCR = new CompactToggle(InterfaceText::key(QStringLiteral("Авто OCR")));
    rows->addWidget(paddedToggle(m_screenOCR));
    rows->addWidget(new SettingsDivider);
    rows->addWidget(paddedToggle(m_autoOCR));
    addDescription(rows, QStringLiteral("Доступ к экранному распознаванию и его автоматическому обновлению."));

    // The toggle shows the permission; switching it either way asks again.
    connect(m_screenOCR, &QAbstractButton::clicked, this, [this] {
        m_model.requestScreenCapturePermission();
        // The click has already flipped the toggle on its own. This sets it back to what the model
        // reports, so it does not claim a permission that was not granted.
        showPermissions();
    });
    // The toggles listen to clicked and not to toggled, because setChecked in the show… methods
    // emits toggled but not clicked. With toggled, a refresh would count as the user's action.
    connect(m_autoOCR, &QAbstractButton::clicked, this, [this](bool on) {
        m_model.setAutoOCR(on);
        showPermissions();
    });
    return card;
}

// The review's deck and level pickers, the card's whole content at its full width.
QWidget* AppSettingsModuleView::makeReviewSection()
{
    QVBoxLayout* rows = nullptr;
    KorvanelCardFrame* card = makeCard(&rows);
    // The review view gets the same model and store and writes its settings itself; this screen
    // has no further connection to it.
    m_review = new ReviewSettingsView(m_model, m_settings);
    rows->addWidget(m_review);
    return card;
}

QWidget* AppSettingsModuleView::makeImmersionSection()
{
    QVBoxLayout* rows = nullptr;
    KorvanelCardFrame* card = makeCard(&rows);
    m_immersion = new CompactToggle(InterfaceText::key(QStringLiteral("Японский интерфейс без фуриганы")));
    rows->addWidget(paddedToggle(m_immersion));
    addDescription(rows,
                   QStringLiteral("Режим можно включить на любом уровне. При выключении вернутся прежние язык "
                                  "интерфейса и отображение фуриганы."));
    connect(m_immersion, &QAbstractButton::clicked, this, [this](bool on) {
        ImmersionModePolicy::setEnabled(on, m_settings);
        // The toggle's state is worked out from the stored language and reading mode. Reading it
        // back after the change keeps it from showing a mode the two settings do not add up to.
        showImmersion();
    });
    return card;
}

QWidget* AppSettingsModuleView::makeDecksSection()
{
    QVBoxLayout* rows = nullptr;
    KorvanelCardFrame* card = makeCard(&rows);
    // The menu is replaced whenever the decks change, so the row contains a holder. It must exist
    // before rebuildDeckMenu runs below, which puts the first menu into it.
    m_deckMenuHolder = holder();
    rows->addWidget(titledRow(InterfaceText::key(QStringLiteral("Быстрое добавление")), m_deckMenuHolder));
    addDescription(rows, QStringLiteral("Куда добавлять слова при быстром сохранении из поиска."));
    rebuildDeckMenu();
    return card;
}

QWidget* AppSettingsModuleView::makeTextSection()
{
    QVBoxLayout* rows = nullptr;
    KorvanelCardFrame* card = makeCard(&rows);
    // The fallback repeats the label of the `above` mode, so a stored text that names no mode
    // reads like that one.
    m_furiganaMenu = storedPicker(m_settings, furiganaKey, furiganaChoices(), QStringLiteral("Показывать чтения"),
                                  InterfaceText::key(QStringLiteral("Над кандзи")), this);
    rows->addWidget(titledRow(InterfaceText::key(QStringLiteral("Показывать чтения")), m_furiganaMenu));
    addDescription(rows, QStringLiteral("Настройки отображения чтений кандзи."));
    return card;
}

QWidget* AppSettingsModuleView::makeAudioSection()
{
    QVBoxLayout* rows = nullptr;
    KorvanelCardFrame* card = makeCard(&rows);
    m_wordAudio = new SettingsVolumeRow(InterfaceText::key(QStringLiteral("Произношение слов")));
    m_wordVideo = new SettingsVolumeRow(InterfaceText::key(QStringLiteral("Видео-примеры и аудио из контекста")));
    rows->addWidget(m_wordAudio);
    rows->addWidget(new SettingsDivider);
    rows->addWidget(m_wordVideo);
    addDescription(rows, QStringLiteral("Громкость видео-примеров в карточках и сохранённого аудио из контекста."));
    // The handler stores the value and does not touch the player. storedSettingChanged then
    // updates both rows and the audio that plays, which also serves a volume changed somewhere
    // else.
    connect(m_wordAudio, &SettingsVolumeRow::volumeChanged, this,
            [this](double volume) { m_settings.set(wordAudioVolumeKey, volume); });
    connect(m_wordVideo, &SettingsVolumeRow::volumeChanged, this,
            [this](double volume) { m_settings.set(wordVideoVolumeKey, volume); });
    return card;
}

QWidget* AppSettingsModuleView::makeVideoSection()
{
    QVBoxLayout* rows = nullptr;
    KorvanelCardFrame* card = makeCard(&rows);

    auto* sizeRow = new QWidget;
    auto* size = new QHBoxLayout(sizeRow);
    size->setContentsMargins(0, 8, 0, 8);
    size->setSpacing(12);
    size->addWidget(bodyLabel(InterfaceText::key(QStringLiteral("Размер субтитров на видео"))), 0, Qt::AlignVCenter);
    size->addStretch(1);
    m_subtitleSize = new QSlider(Qt::Horizontal);
    // The slider counts whole numbers, so a size is multiplied by 100: 16 points become 1600 and
    // 56 become 5600, and 28.5 has its own position at 2850.
    m_subtitleSize->setRange(int(subtitleMinimum) * subtitleSteps, int(subtitleMaximum) * subtitleSteps);
    m_subtitleSize->setSingleStep(subtitleSteps);
    // An arrow key moves the size by 1 point (100 steps), a page key by 4 points (400 steps).
    m_subtitleSize->setPageStep(4 * subtitleSteps);
    m_subtitleSize->setFixedWidth(180);
    KorvanelFocusRing::attach(m_subtitleSize, 4);
    // A plain translated string, which does not follow the interface language by itself;
    // changeEvent sets it again.
    m_subtitleSize->setAccessibleName(KorvanelLocalization::text(QStringLiteral("Размер субтитров на видео")));
    m_subtitleSizeText = new KorvanelLabel;
    m_subtitleSizeText->setFont(KorvanelStyles::font(KorvanelFont::callout));
    m_subtitleSizeText->setTextStyle(KorvanelTextStyle::secondary);
    m_subtitleSizeText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A fixed width keeps the slider from shifting while the number beside it changes.
    m_subtitleSizeText->setFixedWidth(52);
    size->addWidget(m_subtitleSize, 0, Qt::AlignVCenter);
    size->addWidget(m_subtitleSizeText, 0, Qt::AlignVCenter);
    rows->addWidget(sizeRow);
    rows->addWidget(new SettingsDivider);

    m_subtitleColor = new SettingsColorWell(InterfaceText::key(QStringLiteral("Цвет субтитров на видео")));
    rows->addWidget(titledRow(InterfaceText::key(QStringLiteral("Цвет субтитров на видео")), m_subtitleColor, 6));
    rows->addWidget(new SettingsDivider);

    m_videoAutoplay = new CompactToggle(InterfaceText::key(QStringLiteral("Проигрывать видео сразу после загрузки")));
    rows->addWidget(paddedToggle(m_videoAutoplay));
    addDescription(rows, QStringLiteral("Параметры отображения субтитров и запуска видео."));

    connect(m_subtitleSize, &QSlider::valueChanged, this, [this](int value) {
        if (m_subtitleSize->signalsBlocked())
            return;
        // Turns the position back into points, 2850 ÷ 100 = 28.5. The store's signal then leads to
        // showVideo, which sets the same position again and updates the number.
        m_settings.set(subtitleSizeKey, double(value) / subtitleSteps);
    });
    // The colour is stored as text by hexString and read back with colorFromHex in showVideo.
    connect(m_subtitleColor, &SettingsColorWell::colorChosen, this,
            [this](const QColor& color) { m_settings.set(subtitleColorKey, hexString(color)); });
    connect(m_videoAutoplay, &QAbstractButton::clicked, this, [this](bool on) { m_settings.set(videoAutoplayKey, on); });
    return card;
}

QWidget* AppSettingsModuleView::makeAppearanceSection()
{
    QVBoxLayout* rows = nullptr;
    KorvanelCardFrame* card = makeCard(&rows);
    // Both menus are made anew when the language changes, so the rows contain holders that stay.
    m_themeMenuHolder = holder();
    m_paletteMenuHolder = holder();
    rows->addWidget(titledRow(InterfaceText::key(QStringLiteral("Тема интерфейса")), m_themeMenuHolder));
    rows->addWidget(new SettingsDivider);
    rows->addWidget(titledRow(InterfaceText::key(QStringLiteral("Цветовая палитра")), m_paletteMenuHolder));

    // The divider and the row are kept as members because showAppearance hides them together.
    // Hiding the row alone would leave two dividers in a row above the description.
    m_customAccentDivider = new SettingsDivider;
    m_customAccent = new SettingsColorWell(InterfaceText::key(QStringLiteral("Пользовательский цвет")));
    m_customAccentRow = titledRow(InterfaceText::key(QStringLiteral("Пользовательский цвет")), m_customAccent, 6);
    rows->addWidget(m_customAccentDivider);
    rows->addWidget(m_customAccentRow);
    addDescription(rows, QStringLiteral("Тема и цвет интерфейса применяются сразу и сохраняются между запусками."));

    // Choosing a colour always switches the accent to the custom colour.
    connect(m_customAccent, &SettingsColorWell::colorChosen, this, [this](const QColor& color) {
        // The colour is stored before the mode. Each write is announced separately, and with the
        // mode first the accent could turn to the previous custom colour for a moment.
        m_settings.set(customAccentHexKey, hexString(color));
        m_settings.set(accentModeKey, rawValue(AccentMode::custom));
    });
    // Has to come after the custom colour's divider, row and well are made, because it ends in
    // showAppearance, which uses all three.
    rebuildThemeMenus();
    return card;
}

QWidget* AppSettingsModuleView::makeTokenSection()
{
    QVBoxLayout* rows = nullptr;
    KorvanelCardFrame* card = makeCard(&rows);

    auto* tokenRow = new QWidget;
    auto* row = new QHBoxLayout(tokenRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_token = new QLineEdit;
    m_token->setFont(KorvanelStyles::font(KorvanelFont::body));
    m_token->setFrame(false);
    m_token->setEchoMode(QLineEdit::Password);
    // Set by code, so it does not count as an edit: QLineEdit emits textEdited for the user's
    // changes but not for setText.
    m_token->setText(m_model.tokenInput());
    // The form of a token only, never a real one.
    m_token->setPlaceholderText(QStringLiteral("kv_…"));
    auto* surface = new SettingsInputSurface(m_token, false);
    surface->setAccent(QGuiApplication::palette().color(QPalette::Highlight));
    row->addWidget(surface, 1, Qt::AlignVCenter);
    m_tokenVisibility = new SymbolButton(QStringLiteral("eye"));
    m_tokenVisibility->setTint(SymbolButton::Tint::accent);
    row->addWidget(m_tokenVisibility, 0, Qt::AlignVCenter);
    rows->addWidget(tokenRow);
    addDescription(rows,
                   QStringLiteral("Токен подключает приложение к вашему аккаунту Korvanel. После ввода, изменения "
                                  "или удаления он сохраняется автоматически, а данные обновляются."));

    // Hands the model the text at each edit and saves nothing here. The model's tokenInputChanged
    // brings it to the handler in the constructor, which schedules the save.
    connect(m_token, &QLineEdit::textEdited, this, [this](const QString& text) { m_model.setTokenInput(text); });
    connect(m_tokenVisibility, &QAbstractButton::clicked, this, [this] { setTokenVisible(!m_isTokenVisible); });
    // Writes to both the field and the button, so it runs after both exist.
    refreshTokenTexts();
    return card;
}

QWidget* AppSettingsModuleView::makeConfigurationSection()
{
    // Built by hand instead of with makeCard, because the rows of this card stand 10 points apart
    // and makeCard leaves no space between them.
    auto* card = new KorvanelCardFrame(16, 0.45);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(20, 12, 20, 12);
    rows->setSpacing(10);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_export = new SettingsPrimaryButton(InterfaceText::key(QStringLiteral("Экспортировать настройки")), std::nullopt, 32);
    m_export->setSymbolName(QStringLiteral("square.and.arrow.up"));
    m_import = new SettingsPrimaryButton(InterfaceText::key(QStringLiteral("Импортировать настройки")), std::nullopt, 32);
    m_import->setSymbolName(QStringLiteral("square.and.arrow.down"));
    for (SettingsPrimaryButton* button : {m_export, m_import}) {
        // Both buttons may grow sideways and get the same stretch, so they share the width of the
        // card.
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(button, 1);
    }
    rows->addLayout(buttons);
    rows->addWidget(captionLabel(InterfaceText::key(QStringLiteral(
        "Экспортируются интерфейс, поиск, фуригана, Auto OCR, субтитры, горячая клавиша, виды и обложки колод."))));
    // Empty until the controller has a status to tell; showExportStatus fills it and hides it when
    // there is none.
    m_exportStatus = captionLabel({});
    rows->addWidget(m_exportStatus);

    // The buttons go straight to the controller. What it does comes back through busyChanged and
    // exportStatusKeyChanged, connected in the constructor.
    connect(m_export, &QAbstractButton::clicked, m_archive, &SettingsArchiveController::startExport);
    connect(m_import, &QAbstractButton::clicked, m_archive, &SettingsArchiveController::startImport);
    return card;
}

// Uses the list the menu is built from, so a label asked for here and the one in the menu cannot
// drift apart. An unknown text reads as the mode above the kanji.
QString AppSettingsModuleView::furiganaLabel(const QString& rawValue)
{
    return labelFor(furiganaChoices(), rawValue, InterfaceText::key(QStringLiteral("Над кандзи")));
}

QString AppSettingsModuleView::themeLabel(const QString& rawValue)
{
    return labelFor(themeChoices(), rawValue, InterfaceText::key(QStringLiteral("Системная")));
}

// Also names the system accent, which the menu hides but a stored setting may contain.
QString AppSettingsModuleView::paletteLabel(const QString& rawValue)
{
    return labelFor(paletteChoices(), rawValue, InterfaceText::key(QStringLiteral("Классика")));
}

QString AppSettingsModuleView::languageLabel(const QString& rawValue)
{
    // The list is held in a variable so that its first label can serve as the fallback without
    // building the list a second time.
    const QList<SettingsPickerMenu::Choice> choices = languageChoices();
    return labelFor(choices, rawValue, choices.constFirst().label);
}

QString AppSettingsModuleView::subtitleSizeText(double size)
{
    // NaN and infinity have no integer value to convert to, so they are shown as a dash.
    if (!std::isfinite(size))
        return QStringLiteral("—");
    // Cuts the fraction off instead of rounding: 28.99 reads "28 pt", and the number changes when
    // the slider reaches the next whole point.
    const auto points = static_cast<long long>(std::trunc(size));
    return QString::number(points) + QStringLiteral(" pt"); // the same in every language
}

// Refreshes the controls that depend on the changed key; a key without a branch is ignored. The
// language branch writes the user-selected key from inside this handler, and the call that this
// write causes ends here without doing anything.
void AppSettingsModuleView::storedSettingChanged(const QString& key)
{
    if (key == interfaceLanguageKey) {
        // Any change while the screen is shown is the user's choice, also
        // one back to "system".
        if (isVisible())
            m_settings.set(userSelectedKey, true);
        // Needed for changes that did not come from this menu, such as an imported archive or the
        // immersion toggle. The selection is read from the store again and not taken from the
        // signal.
        m_languageMenu->setSelection(LocalAppSettings::text(m_settings, interfaceLanguageKey));
        rebuildThemeMenus();
        showImmersion();
    } else if (key == furiganaKey) {
        m_furiganaMenu->setSelection(LocalAppSettings::text(m_settings, furiganaKey));
        // The reading mode is one of the two settings the immersion toggle is derived from, so
        // choosing another one here can switch the toggle.
        showImmersion();
    } else if (key == wordAudioVolumeKey || key == wordVideoVolumeKey) {
        showVolumes();
        // Follows the stored value, so audio that is already playing changes its volume as well
        // and not just the next clip.
        reapplyPlayingVolume();
    } else if (key == subtitleSizeKey || key == subtitleColorKey || key == videoAutoplayKey) {
        showVideo();
    } else if (key == themeModeKey || key == accentModeKey || key == customAccentHexKey) {
        showAppearance();
    }
}

void AppSettingsModuleView::rebuildThemeMenus()
{
    // Both menus are made anew whenever the interface language changes, so
    // their entries are looked up afresh.
    SettingsPickerMenu* oldTheme = m_themeMenu;
    // The old menus are remembered before the members are overwritten, as putInto still has to
    // remove them. The new ones are complete before they are swapped in.
    SettingsPickerMenu* oldPalette = m_paletteMenu;
    m_themeMenu = storedPicker(m_settings, themeModeKey, themeChoices(), QStringLiteral("Тема интерфейса"),
                               InterfaceText::key(QStringLiteral("Системная")), this);
    m_paletteMenu = storedPicker(m_settings, accentModeKey, paletteChoices(), QStringLiteral("Цветовая палитра"),
                                 InterfaceText::key(QStringLiteral("Классика")), this);
    // The entry is hidden in the menu and not dropped from the choices, so the label can still
    // name it. A new menu has new actions, which is why this runs after each rebuild.
    for (QAction* action : m_paletteMenu->menu()->actions()) {
        if (action->data().toString() == rawValue(AccentMode::system))
            action->setVisible(false);
    }
    putInto(m_themeMenuHolder, m_themeMenu, oldTheme);
    putInto(m_paletteMenuHolder, m_paletteMenu, oldPalette);
    // The new menus already have their stored selection, but the custom colour's row and well are
    // still to be set when the section is first built.
    showAppearance();
}

void AppSettingsModuleView::rebuildDeckMenu()
{
    // The value of a choice is the deck's id and the label its name, so two decks with the same
    // name remain separate choices.
    QList<SettingsPickerMenu::Choice> choices;
    for (const Deck& deck : m_model.decks())
        choices.append({deck.id, InterfaceText::verbatim(deck.name)});
    SettingsPickerMenu* old = m_deckMenu;
    m_deckMenu = new SettingsPickerMenu(choices, InterfaceText::key(QStringLiteral("Колода по умолчанию")),
                                        InterfaceText::key(QStringLiteral("Не выбрана")), this);
    keepLabelOnOneLine(m_deckMenu);
    // Looks the id up among the decks the model has now, not those the menu was built from. If the
    // deck has gone in the meantime, the loop ends without a request.
    connect(m_deckMenu, &SettingsPickerMenu::selectionChosen, this, [this](const QString& id) {
        for (const Deck& deck : m_model.decks()) {
            if (deck.id == id) {
                // Not kept: the model's own guard keeps two changes apart.
                static_cast<void>(m_model.setDefaultDeck(deck, m_model.lifetimeToken()));
                break;
            }
        }
        // Shows the default deck the model holds at this moment, so a choice that the model has
        // not taken does not remain in the label.
        showDeckMenuState();
    });
    putInto(m_deckMenuHolder, m_deckMenu, old);
    // A new menu has neither a selection nor the right enabled state, so both are set after each
    // rebuild.
    showDeckMenuState();
}

void AppSettingsModuleView::showDeckMenuState()
{
    // Without a default deck the selection is an empty text, and the menu has its "not chosen"
    // fallback for a selection that names no deck.
    const std::optional<Deck> defaultDeck = m_model.defaultDeck();
    m_deckMenu->setSelection(defaultDeck ? defaultDeck->id : QString());
    // Off without decks, as there is nothing to choose, and off during loading, when the list may
    // be about to be replaced.
    m_deckMenu->setEnabled(!m_model.decks().isEmpty() && !m_model.isLoadingModule());
}

// Takes the user first, then the overview, then the plain title. A user without a name gets the
// general member name; the overview is not asked in that case.
void AppSettingsModuleView::showProfile()
{
    // Names are shown as they are; only "Профиль" is an interface text.
    if (const std::optional<MeResponse>& user = m_model.user())
        m_profileName->setInterfaceText(InterfaceText::verbatim(user->name.value_or(QStringLiteral("Участник Korvanel"))));
    else if (const std::optional<OverviewResponse>& overview = m_model.overview())
        m_profileName->setInterfaceText(InterfaceText::verbatim(overview->displayName()));
    else
        m_profileName->setInterfaceText(InterfaceText::key(QStringLiteral("Профиль")));
}

void AppSettingsModuleView::showHotKey()
{
    // During a recording the prompt has priority. A change of the model's pair also runs this
    // method, but the shortcut appears once the flag is down.
    if (m_isRecordingShortcut) {
        m_hotKeyButton->setSymbolName(QStringLiteral("record.circle"));
        m_hotKeyButton->setTitle(InterfaceText::key(QStringLiteral("Нажмите сочетание…")));
    } else {
        m_hotKeyButton->setSymbolName(QStringLiteral("keyboard"));
        m_hotKeyButton->setTitle(InterfaceText::verbatim(
            GlobalHotKey::displayString(m_model.globalShortcutKeyCode(), m_model.globalShortcutModifiers())));
    }
}

void AppSettingsModuleView::showPermissions()
{
    m_screenOCR->setChecked(m_model.isScreenCapturePermissionGranted());
    m_autoOCR->setChecked(m_model.isAutoOCR());
}

void AppSettingsModuleView::showImmersion()
{
    // Takes both settings together, so the toggle goes off when either of them is changed through
    // its own menu to something that does not fit the mode.
    m_immersion->setChecked(ImmersionModePolicy::isEnabled(LocalAppSettings::text(m_settings, interfaceLanguageKey),
                                                           LocalAppSettings::text(m_settings, furiganaKey)));
}

void AppSettingsModuleView::showVolumes()
{
    // Sets both rows whichever of the two keys has changed; the other one receives the value it
    // already shows.
    m_wordAudio->setVolume(LocalAppSettings::real(m_settings, wordAudioVolumeKey));
    m_wordVideo->setVolume(LocalAppSettings::real(m_settings, wordVideoVolumeKey));
}

void AppSettingsModuleView::showVideo()
{
    const double size = LocalAppSettings::real(m_settings, subtitleSizeKey);
    // Limits the slider's position, not the stored size: 72 is shown at 56 and 12 at 16. A size
    // that is not finite is placed at 28, since clamp would pass NaN on to the rounding below.
    const double shown = std::isfinite(size) ? std::clamp(size, subtitleMinimum, subtitleMaximum) : 28.0;
    {
        // Without the blocker setValue would emit valueChanged, whose handler writes to the store.
        // A stored 72 would then be overwritten with 56 merely by being displayed.
        const QSignalBlocker blocker(m_subtitleSize);
        // Rounds because the product can fall just below the whole number: 19.99 · 100 comes out
        // slightly under 1999, and cutting it off would give 1998.
        m_subtitleSize->setValue(int(std::lround(shown * subtitleSteps)));
    }
    // Gets the stored size and not the clamped one, so a stored 72 reads "72 pt" while the slider
    // stands at its end.
    m_subtitleSizeText->setInterfaceText(InterfaceText::verbatim(subtitleSizeText(size)));
    // A stored text that cannot be read as a colour shows white in the well; the store is left as
    // it is.
    m_subtitleColor->setColor(colorFromHex(LocalAppSettings::text(m_settings, subtitleColorKey)).value_or(Qt::white));
    m_videoAutoplay->setChecked(LocalAppSettings::flag(m_settings, videoAutoplayKey));
}

void AppSettingsModuleView::showAppearance()
{
    m_themeMenu->setSelection(LocalAppSettings::text(m_settings, themeModeKey));
    const QString accentMode = LocalAppSettings::text(m_settings, accentModeKey);
    m_paletteMenu->setSelection(accentMode);
    // The custom colour's row depends on the stored mode alone. Choosing a colour stores the mode
    // as well, so the row cannot vanish after a choice made in it.
    const bool custom = fromRawValue<AccentMode>(accentMode) == AccentMode::custom;
    m_customAccentDivider->setVisible(custom);
    m_customAccentRow->setVisible(custom);
    // Set even while the row is hidden, so the well has the right colour as soon as the row
    // appears. A text that is no colour gives the orange.
    m_customAccent->setColor(colorFromHex(LocalAppSettings::text(m_settings, customAccentHexKey)).value_or(korvanelOrange()));
}

void AppSettingsModuleView::showExportStatus()
{
    const std::optional<QString> key = m_archive->exportStatusKey();
    // A hidden label takes no room in the layout, so the card has no empty line at its end when
    // there is no status.
    m_exportStatus->setVisible(key.has_value());
    m_exportStatus->setInterfaceText(key ? InterfaceText::key(*key) : InterfaceText{});
}

void AppSettingsModuleView::startShortcutRecording()
{
    // Pressing the button again while recording starts again.
    m_model.beginGlobalShortcutRecording();
    // This state ends in one of two ways: the captured handler gives the model a new pair, or
    // endAbandonedRecording registers the old one. Both then call setRecordingShortcut(false).
    setRecordingShortcut(true);
}

void AppSettingsModuleView::setRecordingShortcut(bool recording)
{
    // The flag changes first because the focus change below can make the recorder report a lost
    // focus. endAbandonedRecording then has to find the flag down, or it would register the hot
    // key again and come back here.
    m_isRecordingShortcut = recording;
    m_recorder->setRecording(recording);
    showHotKey();
    // The keys go back to the button the recording started from.
    if (!recording && m_recorder->hasFocus())
        m_hotKeyButton->setFocus(Qt::OtherFocusReason);
}

void AppSettingsModuleView::endAbandonedRecording()
{
    // Ends as Escape does: the unchanged pair is registered again.
    if (!m_isRecordingShortcut)
        return;
    // The model may have no hot key object, and then there is nothing to register. The result of
    // the registration is dropped, so the recording ends on the screen whether it succeeded or
    // not.
    if (GlobalHotKey* hotKey = m_model.hotKey())
        static_cast<void>(hotKey->registerHotKey());
    setRecordingShortcut(false);
}

void AppSettingsModuleView::reapplyPlayingVolume()
{
    // Without a player there is nothing to adjust; the stored volume remains in the store. With
    // one, moving the video slider while a word is spoken sets the word's own volume again, which
    // changes nothing audible.
    AudioClipPlayer* player = m_model.audioPlayer();
    if (!player)
        return;
    // The key of the audio that plays, not of the slider that moved.
    player->setVolume(float(AudioVolumeSettings::volume(m_model.activeAudioVolumeKey(), m_settings)));
}

void AppSettingsModuleView::setTokenVisible(bool visible)
{
    // One field over one text: only the echo changes.
    m_isTokenVisible = visible;
    // The text stays the same, so no edit is reported and no save is scheduled by showing or
    // hiding the token.
    m_token->setEchoMode(visible ? QLineEdit::Normal : QLineEdit::Password);
    m_tokenVisibility->setSymbolName(visible ? QStringLiteral("eye.slash") : QStringLiteral("eye"));
    refreshTokenTexts();
}

void AppSettingsModuleView::refreshTokenTexts()
{
    // The tip names what a click will do, not the present state, so a readable token has the tip
    // for hiding it.
    const QString tip =
        KorvanelLocalization::text(m_isTokenVisible ? QStringLiteral("Скрыть токен") : QStringLiteral("Показать токен"));
    m_tokenVisibility->setToolTip(tip);
    m_tokenVisibility->setAccessibleText(InterfaceText::verbatim(tip));
    m_token->setAccessibleName(KorvanelLocalization::text(QStringLiteral("API-токен")));
}

void AppSettingsModuleView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The permission need not be refreshed on this path, because the applicationStateChanged
    // handler does it when the application becomes active again.
    if (event->spontaneous()) // the window came back, not the screen
        return;
    // Loads the decks when the model has none; a list that is already there is used as it is. The
    // loaded decks arrive through decksChanged, which rebuilds the menu.
    if (m_model.decks().isEmpty())
        static_cast<void>(m_model.loadDecks(m_model.lifetimeToken())); // not kept; a load that runs makes this one return at once
    m_model.refreshScreenCapturePermission();
}

void AppSettingsModuleView::hideEvent(QHideEvent* event)
{
    // Unlike showEvent this does not ask whether the event is spontaneous, so minimising the
    // window ends a recording as well and the shortcut works again while the window is away.
    endAbandonedRecording();
    QWidget::hideEvent(event);
}

void AppSettingsModuleView::changeEvent(QEvent* event)
{
    // Covers the texts this class has translated into plain strings, the token tips and the
    // slider's name, and runs the show… methods that set their texts again. The menus with
    // translated entries are handled in storedSettingChanged.
    if (event->type() == QEvent::LanguageChange) {
        refreshTokenTexts();
        m_subtitleSize->setAccessibleName(KorvanelLocalization::text(QStringLiteral("Размер субтитров на видео")));
        showVideo();
        showAppearance();
        showProfile();
        showHotKey();
    }
    // Passed on in each case, since QWidget does its own work for this and other kinds of change.
    QWidget::changeEvent(event);
}

void AppSettingsModuleView::paintEvent(QPaintEvent*)
{
    // Painted by the view itself and not by the content, so the canvas stays in place and covers
    // the whole area while the cards scroll over it.
    QPainter painter(this);
    KorvanelStyles::paintCanvas(painter, rect(), KorvanelEnvironment::of(this));
}

} // namespace korvanel
