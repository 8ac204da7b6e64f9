#include "base/Cancellation.h"

namespace korvanel {

CancelRegistration CancelToken::onCancel(std::function<void()> callback) const
{
    CancelRegistration registration;
    if (m_token.stop_possible())
        registration.m_callback = std::make_unique<std::stop_callback<std::function<void()>>>(m_token, std::move(callback));
    return registration;
}

CancelSource::CancelSource(const CancelToken& parent)
{
    // The link holds its own reference to the shared stop state, so moving
    // this source keeps it working.
    std::stop_source child = m_source;
    m_parentLink = parent.onCancel([child]() mutable { child.request_stop(); });
}

void CancelSource::cancel()
{
    // A callback may resume a coroutine that destroys this source; the local
    // copy keeps the stop state alive until every callback has returned.
    std::stop_source keep = m_source;
    keep.request_stop();
}

} // namespace korvanel
