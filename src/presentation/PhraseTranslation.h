#pragma once
// Translating a captured line through the service: the small button that
// offers it beside a line, and the sheet that shows the line and its
// translation, with "Повторить" after a failure. The line is sent exactly as
// the opener holds it; the model refuses an empty or too long one with its
// own error, which the sheet shows like any other.

#include "base/TaskHandle.h"
#include "presentation/EditorSheet.h"
#include "ui/KorvanelAccentButton.h"

#include <QPointer>
#include <QString>
#include <QUuid>

#include <optional>

class QProgressBar;

namespace korvanel {

class KorvanelLabel;
class KorvanelModel;

// The request of a sheet opened for selected text.
struct TranslationSelection {
    QUuid id = QUuid::createUuid();
    QString text;
};

class PhraseTranslationSheet : public EditorSheet {
    Q_OBJECT
public:
    PhraseTranslationSheet(KorvanelModel& model, const QString& text, QWidget* parent = nullptr);
    ~PhraseTranslationSheet() override;

    QString text() const { return m_text; }
    const std::optional<QString>& translation() const { return m_translation; }
    bool isLoading() const { return m_busy; }

    // Runs the translation, unless one runs already.
    void retry();

    QProgressBar* progress() const { return m_progress; }
    KorvanelLabel* lineLabel() const { return m_line; }
    KorvanelLabel* translationLabel() const { return m_translationLabel; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The translation; `token` fires when the sheet goes away (the opening
    // load only; a retry runs on).
    static QCoro::Task<void> load(QPointer<PhraseTranslationSheet> sheet, QPointer<KorvanelModel> model, QString text,
                                  CancelToken token);
    void refresh();

    KorvanelModel& m_model;
    QString m_text;
    std::optional<QString> m_translation;
    std::optional<QString> m_error;
    bool m_busy = false;
    bool m_started = false;

    KorvanelLabel* m_line;
    QProgressBar* m_progress;
    KorvanelLabel* m_translationLabel;

    TaskHandle m_load; // last: cancelled while the members above still exist
};

// "Перевести реплику": the symbol alone when compact, else with the title;
// disabled while the line is blank. Pressing it shows a new sheet over the
// button's window; each press starts from an empty sheet.
class PhraseTranslationButton : public LookupHeaderButton {
    Q_OBJECT
public:
    PhraseTranslationButton(KorvanelModel& model, const QString& text, bool compact, QWidget* parent = nullptr);

    void setText(const QString& text);
    QString lineText() const { return m_text; }
    bool isCompact() const { return m_compact; }
    // The sheet shown now, if any.
    PhraseTranslationSheet* sheet() const { return m_sheet; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void open();
    void retranslate();

    KorvanelModel& m_model;
    QString m_text;
    bool m_compact;
    QPointer<PhraseTranslationSheet> m_sheet;
};

} // namespace korvanel
