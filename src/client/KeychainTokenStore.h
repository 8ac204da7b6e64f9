#pragma once
// Keeps the user's API token in the desktop's Secret Service (one generic
// item, service "local.korvanel.mac", account "api-token", the token's UTF-8
// bytes as its secret) and a copy in memory once the token has been read or
// saved. One instance per process, used only on the main thread; every call
// is synchronous (a prefetch only moves the first read earlier). There is no
// other place the token is kept: no file, no plaintext fallback.

#include <QString>

#include <future>
#include <optional>

namespace korvanel {

class KeychainTokenStore {
public:
    KeychainTokenStore();
    KeychainTokenStore(const KeychainTokenStore&) = delete;
    KeychainTokenStore& operator=(const KeychainTokenStore&) = delete;

    const QString service;
    const QString account;

    // The token last read or saved, if any.
    const std::optional<QString>& cachedToken() const { return m_cachedToken; }

    // The stored token: the in-memory copy when there is one, else the
    // item's value. Nothing when there is no item or its data is not valid
    // UTF-8 (the copy then stays empty, so the next read asks again).
    // Throws KorvanelError::keychain(code) when the Secret Service fails.
    std::optional<QString> read();

    // Starts reading the item on another thread, so the first `read` finds
    // it done (the application does this before its window system is up).
    // That first `read` then gives what this read found, or throws its error;
    // a `save` or `remove` before it drops it. No effect once the copy is set.
    void prefetch();

    // Stores `token` exactly as given, creating the item or replacing its
    // value; always writes. On success the copy becomes `token`; on failure
    // it throws KorvanelError::keychain(code) and the copy stays as it was.
    void save(const QString& token);

    // Removes the item; no item counts as done. The copy is cleared in every
    // case, so no later request carries the old token; a failure of the
    // Secret Service is then reported as KorvanelError::keychain(code).
    void remove();

private:
    // The item's value, by the rules of `read`, on any thread.
    static std::optional<QString> lookUp(const QByteArray& service, const QByteArray& account);
    void dropPrefetch();

    std::optional<QString> m_cachedToken;
    std::future<std::optional<QString>> m_prefetch;
};

} // namespace korvanel
