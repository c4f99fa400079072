#include "algdb/alg_top_page_guide.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <initializer_list>
#include <utility>

namespace korvane {

namespace {

// Notation colours, the same in both themes.
const QColor COL_R("#FF6B6B"), COL_L("#FFA726"), COL_U("#FFEE58"), COL_D("#EEEEEE"), COL_F("#66BB6A"),
    COL_B("#42A5F5"), COL_SLICE("#CE93D8"), COL_ROT("#90A4AE");

struct Palette {
    QString text, section, method, zebra, rule, caption;
};

Palette palette(bool dark) {
    if (dark) return {"#DDD", "#4FC3F7", "#81D4FA", "#2A2A2A", "#555", "#999"};
    return {"#333", "#1976D2", "#42A5F5", "#F5F5F5", "#CCC", "#777"};
}

QColor ink(bool dark) { return dark ? QColor("#DDD") : QColor("#333"); }

void lettered_square(QPainter& p, const QRectF& r, const QColor& fill, const QString& letter) {
    p.setPen(QPen(QColor("#222"), 1.5));
    p.setBrush(fill);
    p.drawRect(r);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(18);
    p.setFont(f);
    p.setPen(QColor("#222"));
    p.drawText(r, Qt::AlignCenter, letter);
}

// A clockwise arrow round the middle of a square.
void clockwise_arrow(QPainter& p, const QRectF& r) {
    const QRectF arc = r.adjusted(9, 9, -9, -9);
    p.setPen(QPen(QColor("#222"), 2));
    p.setBrush(Qt::NoBrush);
    p.drawArc(arc, 120 * 16, -270 * 16);
    // Arrow head at the end of the arc (at 210 degrees, going clockwise).
    const QPointF tip(arc.center().x() - arc.width() / 2 * 0.866, arc.center().y() + arc.height() / 2 * 0.5);
    p.setBrush(QColor("#222"));
    p.drawPolygon(QPolygonF({tip + QPointF(-5, -4), tip + QPointF(5, -3), tip + QPointF(0, -11)}));
}

void draw_cube(QPainter& p, bool dark) {
    const double s = 50;
    const auto at = [s](double col, double row) { return QRectF(10 + col * s, 5 + row * s, s, s); };
    // The net as a cross: U above F, L F R B in a row, D below F.
    lettered_square(p, at(1, 0), COL_U, "U");
    lettered_square(p, at(0, 1), COL_L, "L");
    lettered_square(p, at(1, 1), COL_F, "F");
    lettered_square(p, at(2, 1), COL_R, "R");
    lettered_square(p, at(3, 1), COL_B, "B");
    lettered_square(p, at(1, 2), COL_D, "D");
    clockwise_arrow(p, at(2, 1));
    clockwise_arrow(p, at(1, 0));
    QFont f = p.font();
    f.setBold(false);
    f.setPixelSize(10);
    p.setFont(f);
    p.setPen(dark ? QColor("#999") : QColor("#777"));
    p.drawText(QRectF(114, 108, 100, 50), Qt::AlignLeft | Qt::TextWordWrap,
               QStringLiteral("面を正面から見て時計回り = 正方向"));
}

void triangle(QPainter& p, std::initializer_list<QPointF> pts, const QColor& fill, const QString& label) {
    QPolygonF poly;
    QPointF centre;
    for (const QPointF& pt : pts) {
        poly << pt;
        centre += pt;
    }
    centre /= static_cast<double>(poly.size());
    p.setPen(QPen(QColor("#222"), 1.5));
    p.setBrush(fill);
    p.drawPolygon(poly);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(14);
    p.setFont(f);
    p.setPen(QColor("#222"));
    p.drawText(QRectF(centre.x() - 12, centre.y() - 10, 24, 20), Qt::AlignCenter, label);
}

void draw_pyraminx(QPainter& p, bool dark) {
    const QPointF top(100, 12), left(40, 118), right(160, 118);
    triangle(p, {QPointF(10, 12), top, left}, COL_L, "L");
    triangle(p, {top, QPointF(190, 12), right}, COL_R, "R");
    triangle(p, {top, left, right}, COL_F, "F");
    triangle(p, {left, right, QPointF(100, 138)}, COL_D, "D");
    QFont f = p.font();
    f.setBold(false);
    f.setPixelSize(10);
    p.setFont(f);
    p.setPen(ink(dark));
    p.drawText(QRectF(105, 0, 60, 14), Qt::AlignLeft, QStringLiteral("U tip"));
    p.drawText(QRectF(150, 100, 50, 14), Qt::AlignRight, QStringLiteral("B tip"));
}

void draw_square1(QPainter& p, bool dark) {
    const auto layer = [&p](const QRectF& r, const QString& name) {
        p.setPen(QPen(QColor("#222"), 1.5));
        p.setBrush(COL_U);
        p.drawRect(r);
        p.setPen(QColor("#222"));
        p.drawText(r, Qt::AlignCenter, name);
    };
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(12);
    p.setFont(f);
    layer(QRectF(10, 8, 110, 34), QStringLiteral("Top"));
    layer(QRectF(10, 52, 110, 34), QStringLiteral("Bottom"));
    p.setPen(QPen(QColor("#C00"), 2, Qt::DashLine));
    p.drawLine(QPointF(65, 2), QPointF(65, 94));
    p.setPen(QColor("#C00"));
    p.drawText(QRectF(68, 0, 20, 14), Qt::AlignLeft, QStringLiteral("/"));
    f.setBold(false);
    f.setPixelSize(10);
    p.setFont(f);
    p.setPen(dark ? QColor("#999") : QColor("#777"));
    p.drawText(QRectF(124, 8, 56, 84), Qt::AlignLeft | Qt::TextWordWrap,
               QStringLiteral("(上,下) 30°単位\n/ = 右半分を反転"));
}

void draw_skewb(QPainter& p, bool dark) {
    const auto face = [&p](const QRectF& r, const QColor& fill, const QString& letter) {
        p.setPen(QPen(QColor("#222"), 1.5));
        p.setBrush(fill);
        p.drawRect(r);
        // A Skewb face is cut along its diagonals into a centre and four corners.
        const QPointF top((r.left() + r.right()) / 2, r.top()), right(r.right(), (r.top() + r.bottom()) / 2),
            bottom((r.left() + r.right()) / 2, r.bottom()), left(r.left(), (r.top() + r.bottom()) / 2);
        p.drawPolygon(QPolygonF({top, right, bottom, left}));
        p.setPen(QColor("#222"));
        p.drawText(r, Qt::AlignCenter, letter);
    };
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(12);
    p.setFont(f);
    face(QRectF(50, 4, 44, 44), COL_U, "U");
    face(QRectF(6, 50, 44, 44), COL_L, "L");
    face(QRectF(50, 50, 44, 44), COL_F, "F");
    face(QRectF(94, 50, 44, 44), COL_R, "R");
    f.setBold(false);
    f.setPixelSize(10);
    p.setFont(f);
    p.setPen(dark ? QColor("#999") : QColor("#777"));
    p.drawText(QRectF(140, 4, 60, 112), Qt::AlignLeft | Qt::TextWordWrap, QStringLiteral("各回転は角を軸に3面を動かす"));
}

QString image_tag(GuideDiagram kind, bool dark) {
    const QImage image = guide_diagram(kind, dark);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("<p><img src=\"data:image/png;base64,%1\" width=\"%2\" height=\"%3\"></p>")
        .arg(QString::fromLatin1(png.toBase64()))
        .arg(image.width())
        .arg(image.height());
}

QString sym(const QString& text, const QColor& color) {
    return QStringLiteral("<b style=\"color:%1\">%2</b>").arg(color.name(), text.toHtmlEscaped());
}

class Page {
public:
    explicit Page(bool dark) : _p(palette(dark)), _dark(dark) {}

