#pragma once
// A cancellable wait for a network reply. It only waits: status codes and
// network errors stay on the reply for the transport to read.

#include "base/Cancellation.h"

#include <QCoro/QCoroTask>
#include <QNetworkReply>

namespace korvanel {

// Returns once `reply` has finished (at once when it already has). When
// `token` is cancelled, before or during the wait, the reply is aborted and
// CancelledError thrown. Should the reply be destroyed while it is awaited,
// TransportError(OperationCanceledError) is thrown. The caller keeps owning
// the reply; the wait resumes inside its finished() signal, so release it
// with deleteLater(), never with delete.
QCoro::Task<void> awaitFinished(QNetworkReply* reply, CancelToken token);

} // namespace korvanel
