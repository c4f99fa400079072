#pragma once

#include <QWidget>

class QLabel;

namespace korvane {

// The algorithm tab's top page, shown instead of a case: a title over the
// scrolled notation and methods guide.
class AlgTopPage : public QWidget {
    Q_OBJECT
public:
    explicit AlgTopPage(QWidget* parent = nullptr);

    // Fills the guide in the dark or light colours, on a ground of its own.
    void show_guide(bool dark);

private:
    QLabel* _guide = nullptr;
};

}  // namespace korvane
