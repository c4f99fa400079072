#include "storage/stats_cache_guard.h"

#include <QFileInfo>

#include <map>

namespace korvane {

std::shared_ptr<StatsCacheGuard> StatsCacheGuard::for_file(const QString& db_filename) {
    // Handles on the same file (the timer handle and the clean-up's "all"
    // handle) must share one counter; a handle on another file must not.
    const QFileInfo info(db_filename);
    const QString canonical = info.canonicalFilePath();
    const QString key = canonical.isEmpty() ? info.absoluteFilePath() : canonical;

    static std::mutex registry_mutex;
    static std::map<QString, std::weak_ptr<StatsCacheGuard>> registry;
    std::lock_guard<std::mutex> lock(registry_mutex);
    for (auto it = registry.begin(); it != registry.end();) {
        if (it->second.expired())
            it = registry.erase(it);
        else
            ++it;
    }
    if (auto existing = registry[key].lock()) return existing;
    auto guard = std::make_shared<StatsCacheGuard>();
    registry[key] = guard;
    return guard;
}

}  // namespace korvane
