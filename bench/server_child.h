#pragma once

// For benches that drive the real korvane-battle-server: the server as a child process on a
// free loopback port, in a data folder of its own, and loopback connections to it.

#include "support/proc_status.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace korvane::bench {

// The server built beside the benches (build/src/server/korvane-battle-server), or the path in
// KORVANE_BATTLE_SERVER.
inline std::string battle_server_path(const char* argv0) {
    if (const char* env = std::getenv("KORVANE_BATTLE_SERVER")) return env;
    const std::string self = argv0;
    const auto slash = self.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : self.substr(0, slash);
    return dir + "/../src/server/korvane-battle-server";
}

// utime + stime of a process, in clock ticks; 0 when it cannot be read.
inline long long cpu_ticks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold spaces: the fields are counted after it.
    const auto close = all.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(all.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stoll(field);
        if (i == 15) stime = std::stoll(field);
    }
    return utime + stime;
}

inline double cpu_seconds(long long ticks) {
    return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The value at fraction q (0..1) of sorted, non-empty figures, by the nearest lower rank.
inline double at_fraction(const std::vector<double>& sorted, double q) {
    return sorted[static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1))];
}

// A non-blocking TCP_NODELAY socket bound to the loopback address `from` whose connect to
// 127.0.0.1:port has been started; -1 when it could not be. `receive_buffer`, when above
// 0, is set before the connect, where it still decides the window the peer is offered.
// The connect may still be under way: the socket turns writable once it is done.
inline int dial_started(int port, const std::string& from = "127.0.0.1", int receive_buffer = 0) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    if (receive_buffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in src{};
    src.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &src.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0) {
        ::close(fd);
        return -1;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A non-blocking TCP_NODELAY connection to 127.0.0.1:port from the loopback address `from`,
// connected when it is returned (waited for at most 10 s); -1 when it could not be made.
inline int dial(int port, const std::string& from = "127.0.0.1", int receive_buffer = 0) {
    const int fd = dial_started(port, from, receive_buffer);
    if (fd < 0) return -1;
    pollfd p{fd, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    if (::poll(&p, 1, 10000) != 1 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Raises this process's open-file limit to its hard limit (children inherit it); the new
// soft limit.
inline long raise_fd_limit() {
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0) return -1;
    r.rlim_cur = r.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &r);
    ::getrlimit(RLIMIT_NOFILE, &r);
    return static_cast<long>(r.rlim_cur);
}

// The "Max open files" soft limit of a running process, as /proc shows it; -1 when unknown.
inline long fd_limit_of(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/limits");
    std::string line;
    for (int i = 0; i < 64 && std::getline(in, line); ++i)
        if (line.rfind("Max open files", 0) == 0) {
            std::istringstream fields(line.substr(14));
            std::string soft;
            fields >> soft;
            return soft == "unlimited" ? -1 : std::atol(soft.c_str());
        }
    return -1;
}

// The server program as a child process. The constructor makes its data folder
// (/tmp/korvane-<tag>-XXXXXX), where a bench may put files before start(); stop() or the
// destructor ends the process (SIGTERM, then waits for it) and removes the folder.
class ServerChild {
public:
    explicit ServerChild(const std::string& tag) {
        std::string pattern = "/tmp/korvane-" + tag + "-XXXXXX";
        if (::mkdtemp(pattern.data())) _dir = pattern;
    }
    ~ServerChild() { stop(); }
    ServerChild(const ServerChild&) = delete;
    ServerChild& operator=(const ServerChild&) = delete;

    // Runs `program --port 0 --data <folder> args...` and reads the port from its
    // "Listening on 127.0.0.1:<port>" line, for at most 10 s; true once it is known. Its
    // later output is read and dropped, so that it never blocks on a full pipe. `running`,
    // when given, holds the child's pid from the fork until it has been waited for, for a
    // watchdog on another thread.
    bool start(const std::string& program, const std::vector<std::string>& args,
               std::atomic<pid_t>* running = nullptr) {
        if (_dir.empty() || _pid > 0) return false;
        std::vector<std::string> all = {program, "--port", "0", "--data", _dir};
        all.insert(all.end(), args.begin(), args.end());
        int out[2];
        if (::pipe(out) != 0) return false;
        _pid = ::fork();
        if (_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            std::vector<char*> argv;
            for (std::string& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            std::perror("exec korvane-battle-server");
            std::_Exit(127);
        }
        ::close(out[1]);
        if (_pid < 0) {
            ::close(out[0]);
            return false;
        }
        _running = running;
        if (_running) *_running = _pid;
        const std::string mark = "Listening on 127.0.0.1:";
        const auto begin = std::chrono::steady_clock::now();
        std::string text;
        char buf[512];
        while (_port == 0 && std::chrono::steady_clock::now() - begin < std::chrono::seconds(10)) {
            const ssize_t n = ::read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, static_cast<std::size_t>(n));
            const auto at = text.find(mark);
            if (at != std::string::npos && text.find('\n', at) != std::string::npos)
                _port = std::atoi(text.c_str() + at + mark.size());
        }
        _drain = std::thread([fd = out[0]] {
            char b[4096];
            while (::read(fd, b, sizeof b) > 0) {
            }
            ::close(fd);
        });
        return _port != 0;
    }

    void stop() {
        if (_pid > 0) {
            ::kill(_pid, SIGTERM);
            // A server stuck in a long pass of work never reaches its quit: it is killed.
            int status = 0;
            bool ended = false;
            for (int i = 0; i < 100 && !ended; ++i) {
                ended = ::waitpid(_pid, &status, WNOHANG) == _pid;
                if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (!ended) {
                ::kill(_pid, SIGKILL);
                ::waitpid(_pid, &status, 0);
            }
            if (_running) *_running = -1;
            _pid = -1;
        }
        if (_drain.joinable()) _drain.join();
        if (!_dir.empty()) {
            const std::string rm = "rm -rf " + _dir;
            [[maybe_unused]] const int r = std::system(rm.c_str());
            _dir.clear();
        }
    }

    const std::string& data_dir() const { return _dir; }
    int port() const { return _port; }
    pid_t pid() const { return _pid; }
    long rss_kib() const { return test::status_kib(static_cast<long>(_pid)); }
    long long cpu_ticks() const { return bench::cpu_ticks(_pid); }

private:
    std::string _dir;
    pid_t _pid = -1;
    int _port = 0;
    std::thread _drain;
    std::atomic<pid_t>* _running = nullptr;
};

}  // namespace korvane::bench
