#include "protocol/packet_line_reader.h"

#include "core/console.h"
#include "core/online_constants.h"

namespace korvane {

PacketLineReader::PacketLineReader(std::size_t max_line_bytes) : _max(max_line_bytes) {}

std::vector<std::string> PacketLineReader::feed(std::string_view bytes) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t newline = bytes.find(ONLINE_PACKET_DELIMITER, pos);
        if (_skipping) {
            if (newline == std::string_view::npos) return lines;
            _skipping = false;
            pos = newline + 1;
            continue;
        }
        // Only the new bytes are searched, so a long line arriving in many reads costs
        // linear time.
        const std::size_t end = newline == std::string_view::npos ? bytes.size() : newline;
        const std::string_view piece = bytes.substr(pos, end - pos);
        if (_pending.size() + piece.size() > _max) {
            _drop();
            // The rest of this line, up to its newline, is skipped.
            _skipping = newline == std::string_view::npos;
            if (_skipping) return lines;
            pos = newline + 1;
            continue;
        }
        _pending.append(piece);
        if (newline == std::string_view::npos) return lines;
        if (!_pending.empty()) lines.push_back(std::move(_pending));
        _pending.clear();
        pos = newline + 1;
    }
    return lines;
}

void PacketLineReader::set_max_line_bytes(std::size_t max_line_bytes) {
    _max = max_line_bytes;
    if (_pending.size() > _max) {
        _drop();
        _skipping = true;
    }
}

void PacketLineReader::clear() {
    _pending.clear();
    _pending.shrink_to_fit();
    _skipping = false;
}

void PacketLineReader::_drop() {
    _pending.clear();
    _pending.shrink_to_fit();
    ++_dropped;
    console_line("[Online] Dropped a received line longer than " + std::to_string(_max) +
                 " bytes");
}

}  // namespace korvane
