#include "algdb/alg_top_page.h"

#include "algdb/alg_top_page_guide.h"
#include "core/translation_manager.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace korvane {

AlgTopPage::AlgTopPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("top_page_widget"));
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(10, 10, 10, 10);
    auto* title = new QLabel(
        QStringLiteral("<h2>📚 ") + korvane::tr("db_top_title").toHtmlEscaped() + QStringLiteral("</h2>"), this);
    title->setTextFormat(Qt::RichText);
    title->setAlignment(Qt::AlignCenter);
    top->addWidget(title);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    _guide = new QLabel(scroll);
    _guide->setObjectName(QStringLiteral("lbl_top_guide"));
    _guide->setTextFormat(Qt::RichText);
    _guide->setWordWrap(true);
    _guide->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    scroll->setWidget(_guide);
    top->addWidget(scroll, 1);
}

void AlgTopPage::show_guide(bool dark) {
    _guide->setText(build_top_page_html(dark));
    // The page's own ground: its rows of light or dark text stay readable whatever the
    // window's palette.
    _guide->setStyleSheet(
        QStringLiteral("QLabel#lbl_top_guide { background-color: %1; }").arg(top_page_background(dark)));
}

}  // namespace korvane
