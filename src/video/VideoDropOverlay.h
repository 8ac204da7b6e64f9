#pragma once
// The mark over a drop target while a file is dragged over it: a dashed
// accent frame with a faint accent fill and a capsule label in the middle.
// The video form ("Отпустите видеофайл") has a dark capsule, the subtitle
// form ("Отпустите SRT или VTT") one of the window's background. It takes
// no pointer input.

#include <QWidget>

namespace korvanel {

class VideoDropOverlay : public QWidget {
    Q_OBJECT
public:
    enum class Form { video, subtitles };
    explicit VideoDropOverlay(Form form, QWidget* parent = nullptr);
    QString labelText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Form m_form;
};

} // namespace korvanel
