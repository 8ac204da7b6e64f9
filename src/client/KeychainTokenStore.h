#pragma once
// Keeps the user's API token in the desktop's Secret Service (one generic
// item, service "local.korvanel.mac", account "api-token", the token's UTF-8
// bytes as its secret) and a copy in memory once the token has been read or
// saved. One instance per process, used only on the main thread; every call
// is synchronous. There is no other place the token is kept: no file, no
// plaintext fallback.

#include <QString>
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

    // Stores `token` exactly as given, creating the item or replacing its
    // value; always writes. On success the copy becomes `token`; on failure
    // it throws KorvanelError::keychain(code) and the copy stays as it was.
    void save(const QString& token);

    // Removes the item; no item counts as done. The copy is cleared in every
    // case, so no later request carries the old token; a failure of the
    // Secret Service is then reported as KorvanelError::keychain(code).
    void remove();

private:
    std::optional<QString> m_cachedToken;
};

} // namespace korvanel
