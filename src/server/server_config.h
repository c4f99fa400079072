#pragma once

#include "core/online_constants.h"

#include <cstdint>
#include <string>

namespace korvane {

// The bounds that keep one client from taking the server down or making it grow. Every
// one has a command-line option (server_options.h).
struct ServerLimits {
    int max_connections = 1000;
    int max_connections_per_address = 32;
    std::size_t max_line_bytes = 4u * 1024u * 1024u;  // the client's own cap on one line
    // Bytes queued for one client that does not read; beyond it the connection is closed.
    // Far above what a reader on a slow line has waiting (the largest answer, a full room
    // list, is about 100 KiB), and what keeps 1,000 non-readers within a few hundred MiB.
    std::size_t max_queued_bytes = 256u * 1024u;
    // Packets per second and burst of one connection; packets over it are dropped, and a
    // connection that keeps on after max_dropped_packets dropped in a row is closed.
    double messages_per_second = 40.0;
    double message_burst = 200.0;
    int max_dropped_packets = 1000;
    int max_rooms = 500;
    int max_spectators = 16;
    int max_friends = 200;
    int max_chat_chars = 500;
    int max_name_chars = 20;
    int max_room_name_chars = 40;
    int max_comment_chars = 100;
    std::size_t max_player_settings_bytes = 16u * 1024u;
    // A room member's PLAYER_SETTINGS go out at most this often; what it sends meanwhile
    // replaces the waiting one, so the others get only its latest. A person changes colours
    // or keys a few times a session; the client sends them on entering and on taking a seat.
    int settings_interval_ms = 1000;
    // Bytes of others' settings one member is sent per second, with a burst: a joiner gets
    // the four seated players' settings at once, and a stream of changes no faster than this.
    double settings_bytes_per_second = 32.0 * 1024.0;
    double settings_burst_bytes = 64.0 * 1024.0;
    int max_failed_logins = 5;       // per connection, then it is closed
    int max_admin_attempts = 5;      // per connection
    int login_timeout_ms = 30000;    // a connection must log in (or register) in this time
    int idle_timeout_ms = 90000;     // the client pings every 20 s
    int max_solve_ms = 600000;       // after it an unfinished solve is a DNF
    // How far the server's own timing of a solve may be off from the player's: the first
    // turn reaches it a round trip after the player's inspection began, and the finishing
    // packet may come later than the first turn's by the jitter of one connection. One
    // second covers a round trip of a few hundred milliseconds plus one lost packet sent
    // again (TCP waits at least 200 ms before it resends), so an honest player on a usable
    // line gets neither a +2 nor a DNF the server made up, and keeps the time the client
    // measured. It is also all that a client lying about its time can gain.
    int network_slack_ms = 1000;
    // How far a solve's turns may run ahead of a person's pace on arrival (solve_timing.h)
    // before the server takes them as held back and times the solve from the inspection's
    // start. A line that stands bunches the turns made meanwhile, ahead of the pace by at
    // most the time it stood: this lets a line stand 350 ms (a lost packet sent again)
    // while its player turns 20 a second, or 700 ms at 10 a second. A solve held back and
    // sent at once is ahead by 50 ms a turn, so one of 9 turns or more is beyond it.
    int turn_lead_allowance_ms = 350;
    int match_timeout_ms = 120000;
    int match_start_delay_ms = 3000;  // a matched pair's countdown starts after this
    int max_moves_per_battle = 5000;  // per competitor; later moves are not relayed
    int hash_iterations = 120000;
    // Registrations in all, per second with a burst: each one costs a slow hash on the
    // server's one thread, so a stream of them must not stall everybody else.
    double registrations_per_second = 5.0;
    double registration_burst = 20.0;
    // One address (an IPv6 client: its /64) gets a fifth of that, so that one flooding
    // address leaves the rest to everybody else.
    double address_registrations_per_second = 1.0;
    double address_registration_burst = 5.0;
    // Accounts one address may make in any 24 hours: a club of 30 behind one router all
    // get theirs, with room for mistakes; a script at one address does not fill the file.
    int max_accounts_per_address_per_day = 50;
    // Of the registrations' burst, what is kept for addresses that have made no account in
    // the last 10 s: a few addresses registering without a pause take the rest and
    // the refill beyond it, never this, so a person at an address of its own gets in.
    double registration_reserve = 10.0;
    // Successful logins, and password changes, per minute with a burst. A login or a change
    // costs a slow hash whether or not it is a guess, and the guess throttle counts only the
    // wrong ones: these bound the right ones. An account: a person logs in a few times a
    // minute and changes its password more rarely. An address (an IPv6 client: its /64),
    // logins and changes together: a club of 30 behind one router all log in at once and
    // once more within the minute.
    double account_logins_per_minute = 6.0;
    double account_login_burst = 3.0;
    double account_password_changes_per_minute = 2.0;
    double account_password_change_burst = 3.0;
    double address_logins_per_minute = 60.0;
    double address_login_burst = 40.0;
    int lobby_flush_ms = 1000;  // lobby and room list changes go out at most this often
    // Work caused for others. Each receiver gets the lobby state and the room list at most
    // once per lobby_flush_ms, and a large one no faster than this many bytes per second.
    double lobby_list_bytes_per_second = 32.0 * 1024.0;
    // A follower gets a fresh friend list at most this often, however often friends change.
    int friend_list_interval_ms = 1000;
    // Friend lists a connection is sent at once for its own requests and friend changes, per
    // second with a burst (a person opens the list now and then); past it its requests are
    // answered from the tick, once per friend_list_interval_ms, with the newest list.
    double asked_friend_lists_per_second = 1.0;
    double asked_friend_list_burst = 5.0;
    // Hiding and renaming, per account, per minute with a burst: a person's pace.
    double profile_changes_per_minute = 6.0;
    double profile_change_burst = 6.0;

