// The first reply line of a registration, as the one-shot connection reads it: any bytes.
// Only a REGISTER_OK packet accepts, and every refusal that is not the server's own carries
// a reason of the client's to show.
#include "online/account_registration.h"
#include "protocol/online_codes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const korvane::RegistrationOutcome outcome = korvane::registration_outcome(line);
    const auto packet = korvane::OnlinePacket::parse(line);
    const bool accepting = packet && packet->type == korvane::OnlineMsgType::REGISTER_OK;
    const bool refusing = packet && packet->type == korvane::OnlineMsgType::REGISTER_FAIL;
    if (outcome.ok != accepting) __builtin_trap();
    if (outcome.ok && (!outcome.reason.empty() || !outcome.payload.is_object())) __builtin_trap();
    if (!outcome.ok && !refusing && outcome.reason.empty()) __builtin_trap();
    return 0;
}
