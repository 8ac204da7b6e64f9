#pragma once
// One card of a deck in detail: the word with its pitch graph or reading and
// frequency badge, the metadata grid, the dictionary entry, the translation,
// the example, the saved context (or the card's own context and media), the
// note, and a bar to delete the card, hear the word or close. On opening it
// asks the service for a fresh copy of the card, then looks the word up; the
// newest copy the model knows is what it shows.

#include "model/DeckCard.h"
#include "model/LookupRecords.h"

#include "base/TaskHandle.h"
#include "ui/KorvanelSheet.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;

namespace korvanel {

class DeckCardDeleteButton;
class KorvanelModel;
class LookupHeaderButton;
class SettingsStore;

class DeckCardDetailSheet : public KorvanelSheet {
    Q_OBJECT
public:
    // `model` and `settings` must outlive the sheet.
    DeckCardDetailSheet(KorvanelModel& model, SettingsStore& settings, DeckCard card, QString deckID, QWidget* parent = nullptr);
    ~DeckCardDetailSheet() override;

    // The four SRS states in any letter case, in the interface language;
    // any other text as it is.
    static QString stateLabel(const QString& state);
    // An internet date-time (RFC 3339: a zone is required, fractional
    // seconds are optional); none for anything else.
    static std::optional<QDateTime> internetDateTime(const QString& text);
    // The date in `locale`'s medium date and short time, in the local time
    // zone; the text unchanged when it is no internet date-time.
    static QString formattedDate(const QString& text, const QLocale& locale = QLocale());
    // A media reference of a card as an https URL: an absolute https
    // address as it is, a path under the service origin; none otherwise.
    static std::optional<QUrl> resourceURL(const std::optional<QString>& text, const QUrl& serviceBase);
    static std::optional<QUrl> resourceURL(const std::optional<QString>& text);
    // The (label, value) pairs of the metadata grid, in order.
    struct MetadataEntry {
        QString label;
        QString value;
        bool operator==(const MetadataEntry&) const = default;
    };
    static QList<MetadataEntry> metadata(const DeckCard& card, const QLocale& locale = QLocale());
    // The video the "Видео" section plays: the saved video context's link,
    // else the card's own video text when it is service media.
    static std::optional<QUrl> videoURL(const DeckCard& card, const QUrl& serviceBase);

    const DeckCard& card() const { return m_card; }
    const QString& deckID() const { return m_deckID; }
    // The newest copy: the model's, else the refreshed one, else the card.
    DeckCard currentCard() const;
    const std::optional<DeckCard>& refreshedCard() const { return m_refreshed; }
    const std::optional<QString>& contextLoadError() const { return m_contextLoadError; }
    const std::optional<LookupHit>& lookupHit() const { return m_lookupHit; }
    bool isLoadingLookup() const { return m_isLoadingLookup; }
    bool isLoading() const { return m_load.isRunning(); }
    // The titles of the sections shown, in order (the metadata grid and the
    // error row by their object names).
    QStringList shownRows() const;

    QWidget* rowsWidget() const { return m_rows; }
    DeckCardDeleteButton* deleteButton() const { return m_delete; }
    LookupHeaderButton* pronunciationButton() const { return m_pronounce; }
    LookupHeaderButton* closeButton() const { return m_close; }

    QSize sizeHint() const override { return QSize(720, 640); }

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void buildHeader(const DeckCard& card);
    void buildRows(const DeckCard& card);
    void refreshSlots();
    static QCoro::Task<void> load(QPointer<DeckCardDetailSheet> sheet, QPointer<KorvanelModel> model, DeckCard card,
                                  QString deckID, CancelToken token);

    KorvanelModel& m_model;
    SettingsStore& m_settings;
    DeckCard m_card;
    QString m_deckID;
    std::optional<DeckCard> m_refreshed;
    std::optional<QString> m_contextLoadError;
    std::optional<LookupHit> m_lookupHit;
    bool m_isLoadingLookup = false;
    QByteArray m_builtSignature;
    TaskHandle m_load;

    QWidget* m_header;
    QHBoxLayout* m_headerRow;
    QScrollArea* m_scroll;
    QWidget* m_rows = nullptr;
    QWidget* m_errorSlot = nullptr;
    QWidget* m_lookupSlot = nullptr;
    DeckCardDeleteButton* m_delete = nullptr;
    QHBoxLayout* m_bar;
    LookupHeaderButton* m_pronounce;
    LookupHeaderButton* m_close;
};

} // namespace korvanel
