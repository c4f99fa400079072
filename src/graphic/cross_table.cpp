#include "graphic/cross_table.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>

namespace korvane {

namespace {

// An edge slot is position * 2 + flip; a cross state is four slots, one per target.
constexpr int SLOTS = 24;
constexpr int INDEX_SIZE = SLOTS * SLOTS * SLOTS * SLOTS;
constexpr std::uint8_t MARK_D = 100;
constexpr std::uint8_t MARK_OTHER = 101;

using TurnTable = std::array<std::array<std::uint8_t, SLOTS>, CROSS_MOVE_COUNT>;

// Where each face turn takes one edge slot, traced on the sticker model so the table and
// the model can never disagree about a turn.
const TurnTable& turn_table() {
    static const TurnTable table = [] {
        TurnTable t{};
        for (int slot = 0; slot < SLOTS; ++slot) {
            const auto& pos = CROSS_EDGE_POSITIONS[static_cast<std::size_t>(slot / 2)];
            for (int m = 0; m < CROSS_MOVE_COUNT; ++m) {
                CrossHintCubeModel model;
                model.state.fill(0);
                const int flip = slot % 2;
                model.state[static_cast<std::size_t>(pos[static_cast<std::size_t>(flip)])] = MARK_D;
                model.state[static_cast<std::size_t>(pos[static_cast<std::size_t>(1 - flip)])] = MARK_OTHER;
                model.apply_face_move(m);
                auto& to = t[static_cast<std::size_t>(m)][static_cast<std::size_t>(slot)];
                for (int p = 0; p < 12; ++p) {
                    const auto& e = CROSS_EDGE_POSITIONS[static_cast<std::size_t>(p)];
                    if (model.state[static_cast<std::size_t>(e[0])] == MARK_D) to = static_cast<std::uint8_t>(p * 2);
                    if (model.state[static_cast<std::size_t>(e[1])] == MARK_D) to = static_cast<std::uint8_t>(p * 2 + 1);
                }
            }
        }
        return t;
    }();
    return table;
}

using Slots = CrossTable::Slots;

std::size_t slot_key(const Slots& s) {
    return ((static_cast<std::size_t>(s[0]) * SLOTS + s[1]) * SLOTS + s[2]) * SLOTS + s[3];
}

CrossSignature signature_of(const Slots& s) {
    CrossSignature sig{};
    for (std::size_t t = 0; t < 4; ++t) {
        sig[2 * t] = static_cast<std::uint8_t>(s[t] / 2);
        sig[2 * t + 1] = static_cast<std::uint8_t>(s[t] % 2);
    }
    return sig;
}

// Nothing for bytes that are no cross state (a position or flip out of range, or two
// targets on one position).
std::optional<Slots> slots_of(const CrossSignature& sig) {
    Slots s{};
    unsigned used = 0;
    for (std::size_t t = 0; t < 4; ++t) {
        if (sig[2 * t] >= 12 || sig[2 * t + 1] > 1) return std::nullopt;
        if (used & (1u << sig[2 * t])) return std::nullopt;
        used |= 1u << sig[2 * t];
        s[t] = static_cast<std::uint8_t>(sig[2 * t] * 2 + sig[2 * t + 1]);
    }
    return s;
}

void put_u32(QByteArray& out, std::uint32_t v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

}  // namespace

std::optional<CrossSignature> cross_signature(const CrossHintCubeModel& model) {
    const int d = model.get_color(49);
    const int others[4] = {model.get_color(22), model.get_color(31), model.get_color(40), model.get_color(13)};
    CrossSignature sig{};
    for (std::size_t t = 0; t < 4; ++t) {
        bool found = false;
        for (int p = 0; p < 12 && !found; ++p) {
            const auto& e = CROSS_EDGE_POSITIONS[static_cast<std::size_t>(p)];
            const int a = model.get_color(e[0]), b = model.get_color(e[1]);
            if (a == d && b == others[t]) {
                sig[2 * t] = static_cast<std::uint8_t>(p);
                sig[2 * t + 1] = 0;
                found = true;
            } else if (b == d && a == others[t]) {
                sig[2 * t] = static_cast<std::uint8_t>(p);
                sig[2 * t + 1] = 1;
                found = true;
            }
        }
        if (!found) return std::nullopt;
    }
    // Stickers no turn can give (two targets on one position) are no cross state.
    if (!slots_of(sig)) return std::nullopt;
    return sig;
}

int CrossTable::find(const CrossSignature& signature) const {
    const std::optional<Slots> s = slots_of(signature);
    if (!s || _index.size() != static_cast<std::size_t>(INDEX_SIZE)) return -1;
    return _index[slot_key(*s)];
}

CrossSignature CrossTable::signature(int id) const { return signature_of(_slots[static_cast<std::size_t>(id)]); }

std::optional<CrossTable> build_cross_table(const std::atomic<bool>& abort, const CrossBuildProgress& progress) {
    CrossTable table;
    table._turn = turn_table();
    table._slots.reserve(CROSS_STATE_COUNT);
    table.dist.reserve(CROSS_STATE_COUNT);
    table._index.assign(static_cast<std::size_t>(INDEX_SIZE), -1);

    // The ids in order of discovery are the queue itself.
    const Slots solved = *slots_of(SOLVED_CROSS_SIGNATURE);
    table._slots.push_back(solved);
    table.dist.push_back(0);
    table._index[slot_key(solved)] = 0;

    // Probes test a bit set of 40 KB, which stays in the nearest cache, instead of the index.
    std::vector<std::uint64_t> seen(static_cast<std::size_t>(INDEX_SIZE) / 64 + 1, 0);
    seen[slot_key(solved) >> 6] |= std::uint64_t{1} << (slot_key(solved) & 63);
    const auto& turn = table._turn;
    for (std::size_t taken = 0; taken < table._slots.size(); ++taken) {
        if (abort.load(std::memory_order_relaxed)) return std::nullopt;
        const std::size_t count = taken + 1;
        if (count % 10000 == 0 && progress) progress(static_cast<int>(count));
        // Once every state has its id, the remaining takes can meet nothing new.
        if (table._slots.size() == static_cast<std::size_t>(CROSS_STATE_COUNT)) continue;
        const Slots here = table._slots[taken];
        const std::uint8_t next_dist = static_cast<std::uint8_t>(table.dist[taken] + 1);
        for (const auto& t : turn) {
            const Slots there = {t[here[0]], t[here[1]], t[here[2]], t[here[3]]};
            const std::size_t key = slot_key(there);
            const std::uint64_t bit = std::uint64_t{1} << (key & 63);
            if (seen[key >> 6] & bit) continue;
            seen[key >> 6] |= bit;
            table._index[key] = static_cast<std::int32_t>(table._slots.size());
            table._slots.push_back(there);
            table.dist.push_back(next_dist);
        }
    }
    return table;
}

QByteArray serialize_cross_table(const CrossTable& table) {
    const std::size_t n = table._slots.size();
    QByteArray out;
    out.reserve(static_cast<qsizetype>(16 + n * (4 + 1)));
    out.append(CROSS_TABLE_MAGIC, sizeof CROSS_TABLE_MAGIC);
    put_u32(out, CROSS_TABLE_FORMAT_VERSION);
    put_u32(out, static_cast<std::uint32_t>(n));
    for (const Slots& s : table._slots) out.append(reinterpret_cast<const char*>(s.data()), 4);
    out.append(reinterpret_cast<const char*>(table.dist.data()), static_cast<qsizetype>(table.dist.size()));
    return out;
}

std::optional<CrossTable> parse_cross_table(const QByteArray& bytes) {
    constexpr std::size_t n = CROSS_STATE_COUNT;
    constexpr std::size_t header = sizeof CROSS_TABLE_MAGIC + 8;
    constexpr std::size_t expected = header + n * (4 + 1);
    if (static_cast<std::size_t>(bytes.size()) != expected) return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    if (std::memcmp(p, CROSS_TABLE_MAGIC, sizeof CROSS_TABLE_MAGIC) != 0) return std::nullopt;
    if (qFromLittleEndian<std::uint32_t>(p + 8) != CROSS_TABLE_FORMAT_VERSION) return std::nullopt;
    if (qFromLittleEndian<std::uint32_t>(p + 12) != n) return std::nullopt;
    p += header;

    CrossTable table;
    table._turn = turn_table();
    // Signatures: valid, each met once, the solved cross first.
    table._slots.resize(n);
    table._index.assign(static_cast<std::size_t>(INDEX_SIZE), -1);
    const Slots solved = *slots_of(SOLVED_CROSS_SIGNATURE);
    for (std::size_t id = 0; id < n; ++id) {
        Slots s;
        std::memcpy(s.data(), p + 4 * id, 4);
        if (id == 0 && s != solved) return std::nullopt;
        // Four slots in range on four different positions.
        if (s[0] >= SLOTS || s[1] >= SLOTS || s[2] >= SLOTS || s[3] >= SLOTS) return std::nullopt;
        const unsigned used = (1u << (s[0] / 2)) | (1u << (s[1] / 2)) | (1u << (s[2] / 2)) | (1u << (s[3] / 2));
        if (std::popcount(used) != 4) return std::nullopt;
        std::int32_t& at = table._index[slot_key(s)];
        if (at >= 0) return std::nullopt;
        at = static_cast<std::int32_t>(id);
        table._slots[id] = s;
    }
    p += n * 4;
    table.dist.assign(p, p + n);

    // Distances: 0 at the solved cross only, in breadth-first order, and each one more
    // than the nearest successor's; on a connected graph that fixes them all. That is: no turn
    // changes the distance by more than one, and every other state has a successor one nearer.
    // A counter-clockwise turn is the way back of a clockwise one, so the first test needs only
    // the clockwise and the half turns of every state. The successors' distances are read from
    // a copy keyed by slots (324 KB) rather than through the index.
    if (table.dist[0] != 0) return std::nullopt;
    std::vector<std::uint8_t> dist_at(static_cast<std::size_t>(INDEX_SIZE), 0);
    for (std::size_t id = 0; id < n; ++id) dist_at[slot_key(table._slots[id])] = table.dist[id];
    const auto& turn = table._turn;
    auto dist_after = [&](const Slots& s, int m) {
        const auto& t = turn[static_cast<std::size_t>(m)];
        return static_cast<int>(dist_at[slot_key({t[s[0]], t[s[1]], t[s[2]], t[s[3]]})]);
    };
    for (std::size_t id = 0; id < n; ++id) {
        const int d = table.dist[id];
        if (id > 0 && (d == 0 || d > CROSS_MAX_DISTANCE || d < table.dist[id - 1])) return std::nullopt;
        const Slots s = table._slots[id];
        bool nearer = id == 0;
        for (int m = 0; m < CROSS_MOVE_COUNT; ++m) {
            if (m % 3 == 1) continue;  // counter-clockwise
            const int e = dist_after(s, m);
            if (e < d - 1 || e > d + 1) return std::nullopt;
            nearer = nearer || e == d - 1;
        }
        for (int m = 1; m < CROSS_MOVE_COUNT && !nearer; m += 3) nearer = dist_after(s, m) == d - 1;
        if (!nearer) return std::nullopt;
    }
    return table;
}

}  // namespace korvane
