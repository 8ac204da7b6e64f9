// The loader of the engines' modules: a module that is missing or was built
// for another table gives no table and says why; one that opens gives the
// same table to every caller.

#include "base/LazyModule.h"
#include "base/engines/MecabEngine.h"

#include <QTest>

using namespace korvanel;

class LazyModuleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void anUnusableModuleGivesNoTable_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("why");
        QTest::newRow("missing") << QByteArray("korvanel_engine_none") << 1 << QStringLiteral("libkorvanel_engine_none.so");
        QTest::newRow("another version") << QByteArray("korvanel_engine_av") << MecabEngine::version + 1
                                         << QStringLiteral("another version");
    }

    void anUnusableModuleGivesNoTable()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, version);
        QFETCH(QString, why);
        QVERIFY(!LazyModule::table(name.constData(), version, sizeof(MecabEngine)));
        QVERIFY2(LazyModule::failure(name.constData()).contains(why), qPrintable(LazyModule::failure(name.constData())));
        QVERIFY(!LazyModule::isOpen(name.constData()));
        // Not tried again, and still no table.
        QVERIFY(!LazyModule::table(name.constData(), version, sizeof(MecabEngine)));
    }

    void aModuleOpensOnceForEveryCaller()
    {
        const MecabEngine* engine = mecabEngine();
        QVERIFY2(engine, qPrintable(LazyModule::failure(MecabEngine::moduleName)));
        QVERIFY(engine->createTagger);
        QVERIFY(LazyModule::isOpen(MecabEngine::moduleName));
        QVERIFY(LazyModule::failure(MecabEngine::moduleName).isEmpty());
        QCOMPARE(LazyModule::table(MecabEngine::moduleName, MecabEngine::version, sizeof(MecabEngine)), engine);
    }
};

QTEST_GUILESS_MAIN(LazyModuleTest)
#include "tst_lazy_module.moc"
