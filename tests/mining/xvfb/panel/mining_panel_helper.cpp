// A process that shows a mining panel (with a line edit holding the focus
// inside it) for the quit tests. It writes lines to stdout: "panel <x> <y>
// <width> <height>" (the panel's frame in the root's coordinates) once it is
// exposed, "active" when the panel gets the keyboard, "key <code>" for every
// key press that reaches the line edit. It exits with status 0 when the
// application quits.

#include "mining/MiningPanel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>

namespace {

void say(const QByteArray& line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class Reporter : public QObject {
public:
    explicit Reporter(korvanel::MiningPanel& panel) : m_panel(panel) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && watched->isWidgetType())
            say("key " + QByteArray::number(static_cast<QKeyEvent*>(event)->nativeScanCode()));
        if (watched == &m_panel && event->type() == QEvent::WindowActivate)
            say("active");
        if (watched == m_panel.windowHandle() && event->type() == QEvent::Expose && !m_told
            && m_panel.windowHandle()->isExposed()) {
            m_told = true;
            const QRect frame = m_panel.frameGeometry();
            say("panel " + QByteArray::number(frame.x()) + ' ' + QByteArray::number(frame.y()) + ' '
                + QByteArray::number(frame.width()) + ' ' + QByteArray::number(frame.height()));
        }
        return false;
    }

private:
    korvanel::MiningPanel& m_panel;
    bool m_told = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    korvanel::MiningPanel panel;
    auto* layout = new QVBoxLayout(&panel);
    auto* field = new QLineEdit;
    layout->addWidget(field);
    field->setFocus();
    Reporter reporter(panel);
    panel.installEventFilter(&reporter);
    field->installEventFilter(&reporter);
    panel.move(200, 150);
    panel.winId();
    panel.windowHandle()->installEventFilter(&reporter);
    panel.show();
    return app.exec();
}
