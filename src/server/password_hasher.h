#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// The stored form of an account password. The client sends the password as an unsalted
// SHA-256 digest (64 hex digits); that digest is what the account's owner proves to know,
// so it is stored only as a salted, slow PBKDF2-HMAC-SHA256 of it:
//   "pbkdf2-sha256$<iterations>$<salt, base64>$<derived key, base64>"
// Static operations only; safe on any thread. Neither the digest nor the record is ever
// written to the console.
class PasswordHasher {
public:
    PasswordHasher() = delete;

    static constexpr int DEFAULT_ITERATIONS = 120000;
    static constexpr int MIN_ITERATIONS = 1000;
    static constexpr int SALT_BYTES = 16;
    static constexpr int KEY_BYTES = 32;

    // The client's secret as the server keeps working with it: a hashed password is the
    // lower-cased 64-digit digest; a password sent in the clear (password_hashed false) is
    // digested here first, so both forms verify against one record. Nothing for an empty
    // password or a "hashed" one that is no 64-digit hex text.
    static std::optional<std::string> normalise(std::string_view password, bool hashed);

    // Whether a new password keeps the client's own rule of at least 4 characters: counted
    // when it comes in the clear; of a digest only the empty text's can be told, and it is
    // refused.
    static bool long_enough(std::string_view password, bool hashed);

    // A new record of the normalised secret with a fresh random salt.
    static std::string make_record(std::string_view secret, int iterations = DEFAULT_ITERATIONS);
    // Whether the secret matches the record; the key comparison takes the same time
    // wherever the first difference lies. False for a record that does not parse.
    static bool verify(std::string_view secret, std::string_view record);

    // Comparison whose time depends only on the lengths.
    static bool constant_time_equals(std::string_view a, std::string_view b);
};

}  // namespace korvane
