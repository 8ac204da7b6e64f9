/*
 * Wraps ICU regular expressions for QString text. A constructor compiles the pattern and takes a
 * process-wide slot number; each search opens a Matching, which fetches the calling thread's
 * matcher for that slot, points it at the caller's text and detaches it again on leaving. The
 * public searches run inside such a scope and hand back the unchanged text or no span when the
 * pattern is invalid or ICU reports a failure.
 */
#include "model/IcuRegex.h"

#include <atomic>
#include <vector>

namespace korvanel {
namespace {

std::atomic<std::size_t> nextSlot{0};

// Matchers are not shareable between threads; each thread keeps its own, one
// per pattern, indexed by the pattern's slot.
std::vector<std::unique_ptr<icu::RegexMatcher>>& threadMatchers()
{
    thread_local std::vector<std::unique_ptr<icu::RegexMatcher>> matchers;
    return matchers;
}

// The alias copies nothing, so the QString must stay alive and unmodified for as long as the alias
// is used.
icu::UnicodeString alias(const QString& text)
{
    // Read-only alias of the QString's buffer: ICU offsets are QString indices.
    return icu::UnicodeString(false, reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

} // namespace

IcuRegex::IcuRegex(const char16_t* pattern) : m_slot(nextSlot.fetch_add(1))
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    m_pattern.reset(icu::RegexPattern::compile(icu::UnicodeString(pattern), 0, parseError, status));
    if (U_FAILURE(status))
        m_pattern.reset();
}

IcuRegex::~IcuRegex() = default;

// Creates the matcher on the thread's first use of this pattern. The raw pointer stays good when
// the vector grows later, because growing moves the owning pointers and not the matchers. After a
// failed creation the entry is null again, so the next call retries.
icu::RegexMatcher* IcuRegex::threadMatcher() const
{
    if (!m_pattern)
        return nullptr;
    auto& matchers = threadMatchers();
    if (matchers.size() <= m_slot)
        matchers.resize(m_slot + 1);
    std::unique_ptr<icu::RegexMatcher>& matcher = matchers[m_slot];
    if (!matcher) {
        UErrorCode status = U_ZERO_ERROR;
        matcher.reset(m_pattern->matcher(status));
        if (U_FAILURE(status))
            matcher.reset();
    }
    return matcher.get();
}

// The matcher refers to m_input instead of copying it, so the alias is a member that lives as long
// as the scope.
IcuRegex::Matching::Matching(const IcuRegex& regex, const QString& text) : m_input(alias(text)), m_matcher(regex.threadMatcher())
{
    if (m_matcher)
        m_matcher->reset(m_input);
}

IcuRegex::Matching::~Matching()
{
    // Leave no reference to the caller's text in the long-lived matcher.
    static const icu::UnicodeString empty;
    if (m_matcher)
        m_matcher->reset(empty);
}

QString IcuRegex::replaceAll(const QString& text, const char16_t* replacement) const
{
    Matching matching(*this, text);
    icu::RegexMatcher* matcher = matching.matcher();
    if (!matcher || !matcher->find())
        return text;
    const icu::UnicodeString replacementText(true, replacement, -1);
    icu::UnicodeString result;
    UErrorCode status = U_ZERO_ERROR;
    // Each round appends the text since the previous match and then the expanded replacement;
    // appendTail adds what follows the last match. The first find() has already run above, hence
    // the do loop.
    do {
        matcher->appendReplacement(result, replacementText, status);
    } while (U_SUCCESS(status) && matcher->find());
    matcher->appendTail(result);
    if (U_FAILURE(status))
        return text;
    return QString(reinterpret_cast<const QChar*>(result.getBuffer()), result.length());
}

std::optional<IcuRegex::Span> IcuRegex::firstMatch(const QString& text) const
{
    Matching matching(*this, text);
    icu::RegexMatcher* matcher = matching.matcher();
    if (!matcher || !matcher->find())
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t start = matcher->start(status);
    const int32_t end = matcher->end(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return Span{start, end};
}

} // namespace korvanel
