#include "online/visible_server_text.h"

#include "storage/account_names.h"

namespace korvane {

QString visible_server_text(std::string_view utf8) {
    const std::string shown = visible_text(utf8);
    return QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
}

QString visible_server_text(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return visible_server_text(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

}  // namespace korvane
