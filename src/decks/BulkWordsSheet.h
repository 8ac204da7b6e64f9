#pragma once
// The sheet that adds a list of words to a deck: the typed text is split into
// words (BulkWordInput), counted against the limit of 200 and sent in one
// request; the sheet then shows the service's report (added, already there,
// not found, skipped, too long, in other decks) until "Новый список" empties
// it. A failure stays under the field with the text kept.

#include "model/CardActionRecords.h"
#include "presentation/EditorSheet.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

class QPushButton;

namespace korvanel {

class KorvanelModel;

// The words of a typed list: split at ",", "、", ";", line feed, carriage
// return and tab (each a single Unicode scalar), each piece trimmed, empty
// pieces dropped; duplicates and inner spaces stay.
class BulkWordInput {
public:
    static constexpr qsizetype maximumWords = 200;
    static QStringList words(const QString& text);
};

class BulkWordsSheet : public EditorSheet {
    Q_OBJECT
public:
    BulkWordsSheet(KorvanelModel& model, QString deckID, QWidget* parent = nullptr);

    EditorField* wordsField() const { return m_field; }
    KorvanelLabel* counter() const { return m_counter; }
    const std::optional<BulkAddResponse>& result() const { return m_result; }
    QWidget* report() const { return m_report; }
    KorvanelLabel* addedLabel() const { return m_added; }
    KorvanelLabel* existsLabel() const { return m_exists; }
    // The report's lists in the order not found, skipped, too long, in other
    // decks: each a divider, a title and the joined words, hidden when empty.
    const QList<QWidget*>& resultLists() const { return m_lists; }
    QPushButton* newListButton() const { return m_newList; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void refreshState();
    void add();
    void startOver();
    void showResult();
    static QCoro::Task<void> run(QPointer<BulkWordsSheet> sheet, QPointer<KorvanelModel> model, QList<QString> words,
                                 QString deckID);

    KorvanelModel& m_model;
    QString m_deckID;
    QString m_text;
    std::optional<BulkAddResponse> m_result;
    EditorField* m_field;
    KorvanelLabel* m_counter;
    QWidget* m_report;
    KorvanelLabel* m_added;
    KorvanelLabel* m_exists;
    QList<QWidget*> m_lists;
    QList<KorvanelLabel*> m_listTexts;
    QPushButton* m_newList;
};

} // namespace korvanel
