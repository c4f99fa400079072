#include "algdb/alg_thumbnail_grid.h"

#include "algdb/alg_thumbnail_widget.h"
#include "algdb/case_start_state.h"
#include "core/console.h"
#include "core/settings_manager.h"
#include "puzzle/nxn_cube_model.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/view_settings.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace korvane {

AlgThumbnailGrid::AlgThumbnailGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("thumbnail_strip"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("🖼 Thumbnails / サムネイル"), this);
    title->setStyleSheet(QStringLiteral("font-weight: bold; padding: 2px;"));
    layout->addWidget(title);
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("thumbnail_scroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setMinimumHeight(100);
    _grid_widget = new QWidget(_scroll);
    _grid_widget->setObjectName(QStringLiteral("thumb_grid_widget"));
    _grid = new QGridLayout(_grid_widget);
    _grid->setObjectName(QStringLiteral("thumbnail_grid_layout"));
    _grid->setSpacing(THUMB_GRID_SPACING);
    _grid->setContentsMargins(THUMB_GRID_MARGIN, THUMB_GRID_MARGIN, THUMB_GRID_MARGIN, THUMB_GRID_MARGIN);
    // Cells keep the thumbnails' size, so row r starts at a known height
    // (which the lazy drawing relies on) however tall the strip is.
    _grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    _scroll->setWidget(_grid_widget);
    layout->addWidget(_scroll, 1);
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int) { _render_visible_rows(); });
    _scroll->viewport()->installEventFilter(this);
}

void AlgThumbnailGrid::apply_theme(bool dark) {
    if (_widgets.empty()) return;
    const QString sheet = thumbnail_style_sheet(dark);
    if (_grid_widget->styleSheet() != sheet) _grid_widget->setStyleSheet(sheet);
    for (AlgThumbnailWidget* thumb : _widgets)
        if (thumb) _draw_picture(thumb);
}

