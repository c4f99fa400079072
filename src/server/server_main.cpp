// korvane-battle-server: the battle server that the Online tab connects to.

#include "core/console.h"
#include "storage/account_store.h"
#include "server/battle_server.h"
#include "server/console_repeats.h"
#include "server/server_options.h"

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>

#include <csignal>
#include <iostream>
#include <sys/resource.h>
#include <unistd.h>

namespace {

int signal_pipe[2] = {-1, -1};

void on_signal(int) {
    const char byte = 1;
    // Only write() is safe here; the event loop does the rest.
    [[maybe_unused]] const auto n = ::write(signal_pipe[1], &byte, 1);
}

// Qt's own warnings (a write to a socket that just closed, say) go through the same
// counting as the server's lines, so hostile clients cannot make the console grow.
void on_qt_message(QtMsgType, const QMessageLogContext&, const QString& message) {
    korvane::server_console(message.toStdString());
}

// Every connection, and every refused one held at the door, is a descriptor: the soft limit
// of 1024 that a shell usually gives would end the server's accepts before its own
// connection limit. Raised to the hard limit; a line says so when even that is too low.
void raise_descriptor_limit(const korvane::ServerConfig& config) {
    rlimit r{};
    if (::getrlimit(RLIMIT_NOFILE, &r) != 0) return;
    if (r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &r);
        ::getrlimit(RLIMIT_NOFILE, &r);
    }
    const rlim_t wanted = static_cast<rlim_t>(config.limits.max_connections) * 2 + 256;
    if (r.rlim_cur != RLIM_INFINITY && r.rlim_cur < wanted)
        korvane::console_line("[Server] The open-file limit is " + std::to_string(r.rlim_cur) + "; " +
                              std::to_string(config.limits.max_connections) +
                              " connections want about " + std::to_string(wanted) + " (ulimit -n)");
}

}  // namespace

int main(int argc, char** argv) {
    using namespace korvane;
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(on_qt_message);
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    const std::string default_data = QDir(QCoreApplication::applicationDirPath()).filePath("server_data").toStdString();
    const ServerOptionsResult options = parse_server_options(args, default_data);
    if (!options.config) {
        (options.exit_code == 0 ? std::cout : std::cerr) << options.message << std::flush;
        return options.exit_code;
    }
    const ServerConfig& config = *options.config;
    raise_descriptor_limit(config);

    ServerSecrets secrets;
    const auto admin = read_secret_file(config.admin_password_file);
    const auto server_password = read_secret_file(config.server_password_file);
    if (!admin || !server_password) {
        std::cerr << "Cannot read the password file " << (!admin ? config.admin_password_file : config.server_password_file) << "\n";
        return 1;
    }
    secrets.admin_password = *admin;
    secrets.server_password = *server_password;

    if (!QDir().mkpath(QString::fromStdString(config.data_dir))) {
        std::cerr << "Cannot create the data folder " << config.data_dir << "\n";
        return 1;
    }
    std::unique_ptr<AccountStore> accounts;
    try {
        accounts = std::make_unique<AccountStore>(QDir(QString::fromStdString(config.data_dir)).filePath("accounts.db").toStdString());
    } catch (const AccountStoreError& e) {
        std::cerr << "Cannot open the account file: " << e.what() << "\n";
        return 1;
    }

    BattleServer server(config, secrets, *accounts);
    if (!server.listen()) {
        std::cerr << "Cannot listen on " << config.bind_address << ":" << config.port << ": "
                  << server.error().toStdString() << "\n";
        return 1;
    }

    if (::pipe(signal_pipe) == 0) {
        auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
        std::signal(SIGINT, on_signal);
        std::signal(SIGTERM, on_signal);
    }
    std::signal(SIGPIPE, SIG_IGN);

    console_line("[Server] Accounts in " + config.data_dir + " (" + std::to_string(accounts->account_count()) + ")");
    if (secrets.admin_password.empty()) console_line(std::string_view("[Server] No admin password file: /login is off"));
    if (config.bind_address != "127.0.0.1" && config.bind_address != "::1")
        console_line(std::string_view("[Server] Serving other machines: traffic is plain TCP without encryption"));
    console_line("[Server] Listening on " + config.bind_address + ":" + std::to_string(server.port()));
    const int code = app.exec();
    console_line(std::string_view("[Server] Stopped"));
    return code;
}
