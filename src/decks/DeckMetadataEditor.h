#pragma once
// The sheet that changes a deck's name and description: the name up to 80
// and the description up to 300 user-perceived characters (counted on the
// untrimmed text), the name not blank, and only a real change can be saved.
// It saves the trimmed name and the description as typed and closes; a
// failure stays under the fields with the input kept.

#include "model/DeckRecords.h"
#include "presentation/EditorSheet.h"

#include <QPointer>

#include <QCoro/QCoroTask>

namespace korvanel {

class KorvanelModel;

class DeckMetadataEditor : public EditorSheet {
    Q_OBJECT
public:
    static constexpr qsizetype maximumName = 80;
    static constexpr qsizetype maximumDescription = 300;

    DeckMetadataEditor(KorvanelModel& model, Deck deck, QWidget* parent = nullptr);

    // Whether `name` and `description` may be saved for `deck`.
    static bool canSave(const Deck& deck, const QString& name, const QString& description);

    EditorField* nameField() const { return m_nameField; }
    EditorField* descriptionField() const { return m_descriptionField; }

private:
    void refreshState();
    void save();
    static QCoro::Task<void> run(QPointer<DeckMetadataEditor> sheet, QPointer<KorvanelModel> model, QString id, QString name,
                                 QString description);

    KorvanelModel& m_model;
    Deck m_deck;
    QString m_name;
    QString m_description;
    EditorField* m_nameField;
    EditorField* m_descriptionField;
};

} // namespace korvanel
