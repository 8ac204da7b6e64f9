#pragma once
// The frame of the editor sheets (and of the grammar and translation
// sheets): a title, a scrolling area holding the sheet's own content and its
// error line, a divider and a row with the submit button (only when the
// sheet gives a submit action) and the close button, 580 points wide or as
// wide as the window leaves room for. The
// close button reads "Отмена" beside a submit button and "Закрыть" alone; it
// also answers Escape and dismisses the sheet. While busy, the content and
// both buttons are disabled and the sheet cannot be dismissed.
//
// The area is as high as its content up to 520 points, then scrolls.

#include "ui/KorvanelSheet.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace korvanel {

class KorvanelLabel;
class SettingsPrimaryButton;

class EditorSheet : public KorvanelSheet {
    Q_OBJECT
public:
    static constexpr int sheetWidth = 580;
    static constexpr int maximumAreaHeight = 520;
    static constexpr int initialAreaHeight = 300;
    // The least the area keeps in a window too low for the whole sheet.
    static constexpr int minimumAreaHeight = 60;

    // `title` and `actionTitle` are Russian interface texts, looked up in the
    // interface language; `content` becomes the first item of the area.
    EditorSheet(const QString& title, const QString& actionTitle, QWidget* content, QWidget* parent = nullptr);
    ~EditorSheet() override;

    void setTitle(const QString& title);
    QString title() const { return m_title; }
    void setActionTitle(const QString& actionTitle);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    void setCanSubmit(bool canSubmit);
    // Shown unchanged (plain text) below the content; none hides the line.
    void setError(const std::optional<QString>& error);
    std::optional<QString> error() const { return m_error; }
    // The submission; none leaves only the close button.
    void setSubmit(std::function<void()> submit);
    bool hasSubmit() const { return bool(m_submit); }

    QWidget* contentWidget() const { return m_content; }
    SettingsPrimaryButton* submitButton() const { return m_submitButton; }
    SettingsPrimaryButton* closeButton() const { return m_closeButton; }
    KorvanelLabel* errorLabel() const { return m_errorLabel; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // The last measured height of the scrolling content.
    int contentHeight() const { return m_contentHeight; }

    // 580 wide; a narrower window gets a narrower sheet (KorvanelSheet).
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void measure();

    QString m_title;
    QString m_actionTitle;
    bool m_busy = false;
    QPointer<QWidget> m_focusBeforeBusy; // waits on the sheet itself while it is busy
    bool m_canSubmit = true;
    std::optional<QString> m_error;
    std::function<void()> m_submit;
    int m_contentHeight = initialAreaHeight;

    QWidget* m_content;
    KorvanelLabel* m_titleLabel;
    QScrollArea* m_scroll;
    QWidget* m_inner;
    KorvanelLabel* m_errorLabel;
    QWidget* m_spacer;
    SettingsPrimaryButton* m_submitButton;
    SettingsPrimaryButton* m_closeButton;
};

// The labelled text field of the sheets: the title above a plain field on
// the application's input surface, one line or (multi-line) growing from 3
// to 6 lines and scrolling beyond. The title is also the field's accessible
// name. The text is plain text.
class EditorField : public QWidget {
    Q_OBJECT
public:
    EditorField(const QString& title, bool multiline = false, QWidget* parent = nullptr);

    QString text() const;
    // Replaces the text without emitting textEdited.
    void setText(const QString& text);
    bool isMultiline() const { return m_multiline; }
    QWidget* editor() const { return m_editor; }

Q_SIGNALS:
    // The user changed the text (typing, pasting, deleting).
    void textEdited(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void fitLines();

    QString m_title;
    bool m_multiline;
    bool m_settingText = false;
    KorvanelLabel* m_label;
    QWidget* m_editor;
};

} // namespace korvanel
