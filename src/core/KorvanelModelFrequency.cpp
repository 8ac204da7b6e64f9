/*
 * Keeps two maps together: labels by form key, and form keys by single word, so a label can be
 * found from a full pair or from one word. Labels enter through storeFrequency, whose result
 * decides whether frequencyByWordChanged is emitted. The priority methods turn labels and ranks
 * into comparable pairs, which order the lists and, with the exact and frequent tests, shape the
 * result sections. loadFrequencyInfo fills gaps by batched lookups, with dictionary searches when
 * a batch fails, and stops once the account changes.
 */
#include "core/KorvanelModel.h"

#include "base/UnicodeText.h"
#include "client/APIRequestPolicy.h"
#include "lookup/FrequencySort.h"
#include "lookup/SearchQueryNormalizer.h"
#include "model/LookupBatchLimits.h"
#include "model/SearchResultWordKey.h"

#include <QPointer>

// The frequency cache of the signed-in account: the labels known per form
// (written form, U+0000, reading), read by every view that shows a frequency
// badge or orders results, filled from hits and by a background loader.

namespace korvanel {

namespace {

// Smaller pairs sort first: 0 is common, 1 ranked, 2 any other label, and the second number orders
// the ranked ones. Common {0, 0} precedes rank 1 at {1, 1}, and {1, 500} precedes {1, 2000}. A
// common label's own rank is ignored.
FrequencyPriority priorityOf(const FrequencyInfo& label)
{
    if (label.isCommon)
        return FrequencyPriority{0, 0};
    if (const std::optional<qint64> rank = label.numericRank())
        return FrequencyPriority{1, *rank};
    return FrequencyPriority{2, 0};
}

std::optional<FrequencyPriority> priorityOf(const std::optional<FrequencyInfo>& label)
{
    // No label stays nullopt instead of becoming a weak pair, so unlabelled entries can be placed
    // even after class 2.
    if (!label)
        return std::nullopt;
    return priorityOf(*label);
}

// Whether the service's rank gives a label (FrequencyInfo::fromJitenRank),
// without making the label.
bool rankCounts(const std::optional<qint64>& rank)
{
    // Both ends count: 1 and 100000 pass, 0 and 100001 do not. The range has to agree with
    // fromJitenRank, because callers build a priority from the rank alone.
    return rank && *rank >= 1 && *rank <= 100000;
}

} // namespace

QString KorvanelModel::frequencyFormKey(const QString& jp, const QString& kana)
{
    // The separator keeps pairs apart that would otherwise join to the same text, such as "ab"
    // with "c" and "a" with "bc".
    return text::trimmed(jp) + QChar(u'\0') + text::trimmed(kana);
}

// Returns true only if the label map changed. Adding a form to the word index alone does not
// count, and the caller is left to emit the signal.
bool KorvanelModel::storeFrequency(const std::optional<FrequencyInfo>& info, const QString& jp, const QString& kana)
{
    const QString key = frequencyFormKey(jp, kana);
    // The index is filled even when info is null, so a form can be known without a label.
    // frequency(text) then returns nullopt, and loadFrequencyInfo does not count the word as
    // known.
    m_account.frequencyFormsByWord[text::trimmed(jp)].insert(key);
    if (!kana.isEmpty())
        m_account.frequencyFormsByWord[text::trimmed(kana)].insert(key);
    const auto held = m_account.frequencyByWord.constFind(key);
    // A null info erases the label held for this form.
    if (!info) {
        if (held == m_account.frequencyByWord.cend())
            return false;
        m_account.frequencyByWord.remove(key);
        return true;
    }
    if (held != m_account.frequencyByWord.cend() && *held == *info)
        return false;
    m_account.frequencyByWord.insert(key, *info);
    return true;
}

void KorvanelModel::registerFrequency(const std::optional<FrequencyInfo>& info, const QString& jp, const QString& kana)
{
    if (storeFrequency(info, jp, kana))
        Q_EMIT frequencyByWordChanged();
}

void KorvanelModel::cacheFrequency(const QList<DictionaryHit>& hits)
{
    // One signal covers the whole list. With |= each labelled hit is stored; a short-circuiting ||
    // would stop storing after the first change.
    bool changed = false;
    for (const DictionaryHit& hit : hits) {
        // A hit without a usable rank is skipped, not stored as null, because null would erase a
        // label already held.
        if (const std::optional<FrequencyInfo> label = FrequencyInfo::fromJitenRank(hit.jitenRank))
            changed |= storeFrequency(label, hit.jp, hit.kana);
    }
    if (changed)
        Q_EMIT frequencyByWordChanged();
}

void KorvanelModel::cacheFrequency(const QList<LookupHit>& hits)
{
    bool changed = false;
    for (const LookupHit& hit : hits) {
        if (const std::optional<FrequencyInfo> label = FrequencyInfo::fromJitenRank(hit.jitenRank))
            changed |= storeFrequency(label, hit.jp, hit.kana);
        // Each group has its own forms and rank, so it gets its own entry beside the hit's.
        for (const LookupGroup& group : hit.groups) {
            if (const std::optional<FrequencyInfo> label = FrequencyInfo::fromJitenRank(group.jitenRank))
                changed |= storeFrequency(label, group.jp, group.kana);
        }
    }
    if (changed)
        Q_EMIT frequencyByWordChanged();
}

std::optional<FrequencyInfo> KorvanelModel::frequency(const QString& text) const
{
    const auto forms = m_account.frequencyFormsByWord.constFind(text::trimmed(text));
    // A single word is answered only when it belongs to exactly one form. Once a written word is
    // known with two readings, its set holds two keys and the label would be a guess, so nothing
    // is returned.
    if (forms == m_account.frequencyFormsByWord.cend() || forms->size() != 1)
        return std::nullopt;
    const auto label = m_account.frequencyByWord.constFind(*forms->cbegin());
    if (label == m_account.frequencyByWord.cend())
        return std::nullopt;
    return *label;
}

std::optional<FrequencyInfo> KorvanelModel::frequency(const QStringList& forms) const
{
    // With both forms present the pair decides alone. Falling back to the single words could
    // return the label of another reading.
    if (forms.size() >= 2 && !forms[0].isEmpty() && !forms[1].isEmpty()) {
        const auto label = m_account.frequencyByWord.constFind(frequencyFormKey(forms[0], forms[1]));
        if (label == m_account.frequencyByWord.cend())
            return std::nullopt;
        return *label;
    }
    // Reached when there are fewer than two forms or one of the first two is empty; the first form
    // with an unambiguous label wins.
    for (const QString& form : forms) {
        if (std::optional<FrequencyInfo> label = frequency(form))
            return label;
    }
    return std::nullopt;
}

bool KorvanelModel::hasFrequency(const LookupHit& hit) const
{
    // The hit's own rank is enough; the cache is read only without one.
    return rankCounts(hit.jitenRank) || frequency(QStringList{hit.jp, hit.kana}).has_value();
}

bool KorvanelModel::isFrequent(const DictionaryHit& hit) const
{
    return rankCounts(hit.jitenRank) || frequency(QStringList{hit.jp, hit.kana}).has_value();
}

// The hit's own rank goes before the cached label here, the reverse of the DictionaryHit overload.
// A hit of rank 300 gives {1, 300} even if the cache calls the word common.
std::optional<std::pair<int, qint64>> KorvanelModel::frequencyPriority(const LookupHit& hit) const
{
    // The rank's label is "Jiten: №<rank>": not common, the rank as its number.
    if (rankCounts(hit.jitenRank))
        return FrequencyPriority{1, *hit.jitenRank};
    return priorityOf(frequency(QStringList{hit.jp, hit.kana}));
}

std::optional<std::pair<int, qint64>> KorvanelModel::frequencyPriority(const LookupGroup& group) const
{
    std::optional<FrequencyInfo> label = frequency(QStringList{group.jp, group.kana});
    // The group's own information is used only when the cache has no label for its pair.
    if (!label)
        label = group.frequencyInfo();
    return priorityOf(label);
}

// The cached label goes first: a hit of rank 300 whose cached label is common gives {0, 0}, not
// {1, 300}. The prepared searchResultSections repeats this order, so the two must change together.
std::optional<std::pair<int, qint64>> KorvanelModel::frequencyPriority(const DictionaryHit& hit) const
{
    if (std::optional<FrequencyInfo> label = frequency(QStringList{hit.jp, hit.kana}))
        return priorityOf(label);
    if (rankCounts(hit.jitenRank))
        return FrequencyPriority{1, *hit.jitenRank}; // the label "Jiten: №<rank>"
    return std::nullopt;
}

QList<LookupHit> KorvanelModel::prioritizedForMining(const QList<LookupHit>& hits) const
{
    return stableFrequencySort(hits, [this](const LookupHit& hit) { return frequencyPriority(hit); });
}

QList<LookupGroup> KorvanelModel::prioritizedForMining(const QList<LookupGroup>& groups) const
{
    return stableFrequencySort(groups, [this](const LookupGroup& group) { return frequencyPriority(group); });
}

QList<DictionaryHit> KorvanelModel::prioritizedForMining(const QList<DictionaryHit>& hits) const
{
    return stableFrequencySort(hits, [this](const DictionaryHit& hit) { return frequencyPriority(hit); });
}

// Does all the work on each call. The prepared overload follows the same order and tests, so a
// change to the word key, the frequent test or the priority belongs in both.
QList<SearchResultSection<DictionaryHit>>
KorvanelModel::searchResultSections(const QList<DictionaryHit>& hits, const QString& query, SearchFrequencyFilter filter) const
{
    const std::function<QStringList(const DictionaryHit&)> fields = [](const DictionaryHit& hit) {
        return QStringList{hit.jp, hit.kana};
    };
    const std::function<QString(const DictionaryHit&)> key = [](const DictionaryHit& hit) {
        return SearchResultWordKey::make(hit.jp, hit.kana);
    };
    const std::function<bool(const DictionaryHit&)> frequent = [this](const DictionaryHit& hit) { return isFrequent(hit); };
    const std::function<QList<DictionaryHit>(const QList<DictionaryHit>&)> prioritize = [this](const QList<DictionaryHit>& list) {
        return prioritizedForMining(list);
    };
    return SearchQueryNormalizer::resultSections<DictionaryHit>(hits, query, filter, fields, key, frequent, prioritize,
                                                                std::nullopt);
}

// Does the part that depends on neither the labels nor the filter, so the result stays usable when
// either changes. m_keyIds, m_exact and m_pairKeys run parallel to m_merged, index for index.
PreparedResultSections KorvanelModel::prepareResultSections(const QList<DictionaryHit>& hits, const QString& query) const
{
    PreparedResultSections prepared;
    prepared.m_valid = true;
    prepared.m_source = hits;
    prepared.m_query = query;
    prepared.m_merged = DictionaryHit::groupedByWord(hits);
    const qsizetype count = prepared.m_merged.size();
    prepared.m_keyIds.reserve(std::size_t(count));
    prepared.m_exact.reserve(std::size_t(count));
    prepared.m_pairKeys.reserve(count);
    const SearchQueryNormalizer::ExactMatch exact = SearchQueryNormalizer::exactMatchPredicate(query);
    QHash<QString, qsizetype> idOfKey;
    idOfKey.reserve(count);
    for (const DictionaryHit& hit : std::as_const(prepared.m_merged)) {
        const QString key = SearchResultWordKey::make(hit.jp, hit.kana);
        const auto found = idOfKey.constFind(key);
        // Word keys get dense numbers from 0 in order of first appearance: keys A, B, A give ids
        // 0, 1, 0 and a count of 2. Later duplicates can then be tracked in a plain vector instead
        // of a set of strings.
        if (found == idOfKey.cend()) {
            prepared.m_keyIds.push_back(idOfKey.size());
            idOfKey.insert(key, idOfKey.size());
        } else {
            prepared.m_keyIds.push_back(*found);
        }
        prepared.m_exact.push_back(exact(QStringList{hit.jp, hit.kana}));
        // frequency(forms) reads the pair's key only when both forms are there.
        prepared.m_pairKeys.append(!hit.jp.isEmpty() && !hit.kana.isEmpty() ? frequencyFormKey(hit.jp, hit.kana) : QString());
    }
    prepared.m_keyCount = idOfKey.size();
    return prepared;
}

QList<SearchResultSection<DictionaryHit>> KorvanelModel::searchResultSections(const PreparedResultSections& prepared,
                                                                              SearchFrequencyFilter filter) const
{
    // The order and tests of the one-step form: priority from the cached
    // label, else the hit's own rank (frequencyPriority); frequent when either
    // is there (isFrequent); stable by position (stableFrequencySort).
    struct Entry {
        std::optional<FrequencyPriority> key;
        qsizetype position;
        bool frequent;
    };
    const QList<DictionaryHit>& merged = prepared.m_merged;
    std::vector<Entry> entries;
    entries.reserve(std::size_t(merged.size()));
    for (qsizetype i = 0; i < merged.size(); ++i) {
        const DictionaryHit& hit = merged[i];
        std::optional<FrequencyPriority> key;
        bool labelled = false;
        // A real pair key is never empty, since it holds at least the separator. An empty one
        // therefore marks a hit that lacks a form, whose label has to be found through the
        // single-word index.
        if (!prepared.m_pairKeys[i].isEmpty()) {
            const auto label = m_account.frequencyByWord.constFind(prepared.m_pairKeys[i]);
            if (label != m_account.frequencyByWord.cend()) {
                labelled = true;
                key = priorityOf(*label);
            }
        } else if (const std::optional<FrequencyInfo> label = frequency(QStringList{hit.jp, hit.kana})) {
            labelled = true;
            key = priorityOf(*label);
        }
        const bool ranked = rankCounts(hit.jitenRank);
        if (!labelled && ranked)
            key = FrequencyPriority{1, *hit.jitenRank}; // the label "Jiten: №<rank>"
        entries.push_back({key, i, labelled || ranked});
    }
    // std::sort does not keep equal elements in order, so the position is the last test. Entries
    // without a priority go to the end. With {1, 500} at position 3, nothing at 0 and {1, 500} at
    // 1, the order becomes 1, 3, 0.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (!a.key && !b.key)
            return a.position < b.position;
        if (!a.key || !b.key)
            return bool(a.key);
        if (a.key->first != b.key->first)
            return a.key->first < b.key->first;
        if (a.key->second != b.key->second)
            return a.key->second < b.key->second;
        return a.position < b.position;
    });

    // Entries arrive best priority first, so the one kept for each word key is the most frequent
    // that passes the filter.
    std::vector<bool> seen(std::size_t(prepared.m_keyCount), false);
    QList<DictionaryHit> exact;
    QList<DictionaryHit> frequent;
    QList<DictionaryHit> other;
    frequent.reserve(merged.size());
    other.reserve(merged.size());
    for (const Entry& entry : entries) {
        // The filter runs before the key is marked as seen. A hit it removes does not use up the
        // key, and another hit with the same key can still be shown.
        if (filter == SearchFrequencyFilter::onlyFrequent && !entry.frequent)
            continue;
        if (filter == SearchFrequencyFilter::hideFrequent && entry.frequent)
            continue;
        const std::size_t id = std::size_t(prepared.m_keyIds[std::size_t(entry.position)]);
        if (seen[id])
            continue;
        seen[id] = true;
        const DictionaryHit& hit = merged[entry.position];
        // Exact is tested before frequent, so a frequent exact match appears only in the exact
        // section. The filter has already applied to exact matches too.
        if (prepared.m_exact[std::size_t(entry.position)])
            exact.append(hit);
        else if (entry.frequent)
            frequent.append(hit);
        else
            other.append(hit);
    }
    // The sections come in a fixed order, and empty ones are left out.
    QList<SearchResultSection<DictionaryHit>> sections;
    if (!exact.isEmpty())
        sections.append({SearchResultSectionKind::exact, std::move(exact)});
    if (!frequent.isEmpty())
        sections.append({SearchResultSectionKind::frequent, std::move(frequent)});
    if (!other.isEmpty())
        sections.append({SearchResultSectionKind::other, std::move(other)});
    return sections;
}

