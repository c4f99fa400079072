// What every theme looks like, judged from the pixels of the whole window: each tab and
// sub-page is brought to the front as a user would, the window is grabbed, and its lists,
// tables, trees, scroll bars, thumbnails, indicators and disabled texts are measured.
// Set KORVANE_THEME_SHOTS to a folder to keep the grabs as PNG files.

#include "app/app_main_window.h"

#include "algdb/alg_thumbnail_widget.h"
#include "algdb/algorithm_database_tab.h"
#include "app/terms_of_service_dialog.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "graphic/replay_export_dialog.h"
#include "graphic/replay_import_dialog.h"
#include "online/room_dialogs.h"
#include "support/temp_dir.h"
#include "timer/custom_stats_dialog.h"
#include "tools/benchmark_dialog.h"
#include "tools/data_management_dialog.h"
#include "tools/rotation_debug_dialog.h"
#include "tools/settings_tab.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionSlider>
#include <QScrollArea>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace korvane {
namespace {

using test::TempDataDir;

// ---- colour measures (WCAG relative luminance and contrast ratio)

double channel(int v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& c) {
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Mid-grey (CIE L* 50): a dark theme's surfaces lie below it, the light theme's above.
constexpr double MID_LUMINANCE = 0.184;

bool is_dark(const QColor& c) { return luminance(c) < MID_LUMINANCE; }

QString hex(const QColor& c) { return c.name(); }

// The most frequent colour of area in image.
QColor dominant_colour(const QImage& image, const QRect& area) {
    std::map<QRgb, int> counts;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb best = 0;
    int most = -1;
    for (const auto& [rgb, n] : counts)
        if (n > most) best = rgb, most = n;
    return QColor::fromRgb(best);
}

// The most frequent colour of area outside hole; of all of area when the hole covers it.
QColor dominant_colour_outside(const QImage& image, const QRect& area, const QRect& hole) {
    std::map<QRgb, int> counts;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (!hole.contains(x, y)) ++counts[image.pixel(x, y) | 0xff000000u];
    if (counts.empty()) return dominant_colour(image, area);
    QRgb best = 0;
    int most = -1;
    for (const auto& [rgb, n] : counts)
        if (n > most) best = rgb, most = n;
    return QColor::fromRgb(best);
}

// The highest contrast of any pixel of area against background.
double ink(const QImage& image, const QRect& area, const QColor& background) {
    double best = 1.0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) best = std::max(best, contrast(image.pixelColor(x, y), background));
    return best;
}

// The object names from the window down to w, for the messages.
std::string where(const QWidget* w) {
    QStringList names;
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        QString name = p->objectName();
        if (name.isEmpty()) name = QString::fromLatin1(p->metaObject()->className());
        names.prepend(name);
        if (p->isWindow()) break;
    }
    return names.join(QLatin1Char('/')).toStdString();
}

// ---- bringing a widget to the front

// A page of a stack, outermost first: what must be current for a widget to be seen.
struct PageChoice {
    QStackedWidget* stack;
    QWidget* page;
    bool operator<(const PageChoice& o) const { return std::tie(stack, page) < std::tie(o.stack, o.page); }
};
using PageChain = std::vector<PageChoice>;

PageChain pages_holding(QWidget* w) {
    PageChain chain;
    for (QWidget* child = w; child && !child->isWindow(); child = child->parentWidget())
        if (auto* stack = qobject_cast<QStackedWidget*>(child->parentWidget()))
            if (stack->indexOf(child) >= 0) chain.insert(chain.begin(), PageChoice{stack, child});
    return chain;
}

// Makes every page of chain current: through the tab widget when the stack is one's, so
// that the tab hears it is shown.
void bring_forward(const PageChain& chain) {
    for (const PageChoice& c : chain) {
        if (auto* tabs = qobject_cast<QTabWidget*>(c.stack->parentWidget()))
            tabs->setCurrentWidget(c.page);
        else
            c.stack->setCurrentWidget(c.page);
    }
    QApplication::processEvents();
}

