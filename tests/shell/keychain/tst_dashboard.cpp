// The dashboard as the module container shows it, signed in to the sample
// account on the stand-in service: complete with fallbacks before anything
// loads, filled after the statistics load, a metric card that opens its
// module, the figure cards relaid across the width threshold, the heat map's
// tooltip on today's square, and back to the fallbacks after sign-out.

#include "base/SettingsStore.h"
#include "client/KeychainTokenStore.h"
#include "core/KorvanelModel.h"
#include "model/KorvanelLocalization.h"
#include "shell/ActivityChart.h"
#include "shell/DashboardFigures.h"
#include "shell/DashboardModuleView.h"
#include "shell/InterfaceLanguageFollower.h"
#include "shell/ModuleContainerView.h"
#include "ui/KorvanelLabel.h"
#include "ui/StatusCard.h"
#include "support/FakeClock.h"
#include "support/SampleAccount.h"
#include "support/ServiceEndpointTestSeam.h"
#include "support/StandInService.h"
#include "support/Waits.h"

#include <QLayout>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <memory>

using namespace korvanel;

namespace {

QString shown(const KorvanelLabel* label)
{
    return label->text();
}

QStringList metricValues(const DashboardModuleView& view)
{
    QStringList values;
    for (const DashboardMetricCard* card : view.metricCards())
        values.append(shown(card->card()->valueLabel()));
    return values;
}

// The value of the row labelled `label` in any figure card.
QString figureRow(const DashboardModuleView& view, const QString& cardTitle, const QString& label)
{
    for (const DashboardDataCard* card : view.figureCards()) {
        if (shown(card->titleLabel()) != cardTitle)
            continue;
        for (int row = 0; row < card->rowCount(); ++row) {
            if (shown(card->rowLabel(row)) == label)
                return shown(card->rowValue(row));
        }
    }
    return QStringLiteral("<none>");
}

} // namespace

class DashboardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_service = std::make_unique<StandInService>();
        SampleAccount::install(*m_service, m_clock.now());
        ServiceEndpointTestSeam::pointAt(*m_service);
        m_settings = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("settings.json")));
        m_settings->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
        KorvanelLocalization::setSettingsStore(m_settings.get());
    }
    void cleanupTestCase()
    {
        KorvanelLocalization::setSettingsStore(nullptr);
        ServiceEndpointTestSeam::reset();
        m_service.reset();
    }

    void theSampleAccountFillsTheDashboard()
    {
        KeychainTokenStore tokenStore;
        tokenStore.save(SampleAccount::token());
        KorvanelModel model(*m_settings, m_clock, tokenStore);
        QVERIFY(model.isAuthenticated());
        ModuleContainerView container(model, *m_settings);
        container.resize(1100, 900);
        container.show();
        QVERIFY(QTest::qWaitForWindowExposed(&container));
        auto* view = qobject_cast<DashboardModuleView*>(container.currentScreen());
        QVERIFY(view);

        // Before anything loads: complete, with fallbacks.
        QCOMPARE(shown(view->greetingLabel()), QStringLiteral("Привет, Участник Korvanel!"));
        QVERIFY(!view->levelCapsule()->isVisible());
        QCOMPARE(metricValues(*view), (QStringList{"0", "0", "0", "—"}));
        QVERIFY(!view->retentionNoteLabel()->isVisible());
        QVERIFY(!view->activityChart()->isVisible());
        QVERIFY(view->activityEmptyState()->isVisible());

        auto load = model.loadStatistics();
        QTRY_VERIFY_WITH_TIMEOUT(model.user() && model.stats() && model.statsToday() && model.due(), kNetworkWait);
        QTRY_VERIFY_WITH_TIMEOUT(!model.decks().isEmpty(), kNetworkWait);

        QCOMPARE(shown(view->greetingLabel()), QStringLiteral("Привет, %1!").arg(SampleAccount::name()));
        QCOMPARE(shown(view->subtitleLabel()), *model.statsToday()->phrase);
        QVERIFY(view->levelCapsule()->isVisible());
        QCOMPARE(view->levelCapsule()->text(), QStringLiteral("N4"));
        const qint64 streak = *model.overview()->streak->current;
        QVERIFY(streak >= 14); // the last two weeks are unbroken
        const qint64 due = *model.due()->total;
        QVERIFY(due > 0);
        QCOMPARE(metricValues(*view), (QStringList{QString::number(streak), "14", QString::number(due), "91%"}));
        QCOMPARE(shown(view->metricCards().at(0)->card()->captionLabel()), QStringLiteral("дней"));
        QVERIFY(view->retentionNoteLabel()->isVisible());
        QCOMPARE(shown(view->retentionNoteLabel()),
                 QStringLiteral("Удержание — доля ответов без «Снова». За 7 дней: 87% · За 30 дней: 84%"));
        QCOMPARE(shown(view->planHeaderLabel()), QStringLiteral("14 / %1").arg(14 + due));
        QCOMPARE(view->progressBar()->value(), 14.0);
        QCOMPARE(view->progressBar()->total(), double(14 + due));
        QCOMPARE(shown(view->planValues().at(0)->valueLabel()), QStringLiteral("12 / %1").arg(due - 3));
        QCOMPARE(shown(view->planValues().at(1)->valueLabel()), QStringLiteral("2 / 3"));
        QCOMPARE(figureRow(*view, QStringLiteral("SRS"), QStringLiteral("Всего карточек")), QStringLiteral("36"));
        QCOMPARE(figureRow(*view, QStringLiteral("SRS"), QStringLiteral("Колоды")), QStringLiteral("3"));
        QCOMPARE(figureRow(*view, QStringLiteral("Профиль"), QStringLiteral("Изучено грамматических пунктов")),
                 QStringLiteral("18"));
        QCOMPARE(figureRow(*view, QStringLiteral("Темп сегодня"), QStringLiteral("На карточку")), QStringLiteral("10 с"));
        const QString nextWords = figureRow(*view, QStringLiteral("Темп сегодня"), QStringLiteral("Слова"));
        QCOMPARE(nextWords, DashboardFigures::dueText(model.overview()->nextDue->vocab));
        QVERIFY2(nextWords != *model.overview()->nextDue->vocab, qPrintable(nextWords)); // shown as a date

        // The heat map: 90 days, today's square (a Wednesday) in the last column.
        ActivityChart* chart = view->activityChart();
        QVERIFY(chart->isVisible());
        QVERIFY(!view->activityEmptyState()->isVisible());
        QCOMPARE(chart->days().size(), 90);
        QVERIFY(ActivityChart::visibleWeekCount(chart->width()) >= 20);
        // The chart's width settles with the layout once it is shown.
        const auto hoverToday = [chart] {
            const int lastColumn = ActivityChart::visibleWeekCount(chart->width()) - 1;
            QTest::mouseMove(chart, ActivityChart::cellRect(lastColumn, 2).center().toPoint());
            return chart->hoveredDay();
        };
        QTRY_COMPARE(hoverToday(), std::optional(m_clock.now().toUTC().date()));
        QVERIFY(chart->tooltip()->isVisible());
        QCOMPARE(chart->tooltip()->detailsText(), QStringLiteral("14 Повторения · 2 Новые слова · 1 Новая грамматика"));

        // Japanese texts are taller: the cards grow with them, and the heat
        // map keeps its height, also when the window is resized meanwhile.
        {
            InterfaceLanguageFollower language(*m_settings);
            m_settings->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ja"));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
            container.resize(735, 1100);
            QCOMPARE(shown(view->planHeaderLabel()), QStringLiteral("14 / %1").arg(14 + due));
            QTRY_COMPARE(shown(view->metricCards().at(0)->card()->titleLabel()), QStringLiteral("連続記録"));
            QTRY_COMPARE(chart->height(), int(ActivityChart::chartHeight));
            QWidget* activityCard = chart->parentWidget();
            QTRY_VERIFY(activityCard->height() >= activityCard->layout()->minimumSize().height());
            m_settings->set(QStringLiteral("interfaceLanguage"), QStringLiteral("ru"));
            container.resize(1100, 900);
        }
        QTRY_COMPARE(shown(view->metricCards().at(0)->card()->titleLabel()), QStringLiteral("Серия"));

        // A metric card opens its module, as a sidebar choice would.
        DashboardMetricCard* today = view->metricCards().at(1);
        QCOMPARE(today->toolTip(), Qt::convertFromPlainText(QStringLiteral("Открыть Повторения")));
        QTest::mouseClick(today, Qt::LeftButton);
        QCOMPARE(model.selectedModule(), KorvanelModule::review);
        QVERIFY(container.currentScreen() != view);
        model.setSelectedModule(KorvanelModule::dashboard);
        QCOMPARE(container.currentScreen(), view);
        QTest::mouseClick(view->metricCards().at(0), Qt::LeftButton);
        QCOMPARE(model.selectedModule(), KorvanelModule::appSettings);
        model.setSelectedModule(KorvanelModule::dashboard);

        // Across the width threshold the figure cards go from one row of four to two rows of two.
        view->resize(956, 900);
        QCOMPARE(view->figureColumnCount(), 4);
        QTRY_COMPARE(view->figureCards().at(3)->y(), view->figureCards().at(0)->y());
        view->resize(955, 900);
        QCOMPARE(view->figureColumnCount(), 2);
        QTRY_VERIFY(view->figureCards().at(2)->y() > view->figureCards().at(0)->y());
        QTRY_COMPARE(view->figureCards().at(1)->y(), view->figureCards().at(0)->y());
        QCOMPARE(view->metricCards().at(3)->y(), view->metricCards().at(0)->y()); // always four

        // Signing out clears the account's values: every figure falls back.
        model.signOut();
        QCOMPARE(shown(view->greetingLabel()), QStringLiteral("Привет, Участник Korvanel!"));
        QCOMPARE(metricValues(*view), (QStringList{"0", "0", "0", "—"}));
        QVERIFY(view->activityEmptyState()->isVisible());
    }

private:
    QTemporaryDir m_dir;
    FakeClock m_clock; // 2025-01-01, a Wednesday
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<StandInService> m_service;
};

QTEST_MAIN(DashboardTest)
#include "tst_dashboard.moc"