QList<SearchResultSection<LookupHit>> KorvanelModel::searchResultSections(const QList<LookupHit>& hits, const QString& query,
                                                                          SearchFrequencyFilter filter,
                                                                          const std::optional<QStringList>& exactQueries) const
{
    const std::function<QStringList(const LookupHit&)> fields = [](const LookupHit& hit) {
        return QStringList{hit.jp, hit.kana};
    };
    const std::function<QString(const LookupHit&)> key = [](const LookupHit& hit) {
        return SearchResultWordKey::make(hit.jp, hit.kana);
    };
    const std::function<bool(const LookupHit&)> frequent = [this](const LookupHit& hit) { return hasFrequency(hit); };
    const std::function<QList<LookupHit>(const QList<LookupHit>&)> prioritize = [this](const QList<LookupHit>& list) {
        return prioritizedForMining(list);
    };
    // Unlike the DictionaryHit form, this passes on the caller's exactQueries.
    return SearchQueryNormalizer::resultSections<LookupHit>(hits, query, filter, fields, key, frequent, prioritize, exactQueries);
}

namespace {

// Holds the model weakly: a model that is gone is not touched again; the
// model's own end cancels the loader's requests through its lifetime token.
QCoro::Task<void> runDetached(QPointer<KorvanelModel> model, QCoro::Task<void> work)
{
    if (!model)
        co_return;
    try {
        co_await std::move(work);
    } catch (...) {
    }
}

} // namespace