bool is_current(const PageChain& chain) {
    return std::all_of(chain.begin(), chain.end(), [](const PageChoice& c) { return c.stack->currentWidget() == c.page; });
}

std::string chain_name(const PageChain& chain) {
    std::string name;
    for (const PageChoice& c : chain) {
        QString page = c.page->objectName();
        if (auto* tabs = qobject_cast<QTabWidget*>(c.stack->parentWidget()))
            page = QStringLiteral("%1%2").arg(tabs->objectName()).arg(tabs->indexOf(c.page));
        if (page.isEmpty()) page = QStringLiteral("page%1").arg(c.stack->indexOf(c.page));
        name += (name.empty() ? "" : "-") + page.toStdString();
    }
    return name.empty() ? std::string("top") : name;
}

// ---- the checks

struct Faults {
    std::vector<std::string> lines;
    void add(const std::string& line) { lines.push_back(line); }
};

// A surface that paints its own background (a list, a table, a tree, a header, a scroll
// bar, a thumbnail), judged from its own grab so that a hidden one counts too: it shows
// as it is drawn whenever it appears.
void check_surface(QWidget* w, const QRect& area, bool dark, const char* kind, Faults& faults) {
    const QImage image = w->grab().toImage();
    if (image.isNull() || area.width() < 2 || area.height() < 2) return;
    const QColor background = dominant_colour(image, area);
    if (is_dark(background) != dark)
        faults.add(std::string(kind) + " " + where(w) + " background " + hex(background).toStdString());
}

// A scroll bar that its scroll area keeps off (a header's, a field's that wraps).
bool never_shown(QScrollBar* bar) {
    for (QWidget* p = bar->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QAbstractScrollArea*>(p)) {
            if (area->horizontalScrollBar() == bar) return area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
            if (area->verticalScrollBar() == bar) return area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff;
        }
    return false;
}

QRect scroll_bar_part(QScrollBar* bar, QStyle::SubControl part) {
    QStyleOptionSlider option;
    option.initFrom(bar);
    option.orientation = bar->orientation();
    if (bar->orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
    option.minimum = bar->minimum();
    option.maximum = bar->maximum();
    option.sliderPosition = bar->sliderPosition();
    option.sliderValue = bar->value();
    option.singleStep = bar->singleStep();
    option.pageStep = bar->pageStep();
    option.upsideDown = bar->invertedAppearance();
    option.subControls = QStyle::SC_All;
    return bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, part, bar);
}

void check_surfaces(QWidget* root, bool dark, Faults& faults) {
    for (QAbstractItemView* view : root->findChildren<QAbstractItemView*>()) {
        // A header hidden for good is never seen; a combo box's list belongs to its popup.
        auto* header = qobject_cast<QHeaderView*>(view);
        if (header && view->isHidden()) continue;
        QRect area = view->viewport()->geometry();
        // A header's captions may fill most of it; the strip along its edge is background.
        if (header && header->orientation() == Qt::Horizontal) area.setHeight(std::min(area.height(), 4)), area.translate(0, 1);
        if (header && header->orientation() == Qt::Vertical) area.setWidth(std::min(area.width(), 4)), area.translate(1, 0);
        check_surface(view, area, dark, header ? "header" : "view", faults);
    }
    for (QScrollBar* bar : root->findChildren<QScrollBar*>()) {
        if (never_shown(bar)) continue;
        const QImage image = bar->grab().toImage();
        if (image.isNull()) continue;
        // The groove around the slider; a bar without room to slide shows none.
        const QRect groove_rect = scroll_bar_part(bar, QStyle::SC_ScrollBarGroove);
        const QRect slider = scroll_bar_part(bar, QStyle::SC_ScrollBarSlider);
        if (groove_rect.width() * groove_rect.height() - slider.intersected(groove_rect).width() *
                                                             slider.intersected(groove_rect).height() < 16)
            continue;
        const QColor groove = dominant_colour_outside(image, groove_rect, slider);
        if (is_dark(groove) != dark)
            faults.add("scroll bar " + where(bar) + " groove " + hex(groove).toStdString());
    }
    for (AlgThumbnailWidget* thumb : root->findChildren<AlgThumbnailWidget*>()) {
        check_surface(thumb, thumb->rect(), dark, "thumbnail", faults);
        const QImage picture = thumb->icon_label()->pixmap().toImage();
        if (!picture.isNull() && is_dark(dominant_colour(picture, picture.rect())) != dark)
            faults.add("thumbnail picture " + where(thumb) + " background " +
                       hex(dominant_colour(picture, picture.rect())).toStdString());
    }
}

