#include "view3d/puzzle_geometry.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>

namespace korvane {

namespace {

constexpr double MIDDLE_SPAN = 0.01;
constexpr double CAP_PULL_IN = 0.98;
constexpr double FLAT_SPAN = 0.01;
constexpr double AWAY_FROM_MIDDLE = 0.1;
constexpr double MIDDLE_SIDE_DEPTH_BONUS = 0.15;

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

Vec3 mean_point(const std::vector<Vec3>& points) {
    Vec3 sum;
    for (const Vec3& p : points) {
        sum.x += p.x;
        sum.y += p.y;
        sum.z += p.z;
    }
    const double n = points.empty() ? 1.0 : static_cast<double>(points.size());
    return {sum.x / n, sum.y / n, sum.z / n};
}

RenderFace cap_of(const std::vector<Vec3>& edge) {
    RenderFace cap;
    cap.color = DARK_FACE_COLOR;
    double mean_y = 0.0;
    for (const Vec3& v : edge) {
        cap.vertices.push_back({v.x * CAP_PULL_IN, v.y, v.z * CAP_PULL_IN});
        mean_y += v.y;
    }
    if (!edge.empty()) mean_y /= static_cast<double>(edge.size());
    cap.vertices.push_back({0.0, mean_y, 0.0});
    return cap;
}

// Dark, not generated, flat and well above or below the middle: the Square-1's own
// horizontal inner faces, pulled in so that they never poke out past the stickers.
bool is_flat_inner_face(const RenderFace& face) {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const Vec3& v : face.vertices) {
        lo = std::min(lo, v.y);
        hi = std::max(hi, v.y);
    }
    return hi - lo < FLAT_SPAN && std::abs(face.vertices.front().y) > AWAY_FROM_MIDDLE;
}

struct Candidate {
    const RenderFace* face;
    bool generated;
    // Index into the caller's faces: the face itself, or the sticker a cap closes.
    std::size_t source;
};

using Point = std::array<double, 2>;

// A face of the repaint with what ordering needs: its plane after the view
// rotation (normal . p + plane_d = 0, model units) and its screen box.
struct Placed {
    PuzzleDrawFace face;
    Vec3 normal;
    double plane_d = 0.0;
    double min_x = 0.0;
    double max_x = 0.0;
    double min_y = 0.0;
    double max_y = 0.0;
    bool convex = false;
};

// Newell's normal: exact for a planar polygon, whatever its winding.
Vec3 polygon_normal(const std::vector<Vec3>& v) {
    Vec3 n;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const Vec3& a = v[i];
        const Vec3& b = v[(i + 1) % v.size()];
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

double cross(const Point& o, const Point& a, const Point& b) {
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0]);
}

double signed_area(const std::vector<Point>& p) {
    double twice = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const Point& a = p[i];
        const Point& b = p[(i + 1) % p.size()];
        twice += a[0] * b[1] - b[0] * a[1];
    }
    return twice / 2.0;
}

bool is_convex(const std::vector<Point>& p) {
    int sign = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const double c = cross(p[i], p[(i + 1) % p.size()], p[(i + 2) % p.size()]);
        if (std::abs(c) < 1e-9) continue;
        const int s = c > 0 ? 1 : -1;
        if (sign != 0 && s != sign) return false;
        sign = s;
    }
    return true;
}

// Sutherland-Hodgman: subject cut down to the part inside the convex polygon clip.
std::vector<Point> clip_to_convex(std::vector<Point> subject, const std::vector<Point>& clip) {
    const double orientation = signed_area(clip) >= 0.0 ? 1.0 : -1.0;
    std::vector<Point> next;
    for (std::size_t e = 0; e < clip.size() && !subject.empty(); ++e) {
        const Point& a = clip[e];
        const Point& b = clip[(e + 1) % clip.size()];
        next.clear();
        for (std::size_t i = 0; i < subject.size(); ++i) {
            const Point& s = subject[i];
            const Point& t = subject[(i + 1) % subject.size()];
            const double ds = orientation * cross(a, b, s);
            const double dt = orientation * cross(a, b, t);
            if (ds >= 0.0) next.push_back(s);
            if ((ds >= 0.0) != (dt >= 0.0)) {
                const double f = ds / (ds - dt);
                next.push_back({s[0] + (t[0] - s[0]) * f, s[1] + (t[1] - s[1]) * f});
            }
        }
        subject.swap(next);
    }
    return subject;
}