void KorvanelModel::loadFrequencyInfoInBackground(QStringList words)
{
    // A QCoro task starts at once, so the load runs to its first suspension before runDetached is
    // entered. Dropping the driver does not stop it, and an exception from it ends in runDetached.
    QCoro::Task<void> driver =
        runDetached(QPointer<KorvanelModel>(this), loadFrequencyInfo(std::move(words), m_lifetime.token()));
    Q_UNUSED(driver);
}

QCoro::Task<void> KorvanelModel::loadFrequencyInfo(QStringList words, CancelToken token)
{
    // The model can be destroyed while a request is awaited, so it is watched weakly and tested
    // after each await before any member is used.
    const QPointer<KorvanelModel> self(this);
    const quint64 generation = m_accountGeneration;

    // Trimmed, without empty words and repeats, in the order given.
    QStringList missing;
    QSet<QString> seen;
    for (const QString& word : words) {
        const QString trimmedWord = text::trimmed(word);
        if (trimmedWord.isEmpty() || seen.contains(trimmedWord))
            continue;
        seen.insert(trimmedWord);
        const auto forms = m_account.frequencyFormsByWord.constFind(trimmedWord);
        // A word is known only if each of its forms has a label. With two forms and one label it
        // is asked for again.
        bool known = forms != m_account.frequencyFormsByWord.cend() && !forms->isEmpty();
        if (known) {
            for (const QString& key : *forms) {
                if (!m_account.frequencyByWord.contains(key)) {
                    known = false;
                    break;
                }
            }
        }
        // A resolved word is not asked for again even if no label was found, and a loading one is
        // already being fetched by another call.
        if (known || m_account.resolvedFrequencyWords.contains(trimmedWord)
            || m_account.loadingFrequencyWords.contains(trimmedWord))
            continue;
        missing.append(trimmedWord);
    }
    if (missing.isEmpty())
        co_return;
    // Marked before the first await, so a call that overlaps this one skips these words.
    for (const QString& word : missing)
        m_account.loadingFrequencyWords.insert(word);

    // self has to be tested first, because reading m_accountGeneration goes through the model.
    const auto stale = [&] { return !self || token.isCancelled() || generation != m_accountGeneration; };
    try {
        const QList<QList<QString>> batches = LookupBatchLimits::batches(missing);
        for (const QList<QString>& batch : batches) {
            if (stale())
                break;
            std::exception_ptr failure;
            try {
                QCoro::Task<LookupBatchResponse> call = m_api.lookupBatch(batch, true, token);
                const LookupBatchResponse response = co_await std::move(call);
                if (stale())
                    break;
                QList<LookupHit> present;
                for (auto entry = response.hits.cbegin(); entry != response.hits.cend(); ++entry) {
                    if (entry.value())
                        present.append(*entry.value());
                }
                cacheFrequency(present);
                // Entries without a hit are resolved as well, which keeps words without a
                // frequency from being requested repeatedly. A word the response leaves out stays
                // unresolved and can be asked for later.
                for (auto entry = response.hits.cbegin(); entry != response.hits.cend(); ++entry)
                    m_account.resolvedFrequencyWords.insert(entry.key());
                // Skips the word-by-word search below, which is only for a failed batch.
                continue;
            } catch (...) {
                failure = std::current_exception();
            }
            // A failure that allows no alternative ends the whole load, not just this batch.
            if (stale() || !APIFallbackPolicy::mayTryAlternative(failure))
                break;
            bool stop = false;
            for (const QString& word : batch) {
                // An earlier answer may have resolved the word while this load was waiting.
                if (m_account.resolvedFrequencyWords.contains(word))
                    continue;
                if (stale()) {
                    stop = true;
                    break;
                }
                std::exception_ptr searchFailure;
                try {
                    QCoro::Task<DictResponse> search = searchDictionary(word, {}, {}, token);
                    const DictResponse response = co_await std::move(search);
                    if (stale()) {
                        stop = true;
                        break;
                    }
                    cacheFrequency(response.hits);
                    // A search that finds nothing still resolves the word; a failed search does
                    // not.
                    m_account.resolvedFrequencyWords.insert(word);
                    continue;
                } catch (...) {
                    searchFailure = std::current_exception();
                }
                // A tolerated search failure moves on to the next word; otherwise stop also ends
                // the outer loop over batches.
                if (stale() || !APIFallbackPolicy::mayTryAlternative(searchFailure)) {
                    stop = true;
                    break;
                }
            }
            if (stop)
                break;
        }
    } catch (...) {
    }
    // Reached after success, failure and cancellation alike, so words left unresolved can be
    // requested again. After an account change the marks are left alone, since they may belong to
    // another load.
    if (self && generation == m_accountGeneration) {
        for (const QString& word : missing)
            m_account.loadingFrequencyWords.remove(word);
    }
}

} // namespace korvanel
