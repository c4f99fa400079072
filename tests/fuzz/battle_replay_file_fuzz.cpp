// Battle replay files as the import reads them: any bytes. A file that the
// reader takes must come back unchanged from an export and from the stored
// (compressed) form, since the program does both with what it imports.
#include "core/cube_sizes.h"
#include "online/battle_replay_file.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

using korvane::BattleReplayData;
using korvane::BattleReplayFile;

std::string_view view(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const BattleReplayFile::ReadResult read =
        BattleReplayFile::read(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read.record) {
        if (read.error.isEmpty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    const BattleReplayData& record = *read.record;
    if (record.events.empty() || record.events.size() > BattleReplayData::MAX_EVENTS ||
        record.players.size() > BattleReplayData::MAX_PLAYERS || !korvane::is_valid_cube_size_code(record.cube_size))
        __builtin_trap();

    const QByteArray exported = BattleReplayFile::write(record, read.results, QStringLiteral("2024-01-01T00:00:00"));
    const BattleReplayFile::ReadResult again = BattleReplayFile::read(view(exported));
    if (!again.record || !(*again.record == record) || again.results != read.results) __builtin_trap();
    if (exported != BattleReplayFile::write(*again.record, again.results, QStringLiteral("2024-01-01T00:00:00")))
        __builtin_trap();

    // Throws, and so stops the run, when the stored form cannot be read back.
    if (!(BattleReplayData::from_compressed(record.to_compressed()) == record)) __builtin_trap();

    (void)BattleReplayFile::default_file_name(record);
    return 0;
}
