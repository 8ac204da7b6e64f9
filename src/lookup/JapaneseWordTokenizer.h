#pragma once
// The word ranges of Japanese (and mixed) text, from MeCab with the IPA
// dictionary of /var/lib/mecab/dic/ipadic-utf8, named explicitly so the
// system's mecabrc cannot choose another. One tagger for the process,
// created on first use and shared under a lock.

#include <QList>
#include <QString>

#include <mutex>

namespace MeCab {
class Tagger;
}

namespace korvanel {

// A range of a QString: UTF-16 indices, `end` exclusive.
struct TextRange {
    qsizetype start = 0;
    qsizetype end = 0;
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

class JapaneseWordTokenizer {
public:
    // The dictionary folder the tagger reads.
    static constexpr const char* dictionaryFolder = "/var/lib/mecab/dic/ipadic-utf8";

    static JapaneseWordTokenizer& shared();

    // Whether the tagger could be created; without it there are no words.
    bool isAvailable() const { return m_tagger != nullptr; }

    // Every token of `text` in order, as ranges of `text` (a token's leading
    // blanks are not part of it).
    QList<TextRange> tokens(const QString& text) const;

    // The tagger itself, for a comparison with a bare parse. Take the lock
    // around its use.
    MeCab::Tagger* tagger() const { return m_tagger; }
    std::mutex& lock() const { return m_lock; }

    ~JapaneseWordTokenizer();
    JapaneseWordTokenizer(const JapaneseWordTokenizer&) = delete;
    JapaneseWordTokenizer& operator=(const JapaneseWordTokenizer&) = delete;

private:
    JapaneseWordTokenizer();

    MeCab::Tagger* m_tagger = nullptr;
    mutable std::mutex m_lock;
};

} // namespace korvanel
