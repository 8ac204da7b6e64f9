#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvanel"));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Korvanel"));
    window.resize(1100, 720);
    window.show();
    return app.exec();
}
