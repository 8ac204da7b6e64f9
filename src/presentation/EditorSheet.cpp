/*
 * Builds the sheet that frames an editor's content and the labelled text field used inside such
 * sheets. The sheet's setters store state, and refresh() alone derives from it which buttons are
 * shown and enabled and where the keyboard focus goes. Separately, measure() fits the scrolling
 * area to its content and to the window whenever the layout, the size or the visibility changes.
 * The field hides a one-line or a multi-line editor behind one text interface and reports the
 * user's edits, not those made by code.
 */
#include "presentation/EditorSheet.h"

#include "model/KorvanelLocalization.h"
#include "ui/KeyboardFocus.h"
#include "ui/KorvanelAccentButton.h"
#include "ui/KorvanelLabel.h"
#include "ui/KorvanelStyles.h"
#include "ui/SettingsInputSurface.h"

#include <QApplication>
#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace korvanel {

namespace {

const QColor systemGreen(52, 199, 89);
const QColor systemRed(255, 59, 48);

constexpr int inset = 24;
constexpr int spacing = 12;
constexpr int buttonHeight = 32;

} // namespace

// The base receives an empty widget as its content and this constructor fills it. The call to
// content() below needs the class name in front, because the parameter of the same name hides it.
EditorSheet::EditorSheet(const QString& title, const QString& actionTitle, QWidget* content, QWidget* parent)
    : KorvanelSheet(new QWidget, parent)
    , m_title(title)
    , m_actionTitle(actionTitle)
    , m_content(content)
    , m_titleLabel(new KorvanelLabel(InterfaceText::key(title)))
    , m_scroll(new QScrollArea)
    , m_inner(new QWidget)
    , m_errorLabel(new KorvanelLabel)
    , m_spacer(new QWidget)
    , m_submitButton(new SettingsPrimaryButton(InterfaceText::key(actionTitle), systemGreen, buttonHeight))
    , m_closeButton(new SettingsPrimaryButton(InterfaceText::key(QStringLiteral("Закрыть")), systemRed, buttonHeight))
{
    QWidget* frame = KorvanelSheet::content();
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_titleLabel->setFont(KorvanelStyles::font(KorvanelFont::title2, QFont::DemiBold));
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setContentsMargins(inset, inset, inset, inset);
    column->addWidget(m_titleLabel);

    auto* area = new QVBoxLayout(m_inner);
    // No top margin: the title label already leaves the same inset beneath itself.
    area->setContentsMargins(inset, 0, inset, inset);
    area->setSpacing(spacing);
    // The content may be null; the area then holds only the error line.
    if (m_content)
        area->addWidget(m_content);
    m_errorLabel->setFont(KorvanelStyles::font(KorvanelFont::callout));
    m_errorLabel->setTextColor(systemRed);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorLabel->hide();
    area->addWidget(m_errorLabel);
    // The stretch takes up spare height, so the content stays at the top.
    area->addStretch(1);
    m_inner->setAutoFillBackground(false);
    // Layout requests and resizes of the inner widget reach eventFilter() this way, which is how
    // growing content leads to a new measurement.
    m_inner->installEventFilter(this);

    m_scroll->setWidget(m_inner);
    // The inner widget follows the width of the viewport, so texts wrap and no sideways scrolling
    // is needed.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFocusPolicy(Qt::NoFocus); // the controls inside take the focus; the keys they leave scroll it
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    // A starting height that holds until the first measurement.
    m_scroll->setFixedHeight(m_contentHeight);
    column->addWidget(m_scroll);

    column->addWidget(new KorvanelDivider);

    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(inset, inset, inset, inset);
    row->setSpacing(spacing);
    for (SettingsPrimaryButton* button : {m_submitButton, m_closeButton})
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The spacer stands in for a hidden submit button, so the close button keeps to the right
    // half. In a row 580 wide, margins of 48 and a gap of 12 leave 520, or 260 for each of the two
    // visible items.
    m_spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(m_submitButton, 1);
    row->addWidget(m_spacer, 1);
    row->addWidget(m_closeButton, 1);
    column->addWidget(buttons);

    connect(m_submitButton, &QAbstractButton::clicked, this, [this] {
        // The state is tested here as well as through the button's enabled flag, so the action
        // cannot start while busy or without permission.
        if (!m_submit || m_busy || !m_canSubmit)
            return;
        const std::function<void()> submit = m_submit; // the action may replace itself
        submit();
    });
    connect(m_closeButton, &QAbstractButton::clicked, this, [this] {
        if (!m_busy)
            dismiss();
    });
    // Escape goes through the button, so it obeys the same busy rule and whoever listens to the
    // button's click hears of it too.
    setEscapeAction([this] {
        if (m_closeButton->isEnabled())
            m_closeButton->click();
    });
    refresh();
}

