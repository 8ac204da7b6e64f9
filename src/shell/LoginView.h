#pragma once
// The sign-in screen: the API token field (hidden or shown), the sign-in
// button, the model's status when it has something to say, the link to the
// service's registration page and the interface-language menu. Signing in
// only hands the token to the model.

#include "model/SettingsEnumerations.h"
#include "ui/KorvanelAccentButton.h"

#include <QAbstractButton>
#include <QTimer>
#include <QWidget>

class QActionGroup;
class QLineEdit;

namespace korvanel {

class KorvanelLabel;
class KorvanelModel;
class SettingsInputSurface;
class SettingsStore;
class SymbolButton;
class SymbolMenuButton;

// The sign-in button: the full width, white label, a small turning
// indicator before the label while busy.
class LoginButton : public KorvanelAccentButton {
    Q_OBJECT
public:
    explicit LoginButton(QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_busy = false;
    int m_angle = 0;
    QTimer m_spin;
};

// A text that opens a web page, in the accent colour.
class LinkButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit LinkButton(const InterfaceText& title, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    InterfaceText m_title;
};

class LoginView : public QWidget {
    Q_OBJECT
public:
    // `model` and `settings` must outlive the view.
    LoginView(KorvanelModel& model, SettingsStore& settings, QWidget* parent = nullptr);

    // Hands the typed token to the model, unless it is blank or the model is busy.
    void submitToken();

    // The status text shown for the model's `status`: empty when it is the
    // initial "Готово." or the missing-token message.
    static QString shownStatus(const QString& status);
    // The name of the system entry of the language menu, in the system's language.
    static QString systemLanguageName();

    InterfaceLanguage loginLanguage() const { return m_loginLanguage; }
    void setLoginLanguage(InterfaceLanguage language);

    QLineEdit* tokenField() const { return m_token; }
    SymbolButton* visibilityButton() const { return m_visibility; }
    LoginButton* signInButton() const { return m_signIn; }
    KorvanelLabel* statusLabel() const { return m_status; }
    LinkButton* registrationLink() const { return m_register; }
    SymbolMenuButton* languageMenuButton() const { return m_language; }
    SettingsInputSurface* tokenSurface() const { return m_surface; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void refreshTexts();
    void refreshEnvironment();
    void setTokenVisible(bool visible);

    KorvanelModel& m_model;
    SettingsStore& m_settings;
    InterfaceLanguage m_loginLanguage = InterfaceLanguage::system;
    bool m_isTokenVisible = false;
    QLineEdit* m_token;
    SettingsInputSurface* m_surface;
    SymbolButton* m_visibility;
    LoginButton* m_signIn;
    KorvanelLabel* m_status;
    LinkButton* m_register;
    SymbolMenuButton* m_language;
    QActionGroup* m_languages;
};

} // namespace korvanel