void AlgThumbnailGrid::clear() {
    while (QLayoutItem* item = _grid->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Hidden now: the deletion waits for the event loop.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    _widgets.clear();
    _entries.clear();
    _row_holders.clear();
    _names.clear();
    _size.clear();
    _method.clear();
    _category.clear();
}

void AlgThumbnailGrid::load(const QString& size, const QString& method, const QString& category,
                            const QStringList& names, const std::vector<AlgRecord>& records) {
    clear();
    if (category.isEmpty()) return;

    std::map<QString, const AlgRecord*> first_of;
    for (const AlgRecord& r : records)
        if (!r.name.empty()) first_of.emplace(QString::fromStdString(r.name), &r);

    _columns = thumbnail_columns(_scroll->width());
    _size = size;
    _method = method;
    _category = category;
    _names = names;
    const QString sheet = thumbnail_style_sheet(SettingsManager::instance().dark_mode);
    if (_grid_widget->styleSheet() != sheet) _grid_widget->setStyleSheet(sheet);

    // A name without an algorithm takes no cell.
    for (int i = 0; i < _names.size(); ++i)
        if (const auto found = first_of.find(_names[i]); found != first_of.end())
            _entries.push_back({i, *found->second});
    _widgets.assign(_entries.size(), nullptr);
    // Frames are built as their rows come into view (ZBLL has 472 cases); until
    // then one empty widget of a frame's size holds each row's height (a
    // spacer item would not: the grid puts no spacing around empty rows).
    const int rows = (static_cast<int>(_entries.size()) + _columns - 1) / _columns;
    for (int r = 0; r < rows; ++r) {
        auto* holder = new QWidget(_grid_widget);
        holder->setFixedSize(THUMB_WIDTH, THUMB_HEIGHT);
        _grid->addWidget(holder, r, 0);
        holder->show();
        _row_holders.push_back(holder);
    }
    _scroll->verticalScrollBar()->setValue(0);
    _render_visible_rows();
}

void AlgThumbnailGrid::ensure_rows(int first, int last) {
    const bool special = case_start::is_special_size(_size.toStdString());
    const bool dark = SettingsManager::instance().dark_mode;
    last = std::min(last, static_cast<int>(_row_holders.size()));
    for (int r = std::max(first, 0); r < last; ++r) {
        QWidget*& holder = _row_holders[static_cast<std::size_t>(r)];
        if (!holder) continue;
        _grid->removeWidget(holder);
        holder->hide();
        holder->deleteLater();
        holder = nullptr;
        const std::size_t begin = static_cast<std::size_t>(r * _columns);
        const std::size_t end = std::min(_entries.size(), begin + static_cast<std::size_t>(_columns));
        for (std::size_t cell = begin; cell < end; ++cell) {
            const Entry& entry = _entries[cell];
            const ThumbCacheKey key{_size, _method, _category, _names[entry.index],
                                    QString::fromStdString(entry.alg.moves), dark};
            const auto hit = _pixmap_cache.find(key);
            const QPixmap* cached = hit != _pixmap_cache.end() ? &hit->second : nullptr;
            AlgThumbnailWidget* thumb = _create_thumbnail(entry, special, cached);
            _grid->addWidget(thumb, r, static_cast<int>(cell - begin));
            // Shown now rather than by the layout's queued show.
            thumb->show();
            _widgets[cell] = thumb;
            if (!cached) _draw_picture(thumb);
        }
    }
}

AlgThumbnailWidget* AlgThumbnailGrid::_create_thumbnail(const Entry& entry, bool special, const QPixmap* cached) {
    auto* thumb = new AlgThumbnailWidget(entry.index, entry.alg, _key_of(entry.index, entry.alg), special, _grid_widget);
    if (cached) thumb->set_picture(*cached);
    connect(thumb, &AlgThumbnailWidget::pressed, this, &AlgThumbnailGrid::press_case);
    return thumb;
}

ThumbCacheKey AlgThumbnailGrid::_key_of(int index, const AlgRecord& alg) const {
    const QString name = index >= 0 && index < _names.size() ? _names[index] : QString::fromStdString(alg.name);
    return {_size, _method, _category, name, QString::fromStdString(alg.moves), SettingsManager::instance().dark_mode};
}

void AlgThumbnailGrid::_render_visible_rows() {
    if (_row_holders.empty()) return;
    const auto [first, last] = thumbnail_rows_in_view(_scroll->verticalScrollBar()->value(),
                                                      _scroll->viewport()->height(), row_count());
    ensure_rows(first, last);
}

void AlgThumbnailGrid::_draw_picture(AlgThumbnailWidget* thumb) {
    const ThumbCacheKey& built = thumb->cache_key();
    const auto& [size, method, category, name, moves, built_dark] = built;
    // Drawn in the theme of now, and cached under it: a theme change since the
    // strip was built must not leave a picture under the other theme's key.
    const bool dark = SettingsManager::instance().dark_mode;
    ThumbCacheKey key = built;
    std::get<5>(key) = dark;
    QPixmap picture;
    if (const auto hit = _pixmap_cache.find(key); hit != _pixmap_cache.end()) {
        picture = hit->second;
    } else {
        if (thumb->is_special()) {
            picture = render_special_puzzle(thumb->alg(), size.toStdString(), dark);
        } else {
            const int n = case_start::cube_order(size.toStdString());
            const ColorMap colors = view_settings::cube_colors();
            NxNCubeModel model(n, colors);
            case_start::apply_cube_start_state(model, thumb->alg().moves, category.toStdString(), size.toStdString(),
                                               _orientation_offset, colors);
            picture = render_mini_cube(model, n, dark);
        }
        if (!picture.isNull()) _pixmap_cache[key] = picture;
    }
    thumb->set_picture(picture);
}

QPixmap AlgThumbnailGrid::render_mini_cube(const NxNCubeModel& model, int n, bool dark) {
    QPixmap picture(CUBE_THUMB_PICTURE);
    picture.fill(QColor(dark ? "#1E1E1E" : "#FFFFFF"));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    for (const MiniCubeSticker& st : mini_cube_stickers(n, view_settings::cube_piece_gap(), model.state.size())) {
        painter.setBrush(QColor(QString::fromStdString(model.state[st.index])));
        painter.drawPolygon(st.corners.data(), static_cast<int>(st.corners.size()));
    }
    return picture;
}

QPixmap AlgThumbnailGrid::render_special_puzzle(const AlgRecord& alg, const std::string& puzzle_type, bool dark) {
    try {
        // A view of its own, never shown: the preview's angles and state stay.
        const auto later = [](Puzzle3DCanvas* v) { v->deleteLater(); };
        std::unique_ptr<Puzzle3DCanvas, decltype(later)> view(new Puzzle3DCanvas(puzzle_type, false), later);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->setFixedSize(SPECIAL_THUMB_PICTURE);
        const view_settings::ViewAngles angles = view_settings::puzzle_default_angles(puzzle_type);
        view->view_rot_x = angles.rot_x;
        view->view_rot_y = angles.rot_y;
        // From the model the view was made with: no reset, so a Square-1 case
        // is drawn without the preview's starting rotation.
        case_start::apply_special_start_state(view->model(), alg.moves, puzzle_type);
        // On the ground of the cube pictures, not the window colour the palette gives the
        // unshown view, which need not be the theme's.
        QPixmap drawn(view->size());
        drawn.fill(QColor(dark ? "#1E1E1E" : "#FFFFFF"));
        view->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        if (drawn.isNull()) throw std::runtime_error("the view drew nothing");
        return drawn.scaled(SPECIAL_THUMB_PICTURE, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } catch (const std::exception& e) {
        console_line(std::string("[AlgDB] Thumbnail render error: ") + e.what());
    }
    QPixmap picture(SPECIAL_THUMB_PICTURE);
    picture.fill(QColor(dark ? "#1E1E1E" : "#FFFFFF"));
    QPainter painter(&picture);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(QColor("#AAAAAA"));
    const QString label = puzzle_type == "pyraminx" ? QStringLiteral("Pyraminx")
                          : puzzle_type == "square1" ? QStringLiteral("Square-1")
                          : puzzle_type == "skewb"   ? QStringLiteral("Skewb")
                                                     : QStringLiteral("?");
    painter.drawText(picture.rect(), Qt::AlignCenter, label);
    return picture;
}

void AlgThumbnailGrid::press_case(int index) {
    if (index < 0 || index >= _names.size()) return;
    emit case_pressed(_size, _method, _category, _names[index]);
}

void AlgThumbnailGrid::drop_cached_pictures(const QString& size, const QString& method, const QString& category) {
    for (auto it = _pixmap_cache.begin(); it != _pixmap_cache.end();) {
        const auto& [key_size, key_method, key_category, name, moves, dark] = it->first;
        if (key_size == size && key_method == method && key_category == category)
            it = _pixmap_cache.erase(it);
        else
            ++it;
    }
}

bool AlgThumbnailGrid::eventFilter(QObject* watched, QEvent* event) {
    // A taller strip (the tab shown, the splitter dragged) shows more rows.
    if (_scroll && watched == _scroll->viewport() && event->type() == QEvent::Resize) _render_visible_rows();
    return QWidget::eventFilter(watched, event);
}

}  // namespace korvane