QStyleOptionButton button_option(QAbstractButton* button, bool checked) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    option.state |= checked ? QStyle::State_On : QStyle::State_Off;
    return option;
}

// Whether all of rect (w's coordinates) is on screen, not scrolled away or cut by a parent.
bool fully_shown(QWidget* w, const QRect& rect) {
    return w->isVisible() && QRegion(rect).subtracted(w->visibleRegion()).isEmpty();
}

// Scrolls the scroll areas around w so that it comes into view, as a user would.
void scroll_into_view(QWidget* w) {
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p)) area->ensureWidgetVisible(w, 0, 0);
    QApplication::processEvents();
}

QRect indicator_rect(QAbstractButton* box) {
    const bool radio = qobject_cast<QRadioButton*>(box) != nullptr;
    const QStyleOptionButton option = button_option(box, false);
    return box->style()->subElementRect(radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option,
                                        box);
}

// The unticked box or ring of a check box or radio button against the background it is
// drawn on: an edge's worth of its pixels reaches 3:1.
void check_indicator(const QImage& shot, QWidget* top, QAbstractButton* box, Faults& faults) {
    const bool radio = qobject_cast<QRadioButton*>(box) != nullptr;
    const QRect indicator = indicator_rect(box);
    const QPoint offset = box->mapTo(top, QPoint(0, 0));
    const QColor background = dominant_colour_outside(shot, box->rect().translated(offset), indicator.translated(offset));
    const QRect area = indicator.translated(offset);
    int visible = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (shot.rect().contains(x, y) && contrast(shot.pixelColor(x, y), background) >= 3.0) ++visible;
    if (visible < indicator.width())
        faults.add(std::string(radio ? "radio button " : "check box ") + where(box) + " unticked indicator on " +
                   hex(background).toStdString() + ": " + std::to_string(visible) + " pixels reach 3:1");
}

// Where a widget's text is drawn, in its own coordinates.
QRect text_area(QWidget* w) {
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        const QStyleOptionButton option = button_option(button, button->isChecked());
        if (qobject_cast<QCheckBox*>(w)) return w->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, w);
        if (qobject_cast<QRadioButton*>(w)) return w->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, w);
        // Inside the push button's frame.
        return w->rect().adjusted(3, 3, -3, -3);
    }
    return w->contentsRect();
}

bool shows_text(QWidget* w) {
    if (auto* button = qobject_cast<QAbstractButton*>(w)) return !button->text().trimmed().isEmpty();
    if (auto* label = qobject_cast<QLabel*>(w)) return !label->text().trimmed().isEmpty();
    return false;
}

// Every widget of the window that is seen, with its texts, and the check boxes and radio
// buttons, grouped by the pages that must be current for them to be seen.
struct SeenWidgets {
    std::vector<QAbstractButton*> indicators;
    std::vector<QWidget*> disabled;
    std::vector<QPushButton*> buttons;
};

std::map<PageChain, SeenWidgets> group_by_page(QWidget* top) {
    std::map<PageChain, SeenWidgets> groups;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (w->window() != top) continue;
        if (auto* button = qobject_cast<QPushButton*>(w); button && !button->text().isEmpty())
            groups[pages_holding(w)].buttons.push_back(button);
        const bool indicator = qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w);
        // Disabled by its own call, not by a disabled parent, so that it can be enabled for a
        // moment to compare.
        const bool disabled = w->testAttribute(Qt::WA_Disabled) && w->parentWidget() && w->parentWidget()->isEnabled() &&
                              shows_text(w);
        if (!indicator && !disabled) continue;
        SeenWidgets& group = groups[pages_holding(w)];
        if (indicator) group.indicators.push_back(static_cast<QAbstractButton*>(w));
        if (disabled) group.disabled.push_back(w);
    }
    return groups;
}

