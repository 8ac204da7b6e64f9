#include "client/KeychainTokenStore.h"

#include "base/engines/SecretEngine.h"
#include "client/KorvanelError.h"

#include <QStringDecoder>

#include <memory>

// Every operation is one synchronous round on the Secret Service, on the
// item's two attributes: a lookup; an update of the matching items or else a
// new item; a clear. Not found is a null result without an error; every
// GError becomes keychain(code). A lookup that succeeds always carries a
// value (possibly empty), so a successful lookup without data cannot occur.

namespace korvanel {

namespace {

// libsecret's table; without its module every operation fails as a failing
// Secret Service does.
const SecretEngine& secret()
{
    const SecretEngine* table = secretEngine();
    if (!table)
        throw KorvanelError::keychain(-1);
    return *table;
}

// "org.freedesktop.Secret.Generic" with the two attributes. The schema name
// is not matched, so an item made by another tool (secret-tool, Seahorse)
// with the same attributes is the same item.
const SecretSchema* tokenSchema()
{
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "org.freedesktop.Secret.Generic";
        s.flags = SECRET_SCHEMA_DONT_MATCH_NAME;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

// The label the Secret Service requires for a new item; shown by keyring managers.
constexpr char itemLabel[] = "Korvanel API token";

struct GErrorFree {
    void operator()(GError* error) const { secret().g_error_free(error); }
};
struct SecretValueUnref {
    void operator()(SecretValue* value) const { secret().secret_value_unref(value); }
};

struct GObjectUnref {
    void operator()(gpointer object) const { secret().g_object_unref(object); }
};
struct HashTableUnref {
    void operator()(GHashTable* table) const { secret().g_hash_table_unref(table); }
};
struct ItemListFree {
    void operator()(GList* list) const { secret().g_list_free_full(list, secret().g_object_unref); }
};

// A failed call without a GError (not expected from libsecret) is still a failure.
[[noreturn]] void throwKeychain(GError* error)
{
    const std::unique_ptr<GError, GErrorFree> owned(error);
    throw KorvanelError::keychain(owned ? owned->code : -1);
}

// Strict UTF-8: any malformed, overlong, surrogate or truncated sequence is
// no text at all. A leading byte order mark is kept as part of the text.
std::optional<QString> decodeUtf8(const char* data, gsize length)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(QByteArrayView(data, qsizetype(length)));
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

KeychainTokenStore::KeychainTokenStore() : service(QStringLiteral("local.korvanel.mac")), account(QStringLiteral("api-token")) {}

std::optional<QString> KeychainTokenStore::lookUp(const QByteArray& service, const QByteArray& account)
{
    GError* error = nullptr;
    const std::unique_ptr<SecretValue, SecretValueUnref> value(secret().secret_password_lookup_binary_sync(
        tokenSchema(), nullptr, &error, "service", service.constData(), "account", account.constData(), nullptr));
    if (error)
        throwKeychain(error);
    if (!value)
        return std::nullopt; // no item

    gsize length = 0;
    const char* data = secret().secret_value_get(value.get(), &length);
    return decodeUtf8(data, length);
}

std::optional<QString> KeychainTokenStore::read()
{
    if (m_cachedToken)
        return m_cachedToken;
    if (m_prefetch.valid()) {
        std::future<std::optional<QString>> prefetched = std::move(m_prefetch);
        m_cachedToken = prefetched.get(); // rethrows the read's error
        return m_cachedToken;
    }
    m_cachedToken = lookUp(service.toUtf8(), account.toUtf8());
    return m_cachedToken;
}

void KeychainTokenStore::prefetch()
{
    if (m_cachedToken || m_prefetch.valid())
        return;
    m_prefetch = std::async(std::launch::async, &KeychainTokenStore::lookUp, service.toUtf8(), account.toUtf8());
}

void KeychainTokenStore::dropPrefetch()
{
    if (m_prefetch.valid())
        m_prefetch.wait(); // its answer may be older than the change to come
    m_prefetch = {};
}

void KeychainTokenStore::save(const QString& token)
{
    dropPrefetch();
    const QByteArray bytes = token.toUtf8();
    const QByteArray serviceValue = service.toUtf8();
    const QByteArray accountValue = account.toUtf8();
    const std::unique_ptr<SecretValue, SecretValueUnref> value(
        secret().secret_value_new(bytes.constData(), bytes.size(), "text/plain"));

    GError* error = nullptr;
    const std::unique_ptr<SecretService, GObjectUnref> secrets(
        secret().secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
    if (error)
        throwKeychain(error);
    const std::unique_ptr<GHashTable, HashTableUnref> attributes(secret().secret_attributes_build(
        tokenSchema(), "service", serviceValue.constData(), "account", accountValue.constData(), nullptr));

    // Update: every item with the two attributes gets the new value. A store
    // with "replace" would miss items whose attribute set differs from ours
    // (another tool's item without the schema attribute) and leave two items.
    GList* found =
        secret().secret_service_search_sync(secrets.get(), tokenSchema(), attributes.get(),
                                            SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK), nullptr, &error);
    const std::unique_ptr<GList, ItemListFree> items(found);
    if (error)
        throwKeychain(error);
    for (GList* entry = items.get(); entry; entry = entry->next) {
        if (!secret().secret_item_set_secret_sync(static_cast<SecretItem*>(entry->data), value.get(), nullptr, &error))
            throwKeychain(error);
    }
    // Add, when there was no item yet.
    if (!items
        && !secret().secret_service_store_sync(secrets.get(), tokenSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                               itemLabel, value.get(), nullptr, &error))
        throwKeychain(error);
    m_cachedToken = token;
}

void KeychainTokenStore::remove()
{
    dropPrefetch();
    const QByteArray serviceValue = service.toUtf8();
    const QByteArray accountValue = account.toUtf8();
    // Cleared before the call: whatever the Secret Service answers, the old
    // token is not used again by this process.
    m_cachedToken.reset();
    GError* error = nullptr;
    secret().secret_password_clear_sync(tokenSchema(), nullptr, &error, "service", serviceValue.constData(), "account",
                                        accountValue.constData(), nullptr);
    if (error)
        throwKeychain(error);
}

} // namespace korvanel
