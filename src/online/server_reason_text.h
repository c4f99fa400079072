#pragma once

#include <QString>

#include <string>

namespace korvane {

// A refusal that the battle server sent, in the user's language. The server writes its
// refusals in English, from the English column of the program's own table where it has a
// row; such a text (with its number, where it has one) is shown from the user's column.
// Any other text is shown as the server wrote it.
QString localised_server_reason(const std::string& reason);

}  // namespace korvane
