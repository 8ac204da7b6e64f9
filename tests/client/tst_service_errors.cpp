/*
 * Pins the exact user-facing text of each error case and checks that a caught error still tells
 * callers its kind, status and detail. The text test is driven by a table whose rows hold an index
 * into an array of errors, so the two lists have to be kept in step.
 */
#include "client/KorvanelError.h"

#include <QTest>

using korvanel::KorvanelError;

class ServiceErrorsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows carry an index because a column type must be known to Qt's metatype system, which int
    // and QString are. The errors themselves are built in the test function.
    void describesEachCaseExactly_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        QTest::newRow("http with message") << 0 << QStringLiteral("Korvanel API (404): Не найдено");
        // An empty detail leaves the text around it unchanged, including the space after the
        // colon.
        QTest::newRow("http with empty message") << 1 << QStringLiteral("Korvanel API (500): ");
        QTest::newRow("permission") << 2 << QStringLiteral("Нужно разрешение системы: Запись экрана.");
        QTest::newRow("permission without a name") << 3 << QStringLiteral("Нужно разрешение системы: .");
        QTest::newRow("screen capture") << 4 << QStringLiteral("Не удалось захватить экран: нет дисплея");
        // The code is printed as a plain signed number: the minus stays, and a positive code gets
        // no plus sign.
        QTest::newRow("keychain negative") << 5 << QStringLiteral("Не удалось сохранить защищённые данные (Keychain: -25293).");
        QTest::newRow("keychain positive") << 6 << QStringLiteral("Не удалось сохранить защищённые данные (Keychain: 4).");
        QTest::newRow("missing token") << 7 << QStringLiteral("Добавьте API-токен в разделе «Настройки».");
        QTest::newRow("invalid token") << 8 << QStringLiteral("API-токен имеет недопустимый формат или слишком большую длину.");
        QTest::newRow("invalid response") << 9 << QStringLiteral("Korvanel вернул неожиданный ответ.");
        QTest::newRow("response too large") << 10 << QStringLiteral("Ответ сервера слишком большой.");
        QTest::newRow("file too large") << 11 << QStringLiteral("Файл слишком большой для обработки.");
        QTest::newRow("no text source") << 12 << QStringLiteral("Не удалось найти японский текст.");
    }

    void describesEachCaseExactly()
    {
        QFETCH(int, index);
        QFETCH(QString, expected);
        // The order must match the index column, 0 to 12. A new case needs its entry here and a
        // row with the same index; inserting one in the middle shifts all those after it.
        const KorvanelError errors[] = {
            KorvanelError::http(404, QStringLiteral("Не найдено")),
            KorvanelError::http(500, QString()),
            KorvanelError::permission(QStringLiteral("Запись экрана")),
            KorvanelError::permission(QString()),
            KorvanelError::screenCapture(QStringLiteral("нет дисплея")),
            KorvanelError::keychain(-25293),
            KorvanelError::keychain(4),
            KorvanelError::missingToken(),
            KorvanelError::invalidToken(),
            KorvanelError::invalidResponse(),
            KorvanelError::responseTooLarge(),
            KorvanelError::fileTooLarge(),
            KorvanelError::noTextSource(),
        };
        const KorvanelError& error = errors[index];
        QCOMPARE(error.errorDescription(), expected);
        // what() returns bytes, so it has to carry the same text as errorDescription() encoded as
        // UTF-8; code that only knows std::exception then shows the same message.
        QCOMPARE(QString::fromUtf8(error.what()), expected);
    }

    // Throws and catches through std::exception, the way general handlers see errors, to show that
    // the concrete type survives.
    void keepsCaseAndStatusForCallers()
    {
        try {
            throw KorvanelError::http(429, QStringLiteral("slow down"));
        } catch (const std::exception& caught) {
            // Works only while KorvanelError derives publicly from std::exception and is caught by
            // reference; catching by value would slice it and give null.
            auto* error = dynamic_cast<const KorvanelError*>(&caught);
            QVERIFY(error);
            QCOMPARE(error->kind(), KorvanelError::Kind::http);
            QCOMPARE(error->status(), 429);
            QCOMPARE(error->detail(), QStringLiteral("slow down"));
        }
    }
};

// No GUI application is created, as the test only compares strings and values.
QTEST_GUILESS_MAIN(ServiceErrorsTest)
#include "tst_service_errors.moc"