    void section(const QString& title) {
        _html += QStringLiteral("<h3 style=\"color:%1\">%2</h3>").arg(_p.section, title.toHtmlEscaped());
    }
    void diagram(GuideDiagram kind) { _html += image_tag(kind, _dark); }
    void rule(bool strong = false) {
        _html += strong ? QStringLiteral("<hr style=\"border:0; border-top:2px solid %1; margin:16px 0;\">").arg(_p.rule)
                        : QStringLiteral("<hr style=\"border:0; border-top:1px solid %1; margin:12px 0;\">").arg(_p.rule);
    }
    // A table with a header row; each row's cells are HTML already.
    // A row of one cell is a sub-heading across the table.
    void table(const QStringList& header, const std::vector<QStringList>& rows) {
        _html += QStringLiteral(
                     "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\" "
                     "style=\"border-collapse:collapse; font-size:12px;\">");
        _html += QStringLiteral("<tr style=\"background:%1;\">").arg(_p.zebra);
        for (const QString& h : header)
            _html += QStringLiteral("<th align=\"left\" style=\"border-bottom:1px solid %1;\">%2</th>")
                         .arg(_p.rule, h.toHtmlEscaped());
        _html += QStringLiteral("</tr>");
        int i = 0;
        for (const QStringList& row : rows) {
            const bool zebra = i++ % 2 == 1;
            _html += zebra ? QStringLiteral("<tr style=\"background:%1;\">").arg(_p.zebra) : QStringLiteral("<tr>");
            if (row.size() == 1) {
                _html += QStringLiteral("<td colspan=\"%1\" style=\"color:%2;\"><b>%3</b></td>")
                             .arg(header.size())
                             .arg(_p.method, row.front());
            } else {
                for (int c = 0; c < row.size(); ++c) {
                    const bool remark = c == row.size() - 1 && header.size() == 3 && header.back() == QStringLiteral("補足");
                    _html += remark ? QStringLiteral("<td style=\"color:%1;\">%2</td>").arg(_p.caption, row[c])
                                    : QStringLiteral("<td>%1</td>").arg(row[c]);
                }
            }
            _html += QStringLiteral("</tr>");
        }
        _html += QStringLiteral("</table>");
    }
    void method(const QString& title, const QString& description, const QStringList& steps) {
        _html += QStringLiteral("<h4 style=\"color:%1\">%2</h4><p>%3</p>")
                     .arg(_p.method, title.toHtmlEscaped(), description.toHtmlEscaped());
        std::vector<QStringList> rows;
        int n = 1;
        for (const QString& s : steps) rows.push_back({QString::number(n++), s.toHtmlEscaped()});
        table({QStringLiteral("#"), QStringLiteral("ステップ")}, rows);
    }
    void heading2(const QString& title) {
        _html += QStringLiteral("<h2 style=\"color:%1\">%2</h2>").arg(_p.section, title.toHtmlEscaped());
    }
    void paragraph(const QString& text) { _html += QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped()); }

