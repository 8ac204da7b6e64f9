#pragma once
// A word's video example: for a link the direct player plays, or one that
// names a video-service scene, a button in the accent colour that shows and
// hides the player under it (16:9, at most 480 wide, rounded corners), and
// always a link "Открыть видео" that opens the link in the system's browser.
// The link is offered only for http and https addresses with a host; any
// other scheme hides it, since the system would hand it to whatever handler
// claims that scheme. The volume is the stored "wordVideoVolume", followed
// while the player is shown. The player starts hidden each time the view is
// made; hiding it removes the player.

#include "presentation/wordvideo/NativeExamplePlayer.h"
#include "presentation/WordVideoLinks.h"
#include "presentation/wordvideo/YouTubeExamplePlayer.h"

#include <QAbstractButton>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <optional>

namespace korvanel {

class SettingsStore;

// A borderless button of a symbol and a title in the accent colour.
class WordVideoLinkButton : public QAbstractButton {
    Q_OBJECT
public:
    WordVideoLinkButton(const QString& symbolName, const QString& title, QWidget* parent = nullptr);
    // A Russian interface text, shown in the interface language.
    void setTitle(const QString& title);
    QString title() const { return m_title; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_symbol;
    QString m_title;
};

class WordVideoExample : public QWidget {
    Q_OBJECT
public:
    // `settings` must outlive the view.
    WordVideoExample(const QUrl& url, std::optional<double> endSeconds, SettingsStore& settings, QWidget* parent = nullptr);

    const QUrl& url() const { return m_url; }
    std::optional<double> endSeconds() const { return m_endSeconds; }
    // The scene of the link, when it names one (tried before the direct player).
    const std::optional<YouTubeExampleReference>& reference() const { return m_reference; }
    bool isNativeVideo() const { return m_isNativeVideo; }
    // Whether the link offers a player at all.
    bool hasPlayer() const { return m_reference.has_value() || m_isNativeVideo; }
    // The stored volume ("wordVideoVolume", 1 when absent).
    double volume() const;

    bool isShowingPlayer() const { return m_isShowingPlayer; }
    void setShowingPlayer(bool showing);

    // The show/hide button; hidden when the link offers no player.
    WordVideoLinkButton* toggleButton() const { return m_toggle; }
    // The "Открыть видео" link; hidden for a link that may not leave.
    WordVideoLinkButton* openButton() const { return m_open; }
    // The player while it is shown, else null.
    NativeExamplePlayer* nativePlayer() const { return m_native; }
    YouTubeExamplePlayer* scenePlayer() const { return m_scene; }

private:
    void volumeChanged();

    QUrl m_url;
    std::optional<double> m_endSeconds;
    SettingsStore& m_settings;
    std::optional<YouTubeExampleReference> m_reference;
    bool m_isNativeVideo;
    bool m_isShowingPlayer = false;
    WordVideoLinkButton* m_toggle;
    WordVideoLinkButton* m_open;
    QWidget* m_frame;
    QPointer<NativeExamplePlayer> m_native;
    QPointer<YouTubeExamplePlayer> m_scene;
};

} // namespace korvanel
