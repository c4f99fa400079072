/*
 * Copies the typed fields into a request and returns either that or the first missing mandatory
 * field, never both.
 */
#include "online/login_request.h"

namespace korvane {

LoginCheck check_login_fields(const LoginFields& fields) {
    LoginRequest r;
    r.host = fields.host.trimmed();
    r.port = fields.port;
    r.user_id = fields.user_id.trimmed();
    r.password = fields.password;
    r.display_name = fields.display_name.trimmed();
    r.stealth = fields.stealth;
    r.server_password = fields.server_password;
    // Tested after trimming, so a user id of blanks alone counts as empty.
    if (r.user_id.isEmpty()) return {std::nullopt, LoginFieldError::EMPTY_USER_ID};
    if (r.password.isEmpty()) return {std::nullopt, LoginFieldError::EMPTY_PASSWORD};
    if (r.display_name.isEmpty()) r.display_name = r.user_id;
    return {r, std::nullopt};
}

}  // namespace korvane
