#include "timer/timer_stats_column.h"

#include "core/cube_sizes.h"
#include "core/settings_manager.h"
#include "timer/custom_stats_dialog.h"
#include "timer/session_tab_manager.h"
#include "timer/timer_stats_panel.h"
#include "widgets/fitted_text.h"
#include "widgets/plain_tool_tip.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

#include <QEvent>

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane {

namespace {

constexpr char16_t ELLIPSIS = u'\u2026';

}  // namespace

TimerStatsColumn::TimerStatsColumn(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("stats_scroll"));
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* top = new QHBoxLayout;
    _cube_size_row = new QWidget(column);
    _cube_size_row->setObjectName(QStringLiteral("cube_size_row"));
    auto* size_layout = new QHBoxLayout(_cube_size_row);
    size_layout->setContentsMargins(0, 0, 0, 0);
    size_layout->addWidget(new QLabel(QStringLiteral("Cube Size:"), _cube_size_row));
    _combo_cube_size = new QComboBox(_cube_size_row);
    _combo_cube_size->setObjectName(QStringLiteral("combo_cube_size"));
    _combo_cube_size->setFocusPolicy(Qt::NoFocus);
    // The column starts narrow (180 px): the choice must not widen it.
    _combo_cube_size->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    _combo_cube_size->setMinimumWidth(60);
    for (int n : SUPPORTED_CUBE_SIZES) _combo_cube_size->addItem(QStringLiteral("%1x%1").arg(n), n);
    _combo_cube_size->addItem(QStringLiteral("Square-1"), -1);
    _combo_cube_size->addItem(QStringLiteral("Skewb"), -2);
    _combo_cube_size->addItem(QStringLiteral("Pyraminx"), -3);
    const int stored = _combo_cube_size->findData(SettingsManager::instance().timer_cumulative_cube_size);
    _combo_cube_size->setCurrentIndex(stored >= 0 ? stored : _combo_cube_size->findData(3));
    connect(_combo_cube_size, &QComboBox::currentIndexChanged, this, &TimerStatsColumn::_on_cube_size_changed);
    size_layout->addWidget(_combo_cube_size, 1);
    top->addWidget(_cube_size_row, 1);

    _btn_custom_stats = new QPushButton(QString::fromUtf8("⚙"), column);
    _btn_custom_stats->setObjectName(QStringLiteral("btn_custom_stats"));
    _btn_custom_stats->setFocusPolicy(Qt::NoFocus);
    _btn_custom_stats->setFixedWidth(28);
    _btn_custom_stats->setToolTip(QString::fromUtf8("統計の表示項目をカスタマイズ\nCustomize stats display items"));
    connect(_btn_custom_stats, &QPushButton::clicked, this, &TimerStatsColumn::_on_custom_stats_clicked);
    top->addWidget(_btn_custom_stats, 0, Qt::AlignRight);
    layout->addLayout(top);

    _txt_stats = new QLabel(column);
    _txt_stats->setObjectName(QStringLiteral("txt_stats"));
    _txt_stats->setTextFormat(Qt::RichText);
    _txt_stats->setWordWrap(true);
    _txt_stats->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    _txt_stats->setTextInteractionFlags(Qt::NoTextInteraction);
    layout->addWidget(_txt_stats, 1);
    // The heading's name follows the panel's width.
    _txt_stats->installEventFilter(this);

    setWidget(column);
}

void TimerStatsColumn::show_stats(const SessionTabManager* sessions) {
    const auto& s = SettingsManager::instance();
    TimerStatsPanelInput in;
    std::vector<SolveData> solves;
    if (sessions) {
        if (const SolveTableModel* model = sessions->current_model()) {
            in.has_tab = true;
            in.tab_name = sessions->current_tab_name().toStdString();
            in.cumulative = in.tab_name == SessionTabManager::CUMULATIVE;
            // Only the newest solves that the panel counts are copied (a copy of every
            // row of a million-solve tab took over 100 MB for a moment).
            const std::size_t last_n = s.timer_stats_limit > 0 ? static_cast<std::size_t>(s.timer_stats_limit) : 0;
            SolveTableModel::NewestSolves newest = model->newest_solves(
                last_n, in.cumulative ? std::optional<CubeSizeCode>(s.timer_cumulative_cube_size) : std::nullopt);
            solves = std::move(newest.solves);
            in.solves = solves;
            if (!model->records().empty()) in.counted_total = newest.total;
        }
    }
    in.cumulative_size = s.timer_cumulative_cube_size;
    in.limit = s.timer_stats_limit;
    in.items = s.custom_stats_items;
    in.dark_mode = s.dark_mode;
    // A session name is the user's own and may be long: the heading shows as much of it as
    // the panel has room for (the column would widen and squeeze the solve table), and the
    // whole name shows as the panel's tool tip.
    _heading.reset();
    if (!in.has_tab || in.cumulative) {
        _txt_stats->setText(build_timer_stats_html(in));
        _txt_stats->setToolTip(QString());
        _fit_width_to(_ideal_width(_txt_stats->text()));
        return;
    }
    Heading h;
    h.full_name = QString::fromStdString(in.tab_name);
    // The statistics are worked out once, with a mark where the name goes in the
    // heading; each name tried is put in its place.
    constexpr char16_t NAME_MARK = u'\x1f';
    in.tab_name = std::string(1, static_cast<char>(NAME_MARK));
    h.text = build_timer_stats_html(in);
    h.text_mark = h.text.indexOf(QChar(NAME_MARK));
    const qsizetype heading_at = h.text_mark >= 0 ? h.text.lastIndexOf(QStringLiteral("<h3"), h.text_mark) : -1;
    const qsizetype heading_end = h.text_mark >= 0 ? h.text.indexOf(QStringLiteral("</h3>"), h.text_mark) : -1;
    if (heading_at >= 0 && heading_end >= 0) {
        // Each name tried is measured in the heading alone, a line instead of the whole table.
        const qsizetype style_end = h.text.indexOf(QStringLiteral("</style>"));
        const QString style = style_end >= 0 && style_end < heading_at ? h.text.left(style_end + 8) : QString();
        h.alone = style + h.text.mid(heading_at, heading_end + 5 - heading_at);
        h.alone_mark = style.size() + (h.text_mark - heading_at);
    }
    // The rows are laid out once, without a name: they alone set the column's width.
    h.rows = _ideal_width(with_name(h.text, h.text_mark, QString()));
    _heading = std::move(h);
    // A name that fits beside the rows fits at every width the panel takes.
    _heading->whole_fits = _heading_width(_heading->full_name) <= _heading->rows;
    _fit_width_to(std::max(_heading->rows, _heading_width(QString(QChar(ELLIPSIS)))));
    _fit_heading(true);
}