    // What one connection and one address may take of the socket thread and of memory.
    // A login or registration packet is a few hundred bytes: before login a line is cut
    // at this length.
    std::size_t max_line_bytes_before_login = 64u * 1024u;
    // Bytes read per second, with a burst; past it the socket is not read for a while, so
    // the sender waits on its own full buffers.
    double read_bytes_per_second = 1024.0 * 1024.0;
    double read_burst_bytes = 8.0 * 1024.0 * 1024.0;
    double address_read_bytes_per_second = 4.0 * 1024.0 * 1024.0;
    double address_read_burst_bytes = 16.0 * 1024.0 * 1024.0;
    // Milliseconds of parsing per second, with a burst: past it the connection's next
    // lines wait.
    double parse_ms_per_second = 100.0;
    double parse_burst_ms = 500.0;
    double address_parse_ms_per_second = 250.0;
    double address_parse_burst_ms = 1000.0;
    // Bytes sent per second, with a burst: while a connection or its address is past it,
    // its requests of large answers (friend list, room list) wait.
    double answer_bytes_per_second = 256.0 * 1024.0;
    double answer_burst_bytes = 1024.0 * 1024.0;
    double address_answer_bytes_per_second = 1024.0 * 1024.0;
    double address_answer_burst_bytes = 2.0 * 1024.0 * 1024.0;
    // And all connections together: building a friend list reads the account of every
    // friend, so many addresses at once must not fill the thread with them either.
    double all_answer_bytes_per_second = 4.0 * 1024.0 * 1024.0;
    double all_answer_burst_bytes = 8.0 * 1024.0 * 1024.0;
    // Bytes of unfinished and unparsed lines all connections, and one address, may hold.
    std::size_t max_held_bytes = 64u * 1024u * 1024u;
    std::size_t max_address_held_bytes = 16u * 1024u * 1024u;
    // An unfinished line that has not grown for this long is dropped with its connection.
    int partial_line_idle_ms = 10000;
    // A connection that has sent no LOGIN or REGISTER line in this time is closed; until it
    // has, it gives way to a newcomer when the server or its address is full.
    int login_deadline_ms = 5000;
    // New connections per second of one address, with a burst (a club behind one address
    // logging in at once); beyond it the address's connections are refused at the door.
    double connections_per_second_per_address = 10.0;
    double connection_burst_per_address = 40.0;
};

// What the server program is started with.
struct ServerConfig {
    int port = ONLINE_DEFAULT_PORT;
    std::string bind_address = "127.0.0.1";
    std::string data_dir;
    std::string admin_password_file;
    std::string server_password_file;
    ServerLimits limits;
};

// The secrets read from their files at start. Empty: that check is off (no admin
// login; no server password).
struct ServerSecrets {
    std::string admin_password;
    std::string server_password;
};

}  // namespace korvane
