/*
 * Rethrows a stored exception so that catch clauses can sort it by type, into a user text or a
 * yes-or-no answer. The pointer must hold an exception, since rethrowing a null one is undefined.
 */
#include "core/ErrorText.h"

#include "base/Errors.h"
#include "client/KorvanelError.h"
#include "model/KorvanelLocalization.h"

namespace korvanel {

QString errorText(const std::exception_ptr& error)
{
    try {
        // Clauses are tried in order, so std::exception has to stand after ModelError, which
        // derives from it.
        std::rethrow_exception(error);
    } catch (const KorvanelError& e) {
        return e.errorDescription();
    } catch (const TransportError& e) {
        return e.text();
    } catch (const ModelError& e) {
        return e.text();
    } catch (const CancelledError&) {
        return KorvanelLocalization::text(QStringLiteral("Операция отменена."));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return KorvanelError::invalidResponse().errorDescription();
    }
}

bool isUnauthorized(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const KorvanelError& e) {
        // An http error with status 403 gives false, and so does another kind whatever its status.
        return e.kind() == KorvanelError::Kind::http && e.status() == 401;
    } catch (...) {
        return false;
    }
}

bool isCancellation(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CancelledError&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace korvanel
