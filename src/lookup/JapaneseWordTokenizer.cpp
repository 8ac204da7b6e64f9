/*
 * Writes the text as UTF-8 for MeCab while recording, for each byte, the UTF-16 index of the
 * character it came from, then maps the byte bounds of each token back through that table. The
 * conversion needs no shared state and runs before the lock is taken; the parse and the walk over
 * its nodes run under it. If the engine or the tagger is missing, the pointer stays null and every
 * text yields no ranges.
 */
#include "lookup/JapaneseWordTokenizer.h"

#include "base/engines/MecabEngine.h"

#include <QByteArray>
#include <QVarLengthArray>

#include <mecab.h>

namespace korvanel {

JapaneseWordTokenizer& JapaneseWordTokenizer::shared()
{
    // C++ initialises a local static once even when several threads arrive together.
    static JapaneseWordTokenizer tokenizer;
    return tokenizer;
}

JapaneseWordTokenizer::JapaneseWordTokenizer()
{
    // "-r /dev/null" keeps a system or user mecabrc out of the choice.
    const QByteArray arguments = QByteArrayLiteral("-r /dev/null -d ") + dictionaryFolder;
    if (const MecabEngine* engine = mecabEngine())
        m_tagger = engine->createTagger(arguments.constData());
}

JapaneseWordTokenizer::~JapaneseWordTokenizer()
{
    delete m_tagger;
}

QList<TextRange> JapaneseWordTokenizer::tokens(const QString& text) const
{
    QList<TextRange> ranges;
    if (!m_tagger || text.isEmpty())
        return ranges;
    // The text in UTF-8, written here so that the UTF-16 index of every
    // byte offset is known: a lone surrogate becomes U+FFFD.
    QByteArray utf8;
    // Three bytes per UTF-16 unit is the upper bound: a single unit needs at most three, and a
    // surrogate pair needs four for two units.
    utf8.reserve(text.size() * 3);
    QVarLengthArray<qsizetype, 1024> utf16At;
    utf16At.reserve(text.size() * 3 + 1);
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = text[i].unicode();
        // Saved before a surrogate pair advances `i`, so all four bytes of the pair point to its
        // first half.
        const qsizetype start = i;
        if (QChar::isHighSurrogate(c) && i + 1 < size && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFD;
        }
        char bytes[4];
        int count = 0;
        if (c < 0x80) {
            bytes[count++] = char(c);
        } else if (c < 0x800) {
            bytes[count++] = char(0xC0 | (c >> 6));
            bytes[count++] = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes[count++] = char(0xE0 | (c >> 12));
            bytes[count++] = char(0x80 | ((c >> 6) & 0x3F));
            bytes[count++] = char(0x80 | (c & 0x3F));
        } else {
            bytes[count++] = char(0xF0 | (c >> 18));
            bytes[count++] = char(0x80 | ((c >> 12) & 0x3F));
            bytes[count++] = char(0x80 | ((c >> 6) & 0x3F));
            bytes[count++] = char(0x80 | (c & 0x3F));
        }
        utf8.append(bytes, count);
        for (int b = 0; b < count; ++b)
            utf16At.append(start);
    }
    // One entry past the last byte, for a token that ends with the text. "aあ" has the bytes 61 E3
    // 81 82 and the table 0, 1, 1, 1, 2, so a token over bytes 1 to 4 becomes the range 1 to 2.
    utf16At.append(size);

    // Held until the loop ends, because the nodes belong to the tagger and its next parse reuses
    // them.
    const std::lock_guard guard(m_lock);
    const char* begin = utf8.constData();
    for (const MeCab::Node* node = m_tagger->parseToNode(begin, size_t(utf8.size())); node; node = node->next) {
        if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE || node->length == 0)
            continue;
        const qsizetype startByte = node->surface - begin;
        const qsizetype endByte = startByte + qsizetype(node->length);
        if (startByte < 0 || endByte > utf8.size())
            continue;
        const TextRange range{utf16At[startByte], utf16At[endByte]};
        // A token that began and ended inside one character would map to an empty range and is
        // left out.
        if (range.start < range.end)
            ranges.append(range);
    }
    return ranges;
}

} // namespace korvanel
