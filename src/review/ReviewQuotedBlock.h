#pragma once
// The quoted block of the review screens (examples, sentence context, saved
// context): a column indented by 14 points with 6 points above and below,
// and a bar 3 points wide along its leading edge in the accent colour at
// opacity 0.34.

#include <QVBoxLayout>
#include <QWidget>

namespace korvanel {

class ReviewQuotedBlock : public QWidget {
    Q_OBJECT
public:
    explicit ReviewQuotedBlock(int spacing, QWidget* parent = nullptr);

    QVBoxLayout* column() const { return m_column; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_column;
};

} // namespace korvanel
