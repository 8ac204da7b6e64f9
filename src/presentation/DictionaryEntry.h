#pragma once
// The display rows of a word's sense list: numbered meanings, part-of-speech
// and usage codes, examples (the Japanese side keeps its `{base|reading}`
// markup) and cross references, in order and without repeats. Pure: made
// anew from the senses, never fails.

#include "model/LookupRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace korvanel {

struct DictionaryEntry {
    enum class Kind { meaning, partOfSpeech, example, related };

    int id = 0; // the row's position among the rows of one `make`
    Kind kind = Kind::meaning;
    int number = 0;      // meaning: counted from 1 over the meaning rows
    QString text;        // meaning and related (a related text keeps its "→")
    QStringList codes;   // partOfSpeech
    QString japanese;    // example
    QString translation; // example

    static DictionaryEntry meaning(int id, int number, const QString& text);
    static DictionaryEntry partOfSpeech(int id, const QStringList& codes);
    static DictionaryEntry example(int id, const QString& japanese, const QString& translation);
    static DictionaryEntry related(int id, const QString& text);

    // The rows of `senses`, in sense order and within a sense in the order of
    // its gloss lines; ids count 0, 1, 2 … over the whole list.
    static QList<DictionaryEntry> make(const QList<LookupSense>& senses);

    bool operator==(const DictionaryEntry&) const = default;
};

} // namespace korvanel