// Grabs top with every check box of boxes unticked for the moment (their signals and their
// groups' signals held back), then ticks back the ones that were.
QImage grab_unticked(QWidget* top, const std::vector<QAbstractButton*>& boxes) {
    std::vector<QAbstractButton*> ticked;
    std::vector<std::unique_ptr<QSignalBlocker>> blockers;
    for (QAbstractButton* box : boxes) {
        if (!box->isChecked() || qobject_cast<QRadioButton*>(box)) continue;
        blockers.push_back(std::make_unique<QSignalBlocker>(box));
        if (box->group()) blockers.push_back(std::make_unique<QSignalBlocker>(box->group()));
        box->setChecked(false);
        if (!box->isChecked()) ticked.push_back(box);
    }
    QApplication::processEvents();
    const QImage shot = top->grab().toImage();
    for (QAbstractButton* box : ticked) box->setChecked(true);
    return shot;
}

// Disabled texts against the same widgets enabled for a moment: the disabled ones reach a
// lower contrast with their background.
void check_disabled(QWidget* top, const std::vector<QWidget*>& seen, Faults& faults) {
    if (seen.empty()) return;
    auto measure = [&](const QImage& shot, QWidget* w) {
        const QRect area = text_area(w).translated(w->mapTo(top, QPoint(0, 0)));
        return ink(shot, area, dominant_colour(shot, area));
    };
    const QImage shot = top->grab().toImage();
    std::vector<double> dim;
    for (QWidget* w : seen) dim.push_back(measure(shot, w));
    for (QWidget* w : seen) w->setEnabled(true);
    QApplication::processEvents();
    const QImage lit = top->grab().toImage();
    for (QWidget* w : seen) w->setEnabled(false);
    QApplication::processEvents();
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const double bright = measure(lit, seen[i]);
        if (!(dim[i] < bright * 0.8))
            faults.add("disabled " + where(seen[i]) + " text contrast " + std::to_string(dim[i]) + " against " +
                       std::to_string(bright) + " enabled");
    }
}

void save_shot(const QImage& shot, const std::string& theme, const std::string& name) {
    const QByteArray folder = qgetenv("KORVANE_THEME_SHOTS");
    if (folder.isEmpty()) return;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    shot.save(QDir(QString::fromLocal8Bit(folder)).filePath(QString::fromStdString(theme + "_" + name + ".png")));
}

// Every page of top in turn: the ones already in front first, so that what is on screen
// when the theme changes is judged before anything else is shown.
void check_window(QWidget* top, const std::string& theme, const std::string& label, Faults& faults) {
    const bool dark = theme != "light";
    check_surfaces(top, dark, faults);
    std::vector<std::pair<PageChain, SeenWidgets>> groups;
    for (auto& entry : group_by_page(top)) groups.push_back(entry);
    std::stable_partition(groups.begin(), groups.end(), [](const auto& g) { return is_current(g.first); });
    std::set<PageChain> shot_taken;
    for (const auto& [chain, seen] : groups) {
        bring_forward(chain);
        const QImage shot = grab_unticked(top, seen.indicators);
        if (shot_taken.insert(chain).second) save_shot(shot, theme, label + "_" + chain_name(chain));
        // What is on screen now is judged from this grab; the rest after scrolling to it.
        std::vector<QAbstractButton*> later;
        for (QAbstractButton* box : seen.indicators) {
            // A disabled box may be fainter: it takes no input.
            if (!box->isVisible() || !box->isEnabled() || (qobject_cast<QRadioButton*>(box) && box->isChecked()))
                continue;
            if (fully_shown(box, box->rect()))
                check_indicator(shot, top, box, faults);
            else
                later.push_back(box);
        }
        for (QAbstractButton* box : later) {
            scroll_into_view(box);
            if (fully_shown(box, box->rect())) check_indicator(grab_unticked(top, {box}), top, box, faults);
        }
        // A push button in view is wide enough for its text (its frame takes two pixels a side).
        for (QPushButton* button : seen.buttons) {
            if (!button->isVisible() || !fully_shown(button, button->rect())) continue;
            const int needed = button->fontMetrics().horizontalAdvance(button->text()) + 4;
            if (button->width() < needed)
                faults.add("button " + where(button) + " \"" + button->text().toStdString() + "\" is " +
                           std::to_string(button->width()) + " px wide for a text of " + std::to_string(needed));
        }
        std::vector<QWidget*> now, scrolled;
        for (QWidget* w : seen.disabled)
            if (w->isVisible()) (fully_shown(w, w->rect()) ? now : scrolled).push_back(w);
        check_disabled(top, now, faults);
        for (QWidget* w : scrolled) {
            scroll_into_view(w);
            if (fully_shown(w, w->rect())) check_disabled(top, {w}, faults);
        }
    }
}

