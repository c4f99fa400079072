/*
 * Offers the puzzle, the timer mode and the audio input as three combo boxes whose entries carry
 * their meaning as item data. Each index change runs a handler that reads this data back and emits
 * it as a signal, so receivers never depend on the shown texts. The mode handler also decides
 * whether the input box is visible. The constructor connects each box only after its first entries
 * are in, so filling them runs no handler.
 */
#include "timer/timer_choice_bar.h"

#include "core/cube_sizes.h"
#include "timer/timer_tab_helpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStandardItemModel>

namespace korvane {

namespace {

// Each puzzle entry holds its type under one role and its size under the other: 4x4x4 carries
// "cube" and 4. The mode and input boxes pass their data to addItem, which stores it under
// Qt::UserRole.
constexpr int PUZZLE_ROLE = Qt::UserRole;
constexpr int SIZE_ROLE = Qt::UserRole + 1;
// The entry's position, so it must follow the order of the addItem calls in the constructor: WCA
// is 0, None is 1, Stackmat is 2.
constexpr int STACKMAT_ITEM = 2;

// QComboBox has no call that disables a single entry, but the items of its default model have one.
// With another kind of model the cast gives null and nothing changes.
void enable_stackmat_item(QComboBox* combo, bool enabled) {
    if (auto* model = qobject_cast<QStandardItemModel*>(combo->model())) model->item(STACKMAT_ITEM)->setEnabled(enabled);
}

}  // namespace

TimerChoiceBar::TimerChoiceBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("choice_bar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    const QString grey = QStringLiteral("color: %1;").arg(timer_dim_colour());

    auto* lbl_puzzle = new QLabel(QStringLiteral("Puzzle:"), this);
    lbl_puzzle->setStyleSheet(grey);
    _captions.push_back(lbl_puzzle);
    _combo_puzzle = new QComboBox(this);
    _combo_puzzle->setObjectName(QStringLiteral("combo_puzzle"));
    for (int n : SUPPORTED_CUBE_SIZES) {
        // One arg() call replaces every %1, so 4 gives "4x4x4".
        _combo_puzzle->addItem(QStringLiteral("%1x%1x%1").arg(n));
        _combo_puzzle->setItemData(_combo_puzzle->count() - 1, QStringLiteral("cube"), PUZZLE_ROLE);
        _combo_puzzle->setItemData(_combo_puzzle->count() - 1, n, SIZE_ROLE);
    }
    const std::pair<const char*, const char*> specials[] = {
        {"Square-1", "square1"}, {"Skewb", "skewb"}, {"Pyraminx", "pyraminx"}};
    for (const auto& [text, type] : specials) {
        _combo_puzzle->addItem(QString::fromLatin1(text));
        _combo_puzzle->setItemData(_combo_puzzle->count() - 1, QString::fromLatin1(type), PUZZLE_ROLE);
        _combo_puzzle->setItemData(_combo_puzzle->count() - 1, SPECIAL_PUZZLE_SIZES.at(type), SIZE_ROLE);
    }
    // The logic starts on the 3x3x3 too, so nobody needs telling.
    _combo_puzzle->setCurrentIndex(_combo_puzzle->findText(QStringLiteral("3x3x3")));
    connect(_combo_puzzle, &QComboBox::currentIndexChanged, this, &TimerChoiceBar::_on_puzzle_changed);

    auto* lbl_mode = new QLabel(QStringLiteral("Mode:"), this);
    lbl_mode->setStyleSheet(grey);
    _captions.push_back(lbl_mode);
    _combo_mode = new QComboBox(this);
    _combo_mode->setObjectName(QStringLiteral("combo_mode"));
    _combo_mode->addItem(QStringLiteral("Inspection: WCA (15s)"), static_cast<int>(TimerMode::WCA_INSPECTION));
    _combo_mode->addItem(QStringLiteral("Inspection: None"), static_cast<int>(TimerMode::NO_INSPECTION));
    _combo_mode->addItem(QStringLiteral("Input: Stackmat"), static_cast<int>(TimerMode::STACKMAT));
    _combo_mode->addItem(QStringLiteral("Input: Manual"), static_cast<int>(TimerMode::MANUAL_INPUT));
    // Off until the tab has asked the audio facility.
    enable_stackmat_item(_combo_mode, false);
    connect(_combo_mode, &QComboBox::currentIndexChanged, this, &TimerChoiceBar::_on_mode_changed);

    _combo_device = new QComboBox(this);
    _combo_device->setObjectName(QStringLiteral("combo_device"));
    _combo_device->setMinimumWidth(200);
    _combo_device->hide();
    _combo_device->addItem(QStringLiteral("(Default Input)"), QVariant());
    connect(_combo_device, &QComboBox::currentIndexChanged, this, &TimerChoiceBar::_on_device_changed);

    // Space is the timer key, and a focused combo box would take it to open its list.
    for (QWidget* w : std::initializer_list<QWidget*>{_combo_puzzle, _combo_mode, _combo_device})
        w->setFocusPolicy(Qt::NoFocus);
    row->addWidget(lbl_puzzle);
    row->addWidget(_combo_puzzle);
    row->addSpacing(12);
    row->addWidget(lbl_mode);
    row->addWidget(_combo_mode);
    row->addWidget(_combo_device);
    row->addStretch(1);
}

CubeSizeCode TimerChoiceBar::chosen_size_code() const {
    const int index = _combo_puzzle->currentIndex();
    return index < 0 ? 3 : _combo_puzzle->itemData(index, SIZE_ROLE).toInt();
}

void TimerChoiceBar::set_stackmat_available(bool available) {
    if (!available) _combo_mode->setItemText(STACKMAT_ITEM, QStringLiteral("Stackmat (No Lib)"));
    enable_stackmat_item(_combo_mode, available);
}

void TimerChoiceBar::set_devices(const std::vector<StackmatDevice>& devices) {
    // clear() moves the index to -1 and the first addItem moves it to 0, which would emit
    // device_chosen in the middle of the refill.
    const QSignalBlocker block(_combo_device);
    _combo_device->clear();
    _combo_device->addItem(QStringLiteral("(Default Input)"), QVariant());
    for (const auto& device : devices) _combo_device->addItem(QString::fromStdString(device.name), device.index);
    _combo_device->setCurrentIndex(0);
}

// Replaces the whole style sheet of each caption; the constructor put only a colour there, so
// nothing else is lost.
void TimerChoiceBar::set_caption_colour(const QString& colour) {
    const QString caption = QStringLiteral("color: %1;").arg(colour);
    for (QLabel* label : _captions) label->setStyleSheet(caption);
}

void TimerChoiceBar::_on_puzzle_changed(int index) {
    // The index is -1 when nothing is selected, and there is no item data to send.
    if (index < 0) return;
    emit puzzle_chosen(_combo_puzzle->itemData(index, PUZZLE_ROLE).toString().toStdString(),
                       _combo_puzzle->itemData(index, SIZE_ROLE).toInt());
}

void TimerChoiceBar::_on_mode_changed(int index) {
    if (index < 0) return;
    const auto mode = static_cast<TimerMode>(_combo_mode->itemData(index).toInt());
    // Directly connected receivers run inside this emit, so a list they refill through set_devices
    // is complete before the box appears.
    emit mode_chosen(mode);
    _combo_device->setVisible(mode == TimerMode::STACKMAT);
}

void TimerChoiceBar::_on_device_changed(int index) {
    if (index < 0) return;
    const QVariant data = _combo_device->itemData(index);
    // The default input holds an invalid QVariant. Its toInt() would give 0, the same as a device
    // with index 0, so validity is tested first.
    emit device_chosen(data.isValid() ? std::optional<int>(data.toInt()) : std::nullopt);
}

}  // namespace korvane
