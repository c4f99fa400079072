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

#include <algorithm>
#include <cmath>

namespace korvane {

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
    // A session name is the user's own and may be long: in the heading it takes no more
    // room than the rows do (the column would widen and squeeze the solve table), and the
    // whole name shows as the panel's tool tip.
    QString tool_tip;
    if (in.has_tab && !in.cumulative) {
        const QString full = QString::fromStdString(in.tab_name);
        // The statistics are worked out once, with a mark where the name goes in the
        // heading; each name tried is put in its place.
        constexpr char16_t NAME_MARK = u'\x1f';
        in.tab_name = std::string(1, static_cast<char>(NAME_MARK));
        const QString shaped = build_timer_stats_html(in);
        const qsizetype mark_at = shaped.indexOf(QChar(NAME_MARK));
        const auto with_name = [&](const QString& name) {
            QString html = shaped;
            if (mark_at >= 0) html.replace(mark_at, 1, name.toHtmlEscaped());
            return html;
        };
        const int room = std::max(_ideal_width(with_name(QString())), MIN_TITLE_WIDTH);
        const QString shown = elide_to_fit(
            full, [&](const QString& candidate) { return _ideal_width(with_name(candidate)) <= room; });
        if (shown != full) tool_tip = plain_tool_tip(full);
        _txt_stats->setText(with_name(shown));
    } else {
        _txt_stats->setText(build_timer_stats_html(in));
    }
    _txt_stats->setToolTip(tool_tip);
    _fit_width_to_rows();
}

int TimerStatsColumn::_ideal_width(const QString& html) const {
    QTextDocument doc;
    doc.setDefaultFont(_txt_stats->font());
    doc.setDocumentMargin(0);
    doc.setHtml(html);
    return static_cast<int>(std::ceil(doc.idealWidth()));
}

void TimerStatsColumn::_fit_width_to_rows() {
    const int rows = _ideal_width(_txt_stats->text());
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
