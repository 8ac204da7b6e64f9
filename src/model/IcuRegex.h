#pragma once
// An ICU regular expression compiled once and matched without options, with
// one matcher per thread. Used by the record rules whose patterns rely on ICU
// semantics (Unicode "\s", "\d" and "\p{...}").

#include <QString>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <memory>
#include <optional>

namespace korvanel {

class IcuRegex {
public:
    // Compiles `pattern`; one that does not compile matches nothing.
    explicit IcuRegex(const char16_t* pattern);
    ~IcuRegex();
    IcuRegex(const IcuRegex&) = delete;
    IcuRegex& operator=(const IcuRegex&) = delete;

    bool isValid() const { return m_pattern != nullptr; }

    // Every non-overlapping match replaced, left to right, by `replacement`
    // ("$1" stands for the first group). `text` itself when nothing matches.
    QString replaceAll(const QString& text, const char16_t* replacement) const;

    struct Span {
        qsizetype start = 0;
        qsizetype end = 0;
    };
    // The first match in `text`, as QString indices.
    std::optional<Span> firstMatch(const QString& text) const;

    // The thread's matcher, set on one text for the life of the scope. One
    // pattern has one matcher per thread: scopes of the same pattern must not
    // nest.
    class Matching {
    public:
        Matching(const IcuRegex& regex, const QString& text);
        ~Matching();
        Matching(const Matching&) = delete;
        Matching& operator=(const Matching&) = delete;

        // Null when the pattern did not compile.
        icu::RegexMatcher* matcher() const { return m_matcher; }

    private:
        icu::UnicodeString m_input;
        icu::RegexMatcher* m_matcher;
    };

private:
    icu::RegexMatcher* threadMatcher() const;

    std::unique_ptr<icu::RegexPattern> m_pattern;
    std::size_t m_slot;
};

} // namespace korvanel
