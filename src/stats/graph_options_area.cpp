/*
 * Builds the graph panel: the performance graph on top and, below it, a two-tab strip of option
 * fields, wired so that option changes reach one callback. build_graph_area creates the widgets,
 * hands their pointers back through the controls struct and connects the signals last, so filling
 * in the starting values does not run the callback. No option is applied to the graph here; that
 * is left to the callback, which can read the number fields with graph_field_number.
 */
#include "stats/graph_options_area.h"

#include "stats/performance_graph_widget.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

namespace korvane {

// Each widget gets a Qt parent under the returned area, so the struct only borrows the pointers
// and they dangle once the area is deleted. The caller still has to place the area in a layout.
// Each connection holds its own copy of on_change, so whatever that captures must live as long as
// the area.
QWidget* build_graph_area(QWidget* parent, GraphOptionControls& c, std::function<void()> on_change) {
    auto* area = new QWidget(parent);
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(0, 0, 0, 0);
    c.graph_widget = new PerformanceGraphWidget(area);
    c.graph_widget->setObjectName(QStringLiteral("graph_widget"));
    // Stretch 1 gives the graph the spare height, while the tab strip keeps its fixed 80 pixels.
    column->addWidget(c.graph_widget, 1);

    c.graph_options = new QTabWidget(area);
    c.graph_options->setObjectName(QStringLiteral("graph_options"));
    c.graph_options->setFixedHeight(80);
    auto range_field = [](QWidget* page, const char* name, const char* text) {
        auto* field = new QLineEdit(QString::fromLatin1(text), page);
        field->setObjectName(QString::fromLatin1(name));
        field->setFixedWidth(40);
        field->setEnabled(false);  // while Auto Range is on
        return field;
    };

    auto* series = new QWidget(c.graph_options);
    auto* series_row = new QHBoxLayout(series);
    c.chk_ao5 = new QCheckBox(QStringLiteral("Ao5"), series);
    c.chk_ao12 = new QCheckBox(QStringLiteral("Ao12"), series);
    c.chk_mean = new QCheckBox(QStringLiteral("Mean"), series);
    c.chk_auto_range = new QCheckBox(QStringLiteral("Auto Range"), series);
    c.chk_auto_range->setChecked(true);
    c.edit_min = range_field(series, "edit_min", "0");
    c.edit_max = range_field(series, "edit_max", "30");
    series_row->addWidget(new QLabel(QStringLiteral("Lines:"), series));
    for (QCheckBox* box : {c.chk_ao5, c.chk_ao12, c.chk_mean, c.chk_auto_range}) series_row->addWidget(box);
    series_row->addWidget(new QLabel(QStringLiteral("Min:"), series));
    series_row->addWidget(c.edit_min);
    series_row->addWidget(new QLabel(QStringLiteral("Max:"), series));
    series_row->addWidget(c.edit_max);
    series_row->addStretch(1);
    c.graph_options->addTab(series, QStringLiteral("Time Series"));

    auto* histogram = new QWidget(c.graph_options);
    auto* hist_row = new QHBoxLayout(histogram);
    // The 3 in this text is fixed and matches GraphModel's default sigma_factor; no control here
    // changes that factor, so the two must be kept in step.
    c.chk_outlier = new QCheckBox(QStringLiteral("Excl. Outliers (σ=3)"), histogram);
    c.chk_outlier->setChecked(true);
    c.edit_bin_width = new QLineEdit(QStringLiteral("1.0"), histogram);
    c.edit_bin_width->setObjectName(QStringLiteral("edit_bin_width"));
    c.edit_bin_width->setFixedWidth(40);
    c.chk_hist_auto_range = new QCheckBox(QStringLiteral("Auto Range"), histogram);
    c.chk_hist_auto_range->setChecked(true);
    c.edit_hist_min = range_field(histogram, "edit_hist_min", "0");
    c.edit_hist_max = range_field(histogram, "edit_hist_max", "30");
    hist_row->addWidget(c.chk_outlier);
    hist_row->addWidget(new QLabel(QStringLiteral("Bin Width:"), histogram));
    hist_row->addWidget(c.edit_bin_width);
    hist_row->addWidget(c.chk_hist_auto_range);
    hist_row->addWidget(new QLabel(QStringLiteral("Min:"), histogram));
    hist_row->addWidget(c.edit_hist_min);
    hist_row->addWidget(new QLabel(QStringLiteral("Max:"), histogram));
    hist_row->addWidget(c.edit_hist_max);
    hist_row->addStretch(1);
    c.graph_options->addTab(histogram, QStringLiteral("Histogram"));

    // The two Auto Range boxes are left out of this list because follow_auto connects them;
    // listing them here too would run on_change twice a click.
    for (QCheckBox* box : {c.chk_ao5, c.chk_ao12, c.chk_mean, c.chk_outlier})
        QObject::connect(box, &QCheckBox::toggled, area, [on_change] { on_change(); });
    // editingFinished comes on Return or when focus leaves, so a half-typed number does not
    // trigger a recompute.
    for (QLineEdit* field : {c.edit_min, c.edit_max, c.edit_bin_width, c.edit_hist_min, c.edit_hist_max})
        QObject::connect(field, &QLineEdit::editingFinished, area, [on_change] { on_change(); });
    auto follow_auto = [area, on_change](QCheckBox* check, QLineEdit* min, QLineEdit* max) {
        QObject::connect(check, &QCheckBox::toggled, area, [on_change, min, max](bool automatic) {
            // The fields switch before on_change runs, so a callback that looks at them sees the
            // state that matches the box.
            min->setEnabled(!automatic);
            max->setEnabled(!automatic);
            on_change();
        });
    };
    follow_auto(c.chk_auto_range, c.edit_min, c.edit_max);
    follow_auto(c.chk_hist_auto_range, c.edit_hist_min, c.edit_hist_max);
    QObject::connect(c.graph_options, &QTabWidget::currentChanged, area, [on_change] { on_change(); });
    column->addWidget(c.graph_options);
    return area;
}

std::optional<double> graph_field_number(const QLineEdit* field) {
    bool ok = false;
    const double v = field->text().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

}  // namespace korvane