// Overlaps smaller than this (square pixels) are faces that only share an edge.
constexpr double MIN_OVERLAP_AREA = 0.25;
// Depths closer than this (model units) are one plane: the depth order stands.
constexpr double SAME_DEPTH = 1e-7;

struct Screen {
    double cx;
    double cy;
    double pixel_scale;
};

// The view-space depth of a face's plane under a screen point.
double depth_at(const Placed& f, const Point& p, const Screen& screen) {
    const double x = (p[0] - screen.cx) / screen.pixel_scale;
    const double y = (screen.cy - p[1]) / screen.pixel_scale;
    return -(f.normal.x * x + f.normal.y * y + f.plane_d) / f.normal.z;
}

// +1 when a lies in front of b where they overlap on the screen, -1 when behind,
// 0 when they do not overlap (or lie in one plane there).
int compare_where_overlapping(const Placed& a, const Placed& b, const Screen& screen) {
    if (a.max_x <= b.min_x || b.max_x <= a.min_x || a.max_y <= b.min_y || b.max_y <= a.min_y) return 0;
    if (std::abs(a.normal.z) < 1e-12 || std::abs(b.normal.z) < 1e-12) return 0;  // seen edge-on
    std::vector<Point> overlap;
    if (a.convex)
        overlap = clip_to_convex(b.face.points, a.face.points);
    else if (b.convex)
        overlap = clip_to_convex(a.face.points, b.face.points);
    else
        return 0;
    if (overlap.size() < 3 || std::abs(signed_area(overlap)) < MIN_OVERLAP_AREA) return 0;
    Point inside{0.0, 0.0};
    for (const Point& p : overlap) {
        inside[0] += p[0] / static_cast<double>(overlap.size());
        inside[1] += p[1] / static_cast<double>(overlap.size());
    }
    const double za = depth_at(a, inside, screen);
    const double zb = depth_at(b, inside, screen);
    if (za > zb + SAME_DEPTH) return 1;
    if (zb > za + SAME_DEPTH) return -1;
    return 0;
}

// The faces (already in depth order) reordered so that a face comes after every
// face it covers; among faces free to go, the depth order decides. A cycle of
// covering (faces that pierce each other) is broken at its first face in depth
// order.
std::vector<std::size_t> occlusion_order(const std::vector<Placed>& placed, const Screen& screen) {
    const std::size_t n = placed.size();
    std::vector<std::vector<std::size_t>> after(n);
    std::vector<int> waiting(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            const int c = compare_where_overlapping(placed[i], placed[j], screen);
            if (c > 0) {
                after[j].push_back(i);
                ++waiting[i];
            } else if (c < 0) {
                after[i].push_back(j);
                ++waiting[j];
            }
        }
    }
    std::vector<std::size_t> order;
    order.reserve(n);
    std::vector<char> done(n, 0);
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> ready;
    for (std::size_t i = 0; i < n; ++i)
        if (waiting[i] == 0) ready.push(i);
    std::size_t first_left = 0;
    while (order.size() < n) {
        std::size_t next;
        if (!ready.empty()) {
            next = ready.top();
            ready.pop();
            if (done[next]) continue;
        } else {
            while (done[first_left]) ++first_left;
            next = first_left;
        }
        done[next] = 1;
        order.push_back(next);
        for (std::size_t k : after[next])
            if (!done[k] && --waiting[k] == 0) ready.push(k);
    }
    return order;
}

}  // namespace

bool is_dark_color(std::string_view color) {
    for (std::string_view dark : {"#202020", "#000000", "#101010", "#303030"})
        if (equals_ignoring_case(color, dark)) return true;
    return false;
}

