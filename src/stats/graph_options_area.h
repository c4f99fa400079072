#pragma once

#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;
class QTabWidget;
class QWidget;

namespace korvane {

class PerformanceGraphWidget;

// The performance graph with its Time Series and Histogram option tabs under it, as both
// statistics pages show it. A page derives from this to hold the controls under these names.
struct GraphOptionControls {
    PerformanceGraphWidget* graph_widget = nullptr;
    QTabWidget* graph_options = nullptr;
    QCheckBox* chk_ao5 = nullptr;
    QCheckBox* chk_ao12 = nullptr;
    QCheckBox* chk_mean = nullptr;
    QCheckBox* chk_auto_range = nullptr;
    QLineEdit* edit_min = nullptr;
    QLineEdit* edit_max = nullptr;
    QCheckBox* chk_outlier = nullptr;
    QLineEdit* edit_bin_width = nullptr;
    QCheckBox* chk_hist_auto_range = nullptr;
    QLineEdit* edit_hist_min = nullptr;
    QLineEdit* edit_hist_max = nullptr;
};

// Builds the graph area into a new child of `parent` and fills `controls`. `on_change` runs
// after any option changes (a box toggled, a field left, the option tab switched); an Auto
// Range box enables its Min and Max fields when it is cleared.
QWidget* build_graph_area(QWidget* parent, GraphOptionControls& controls, std::function<void()> on_change);

// A field of the graph options as a number; nothing for text that is not a finite one.
std::optional<double> graph_field_number(const QLineEdit* field);

}  // namespace korvane
