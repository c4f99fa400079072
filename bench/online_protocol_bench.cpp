// deps: korvane_online
// The protocol's hot paths on the receive thread and in the sends: building LOGIN and MOVE,
// parsing a ROOM_LIST of 100 rooms, cutting a stream of small packets into lines, and the two
// hostile lines a reader must get through quickly: one of 4 MiB arriving in 64 KiB reads, and
// one object holding 200 000 keys (a sorted map; an insertion-ordered one takes minutes).
// The plain append of the same 4 MiB is the floor the line reader is measured against.
#include "protocol/online_codes.h"
#include "protocol/online_packet.h"
#include "protocol/online_payloads.h"
#include "protocol/packet_line_reader.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using korvane::OnlineMsgType;
using korvane::OnlinePacket;
using korvane::PacketLineReader;

void BM_build_login(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(OnlinePacket::build_login("Ayaka", "ayaka01", "hunter2", false, "srv"));
}
BENCHMARK(BM_build_login);

void BM_build_move(benchmark::State& state) {
    std::int64_t t = 15000;
    for (auto _ : state) benchmark::DoNotOptimize(OnlinePacket::build_move("R'", ++t, "room-1"));
}
BENCHMARK(BM_build_move);

std::string room_list_line(int rooms) {
    korvane::RoomList list;
    for (int i = 0; i < rooms; ++i) {
        korvane::RoomListEntry e;
        e.room_id = "room-" + std::to_string(i);
        e.room_name = "Room number " + std::to_string(i);
        e.comment = "sub-15 only, be nice";
        e.player_count = i % 4;
        list.rooms.push_back(e);
    }
    std::string line = OnlinePacket::build(OnlineMsgType::ROOM_LIST, list.to_payload());
    line.pop_back();
    return line;
}

void BM_parse_room_list_100(benchmark::State& state) {
    const std::string line = room_list_line(100);
    for (auto _ : state) {
        auto packet = OnlinePacket::parse(line);
        benchmark::DoNotOptimize(korvane::RoomList::from_payload(packet->payload));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_parse_room_list_100);

void BM_read_and_parse_move_stream(benchmark::State& state) {
    // 1000 MOVE packets as one 64 KiB-ish read would bring them.
    std::string stream;
    for (int i = 0; i < 1000; ++i) stream += OnlinePacket::build_move("U", 15000 + i, "room-1");
    for (auto _ : state) {
        PacketLineReader reader;
        std::size_t n = 0;
        for (const auto& line : reader.feed(stream)) n += OnlinePacket::parse(line).has_value();
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_read_and_parse_move_stream);

void BM_reader_4mib_line_in_64kib_reads(benchmark::State& state) {
    const std::string chunk(65536, 'x');
    const std::size_t reads = PacketLineReader::MAX_LINE_BYTES / chunk.size();
    for (auto _ : state) {
        PacketLineReader reader;
        for (std::size_t i = 0; i < reads; ++i) benchmark::DoNotOptimize(reader.feed(chunk));
        benchmark::DoNotOptimize(reader.feed("\n"));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reads * chunk.size()));
}
BENCHMARK(BM_reader_4mib_line_in_64kib_reads)->Unit(benchmark::kMillisecond);

// The floor for the line above: the same bytes appended to a string, nothing else.
void BM_plain_append_4mib_in_64kib_pieces(benchmark::State& state) {
    const std::string chunk(65536, 'x');
    const std::size_t reads = PacketLineReader::MAX_LINE_BYTES / chunk.size();
    for (auto _ : state) {
        std::string line;
        for (std::size_t i = 0; i < reads; ++i) line.append(chunk);
        benchmark::DoNotOptimize(line);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reads * chunk.size()));
}
BENCHMARK(BM_plain_append_4mib_in_64kib_pieces)->Unit(benchmark::kMillisecond);

void BM_parse_object_of_200k_keys(benchmark::State& state) {
    std::string line = R"({"type": "CHAT", "payload": {)";
    for (int i = 0; i < 200000; ++i) line += (i ? ", \"k" : "\"k") + std::to_string(i) + "\": 0";
    line += "}}";
    for (auto _ : state) benchmark::DoNotOptimize(OnlinePacket::parse(line));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_parse_object_of_200k_keys)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