    QString html() const {
        return QStringLiteral(
                   "<div style=\"font-family:sans-serif; padding:8px; line-height:1.5; color:%1;\">%2</div>")
            .arg(_p.text, _html);
    }
    const Palette& colors() const { return _p; }

private:
    Palette _p;
    bool _dark;
    QString _html;
};

const QStringList NOTATION_HEADER = {QStringLiteral("記号"), QStringLiteral("動き"), QStringLiteral("補足")};

}  // namespace

QImage guide_diagram(GuideDiagram kind, bool dark) {
    QSize size;
    switch (kind) {
        case GuideDiagram::CUBE: size = {220, 170}; break;
        case GuideDiagram::PYRAMINX: size = {200, 140}; break;
        case GuideDiagram::SQUARE1: size = {180, 100}; break;
        case GuideDiagram::SKEWB: size = {200, 120}; break;
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    switch (kind) {
        case GuideDiagram::CUBE: draw_cube(p, dark); break;
        case GuideDiagram::PYRAMINX: draw_pyraminx(p, dark); break;
        case GuideDiagram::SQUARE1: draw_square1(p, dark); break;
        case GuideDiagram::SKEWB: draw_skewb(p, dark); break;
    }
    return image;
}

QString top_page_background(bool dark) { return dark ? QStringLiteral("#1E1E1E") : QStringLiteral("#FFFFFF"); }

QString build_top_page_html(bool dark) {
    Page page(dark);
    const QColor text(palette(dark).text);
    const QColor caption(palette(dark).caption);
    const auto s = [](const QString& t, const QColor& c) { return sym(t, c); };

    page.section(QStringLiteral("🧊 3x3 Cube Notation / キューブ回転記号"));
    page.diagram(GuideDiagram::CUBE);
    page.table(NOTATION_HEADER,
               {
                   {s("R / R' / R2", COL_R), "右面を時計回り / 反時計回り / 180°", "R' は逆回転"},
                   {s("L / L' / L2", COL_L), "左面を時計回り / 反時計回り / 180°", ""},
                   {s("U / U' / U2", COL_U), "上面を時計回り / 反時計回り / 180°", ""},
                   {s("D / D' / D2", COL_D), "下面を時計回り / 反時計回り / 180°", ""},
                   {s("F / F' / F2", COL_F), "前面を時計回り / 反時計回り / 180°", ""},
                   {s("B / B' / B2", COL_B), "後面を時計回り / 反時計回り / 180°", ""},
                   {s("M / M' / M2", COL_SLICE), "L と R の間の中層 (L と同じ向き)", ""},
                   {s("E / E'", COL_SLICE), "U と D の間の中層 (D と同じ向き)", ""},
                   {s("S / S'", COL_SLICE), "F と B の間の中層 (F と同じ向き)", ""},
                   {s("x / y / z", COL_ROT), "キューブ全体を R / U / F の向きに持ち替え", "持ち替え"},
                   {s("r / u / f ...", COL_R), "外側2層を同時に回す", "r = R + M'"},
                   {s("Rw / Uw / Fw ...", COL_R), "r と同じ (2層回し)", "3Rw は3層"},
                   {s("2R / 3R", COL_SLICE), "N 番目の層だけを回す", "4x4 以上"},
                   {s("m / e / s", COL_SLICE), "中層すべてを回す", "4x4 で2層、5x5 で3層"},
               });
    page.rule();

    page.section(QStringLiteral("🔶 Pyraminx Notation / ピラミンクス回転記号"));
    page.diagram(GuideDiagram::PYRAMINX);
    page.table(NOTATION_HEADER,
               {
                   {s("R / R'", COL_R), "右の頂点側の層を時計回り / 反時計回り", ""},
                   {s("U / U'", COL_U), "上の頂点側の層を時計回り / 反時計回り", ""},
                   {s("L / L'", COL_L), "左の頂点側の層を時計回り / 反時計回り", ""},
                   {s("B / B'", COL_B), "後ろの頂点側の層を時計回り / 反時計回り", ""},
                   {s("u / l / r / b", COL_SLICE), "先端 (ティップ) だけを回す", ""},
                   {s("[u] / [r] / [l] / [b]", COL_ROT), "その頂点を軸にパズル全体を持ち替え", "持ち替え"},
               });
    page.rule();

    page.section(QStringLiteral("🔲 Square-1 Notation / スクエアワン回転記号"));
    page.diagram(GuideDiagram::SQUARE1);
    page.table(NOTATION_HEADER,
               {
                   {s("(top, bottom)", COL_U), "上層を top × 30°、下層を bottom × 30° 回す", "例: (1,0)"},
                   {s("/", QColor("#C00")), "スライス: 右半分を 180° 回す", ""},
                   {s("(3,-3)", caption), "上層 90° 時計回り、下層 90° 反時計回り", "3 = 90°、6 = 180°"},
               });
    page.rule();

    page.section(QStringLiteral("🔷 Skewb Notation / スキューブ回転記号"));
    page.diagram(GuideDiagram::SKEWB);
    page.table({QStringLiteral("WCA (FCN)"), QStringLiteral("Sarah式"), QStringLiteral("動き")},
               {
                   {s("R", text), "—", "右上の角 (URF 側) を軸に回す"},
                   {s("U", text), "—", "上後ろの角を軸に回す"},
                   {s("L", text), "—", "左上の角を軸に回す"},
                   {s("B", text), "—", "後ろ下の角を軸に回す"},
                   {"Sarah's Notation (当DB推奨):"},
                   {"—", s("F / R / L / B", text), "上の角 UFR / UBR / UFL / UBL を軸に回す"},
                   {"—", s("f / r / l / b", text), "下の角 DFR / DBR / DFL / DBL を軸に回す"},
                   {"Sarah式ショートハンド (よく使う複合手):"},
                   {"—", s("S = r' R r R'", text), "スレッジハンマー"},
                   {"—", s("H = R r' R' r", text), "ヘッジスラマー (S の逆手順)"},
                   {"—", s("x / y / z", text), "パズル全体の持ち替え"},
               });
    page.rule(true);

    page.heading2(QStringLiteral("📖 Solving Methods Guide / 解法ガイド"));
    page.method(QStringLiteral("🧊 CFOP (3x3 初級～中級)"), QStringLiteral("最も広く使われている解法。4つのステップで揃える。"),
                {QStringLiteral("Cross: 底面の十字を作る"), QStringLiteral("F2L: 1・2層目のペアを入れる"),
                 QStringLiteral("OLL (57 patterns): 上面の向きを揃える"),
                 QStringLiteral("PLL (21 patterns): 上面の位置を揃える")});
    page.method(QStringLiteral("🧊 Roux (3x3 中級)"), QStringLiteral("ブロックを作り、M 列で仕上げる少ない手数の解法。"),
                {QStringLiteral("First Block: 左に 1x2x3 ブロック"), QStringLiteral("Second Block: 右に 1x2x3 ブロック"),
                 QStringLiteral("CMLL (42 patterns): 上の角を揃える"), QStringLiteral("LSE: 残り6エッジを揃える")});
    page.method(QStringLiteral("🧊 Ortega (2x2 初級)"), QStringLiteral("2x2 の定番。面を作ってから両層を一度に揃える。"),
                {QStringLiteral("First Face: 1面を作る"), QStringLiteral("OLL (7 patterns): 反対の面を揃える"),
                 QStringLiteral("PBL (5 patterns): 両層の位置を揃える")});
    page.method(QStringLiteral("🔶 Layer by Layer (Pyraminx 初級)"), QStringLiteral("先端を合わせ、層ごとに揃える。"),
                {QStringLiteral("Tips: 先端を合わせる"), QStringLiteral("First Layer: 1層目を作る"),
                 QStringLiteral("Last Layer (4 patterns): 残りを揃える")});
    page.method(QStringLiteral("🔲 Vandenbergh (Square-1)"), QStringLiteral("形を戻してから色を揃える標準的な解法。"),
                {QStringLiteral("Cubeshape: 立方体の形に戻す"), QStringLiteral("CO: 角の向きを揃える"),
                 QStringLiteral("EP: エッジの位置を揃える"), QStringLiteral("CP: 角の位置を揃える"),
                 QStringLiteral("Parity: パリティを解消する")});
    page.method(QStringLiteral("🔷 Sarah Method (Skewb)"),
                QStringLiteral("覚える手順が少なく、初心者に向いた解法。"),
                {QStringLiteral("First Face: 1面を作る"),
                 QStringLiteral("Opposite Face (4 cases: Sune, Anti-Sune, Pi, H): 反対の面を揃える"),
                 QStringLiteral("PBL: 両層の位置を揃える")});
    page.rule();

    page.section(QStringLiteral("🏆 Advanced Methods / 上級メソッド"));
    page.paragraph(QStringLiteral("ツリーには ZB Method、COLL、Winter Variation などの上級手順も収録されています。"));
    page.paragraph(QStringLiteral("カテゴリを選ぶと手順が一覧表示され、ダブルクリックで 3D キューブ上に再生できます。"));
    page.paragraph(QStringLiteral("手順は追加でき、「🎨 Color」ボタンで一手ごとに色を付けられます。"));
    page.paragraph(QStringLiteral("「⬆ Up / ⬇ Down」ボタンで並び順を変えられます。"));
    return page.html();
}

}  // namespace korvane
