#pragma once

#include "algdb/alg_thumbnail_geometry.h"
#include "storage/algorithm_records.h"

#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include <map>
#include <string>
#include <vector>

class QGridLayout;
class QScrollArea;

namespace korvane {

class AlgThumbnailWidget;
class NxNCubeModel;

// The strip of case thumbnails under the algorithm tab's preview: one frame per
// case name of a category (its first algorithm), max(6, width / 110) columns.
// Frames are built as their rows scroll into view, their pictures drawn once per
// case look and cached. A press on a frame reports the case it was built for.
class AlgThumbnailGrid : public QWidget {
    Q_OBJECT
public:
    explicit AlgThumbnailGrid(QWidget* parent = nullptr);

    // Rebuilds the strip for a category: names are its case names in first-seen
    // order, records its algorithms in stored order. A name without an algorithm
    // takes no cell; an empty category clears the strip.
    void load(const QString& size, const QString& method, const QString& category, const QStringList& names,
              const std::vector<AlgRecord>& records);
    // Takes every frame out of the strip and schedules it for deletion.
    void clear();
    // Drops the cached pictures of one category, or all of them.
    void drop_cached_pictures(const QString& size, const QString& method, const QString& category);
    void drop_all_cached_pictures() { _pixmap_cache.clear(); }
    // The orientation offset that cube pictures start from.
    void set_orientation_offset(const std::string& offset) { _orientation_offset = offset; }
    // Draws the frames on screen again in the colours of the theme's side.
    void apply_theme(bool dark);
    // Selects the case at index of the names the strip was built for; an index
    // outside them does nothing.
    void press_case(int index);
    // Builds the frames of grid rows [first, last) not built yet.
    void ensure_rows(int first, int last);

    // The frames by cell, null where a row is not built yet.
    const std::vector<AlgThumbnailWidget*>& thumbnails() const { return _widgets; }
    int row_count() const { return static_cast<int>(_row_holders.size()); }
    const std::map<ThumbCacheKey, QPixmap>& cached_pictures() const { return _pixmap_cache; }

    // The 90 x 80 isometric picture of a cube model, on the dark or light ground.
    static QPixmap render_mini_cube(const NxNCubeModel& model, int n, bool dark);
    // The 90 x 70 picture of a special-puzzle case's start state, drawn by an
    // off-screen puzzle view; a named placeholder when that fails.
    static QPixmap render_special_puzzle(const AlgRecord& alg, const std::string& puzzle_type, bool dark);

signals:
    void case_pressed(const QString& size, const QString& method, const QString& category, const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        int index;      // in _names
        AlgRecord alg;  // the case's first algorithm
    };
    ThumbCacheKey _key_of(int index, const AlgRecord& alg) const;
    AlgThumbnailWidget* _create_thumbnail(const Entry& entry, bool special, const QPixmap* cached);
    void _draw_picture(AlgThumbnailWidget* thumb);
    void _render_visible_rows();

    QScrollArea* _scroll = nullptr;
    QWidget* _grid_widget = nullptr;
    QGridLayout* _grid = nullptr;
    std::map<ThumbCacheKey, QPixmap> _pixmap_cache;
    std::string _orientation_offset;
    // What the strip was built for: a press selects from these, even after a
    // case of another category has become current.
    QString _size, _method, _category;
    QStringList _names;
    std::vector<Entry> _entries;
    std::vector<AlgThumbnailWidget*> _widgets;
    // One empty holder per grid row; null once the row's frames are built.
    std::vector<QWidget*> _row_holders;
    int _columns = 6;
};

}  // namespace korvane
