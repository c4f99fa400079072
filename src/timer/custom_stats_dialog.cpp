#include "timer/custom_stats_dialog.h"

#include "core/settings_manager.h"
#include "core/translation_manager.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>

namespace korvane {

namespace {

struct TypeChoice {
    const char* text;
    const char* type;
};

constexpr TypeChoice TYPE_CHOICES[] = {
    {"Mo (Mean of N)", "mo"},        {"Ao (Average of N)", "ao"}, {"Mean (全体平均)", "mean"},
    {"StdDev (標準偏差)", "stddev"}, {"Worst (最遅)", "worst"},   {"Count (件数)", "count"},
    {"── Separator ──", "separator"},
};

constexpr int INDEX_ROLE = Qt::UserRole;

}  // namespace

CustomStatsDialog::CustomStatsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(korvane::tr("stats_customize_title"));
    setMinimumSize(480, 520);
    _items = SettingsManager::instance().custom_stats_items;
    _init_ui();
    _refresh_list();
}

QString CustomStatsDialog::item_text(const CustomStatsItem& item) {
    if (item.type == "separator") return QString::fromUtf8(SEPARATOR_TEXT);
    std::string type = item.type;
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::toupper(c); });
    std::vector<std::string> details = {type};
    if (item.n_or_zero() != 0) details.push_back("N=" + std::to_string(item.n_or_zero()));
    if (item.best()) details.push_back("BEST");
    if (item.type == "mo" && !item.dnf_counts()) details.push_back("DNF除外");
    std::string detail;
    for (const auto& d : details) detail += (detail.empty() ? "" : ", ") + d;
    return QString::fromStdString(item.label_or_unknown() + "  [" + detail + "]");
}

std::string CustomStatsDialog::auto_label(const std::string& type, long long n, bool best) {
    const std::string num = std::to_string(n);
    if (type == "mo") {
        if (best) return n == 1 ? "Best" : "Best Mo" + num;
        return "Mo" + num;
    }
    if (type == "ao") return best ? "Best Ao" + num : "Ao" + num;
    if (type == "mean") return "Mean";
    if (type == "stddev") return "StdDev";
    if (type == "worst") return "Worst";
    if (type == "count") return "Count";
    return type;
}

