#pragma once
// The context of a word chosen in a reader (a book page, a manga page, a
// video line): its texts and a way to make its media, built when the word is
// chosen; nothing is made or sent until the word is added. persist() then
// makes the media once, uploads them and gives the context sent with the new
// card. The draft keeps what it has made and uploaded, so an add that failed
// and is repeated runs only the steps still missing. Main thread only.

#include "base/Cancellation.h"
#include "client/KorvanelAPIClient.h"
#include "core/MiningCaptureTools.h"
#include "model/MiningContext.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace korvanel {

class MiningContextDraft : public std::enable_shared_from_this<MiningContextDraft> {
public:
    // Makes the media; called only until one call has succeeded.
    using Capture = std::function<QCoro::Task<MiningCapture>(CancelToken)>;

    // Every stored media address begins with this.
    static constexpr QStringView mediaAddressPrefix = u"/api/media/";

    // A draft is shared: the reader and the add hold the same one.
    static std::shared_ptr<MiningContextDraft> make(QString kind, QString title, QString snippet, Capture capture);

    const QString& kind() const { return m_kind; }
    const QString& title() const { return m_title; }
    const QString& snippet() const { return m_snippet; }

    // In this order, each step only while its result is missing: the
    // capture, then the animation of its frames or else its still, then its
    // audio. After every await the token and `isCurrent` are checked, and a
    // failed check is a CancelledError with nothing further sent. An address
    // outside "/api/media/" is KorvanelError::invalidResponse and is not
    // kept. Errors of the capture and the client pass through unchanged.
    QCoro::Task<MiningContext> persist(KorvanelAPIClient api, std::function<bool()> isCurrent, CancelToken token = {});

    // What persist() has kept so far (tests, and the add's own checks).
    bool isPrepared() const { return m_prepared.has_value(); }
    const std::optional<QString>& imageURL() const { return m_imageURL; }
    const std::optional<QString>& audioURL() const { return m_audioURL; }

private:
    MiningContextDraft(QString kind, QString title, QString snippet, Capture capture);

    QString m_kind;
    QString m_title;
    QString m_snippet;
    Capture m_capture;
    std::optional<MiningCapture> m_prepared;
    std::optional<QString> m_imageURL;
    std::optional<QString> m_audioURL;
};

} // namespace korvanel