bool spans_middle(const RenderFace& face) {
    bool below = false;
    bool above = false;
    for (const Vec3& v : face.vertices) {
        below = below || v.y < -MIDDLE_SPAN;
        above = above || v.y > MIDDLE_SPAN;
    }
    return below && above;
}

std::array<RenderFace, 2> square1_caps(const RenderFace& side) {
    std::vector<Vec3> sorted = side.vertices;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Vec3& a, const Vec3& b) { return a.y > b.y; });
    const auto half = static_cast<std::ptrdiff_t>(sorted.size() / 2);
    const std::vector<Vec3> upper(sorted.begin(), sorted.begin() + half);
    const std::vector<Vec3> lower(sorted.begin() + half, sorted.end());
    return {cap_of(upper), cap_of(lower)};
}

RenderFace shrink_face(const RenderFace& face, double factor) {
    const Vec3 c = mean_point(face.vertices);
    RenderFace out;
    out.color = face.color;
    out.vertices.reserve(face.vertices.size());
    for (const Vec3& v : face.vertices)
        out.vertices.push_back({c.x + (v.x - c.x) * factor, c.y + (v.y - c.y) * factor, c.z + (v.z - c.z) * factor});
    return out;
}

std::vector<Vec3> face_piece_centres(const RigidPuzzleModel& model) {
    std::vector<Vec3> out;
    for (const RigidPiece& piece : model.pieces()) out.insert(out.end(), piece.faces_indices.size(), piece.center());
    return out;
}

std::vector<bool> faces_of_pieces(const RigidPuzzleModel& model, const std::vector<int>& pieces) {
    std::vector<bool> chosen(model.pieces().size(), false);
    for (int i : pieces)
        if (i >= 0 && static_cast<std::size_t>(i) < chosen.size()) chosen[static_cast<std::size_t>(i)] = true;
    std::vector<bool> out;
    for (std::size_t i = 0; i < model.pieces().size(); ++i)
        out.insert(out.end(), model.pieces()[i].faces_indices.size(), chosen[i]);
    return out;
}

bool turn_keeps_surface_closed(const RigidPuzzleModel& model, const MoveAnimation& turn) {
    std::vector<char> moving(model.pieces().size(), 0);
    for (int i : turn.affected_pieces)
        if (i >= 0 && static_cast<std::size_t>(i) < moving.size()) moving[static_cast<std::size_t>(i)] = 1;
    if (std::all_of(moving.begin(), moving.end(), [](char m) { return m != 0; })) return true;
    return model.puzzle_type() == "square1" && std::abs(turn.axis.y) > 0.999;
}

