#pragma once
// What was saved with a card when it was mined: the source title (a link
// for an https address), the snippet, the scene image, the context audio
// button and the video subtitle, in a quoted block. Media addresses count only when they
// point into the service's own media path.

#include "model/MiningContext.h"

#include <QUrl>
#include <QWidget>

#include <array>
#include <optional>

namespace korvanel {

class KorvanelModel;
class ReviewQuotedBlock;
class SettingsStore;

class SavedReviewContextView : public QWidget {
    Q_OBJECT
public:
    // The link target of a source title: a valid URL whose scheme is https
    // (any letter case) and that names a host; none otherwise.
    static std::optional<QUrl> sourceURL(const std::optional<QString>& text);
    // An accepted image or audio address: a leading "/" is put under the
    // service's origin (its host, and its port when it names one); the
    // address must then be https on that host and port, with a path under
    // "/api/media/" that holds no dot segment and no encoded slash.
    static std::optional<QUrl> mediaURL(const std::optional<QString>& text, const QUrl& serviceBase);
    // The same against the service client's base URL.
    static std::optional<QUrl> mediaURL(const std::optional<QString>& text);

    SavedReviewContextView(KorvanelModel& model, SettingsStore& settings, std::optional<MiningContext> context,
                           std::optional<MiningVideoContext> video, QWidget* parent = nullptr);

    // Shows another card's saved context in the same view; parts it does
    // not have are hidden, and the view hides when it has none.
    void setContext(const std::optional<MiningContext>& context, const std::optional<MiningVideoContext>& video);

    // The context audio address the button plays; none when it is left out.
    std::optional<QUrl> audioURL() const { return m_audioURL; }
    // The scene image's address; none when it is left out.
    std::optional<QUrl> imageURL() const { return m_imageURL; }

private:
    // The block's parts in their order; each is made when a context first needs it.
    enum Part { linkPart, titlePart, snippetPart, imagePart, audioPart, subtitlePart, partCount };

    QWidget* part(Part which);
    void hidePart(Part which);

    KorvanelModel& m_model;
    SettingsStore& m_settings;
    std::optional<QUrl> m_audioURL;
    std::optional<QUrl> m_imageURL;
    ReviewQuotedBlock* m_block = nullptr;
    std::array<QWidget*, partCount> m_parts{};
};

} // namespace korvanel
