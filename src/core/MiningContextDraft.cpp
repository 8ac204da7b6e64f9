#include "core/MiningContextDraft.h"

#include "base/Errors.h"
#include "client/KorvanelError.h"
#include "model/CardActionRecords.h"

namespace korvanel {

namespace {

// The address of an upload, once it is known to be one of the service's
// media files.
QString checkedAddress(const MediaStoreResponse& response)
{
    if (!response.url.startsWith(MiningContextDraft::mediaAddressPrefix))
        throw KorvanelError::invalidResponse();
    return response.url;
}

} // namespace

std::shared_ptr<MiningContextDraft> MiningContextDraft::make(QString kind, QString title, QString snippet, Capture capture)
{
    return std::shared_ptr<MiningContextDraft>(
        new MiningContextDraft(std::move(kind), std::move(title), std::move(snippet), std::move(capture)));
}

MiningContextDraft::MiningContextDraft(QString kind, QString title, QString snippet, Capture capture)
    : m_kind(std::move(kind))
    , m_title(std::move(title))
    , m_snippet(std::move(snippet))
    , m_capture(std::move(capture))
{
}

QCoro::Task<MiningContext> MiningContextDraft::persist(KorvanelAPIClient api, std::function<bool()> isCurrent, CancelToken token)
{
    const std::shared_ptr<MiningContextDraft> keep = shared_from_this(); // the draft outlives its steps
    const auto stillWanted = [&token, &isCurrent] {
        token.throwIfCancelled();
        if (isCurrent && !isCurrent())
            throw CancelledError();
    };
    stillWanted();

    if (!m_prepared) {
        auto capturing = m_capture(token);
        MiningCapture capture = co_await std::move(capturing);
        m_prepared = std::move(capture);
        stillWanted();
    }

    // An address is kept only when it is a media address and its answer
    // came for the account that asked: a stale upload is sent again for the
    // account signed in at the next attempt.
    if (!m_imageURL) {
        QString address;
        if (!m_prepared->frames.isEmpty()) {
            auto animating = api.animateMedia(m_prepared->frames, token);
            address = checkedAddress(co_await std::move(animating));
        } else {
            auto uploading =
                api.uploadMedia(m_prepared->image, QStringLiteral("context.jpg"), QStringLiteral("image/jpeg"), token);
            address = checkedAddress(co_await std::move(uploading));
        }
        stillWanted();
        m_imageURL = address;
    }

    if (m_prepared->audio && !m_audioURL) {
        auto uploading = api.uploadMedia(*m_prepared->audio, QStringLiteral("context.m4a"), QStringLiteral("audio/mp4"), token);
        const QString address = checkedAddress(co_await std::move(uploading));
        stillWanted();
        m_audioURL = address;
    }

    MiningContext context;
    context.kind = m_kind;
    context.sourceTitle = m_title;
    context.snippet = m_snippet;
    context.image = m_imageURL;
    context.audio = m_audioURL;
    co_return context;
}

} // namespace korvanel