std::vector<PuzzleDrawFace> build_puzzle_draw_list(std::string_view puzzle_type, const std::vector<RenderFace>& faces,
                                                   double piece_gap, const ViewParams& view,
                                                   const std::vector<Vec3>* piece_centres, const FaceTurn* turn) {
    const bool square1 = puzzle_type == "square1";
    const bool skewb = puzzle_type == "skewb";
    if (turn && turn->moving.size() != faces.size()) turn = nullptr;
    if (piece_centres && piece_centres->size() != faces.size()) piece_centres = nullptr;

    // The model's faces first, then the generated caps after them. A cap is made
    // from its sticker as the piece stands and turns with it: made from the turned
    // sticker, it would stay closed at the vertical axis while its piece swings
    // away, and pierce the faces around it.
    std::vector<RenderFace> caps;
    std::vector<std::size_t> cap_source;
    if (square1) {
        for (std::size_t i = 0; i < faces.size(); ++i) {
            const RenderFace& f = faces[i];
            if (f.vertices.size() < 3 || is_dark_color(f.color) || !spans_middle(f)) continue;
            auto pair = square1_caps(f);
            caps.push_back(std::move(pair[0]));
            caps.push_back(std::move(pair[1]));
            cap_source.insert(cap_source.end(), 2, i);
        }
    }
    std::vector<Candidate> candidates;
    candidates.reserve(faces.size() + caps.size());
    for (std::size_t i = 0; i < faces.size(); ++i) candidates.push_back({&faces[i], false, i});
    for (std::size_t i = 0; i < caps.size(); ++i) candidates.push_back({&caps[i], true, cap_source[i]});

    const Mat3 rot = view_rotation(view.rot_x, view.rot_y);
    const Screen screen{view.width / 2.0, view.height / 2.0, std::min(view.width, view.height) / 3.5 * view.scale};

    std::vector<Placed> placed;
    placed.reserve(candidates.size());
    std::vector<Vec3> turned;
    for (const Candidate& c : candidates) {
        const RenderFace& model_face = *c.face;
        if (model_face.vertices.size() < 3) continue;
        const bool dark = is_dark_color(model_face.color);
        if (skewb && dark) continue;

        const RenderFace* shown = &model_face;
        RenderFace shrunk;
        if (square1 && dark && !c.generated && is_flat_inner_face(model_face)) {
            shrunk = shrink_face(model_face, CAP_PULL_IN);
            shown = &shrunk;
        } else if (piece_gap > 0.0 && !dark && !c.generated) {
            shrunk = shrink_face(model_face, 1.0 - piece_gap);
            shown = &shrunk;
        }

        const bool moving = turn && turn->moving[c.source];
        turned.clear();
        for (const Vec3& v : shown->vertices) turned.push_back(mat_mul_vec(rot, moving ? mat_mul_vec(turn->rotation, v) : v));
        Placed p;
        p.normal = polygon_normal(turned);
        p.plane_d = -(p.normal.x * turned[0].x + p.normal.y * turned[0].y + p.normal.z * turned[0].z);

        if (piece_centres && !c.generated && !dark) {
            // Turned to look out of its piece: a sticker looking away is hidden.
            const Vec3& centre = (*piece_centres)[c.source];
            const Vec3 inside = mat_mul_vec(rot, moving ? mat_mul_vec(turn->rotation, centre) : centre);
            const Vec3 middle = mean_point(turned);
            const double out = p.normal.x * (middle.x - inside.x) + p.normal.y * (middle.y - inside.y) +
                               p.normal.z * (middle.z - inside.z);
            const double facing = out >= 0.0 ? p.normal.z : -p.normal.z;
            if (std::abs(out) > 1e-12 && facing < -1e-9) continue;
        }

        PuzzleDrawFace& face = p.face;
        face.color = model_face.color;
        face.dark = dark;
        face.generated = c.generated;
        face.points.reserve(turned.size());
        double min_z = std::numeric_limits<double>::infinity();
        double sum_z = 0.0;
        p.min_x = p.min_y = std::numeric_limits<double>::infinity();
        p.max_x = p.max_y = -std::numeric_limits<double>::infinity();
        for (const Vec3& t : turned) {
            const Point sp{screen.cx + t.x * screen.pixel_scale, screen.cy - t.y * screen.pixel_scale};
            face.points.push_back(sp);
            p.min_x = std::min(p.min_x, sp[0]);
            p.max_x = std::max(p.max_x, sp[0]);
            p.min_y = std::min(p.min_y, sp[1]);
            p.max_y = std::max(p.max_y, sp[1]);
            min_z = std::min(min_z, t.z);
            sum_z += t.z;
        }
        face.depth = 0.7 * min_z + 0.3 * (sum_z / static_cast<double>(turned.size()));
        if (square1 && !dark && !c.generated && spans_middle(model_face)) face.depth += MIDDLE_SIDE_DEPTH_BONUS;
        p.convex = is_convex(face.points);
        placed.push_back(std::move(p));
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed& a, const Placed& b) { return a.face.depth < b.face.depth; });

    std::vector<PuzzleDrawFace> out;
    out.reserve(placed.size());
    for (std::size_t i : occlusion_order(placed, screen)) out.push_back(std::move(placed[i].face));
    return out;
}

}  // namespace korvane
