#pragma once
// The application's logo in its own colours, `size` × `size` points,
// named "Логотип Korvanel" for accessibility.

#include <QWidget>

namespace korvanel {

class KorvanelLogo : public QWidget {
    Q_OBJECT
public:
    explicit KorvanelLogo(qreal size = 64, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    qreal m_size;
};

} // namespace korvanel