QString TimerStatsColumn::with_name(QString html, qsizetype mark, const QString& name) {
    if (mark >= 0) html.replace(mark, 1, name.toHtmlEscaped());
    return html;
}

int TimerStatsColumn::_heading_width(const QString& name) const {
    return _heading && _heading->alone_mark >= 0 ? _ideal_width(with_name(_heading->alone, _heading->alone_mark, name))
                                                 : 0;
}

void TimerStatsColumn::_fit_heading(bool again) {
    if (!_heading) return;
    // Until the panel is laid out its width says nothing: the name goes in whole, and is
    // cut when the panel gets its width.
    const int available = _txt_stats->contentsRect().width() - 2 * PANEL_PADDING;
    const int room = _txt_stats->isVisible() && !_heading->whole_fits ? std::max(_heading->rows, available)
                                                                        : std::numeric_limits<int>::max();
    if (!again && room == _heading_room) return;
    _heading_room = room;
    const QString& full = _heading->full_name;
    const QString shown = room == std::numeric_limits<int>::max()
                              ? full
                              : elide_to_fit(full, [&](const QString& name) { return _heading_width(name) <= room; });
    // The label lays its whole text out again on a new text: only a new cut is set.
    if (!again && shown == _heading_shown) return;
    _heading_shown = shown;
    _txt_stats->setText(with_name(_heading->text, _heading->text_mark, shown));
    _txt_stats->setToolTip(shown != full ? plain_tool_tip(full) : QString());
}

bool TimerStatsColumn::eventFilter(QObject* watched, QEvent* event) {
    // A layout resizes the panel several times in a row: the name is fitted once, to the last width.
    if (watched == _txt_stats && (event->type() == QEvent::Resize || event->type() == QEvent::Show) && _heading &&
        !_heading->whole_fits && !_refit_pending) {
        _refit_pending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                _refit_pending = false;
                _fit_heading(false);
            },
            Qt::QueuedConnection);
    }
    return QScrollArea::eventFilter(watched, event);
}

int TimerStatsColumn::_ideal_width(const QString& html) const {
    QTextDocument doc;
    doc.setDefaultFont(_txt_stats->font());
    doc.setDocumentMargin(0);
    doc.setHtml(html);
    return static_cast<int>(std::ceil(doc.idealWidth()));
}

void TimerStatsColumn::_fit_width_to(int rows) {
    const int needed = rows + 2 * PANEL_PADDING + 2 * _txt_stats->margin() + 2 * frameWidth() +
                       verticalScrollBar()->sizeHint().width() + 8;
    if (minimumWidth() != needed) setMinimumWidth(needed);
}

void TimerStatsColumn::set_size_choice_shown(bool shown) { _cube_size_row->setVisible(shown); }

void TimerStatsColumn::set_colours(const QString& background, const QString& text) {
    _txt_stats->setStyleSheet(
        QStringLiteral("background: %1; padding: %3px; border-radius: 0px; color: %2;").arg(background, text).arg(PANEL_PADDING));
}

void TimerStatsColumn::_on_cube_size_changed(int index) {
    if (index < 0) return;
    auto& s = SettingsManager::instance();
    s.timer_cumulative_cube_size = _combo_cube_size->itemData(index).toInt();
    s.save_settings();
    emit cumulative_size_changed();
}

void TimerStatsColumn::_on_custom_stats_clicked() {
    CustomStatsDialog dialog(this);
    const bool accepted =
        run_custom_stats_dialog ? run_custom_stats_dialog(dialog) : dialog.exec() == QDialog::Accepted;
    if (!accepted) return;
    auto& s = SettingsManager::instance();
    s.custom_stats_items = dialog.get_items();
    s.save_settings();
}

}  // namespace korvane
