#include "app/app_main_window.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    korvane::AppMainWindow window;
    window.show();
    return app.exec();
}