// The pixels of top that the screen shows and that differ from what its widgets draw now.
int stale_pixels(QWidget* top) {
    const QImage on_screen =
        top->screen()->grabWindow(top->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage drawn = top->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (on_screen.size() != drawn.size()) return drawn.width() * drawn.height();
    int stale = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) stale += on_screen.pixel(x, y) != drawn.pixel(x, y);
    return stale;
}

// Each main tab brought to the front: the screen shows it as its widgets draw it, in the
// theme, at first sight (a part painted before the theme was in force and never again would
// differ). The pages are kept as screenshots.
void check_main_tabs_on_screen(AppMainWindow& w, const std::string& theme, const std::string& label, Faults& faults) {
    for (int i = 0; i < w.tabs->count(); ++i) {
        w.tabs->setCurrentIndex(i);
        QApplication::processEvents();
        const int stale = stale_pixels(&w);
        if (stale > w.width() * w.height() / 100)
            faults.add("main tab " + std::to_string(i) + ": " + std::to_string(stale) +
                       " pixels on screen differ from the drawing");
        save_shot(w.grab().toImage(), theme, label + "_main" + std::to_string(i));
    }
}

constexpr const char* THEMES[] = {"dark", "light", "ocean_blue", "forest_green", "midnight_purple"};

class ThemeLook : public testing::Test {
protected:
    void SetUp() override {
        TranslationManager::set_language("ja");
        SettingsManager::reset_instance_for_tests(_dir.file(QStringLiteral("data/app_settings.json")));
    }
    void TearDown() override {
        _window.reset();
        SettingsManager::clear_instance_for_tests();
    }

    static void set_theme_setting(const std::string& theme) {
        SettingsManager::instance().theme_name = theme;
        SettingsManager::instance().dark_mode = theme != "light";
    }

    // The window with the algorithm tab added as the switch would add it, showing a cube
    // case, and a special-puzzle case in a second tab of its own.
    AppMainWindow& make_window(const QSize& size = QSize(1200, 800)) {
        _window = std::make_unique<AppMainWindow>();
        AppMainWindow& w = *_window;
        if (!w.tab_database) {
            for (const char* name : {"cube", "special"}) {
                auto* tab = new AlgorithmDatabaseTab(w.db_algdb.get());
                tab->setObjectName(QStringLiteral("tab_database_%1").arg(QString::fromLatin1(name)));
                w.add_main_tab(tab, "tab_database", false);
                _database_tabs.push_back(tab);
            }
            // Built after the window applied its theme, as a tab the switch builds is not.
            w._apply_theme();
        }
        w.resize(size);
        w.show();
        QApplication::processEvents();
        const char* cases[][3] = {{"3x3", "CFOP", "pll"}, {"skewb", "SarahAdv", "skewb_oll"}};
        for (std::size_t i = 0; i < _database_tabs.size(); ++i) {
            w.tabs->setCurrentWidget(_database_tabs[i]);
            QApplication::processEvents();
            _database_tabs[i]->_on_category_selected(QString::fromLatin1(cases[i][0]), QString::fromLatin1(cases[i][1]),
                                                     QString::fromLatin1(cases[i][2]));
            QApplication::processEvents();
        }
        w.tabs->setCurrentIndex(0);
        QApplication::processEvents();
        return w;
    }