void CustomStatsDialog::_init_ui() {
    auto* layout = new QVBoxLayout(this);

    list_items = new QListWidget(this);
    list_items->setObjectName(QStringLiteral("list_items"));
    list_items->setSelectionMode(QAbstractItemView::SingleSelection);
    list_items->setDragDropMode(QAbstractItemView::InternalMove);
    list_items->setDefaultDropAction(Qt::MoveAction);
    // A drop moves rows inside the widget's own model; the list follows the new row order.
    connect(list_items->model(), &QAbstractItemModel::rowsMoved, this, &CustomStatsDialog::_on_rows_moved);
    connect(list_items->model(), &QAbstractItemModel::rowsRemoved, this, &CustomStatsDialog::_on_rows_moved);
    layout->addWidget(list_items, 1);

    auto* add_row = new QHBoxLayout;
    combo_type = new QComboBox(this);
    combo_type->setObjectName(QStringLiteral("combo_type"));
    for (const auto& c : TYPE_CHOICES) combo_type->addItem(QString::fromUtf8(c.text), QString::fromLatin1(c.type));
    spin_n = new QSpinBox(this);
    spin_n->setObjectName(QStringLiteral("spin_n"));
    spin_n->setRange(1, 100000);
    spin_n->setValue(5);
    spin_n->setPrefix(QStringLiteral("N="));
    chk_best = new QCheckBox(QStringLiteral("Best"), this);
    chk_best->setObjectName(QStringLiteral("chk_best"));
    chk_best->setToolTip(QString::fromUtf8("Best (過去最良) を計算する"));
    chk_dnf = new QCheckBox(QString::fromUtf8("DNF含む"), this);
    chk_dnf->setObjectName(QStringLiteral("chk_dnf"));
    chk_dnf->setChecked(true);
    chk_dnf->setToolTip(QString::fromUtf8("Moの計算にDNFを含めるか\nOFF: DNFを除外して平均計算"));
    edit_label = new QLineEdit(this);
    edit_label->setObjectName(QStringLiteral("edit_label"));
    edit_label->setMaximumWidth(120);
    edit_label->setPlaceholderText(QString::fromUtf8("表示名 (空=自動)"));
    btn_add = new QPushButton(QString::fromUtf8("+ 追加"), this);
    btn_add->setObjectName(QStringLiteral("btn_add"));
    for (QWidget* w : std::initializer_list<QWidget*>{combo_type, spin_n, chk_best, chk_dnf, edit_label, btn_add})
        add_row->addWidget(w);
    layout->addLayout(add_row);

    auto* button_row = new QHBoxLayout;
    btn_delete = new QPushButton(QString::fromUtf8("選択を削除"), this);
    btn_delete->setObjectName(QStringLiteral("btn_delete"));
    btn_up = new QPushButton(QString::fromUtf8("▲ 上へ"), this);
    btn_up->setObjectName(QStringLiteral("btn_up"));
    btn_down = new QPushButton(QString::fromUtf8("▼ 下へ"), this);
    btn_down->setObjectName(QStringLiteral("btn_down"));
    btn_restore = new QPushButton(QString::fromUtf8("デフォルトに戻す"), this);
    btn_restore->setObjectName(QStringLiteral("btn_restore"));
    for (QWidget* w : std::initializer_list<QWidget*>{btn_delete, btn_up, btn_down, btn_restore}) button_row->addWidget(w);
    layout->addLayout(button_row);

    auto* warning = new QLabel(QString::fromUtf8("⚠ 注意: 項目を増やしすぎると統計更新が遅くなります。\n"
                                                 "\u3000特に Best Mo/Ao の大きなN値（1000以上）は計算負荷が高くなります。\n"
                                                 "\u3000Best計算は直近10,000件を対象に計算されます。"),
                               this);
    warning->setObjectName(QStringLiteral("lbl_warning"));
    warning->setWordWrap(true);
    warning->setStyleSheet(QStringLiteral("color: #cc8800; font-size: 11px;"));
    layout->addWidget(warning);

    auto* ok_row = new QHBoxLayout;
    ok_row->addStretch(1);
    btn_ok = new QPushButton(QStringLiteral("OK"), this);
    btn_ok->setObjectName(QStringLiteral("btn_ok"));
    btn_ok->setDefault(true);
    btn_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
    ok_row->addWidget(btn_ok);
    ok_row->addWidget(btn_cancel);
    layout->addLayout(ok_row);

    connect(combo_type, &QComboBox::currentIndexChanged, this, &CustomStatsDialog::_update_field_visibility);
    connect(btn_add, &QPushButton::clicked, this, &CustomStatsDialog::_add_item);
    connect(btn_delete, &QPushButton::clicked, this, &CustomStatsDialog::_delete_selected);
    connect(btn_up, &QPushButton::clicked, this, &CustomStatsDialog::_move_up);
    connect(btn_down, &QPushButton::clicked, this, &CustomStatsDialog::_move_down);
    connect(btn_restore, &QPushButton::clicked, this, &CustomStatsDialog::_restore_defaults);
    connect(btn_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
    _update_field_visibility();
}

void CustomStatsDialog::_update_field_visibility() {
    const std::string type = combo_type->currentData().toString().toStdString();
    const bool windowed = type == "mo" || type == "ao";
    spin_n->setVisible(windowed);
    chk_best->setVisible(windowed);
    chk_dnf->setVisible(type == "mo");
    edit_label->setVisible(type != "separator");
}

void CustomStatsDialog::_refresh_list(int select_row) {
    _refreshing = true;
    list_items->clear();
    for (std::size_t i = 0; i < _items.size(); ++i) {
        auto* row = new QListWidgetItem(item_text(_items[i]), list_items);
        row->setData(INDEX_ROLE, static_cast<int>(i));
        if (_items[i].type == "separator") row->setForeground(QColor(QStringLiteral("#888")));
    }
    if (select_row >= 0 && select_row < list_items->count()) list_items->setCurrentRow(select_row);
    _refreshing = false;
}

void CustomStatsDialog::_on_rows_moved() {
    if (_refreshing) return;
    // A drop may arrive as a copy and a removal; only a complete set of rows is a new order.
    std::vector<CustomStatsItem> reordered;
    std::vector<bool> seen(_items.size(), false);
    for (int r = 0; r < list_items->count(); ++r) {
        const QVariant index = list_items->item(r)->data(INDEX_ROLE);
        const int i = index.isValid() ? index.toInt() : -1;
        if (i < 0 || i >= static_cast<int>(_items.size()) || seen[static_cast<std::size_t>(i)]) return;
        seen[static_cast<std::size_t>(i)] = true;
        reordered.push_back(_items[static_cast<std::size_t>(i)]);
    }
    if (reordered.size() != _items.size()) return;
    _items = std::move(reordered);
    for (int r = 0; r < list_items->count(); ++r) list_items->item(r)->setData(INDEX_ROLE, r);
}

void CustomStatsDialog::_add_item() {
    const std::string type = combo_type->currentData().toString().toStdString();
    CustomStatsItem item;
    item.type = type;
    if (type != "separator") {
        const long long n = spin_n->value();
        const bool best = chk_best->isChecked();
        std::string label = edit_label->text().trimmed().toStdString();
        if (label.empty()) label = auto_label(type, n, best);
        item.label = label;
        if (type == "mo" || type == "ao") {
            item.n = n;
            item.show_best = best;
        }
        if (type == "mo") item.dnf_in_mo = chk_dnf->isChecked();
    }
    _items.push_back(std::move(item));
    _refresh_list();
}

int CustomStatsDialog::_selected_row() const {
    const auto selected = list_items->selectedItems();
    return selected.isEmpty() ? -1 : list_items->row(selected.front());
}

void CustomStatsDialog::_delete_selected() {
    const int row = _selected_row();
    if (row < 0 || row >= static_cast<int>(_items.size())) return;
    _items.erase(_items.begin() + row);
    _refresh_list();
}

void CustomStatsDialog::_move_selected(int delta) {
    const int row = _selected_row();
    const int other = row + delta;
    if (row < 0 || other < 0 || other >= static_cast<int>(_items.size())) return;
    std::swap(_items[static_cast<std::size_t>(row)], _items[static_cast<std::size_t>(other)]);
    _refresh_list(other);
}

void CustomStatsDialog::_move_up() { _move_selected(-1); }
void CustomStatsDialog::_move_down() { _move_selected(1); }

void CustomStatsDialog::_restore_defaults() {
    _items = default_custom_stats_items();
    _refresh_list();
}

}  // namespace korvane