EditorSheet::~EditorSheet() = default;

void EditorSheet::setTitle(const QString& title)
{
    m_title = title;
    m_titleLabel->setInterfaceText(InterfaceText::key(title));
}

void EditorSheet::setActionTitle(const QString& actionTitle)
{
    m_actionTitle = actionTitle;
    m_submitButton->setTitle(InterfaceText::key(actionTitle));
}

void EditorSheet::setBusy(bool busy)
{
    // An unchanged value stops here because refresh() may also move the focus.
    if (m_busy == busy)
        return;
    m_busy = busy;
    refresh();
}

void EditorSheet::setCanSubmit(bool canSubmit)
{
    if (m_canSubmit == canSubmit)
        return;
    m_canSubmit = canSubmit;
    refresh();
}

void EditorSheet::setError(const std::optional<QString>& error)
{
    m_error = error;
    m_errorLabel->setInterfaceText(InterfaceText::verbatim(error.value_or(QString())));
    // Only a missing value hides the line; an empty string counts as an error that is set.
    m_errorLabel->setVisible(error.has_value());
}

void EditorSheet::setSubmit(std::function<void()> submit)
{
    m_submit = std::move(submit);
    refresh();
}

void EditorSheet::refresh()
{
    // While busy everything inside is disabled: the focus waits on the sheet
    // itself rather than leave it for the window beneath, and comes back after.
    QWidget* focused = QApplication::focusWidget();
    // This must come before the content is disabled, since Qt takes the focus away from a widget
    // that becomes disabled. Focus outside the sheet is left alone.
    if (m_busy && focused && focused != this && isAncestorOf(focused)) {
        m_focusBeforeBusy = focused;
        setFocus(Qt::OtherFocusReason);
    }
    const bool submits = bool(m_submit);
    if (m_content)
        m_content->setEnabled(!m_busy);
    m_submitButton->setVisible(submits);
    m_spacer->setVisible(!submits);
    // Three conditions must hold together: there is an action, the sheet is not busy, and the
    // caller allows submitting.
    m_submitButton->setEnabled(submits && !m_busy && m_canSubmit);
    m_closeButton->setTitle(InterfaceText::key(submits ? QStringLiteral("Отмена") : QStringLiteral("Закрыть")));
    m_closeButton->setEnabled(!m_busy);
    setDismissOnOutsideClick(!m_busy);
    // The focus goes back only if the sheet itself still holds it; if it has moved elsewhere
    // meanwhile, it stays there.
    if (!m_busy && hasFocus()) {
        QWidget* back = m_focusBeforeBusy;
        m_focusBeforeBusy = nullptr;
        // Tested after the enabled states above are set. If the submit button had the focus and
        // submitting was forbidden during the work, it is still disabled here, and the first tab
        // stop takes the focus instead. A widget deleted meanwhile reads as null.
        if (back && back->isVisible() && back->isEnabled())
            back->setFocus(Qt::OtherFocusReason);
        else
            KeyboardFocus::focusFirstTabStop(this, Qt::OtherFocusReason);
    }
}

QSize EditorSheet::sizeHint() const
{
    return QSize(sheetWidth, KorvanelSheet::sizeHint().height());
}

void EditorSheet::measure()
{
    QLayout* layout = m_inner->layout();
    // The width the content gets: the sheet's own once it is placed.
    const int width = isPresented() && this->width() > 0 ? m_inner->width() : sheetWidth;
    // Wrapped texts get taller as the width shrinks, so the height is asked for the actual width
    // where the layout supports it.
    const int height = layout->hasHeightForWidth() ? layout->heightForWidth(width) : layout->sizeHint().height();
    if (height <= 0)
        return;
    // The full height is kept, even when the area shown is lower.
    m_contentHeight = height;
    int area = std::min(height, int(maximumAreaHeight));
    // In a low window the area gives up height, so the title and the
    // buttons stay inside the sheet and the sheet inside the window.
    if (isPresented() && sheetParent()) {
        // The height of everything but the area: title, divider and button row. The area's current
        // height is part of the layout's hint and is taken out again.
        const int chrome = KorvanelSheet::content()->layout()->sizeHint().height() - m_scroll->height();
        // With content 700 high the area starts at 520. Room for 400 and a chrome of 180 leave
        // 220; room for 200 would leave 20, which is raised to 60. Content only 40 high keeps its
        // 40, as the minimum never exceeds the content.
        area = std::max(std::min(area, room(window()).height() - chrome), std::min(area, minimumAreaHeight));
    }
    // Setting the height causes new layout and resize events, which lead back here; the comparison
    // ends that round once the height is settled.
    if (m_scroll->height() != area) {
        m_scroll->setFixedHeight(area);
        updateGeometry();
    }
}