    // The dialogs of the menus and tabs, each shown beside the window for a moment.
    void check_dialogs(AppMainWindow& w, const std::string& theme, Faults& faults) {
        std::vector<std::pair<std::string, std::function<QDialog*()>>> dialogs = {
            {"benchmark", [&w] { return new BenchmarkDialog(w.db_timer.get(), &w); }},
            {"data_management", [&w] { return new DataManagementDialog(w.db_timer.get(), &w); }},
            {"rotation_debug", [&w] { return new RotationDebugDialog(&w); }},
            {"terms", [&w] { return new TermsOfServiceDialog(&w, false); }},
            {"custom_stats", [&w] { return new CustomStatsDialog(&w); }},
            {"replay_export", [&w] { return new ReplayExportDialog(*w.db_replay, &w); }},
            {"replay_import", [&w] { return new ReplayImportDialog(&w); }},
            {"create_room", [&w] { return new CreateRoomDialog(QStringLiteral("me"), &w); }},
            {"random_match", [&w] { return new RandomMatchDialog(&w); }},
        };
        for (const auto& [name, make] : dialogs) {
            SCOPED_TRACE(name);
            std::unique_ptr<QDialog> dialog(make());
            dialog->setObjectName(QString::fromStdString(name));
            dialog->show();
            QApplication::processEvents();
            check_window(dialog.get(), theme, "dialog_" + name, faults);
            dialog->close();
        }
    }

    void check_everything(AppMainWindow& w, const std::string& theme, const std::string& label) {
        Faults faults;
        check_main_tabs_on_screen(w, theme, label, faults);
        check_window(&w, theme, label, faults);
        check_dialogs(w, theme, faults);
        for (const std::string& line : faults.lines) ADD_FAILURE() << theme << " (" << label << "): " << line;
    }

    TempDataDir _dir;
    std::unique_ptr<AppMainWindow> _window;
    std::vector<AlgorithmDatabaseTab*> _database_tabs;
};

TEST_F(ThemeLook, every_theme_at_start) {
    for (const char* theme : THEMES) {
        SCOPED_TRACE(theme);
        set_theme_setting(theme);
        _database_tabs.clear();
        AppMainWindow& w = make_window();
        check_everything(w, theme, "start");
        _window.reset();
    }
}

// Changed through the Settings tab's buttons while it is in front, in an order that passes
// from light to a coloured theme, between coloured themes and back to dark.
TEST_F(ThemeLook, every_theme_after_a_change) {
    set_theme_setting("light");
    AppMainWindow& w = make_window(QSize(1400, 860));
    for (const char* theme : {"ocean_blue", "dark", "light", "forest_green", "midnight_purple", "dark"}) {
        SCOPED_TRACE(theme);
        w.tabs->setCurrentWidget(w.tab_settings);
        QApplication::processEvents();
        auto* button = w.tab_settings->findChild<QAbstractButton*>(QStringLiteral("radio_theme_%1").arg(QString::fromLatin1(theme)));
        ASSERT_NE(button, nullptr);
        button->click();
        QApplication::processEvents();
        ASSERT_EQ(SettingsManager::instance().theme_name, theme);
        // What the screen shows right after the change is what the widgets now draw: the page
        // in front is painted again in the new theme, not when it is next shown.
        const int stale = stale_pixels(&w);
        EXPECT_LT(stale, w.width() * w.height() / 100) << stale << " pixels on screen differ from the drawing";
        check_everything(w, theme, "changed");
    }
}

}  // namespace
}  // namespace korvane
