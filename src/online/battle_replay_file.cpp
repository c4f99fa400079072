#include "online/battle_replay_file.h"

#include "core/bounded_json.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QStringView>

#include <cmath>
#include <optional>

namespace korvane {

namespace {

using nlohmann::ordered_json;

// The room part of a file name: keeps a room's name readable and makes it no path.
constexpr int MAX_ROOM_PART = 100;

// The local time of a whole number of epoch seconds, or nothing when no calendar
// date holds it: a file can carry any number as its battle date, and QDateTime
// keeps milliseconds in 64 bits.
std::optional<QDateTime> local_time(double whole_seconds) {
    constexpr double LIMIT = 9.2e15;
    if (!std::isfinite(whole_seconds) || std::fabs(whole_seconds) > LIMIT) return std::nullopt;
    QDateTime time = QDateTime::fromSecsSinceEpoch(static_cast<std::int64_t>(whole_seconds));
    if (!time.isValid()) return std::nullopt;
    return time;
}

BattleReplayFile::ReadResult refused(QString reason) {
    BattleReplayFile::ReadResult r;
    r.error = std::move(reason);
    return r;
}

// A null member counts as a missing one, as everywhere in the record.
ordered_json::const_iterator member(const ordered_json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_null() ? object.end() : it;
}

BattleReplayFile::ReadResult too_large() {
    return refused(QStringLiteral("The file is larger than %1 MiB").arg(BattleReplayFile::MAX_FILE_BYTES / (1024 * 1024)));
}

ordered_json file_object(const BattleReplayData& record, const ordered_json& results, const QString& exported_at) {
    ordered_json file = ordered_json::object();
    file[BattleReplayFile::FORMAT_KEY] = true;
    file["version"] = BattleReplayFile::VERSION;
    file["exported_at"] = exported_at.toStdString();
    file["replay"] = record.to_dict();
    file["results"] = results.is_array() ? results : ordered_json::array();
    return file;
}

QByteArray file_text(const ordered_json& file) {
    std::string text = file.dump(2, ' ', false, ordered_json::error_handler_t::replace);
    text += '\n';
    return QByteArray::fromStdString(text);
}

}  // namespace

QByteArray BattleReplayFile::write(const BattleReplayData& record, const ordered_json& results,
                                   const QString& exported_at) {
    return file_text(file_object(record, results, exported_at));
}

QString BattleReplayFile::exported_at_text(double epoch_seconds) {
    if (!std::isfinite(epoch_seconds)) epoch_seconds = 0.0;
    double whole = std::floor(epoch_seconds);
    auto micro = static_cast<std::int64_t>(std::llround((epoch_seconds - whole) * 1e6));
    if (micro >= 1'000'000) {
        whole += 1.0;
        micro -= 1'000'000;
    }
    const std::optional<QDateTime> time = local_time(whole);
    if (!time) return exported_at_text(0.0);
    QString text = time->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    if (micro != 0) text += QStringLiteral(".%1").arg(micro, 6, 10, QLatin1Char('0'));
    return text;
}

QString BattleReplayFile::default_file_name(const BattleReplayData& record) {
    const std::optional<QDateTime> date =
        record.battle_date == 0.0 ? std::nullopt : local_time(std::floor(record.battle_date));
    const QString stamp = date ? date->toString(QStringLiteral("yyyyMMdd_HHmmss")) : QStringLiteral("unknown");
    QString room;
    int kept = 0;
    for (const char32_t c : QStringView(QString::fromStdString(record.room_name)).toUcs4()) {
        if (kept++ == MAX_ROOM_PART) break;
        if (QChar::isLetterOrNumber(c) || c == U'_' || c == U'-')
            room += QString::fromUcs4(&c, 1);
        else
            room += QLatin1Char('_');
    }
    return QStringLiteral("battle_replay_%1_%2.json").arg(stamp, room);
}

BattleReplayFile::ReadResult BattleReplayFile::read(std::string_view bytes) {
    if (bytes.size() > MAX_FILE_BYTES) return too_large();
    JsonReadResult json = read_bounded_json(bytes);
    if (!json.value) {
        // The reader's texts start in lower case, to follow a prefix.
        QString reason = QString::fromStdString(json.error);
        if (!reason.isEmpty()) reason[0] = reason[0].toUpper();
        return refused(reason);
    }
    const ordered_json& top = *json.value;
    if (!top.is_object())
        return refused(QStringLiteral("The file holds a JSON %1, not an object").arg(top.type_name()));

    const auto replay = member(top, "replay");
    const auto results = member(top, "results");
    const auto tag = top.find(FORMAT_KEY);
    const bool tagged = tag != top.end() && tag->is_boolean() && tag->get<bool>();
    bool battle_mode = false;
    if (replay != top.end() && replay->is_object()) {
        const auto mode = replay->find("mode");
        battle_mode = mode != replay->end() && mode->is_string() && mode->get<std::string>() == "online_battle";
    }
    if (!tagged && !battle_mode && (replay == top.end() || results == top.end()))
        return refused(QStringLiteral("Not a valid battle replay file"));

    const auto kind = [](const ordered_json& v) {
        return QString::fromLatin1(v.is_array() || v.is_object() ? "an %1" : "a %1").arg(v.type_name());
    };
    if (replay != top.end() && !replay->is_object())
        return refused(QStringLiteral("replay is %1, not an object").arg(kind(*replay)));
    ReadResult r;
    if (results != top.end()) {
        if (!results->is_array()) return refused(QStringLiteral("results is %1, not a list").arg(kind(*results)));
        r.results = *results;
    }
    try {
        r.record = BattleReplayData::from_dict(replay != top.end() ? *replay : ordered_json::object());
    } catch (const BattleReplayError& e) {
        return refused(QStringLiteral("replay: ") + QString::fromUtf8(e.what()));
    }
    if (r.record->events.empty()) return refused(QStringLiteral("No events in replay"));
    // The record writes every event and player whole, so its file can be larger
    // than the one read ({} becomes {"t": 0, "type": ""}). Take only what the
    // program can export and read again, and store and load again.
    const ordered_json again = file_object(*r.record, r.results, QStringLiteral("2000-01-01T00:00:00.000000"));
    if (json_value_count(again) > JsonReadLimits().max_values ||
        static_cast<std::size_t>(file_text(again).size()) > MAX_FILE_BYTES)
        return refused(QStringLiteral("The replay is too large"));
    return r;
}

BattleReplayFile::ReadResult BattleReplayFile::read_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return refused(file.errorString());
    if (file.size() > static_cast<qint64>(MAX_FILE_BYTES)) return too_large();
    // Read one byte past the limit rather than trust size(): a pipe or a device reports none.
    const QByteArray bytes = file.read(static_cast<qint64>(MAX_FILE_BYTES) + 1);
    if (file.error() != QFileDevice::NoError) return refused(file.errorString());
    return read(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

std::optional<QString> BattleReplayFile::save(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

}  // namespace korvane