bool EditorSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_inner && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize))
        measure();
    // A resized window changes the room for the area even when the content stays the same.
    if (isPresented() && watched == window() && event->type() == QEvent::Resize)
        measure();
    // The base sees each event too, whether or not it led to a measurement.
    return KorvanelSheet::eventFilter(watched, event);
}

void EditorSheet::showEvent(QShowEvent* event)
{
    KorvanelSheet::showEvent(event);
    measure();
}

EditorField::EditorField(const QString& title, bool multiline, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_multiline(multiline)
    , m_label(new KorvanelLabel(InterfaceText::key(title)))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_label->setFont(KorvanelStyles::font(KorvanelFont::callout));
    m_label->setTextStyle(KorvanelTextStyle::secondary);
    column->addWidget(m_label);
    // Both branches must set m_editor, because the surface, the focus proxy and the two calls at
    // the end use it.
    if (multiline) {
        auto* edit = new QPlainTextEdit;
        edit->setFrameShape(QFrame::NoFrame);
        // Tab moves on to the next control instead of typing a tab character.
        edit->setTabChangesFocus(true);
        edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // The input surface is the field's only background, as for one-line fields.
        QPalette colors = edit->palette();
        colors.setColor(QPalette::Base, Qt::transparent);
        edit->setPalette(colors);
        edit->viewport()->setAutoFillBackground(false);
        // This signal also fires when code replaces the text, so m_settingText tells the two
        // apart. The one-line editor needs no such flag: its textEdited comes from user input
        // alone.
        connect(edit, &QPlainTextEdit::textChanged, this, [this, edit] {
            fitLines();
            if (!m_settingText)
                Q_EMIT textEdited(edit->toPlainText());
        });
        m_editor = edit;
    } else {
        auto* edit = new QLineEdit;
        edit->setFrame(false);
        connect(edit, &QLineEdit::textEdited, this, &EditorField::textEdited);
        m_editor = edit;
    }
    column->addWidget(new SettingsInputSurface(m_editor, true));
    // Giving the field the focus puts it into the editor.
    setFocusProxy(m_editor);
    retranslate();
    fitLines();
}

QString EditorField::text() const
{
    if (auto* edit = qobject_cast<QPlainTextEdit*>(m_editor))
        return edit->toPlainText();
    // The constructor makes only these two kinds of editor, so what is not multi-line is a
    // QLineEdit.
    return static_cast<QLineEdit*>(m_editor)->text();
}

void EditorField::setText(const QString& text)
{
    // Setting the same text again would reset the cursor and the undo history, so it is skipped.
    if (this->text() == text)
        return;
    m_settingText = true;
    if (auto* edit = qobject_cast<QPlainTextEdit*>(m_editor))
        edit->setPlainText(text);
    else
        static_cast<QLineEdit*>(m_editor)->setText(text);
    m_settingText = false;
}

void EditorField::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Both the field and its inner editor carry the translated title, so assistive tools find the name
// on either. It is looked up again after a language change.
void EditorField::retranslate()
{
    const QString shown = KorvanelLocalization::text(m_title);
    m_editor->setAccessibleName(shown);
    setAccessibleName(shown);
}

void EditorField::fitLines()
{
    auto* edit = qobject_cast<QPlainTextEdit*>(m_editor);
    if (!edit)
        return;
    // The layout of a plain text edit gives the document's height in lines, not pixels, with
    // wrapped lines counted.
    const qreal lines = edit->document()->documentLayout()->documentSize().height();
    // One line still gives a field of 3, four lines give 4, and nine give 6 with the rest
    // scrolled.
    const int shown = std::clamp(int(std::ceil(lines)), 3, 6);
    const int margins =
        int(std::ceil(2 * edit->document()->documentMargin())) + edit->contentsMargins().top() + edit->contentsMargins().bottom();
    edit->setFixedHeight(shown * edit->fontMetrics().lineSpacing() + margins);
}

} // namespace korvanel
