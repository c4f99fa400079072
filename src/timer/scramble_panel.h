#pragma once

#include <QWidget>

#include <string>

class QLabel;

namespace korvane {

class ScrambleArea;

// The Timer tab's scramble, its type below it and, when asked for, its reverse.
class ScramblePanel : public QWidget {
    Q_OBJECT
public:
    explicit ScramblePanel(QWidget* parent = nullptr);

    // A scramble from the logic; its placeholder shows no reverse.
    void show_scramble(const std::string& scramble, const std::string& type_key);
    // The puzzle the next scrambles are for: "cube" or a special puzzle's type.
    void set_puzzle_type(const std::string& type);
    void set_reverse_shown(bool shown);
    // The type text again, in the current language.
    void retranslate();
    void set_colours(const QString& scramble, const QString& dim);

    const std::string& scramble() const { return _scramble; }
    const std::string& puzzle_type() const { return _puzzle_type; }
    // The logic's "Generating..." placeholder shows.
    bool placeholder_shown() const { return _placeholder_shown; }
    QLabel* lbl_scramble() const { return _lbl_scramble; }

protected:
    bool event(QEvent* event) override;

private:
    void _update_reverse();

    QLabel* _lbl_scramble = nullptr;
    ScrambleArea* _scramble_area = nullptr;
    QLabel* _lbl_scramble_type = nullptr;
    QLabel* _lbl_rev_scramble = nullptr;

    std::string _scramble;
    std::string _type_key;
    std::string _puzzle_type = "cube";
    bool _placeholder_shown = true;
    bool _reverse_shown = false;
};

}  // namespace korvane
