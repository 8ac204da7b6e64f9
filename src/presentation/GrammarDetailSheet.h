#pragma once
// The sheet of one grammar point: loads the point's detail when shown (the
// load belongs to the sheet and ends with it) and shows its explanation
// (Markdown), structure lines and examples, with a cloze practice over the
// examples that mark their answer. The service judges each answer; the
// answer is sent as typed. Closing the sheet discards everything.

#include "base/TaskHandle.h"
#include "model/GrammarRecords.h"
#include "presentation/EditorSheet.h"

#include <QList>
#include <QPointer>

#include <optional>

class QProgressBar;
class QVBoxLayout;

namespace korvanel {

class EditorField;
class FuriganaText;
class KorvanelLabel;
class KorvanelModel;
class MarkdownTextView;
class SettingsPrimaryButton;
class SettingsStore;

class GrammarDetailSheet : public EditorSheet {
    Q_OBJECT
public:
    GrammarDetailSheet(KorvanelModel& model, SettingsStore& settings, const GrammarPoint& point, QWidget* parent = nullptr);
    ~GrammarDetailSheet() override;

    const GrammarPoint& point() const { return m_point; }
    const std::optional<GrammarDetailResponse>& detail() const { return m_detail; }
    // The examples that give a question, in order.
    const QList<GrammarExample>& exercises() const { return m_exercises; }
    int exampleIndex() const { return m_exampleIndex; }
    QString input() const { return m_input; }
    const std::optional<GrammarCheckResponse>& result() const { return m_result; }

    // The "Проверить" button: sends the current answer for judgement.
    void check();
    // The "Следующий пример" button.
    void advance();

    // The parts shown, for the tests and the screenshots.
    QProgressBar* progress() const { return m_progress; }
    MarkdownTextView* explanation() const { return m_explanation; }
    FuriganaText* question() const { return m_question; }
    EditorField* answerField() const { return m_answerField; }
    SettingsPrimaryButton* checkButton() const { return m_checkButton; }
    SettingsPrimaryButton* nextButton() const { return m_nextButton; }
    KorvanelLabel* verdictLabel() const { return m_verdict; }
    KorvanelLabel* messageLabel() const { return m_message; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> load(CancelToken token);
    static QCoro::Task<void> runCheck(QPointer<GrammarDetailSheet> sheet, QPointer<KorvanelModel> model, QString input,
                                      QString answer, QString slug);
    void setInput(const QString& input);
    void setChecking(bool busy);
    void buildDetail();
    void refreshPractice();

    KorvanelModel& m_model;
    SettingsStore& m_settings;
    GrammarPoint m_point;
    std::optional<GrammarDetailResponse> m_detail;
    std::optional<QString> m_error;
    QList<GrammarExample> m_exercises;
    int m_exampleIndex = 0;
    QString m_input;
    bool m_busy = false;
    std::optional<GrammarCheckResponse> m_result;
    bool m_started = false;

    QWidget* m_body;
    QVBoxLayout* m_column;
    QProgressBar* m_progress;
    MarkdownTextView* m_explanation = nullptr;
    FuriganaText* m_question = nullptr;
    EditorField* m_answerField = nullptr;
    SettingsPrimaryButton* m_checkButton = nullptr;
    SettingsPrimaryButton* m_nextButton = nullptr;
    KorvanelLabel* m_verdict = nullptr;
    KorvanelLabel* m_message = nullptr;

    TaskHandle m_load; // last: cancelled while the members above still exist
};

} // namespace korvanel
