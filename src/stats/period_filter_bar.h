// The filter row of the statistics pages: a Start/End period with Apply and Reset,
// then the page's choice boxes and its own buttons. The bar keeps no settings and
// reads no solves; it says what the user did and the page decides what follows.
#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

#include <vector>

class QComboBox;
class QHBoxLayout;
class QLineEdit;

namespace korvane {

class PeriodFilterBar : public QWidget {
    Q_OBJECT
public:
    struct Choice {
        QString text;
        QVariant value;
    };

    explicit PeriodFilterBar(QWidget* parent = nullptr);

    // Adds a titled choice box after what the row holds; returns its number for the
    // calls below. A box with a minimum width keeps it.
    int add_choice(const QString& title, const QString& object_name, const std::vector<Choice>& choices,
                   int minimum_width = 0);
    // Adds a widget of the page (a button) after the boxes; the page keeps driving it.
    void add_widget(QWidget* widget);
    // Closes the row: what follows is empty space.
    void add_stretch();

    QString start_text() const;
    QString end_text() const;
    void set_period(const QString& start, const QString& end);
    void clear_period();

    QVariant value(int box) const;
    int index(int box) const;
    // The index of the entry with this value, or -1.
    int find(int box, const QVariant& value) const;
    // These change the box without choice_changed: the page applies the filter itself.
    void set_index_quietly(int box, int index);
    // New entries; the chosen value stays chosen where it is still offered, else the first.
    void set_choices_quietly(int box, const std::vector<Choice>& choices);

signals:
    void apply_clicked();
    void reset_clicked();
    // The user (or a call on the box other than the quiet ones) changed a box.
    void choice_changed(int box);

private:
    QComboBox* _box(int box) const;

    QLineEdit* _start = nullptr;
    QLineEdit* _end = nullptr;
    QHBoxLayout* _row = nullptr;
    std::vector<QComboBox*> _boxes;
};

}  // namespace korvane
