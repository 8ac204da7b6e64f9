#pragma once
// What the word views ask of the model's decks: whether a deck holds a word,
// loading that for one deck, opening the deck chooser for a word (with its
// context draft) and adding a word to the default deck, each the model's own
// operation. One place, so the views stay the same while the model grows.

#include "model/LookupRecords.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace korvanel {

class CancelToken;
class KorvanelModel;
class MiningContextDraft;

namespace WordDeckActions {

// The identity that keys a word's membership: jp, kana and ru joined by "-".
QString membershipID(const LookupHit& hit);
// Whether the model knows that the deck holds the word.
bool hasVocabulary(const KorvanelModel& model, const LookupHit& hit, const QString& deckID);
// Finds out whether the deck holds the word; records what it finds in the
// model. Never throws but for a cancellation.
QCoro::Task<void> loadMembership(KorvanelModel& model, LookupHit hit, QString deckID, CancelToken token);
// Remembers the word (with its draft) for the deck chooser, which the main
// window shows while a word is pending.
void selectDeck(KorvanelModel& model, const LookupHit& hit, const std::shared_ptr<MiningContextDraft>& draft);
// Adds the word to the default deck; false when nothing was added.
QCoro::Task<bool> addToDefaultDeck(KorvanelModel& model, LookupHit hit, std::shared_ptr<MiningContextDraft> draft);

} // namespace WordDeckActions

} // namespace korvanel
