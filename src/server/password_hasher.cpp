/*
 * Turns a client's password into a normalised secret and that secret into a salted record, and
 * checks secrets against records. Making and verifying both go through the same key derivation;
 * verifying reads the salt and iteration count from the record itself, so records made with
 * different counts stay valid side by side. Callers normalise first, because the derivation works
 * on the exact bytes it is given.
 */
#include "server/password_hasher.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QRandomGenerator>

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>

namespace korvane {

namespace {

constexpr std::string_view SCHEME = "pbkdf2-sha256";
// Far above any sensible setting, so that a damaged record cannot stall the server.
constexpr long long MAX_ITERATIONS = 10'000'000;

// Gives an empty array when OpenSSL reports failure. In verify() that can never equal a stored key
// of KEY_BYTES, so a failed derivation reads as no match.
QByteArray derive(std::string_view secret, const QByteArray& salt, int iterations) {
    QByteArray key(PasswordHasher::KEY_BYTES, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()),
                                     reinterpret_cast<const unsigned char*>(salt.constData()),
                                     static_cast<int>(salt.size()), iterations, EVP_sha256(),
                                     key.size(), reinterpret_cast<unsigned char*>(key.data()));
    if (ok != 1) return {};
    return key;
}

}  // namespace

std::optional<std::string> PasswordHasher::normalise(std::string_view password, bool hashed) {
    if (password.empty()) return std::nullopt;
    if (!hashed) {
        const QByteArray digest = QCryptographicHash::hash(
            QByteArray(password.data(), static_cast<qsizetype>(password.size())),
            QCryptographicHash::Sha256);
        return digest.toHex().toStdString();
    }
    if (password.size() != 64) return std::nullopt;
    std::string out(password);
    // Case has to be settled here: "AB" and "ab" are the same digest but different bytes, and
    // would derive different keys. Lower case also matches what toHex() produces for passwords
    // sent in the clear.
    for (char& c : out) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

bool PasswordHasher::long_enough(std::string_view password, bool hashed) {
    constexpr std::size_t MIN_CHARS = 4;
    constexpr std::string_view EMPTY_DIGEST = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    if (hashed) {
        // Normalising first lets the comparison catch the empty text's digest in upper case too.
        const auto secret = normalise(password, true);
        return secret && *secret != EMPTY_DIGEST;
    }
    // Counts the bytes that do not continue a UTF-8 character (continuations have the form
    // 10xxxxxx), so "é", two bytes long, counts as one.
    const std::size_t chars = static_cast<std::size_t>(std::count_if(
        password.begin(), password.end(), [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }));
    return chars >= MIN_CHARS;
}

std::string PasswordHasher::make_record(std::string_view secret, int iterations) {
    if (iterations < MIN_ITERATIONS) iterations = MIN_ITERATIONS;
    QByteArray salt(SALT_BYTES, '\0');
    // The salt is filled as whole 32-bit words, 16 bytes being four of them, so SALT_BYTES must
    // stay a multiple of four.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(salt.data()),
                                         reinterpret_cast<quint32*>(salt.data() + salt.size()));
    const QByteArray key = derive(secret, salt, iterations);
    return std::string(SCHEME) + "$" + std::to_string(iterations) + "$" +
           salt.toBase64().toStdString() + "$" + key.toBase64().toStdString();
}

bool PasswordHasher::verify(std::string_view secret, std::string_view record) {
    const QList<QByteArray> parts = QByteArray(record.data(), static_cast<qsizetype>(record.size())).split('$');
    // Base64 text contains no '$', so a well-formed record splits into exactly four parts.
    if (parts.size() != 4 || parts[0] != QByteArray(SCHEME.data(), SCHEME.size())) return false;
    bool ok = false;
    const long long iterations = parts[1].toLongLong(&ok);
    // The range check comes before the narrowing to int below. Counts under MIN_ITERATIONS are
    // accepted here; that floor applies only to new records.
    if (!ok || iterations < 1 || iterations > MAX_ITERATIONS) return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2]);
    const QByteArray stored = QByteArray::fromBase64(parts[3]);
    // Qt's default decoding skips invalid characters instead of failing, so a damaged key shows up
    // by its length, before the slow derivation is spent on it.
    if (salt.isEmpty() || stored.size() != KEY_BYTES) return false;
    const QByteArray key = derive(secret, salt, static_cast<int>(iterations));
    return constant_time_equals(std::string_view(key.constData(), key.size()),
                                std::string_view(stored.constData(), stored.size()));
}

bool PasswordHasher::constant_time_equals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Collects every differing bit: 0x61 against 0x63 leaves 0x02, and later equal bytes cannot
    // clear it. Leaving the loop early would reveal where the difference lies.
    unsigned char diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]);
    return diff == 0;
}

}  // namespace korvane
