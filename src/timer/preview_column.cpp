#include "timer/preview_column.h"

#include "core/cube_sizes.h"
#include "core/settings_manager.h"
#include "timer/preview_moves.h"
#include "timer/timer_tab_helpers.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/view_settings.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QSplitter>

namespace korvane {

PreviewColumn::PreviewColumn(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("preview_column"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    _cube_v_splitter = new QSplitter(Qt::Vertical, this);
    _cube_v_splitter->setObjectName(QStringLiteral("cube_v_splitter"));
    _cube_v_splitter->addWidget(new QWidget(_cube_v_splitter));  // empty room above the preview
    // The handle has nothing above it to divide from the preview, so it draws nothing:
    // the room can still be dragged, but no grip floats in the empty column.
    _cube_v_splitter->setStyleSheet(
        QStringLiteral("QSplitter#cube_v_splitter::handle { background: transparent; image: none; }"));

    auto* views = new QWidget(_cube_v_splitter);
    auto* views_layout = new QVBoxLayout(views);
    views_layout->setContentsMargins(0, 0, 0, 0);
    _cube_canvas = new Cube3DCanvas(DEFAULT_CUBE_SIZE, true, views);
    _cube_canvas->setObjectName(QStringLiteral("cube_canvas"));
    _cube_canvas->setMinimumSize(80, 80);
    _puzzle_canvas = new Puzzle3DCanvas("skewb", false, views);
    _puzzle_canvas->setObjectName(QStringLiteral("puzzle_canvas"));
    _puzzle_canvas->setMinimumSize(80, 80);
    _puzzle_canvas->hide();
    views_layout->addWidget(_cube_canvas, 1);
    views_layout->addWidget(_puzzle_canvas, 1);
    _cube_v_splitter->addWidget(views);
    std::vector<int> sizes = stored_splitter_sizes(CUBE_SPLITTER_KEY, 2);
    if (sizes.empty()) sizes = {50, 200};
    _cube_v_splitter->setSizes(QList<int>(sizes.begin(), sizes.end()));
    connect(_cube_v_splitter, &QSplitter::splitterMoved, this, [this] {
        const QList<int> now = _cube_v_splitter->sizes();
        store_splitter_sizes(CUBE_SPLITTER_KEY, std::vector<int>(now.begin(), now.end()));
    });
    layout->addWidget(_cube_v_splitter, 1);
    // Takes the height only while the views are hidden, so that the boxes stay at the
    // bottom, where the user just clicked.
    layout->addStretch();

    // Side by side under the preview; stacked while the column is closed, so that it
    // narrows to the wider box.
    _boxes = new QBoxLayout(QBoxLayout::LeftToRight);
    _chk_show_cube = new QCheckBox(QStringLiteral("Show Cube"), this);
    _chk_show_cube->setObjectName(QStringLiteral("chk_show_cube"));
    _chk_show_cube->setChecked(SettingsManager::instance().cube_3d_visible);
    _chk_rev_scramble = new QCheckBox(QStringLiteral("Rev Scramble"), this);
    _chk_rev_scramble->setObjectName(QStringLiteral("chk_rev_scramble"));
    for (QCheckBox* box : {_chk_show_cube, _chk_rev_scramble}) {
        box->setFocusPolicy(Qt::NoFocus);
        _boxes->addWidget(box);
    }
    connect(_chk_show_cube, &QCheckBox::toggled, this, &PreviewColumn::_on_show_cube_toggled);
    connect(_chk_rev_scramble, &QCheckBox::toggled, this, &PreviewColumn::reverse_toggled);
    layout->addLayout(_boxes);

    _update_visibility();
}

bool PreviewColumn::is_open() const { return _chk_show_cube->isChecked(); }

void PreviewColumn::set_puzzle(const std::string& type, int size) {
    _puzzle_type = type;
    _update_visibility();
    if (type == "cube") {
        _cube_canvas->set_cube_size(size);
        return;
    }
    _puzzle_canvas->set_puzzle_type(type);
    const auto angles = view_settings::puzzle_default_angles(type);
    _puzzle_canvas->view_rot_x = angles.rot_x;
    _puzzle_canvas->view_rot_y = angles.rot_y;
    _puzzle_canvas->reset();
}

void PreviewColumn::show_scramble(const std::string& scramble, bool placeholder, const StickerState& stickers) {
    _scramble = scramble;
    _placeholder = placeholder;
    _stickers = stickers;
    if (is_open()) _update_preview();
}

void PreviewColumn::reset_views() {
    // The geometry reads the current piece gap.
    _cube_canvas->base_stickers = _cube_canvas->_init_geometry();
    _cube_canvas->reset();
    _cube_canvas->update();
    // New colours, gap and Square-1 starting rotation; the model starts solved.
    _puzzle_canvas->reset();
    // The sticker list was coloured before the refresh: the scramble beside the preview is
    // drawn again from its text, in the new colours, rather than left solved.
    _stickers.clear();
    if (is_open()) _update_preview();
}

void PreviewColumn::shape() {
    const bool open = is_open();
    _cube_v_splitter->setVisible(open);
    _boxes->setDirection(open ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Closed, only the check boxes are left: the column is no wider than they need.
    setMaximumWidth(open ? QWIDGETSIZE_MAX : closed_width());
}

int PreviewColumn::closed_width() const { return minimumSizeHint().width(); }

void PreviewColumn::_on_show_cube_toggled(bool on) {
    _update_visibility();
    emit show_cube_toggled(on);
    auto& s = SettingsManager::instance();
    s.cube_3d_visible = on;
    s.save_settings();
    // The preview was not kept up to date while hidden.
    if (on) _update_preview();
}

void PreviewColumn::_update_preview() {
    if (_is_special()) {
        _puzzle_canvas->reset();
        if (!_placeholder)
            for (const PreviewMove& m : preview_moves(_puzzle_type, _scramble))
                _puzzle_canvas->apply_move_immediate(m.move, m.notation);
        _puzzle_canvas->update();
        return;
    }
    const int n = _cube_canvas->cube_size();
    if (_stickers.size() == static_cast<std::size_t>(6 * n * n)) {
        _cube_canvas->model.state = _stickers;
        _cube_canvas->update();
        return;
    }
    _cube_canvas->reset();
    // No list of this size (none yet, one for a size chosen before, or one dropped by a
    // refresh): the preview still shows the scramble beside it, applied to a solved model.
    if (!_placeholder && !_scramble.empty()) {
        _cube_canvas->model.apply_scramble(_scramble);
        _cube_canvas->update();
    }
}

void PreviewColumn::_update_visibility() {
    const bool on = is_open();
    _cube_canvas->setVisible(on && !_is_special());
    _puzzle_canvas->setVisible(on && _is_special());
}

}  // namespace korvane
