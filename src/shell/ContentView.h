#pragma once
// The root view of the window: the login screen while the model is not
// signed in, the main content once it is (the switch cross-fades over 0.2 s:
// the leaving screen, as it last looked, fades out over the new one, so no
// frame in between shows an empty canvas).
// As it is made (just before the window first appears) it returns the
// interface language to "system" unless the user chose one, and it offers
// the immersion mode once to a signed-in learner aiming at N2 or N1; every way the offer closes marks it
// handled ("didSuggestImmersionMode"). While the model holds a word waiting
// for a deck (`pendingVocabularyHit`) it shows the deck chooser for that
// word as a sheet; however the sheet closes, the pending word is cleared.

#include "ui/KorvanelSheet.h"
#include "shell/LoginView.h"
#include "shell/MainContentView.h"

#include <QPointer>
#include <QWidget>

class QVariantAnimation;

#include <optional>

namespace korvanel {

class KorvanelModel;
class SettingsStore;

class ContentView : public QWidget {
    Q_OBJECT
public:
    // `model` and `settings` must outlive the view.
    ContentView(KorvanelModel& model, SettingsStore& settings, QWidget* parent = nullptr);
    ~ContentView() override;

    // The screen shown now: the login screen or the main content (the other is null).
    LoginView* loginView() const { return m_login; }
    MainContentView* mainContent() const { return m_main; }
    // The immersion offer while it is shown.
    KorvanelSheet* immersionSheet() const { return m_sheet; }
    // The deck chooser of the pending word while it is shown.
    KorvanelSheet* deckChooserSheet() const { return m_deckSheet; }
    // The cross-fade between the screens while it runs, else null.
    QVariantAnimation* switchAnimation() const { return m_switch; }

    // The level the offer names: the profile's, else the overview's, else none.
    std::optional<QString> targetLevel() const;
    // Whether the offer should be shown now.
    bool shouldSuggestImmersion() const;

    // Replaces what the main content runs on every module change (tests);
    // applies to main contents made afterwards.
    void setModuleLoader(MainContentView::ModuleLoader loader) { m_moduleLoader = std::move(loader); }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showScreenForState();
    void evaluateSuggestion();
    void followPendingWord();

    KorvanelModel& m_model;
    SettingsStore& m_settings;
    MainContentView::ModuleLoader m_moduleLoader;
    QPointer<LoginView> m_login;
    QPointer<MainContentView> m_main;
    QPointer<KorvanelSheet> m_sheet;
    QPointer<KorvanelSheet> m_deckSheet;
    QPointer<QVariantAnimation> m_switch;
    std::optional<bool> m_shownAuthenticated;
    bool m_appeared = false;
};

} // namespace korvanel
