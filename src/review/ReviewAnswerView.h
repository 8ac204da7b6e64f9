#pragma once
// The answer of a review card as a column of lines: a dictionary gloss is
// broken before each "JMdict (…):" and "Kenrowa:" label, and a line that
// starts with such a label shows it as a caption over its content.

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace korvanel {

class FuriganaText;
class KorvanelLabel;
class SettingsStore;

class ReviewAnswerView : public QWidget {
    Q_OBJECT
public:
    struct SourceLine {
        QString source;  // the label with its colon, e.g. "JMdict (ru):"
        QString content; // the text after the first colon, trimmed
        bool operator==(const SourceLine&) const = default;
    };

    // The split of one line at its first ASCII colon, when the text before
    // it is exactly "Kenrowa" or begins with "JMdict" and something follows.
    static std::optional<SourceLine> sourceLine(const QString& line);
    // The displayed lines of an answer: a line break before every label that
    // follows white space, then the gloss's cleaned lines with ruby kept.
    static QStringList lines(const QString& value);

    ReviewAnswerView(SettingsStore& settings, const QString& value, QWidget* parent = nullptr);

    QString value() const { return m_value; }
    // Shows another answer, reusing the lines already made.
    void setValue(const QString& value);

private:
    struct Line {
        KorvanelLabel* source = nullptr;
        FuriganaText* content = nullptr;
    };

    void showLines();

    SettingsStore& m_settings;
    QString m_value;
    QList<Line> m_lines;
};

} // namespace korvanel
