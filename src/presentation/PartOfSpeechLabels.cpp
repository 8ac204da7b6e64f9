/*
 * Turns dictionary codes into short label texts. A whole code is first compared with a few fixed
 * phrases; anything else is cut at spaces, commas and semicolons, and each piece is looked up in a
 * table built on first use. Labels found there pass through KorvanelLocalization on every call, so
 * the table itself holds no translated text.
 */
#include "presentation/PartOfSpeechLabels.h"

#include "base/UnicodeText.h"
#include "model/KorvanelLocalization.h"

#include <QHash>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace korvanel {

namespace {

// Code (lower case, "_" read as "-") to the interface text of its label.
const QHash<QString, QString>& codeTable()
{
    // Keys must be in lower case with hyphens, because labelOfPiece folds a piece that way before
    // the lookup; a key with a capital or an underscore would not be found.
    static const QHash<QString, QString> table = [] {
        // Each row: its codes separated by spaces, then the label.
        static const std::pair<const char16_t*, const char16_t*> rows[] = {
            {u"grammar грамматика", u"Грамматика"},
            {u"form", u"Форма"},
            {u"spec", u"spec"},
            {u"rentaishi", u"прил. перед сущ."},
            {u"only-kana onlykana только кана", u"Только кана"},
            {u"n", u"сущ."},
            {u"n-suf", u"сущ.-суф."},
            {u"n-pr n-proper", u"сущ. собств."},
            {u"n-pref", u"сущ.-преф."},
            {u"n-adv", u"сущ. нареч."},
            {u"n-t", u"сущ. времени"},
            {u"adj-no adjno", u"сущ. с の"},
            {u"adj-i adj-ix adj-na", u"прил."},
            {u"adj-t", u"прил. taru"},
            {u"adj-pn", u"прил. перед сущ."},
            {u"v v1 v1-s v2a-s v4 v4h v4r v5 v5aru v5b v5g v5k v5k-s v5m v5n v5r v5r-i v5s v5t v5u v5u-s "
             u"v5uru vz vk vn vr vs vs-c vs-s vs-i v-unspec vi vt aux-v",
             u"гл."},
            {u"adv", u"нареч."},
            {u"adv-to", u"нареч. с と"},
            {u"aux-adj", u"вспом. прил."},
            {u"cop cop-da", u"связка"},
            {u"conj", u"союз"},
            {u"ctr", u"сч. слово"},
            {u"int", u"междометие"},
            {u"num", u"числ."},
            {u"pn", u"местоимение"},
            {u"pref", u"префикс"},
            {u"prt", u"частица"},
            {u"suf", u"суффикс"},
            {u"hon", u"почтительное"},
            {u"arch archn obs dated", u"устар."},
            {u"abbr", u"сокр."},
            {u"col colloq fam", u"разг."},
            {u"derog", u"уничиж."},
            {u"hum", u"скромн."},
            {u"pol", u"вежл."},
            {u"rare", u"редк."},
            {u"sl vulg", u"сленг"},
            {u"music", u"Музыка"},
            {u"ling", u"лингв."},
        };
        QHash<QString, QString> codes;
        for (const auto& [keys, label] : rows) {
            for (const QString& key : QString::fromUtf16(keys).split(u' ')) {
                if (!codes.contains(key)) // the first row that lists a code wins
                    codes.insert(key, QString::fromUtf16(label));
            }
        }
        return codes;
    }();
    return table;
}

QString labelOfPiece(const QString& piece)
{
    const QString key = piece.toLower().replace(u'_', u'-');
    // The size test comes first so that both characters exist. "N3" is folded to "n3" and returns
    // as "N3", while "n6" goes on to the table, is absent there and comes back unchanged.
    if (key.size() == 2 && key[0] == u'n' && key[1] >= u'1' && key[1] <= u'5')
        return key.toUpper();
    if (key == u"p"_s)
        return u"P"_s;
    const auto found = codeTable().constFind(key);
    // Returns piece, not key, so an unknown code keeps its capitals and underscores.
    if (found == codeTable().constEnd())
        return piece;
    return KorvanelLocalization::text(*found);
}

// Phrases with a space must be matched before posLabels splits the text: "приор. форма" would
// otherwise give two labels, "приор." and "форма".
QStringList labelsOfCode(const QString& code)
{
    QString normalized = code;
    normalized.replace(QChar(0x00A0), u' ');
    normalized = text::trimmed(normalized).toLower();
    if (normalized == u"приор. форма"_s)
        return {KorvanelLocalization::text(u"приор. форма"_s)};
    if (normalized == u"редк. форма"_s)
        return {KorvanelLocalization::text(u"редк. форма"_s)};
    if (normalized == u"грамматика"_s || normalized == u"grammar"_s)
        return {KorvanelLocalization::text(u"Грамматика"_s)};
    if (normalized == u"только кана"_s || normalized == u"only kana"_s || normalized == u"only-kana"_s
        || normalized == u"onlykana"_s)
        return {KorvanelLocalization::text(u"Только кана"_s)};
    return posLabels(code);
}

} // namespace

QStringList metadataDisplayLabels(const QStringList& codes)
{
    QStringList labels;
    for (const QString& code : codes)
        labels += labelsOfCode(code);
    return labels;
}

QStringList posLabels(const std::optional<QString>& text)
{
    QStringList labels;
    if (!text)
        return labels;
    qsizetype start = 0;
    // Emits the piece from start up to end, then moves start past the separator. Adjacent
    // separators give an empty piece, which is dropped: in "n, v5k" the comma emits "n", the space
    // finds start and end both 2, and the call after the loop emits "v5k".
    const auto flush = [&](qsizetype end) {
        if (end > start)
            labels.append(labelOfPiece(text->sliced(start, end - start)));
        start = end + 1;
    };
    for (qsizetype i = 0; i < text->size(); ++i) {
        const QChar c = text->at(i);
        if (c == u' ' || c == u',' || c == u';')
            flush(i);
    }
    // The last piece has no separator after it, so the loop alone would lose it.
    flush(text->size());
    return labels;
}

} // namespace korvanel
