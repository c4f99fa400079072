// What a login click makes of the fields as typed.
#include "online/login_request.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(LoginRequest, fields_are_checked_and_cleaned_as_typed) {
    struct Case {
        const char* name;
        LoginFields typed;
        std::optional<LoginFieldError> error;
        LoginRequest expected;  // when there is no error
    };
    const Case cases[] = {
        {"as typed",
         {"host", 19876, "ayaka01", "pw", "Ayaka", true, "srv"},
         std::nullopt,
         {"host", 19876, "ayaka01", "pw", "Ayaka", true, "srv"}},
        {"blanks around host, id and name go; passwords keep theirs",
         {" host\t", 2000, "  ayaka01 ", " p w ", " Ayaka A. ", false, " s "},
         std::nullopt,
         {"host", 2000, "ayaka01", " p w ", "Ayaka A.", false, " s "}},
        {"an empty display name becomes the user id",
         {"host", 19876, " ayaka01", "pw", "", false, ""},
         std::nullopt,
         {"host", 19876, "ayaka01", "pw", "ayaka01", false, ""}},
        {"a blank display name too",
         {"host", 19876, "ayaka01", "pw", "   ", false, ""},
         std::nullopt,
         {"host", 19876, "ayaka01", "pw", "ayaka01", false, ""}},
        {"a password of blanks is a password", {"host", 19876, "ayaka01", "  ", "", false, ""}, std::nullopt,
         {"host", 19876, "ayaka01", "  ", "ayaka01", false, ""}},
        {"empty user id", {"host", 19876, "", "pw", "Ayaka", false, ""}, LoginFieldError::EMPTY_USER_ID, {}},
        {"blank user id", {"host", 19876, "  ", "pw", "Ayaka", false, ""}, LoginFieldError::EMPTY_USER_ID, {}},
        {"the user id is checked first", {"host", 19876, "", "", "", false, ""}, LoginFieldError::EMPTY_USER_ID, {}},
        {"empty password", {"host", 19876, "ayaka01", "", "Ayaka", false, ""}, LoginFieldError::EMPTY_PASSWORD, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LoginCheck check = check_login_fields(c.typed);
        EXPECT_EQ(check.error, c.error);
        if (c.error) {
            EXPECT_FALSE(check.request);
        } else {
            ASSERT_TRUE(check.request);
            EXPECT_EQ(*check.request, c.expected);
        }
    }
}

}  // namespace
}  // namespace korvane
