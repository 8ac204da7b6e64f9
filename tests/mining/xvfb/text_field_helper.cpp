// A reader application for the selection tests: a window with a text field
// whose Japanese text is selected, and a password field, exposed on the
// accessibility bus. Arguments: the text, the selection's start and length
// in UTF-16 units. Lines on standard input move the focus: "password"
// selects all of the password field, "field" returns to the text field.
// It prints "focus <name>" each time the focus has moved.

#include <QApplication>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korvanel-test-reader"));
    QApplication::setApplicationDisplayName(QStringLiteral("korvanel-test-reader"));
    const QStringList args = QApplication::arguments();
    if (args.size() < 4)
        return 2;

    QWidget window;
    window.setWindowTitle(QStringLiteral("Читалка"));
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit(args.at(1));
    auto* password = new QLineEdit(QStringLiteral("秘密の言葉"));
    password->setEchoMode(QLineEdit::Password);
    layout->addWidget(field);
    layout->addWidget(password);
    window.show();
    window.activateWindow();

    const auto focusOn = [&](QLineEdit* target, const char* name) {
        target->setFocus(Qt::OtherFocusReason);
        // Reported once the focus has really moved there.
        auto* wait = new QTimer(&app);
        QObject::connect(wait, &QTimer::timeout, &app, [=] {
            if (QApplication::focusWidget() != target)
                return;
            if (target == field)
                field->setSelection(args.at(2).toInt(), args.at(3).toInt());
            else
                password->selectAll();
            std::printf("focus %s\n", name);
            std::fflush(stdout);
            wait->deleteLater();
        });
        wait->start(20);
    };
    focusOn(field, "field");

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char line[64] = {};
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof(line) - 1);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        if (QByteArray(line).startsWith("password"))
            focusOn(password, "password");
        else if (QByteArray(line).startsWith("field"))
            focusOn(field, "field");
    });
    return app.exec();
}
