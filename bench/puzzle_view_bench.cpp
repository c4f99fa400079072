// deps: korvane_view3d
// One repaint of the special-puzzle view at 800 x 800: the model's faces, the draw
// list (caps, projection and depth order) and painting it into an image, for each
// puzzle scrambled, still and with a turn part-shown as the animation ticks do.
#include "puzzle/random_moves.h"
#include "puzzle/rigid_puzzle_factory.h"
#include "view3d/puzzle_geometry.h"
#include "view3d/puzzle_painter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <sstream>
#include <string>

namespace {

using namespace korvane;

struct Puzzle {
    const char* type;
    double rot_x;
    double rot_y;
    // The turn shown part-way in the part-turned runs.
    const char* turn;
};

constexpr Puzzle SQUARE1{"square1", 30.0, -55.0, "(1,0)"};
// The slice opens the surface, so every face is drawn while it turns.
constexpr Puzzle SQUARE1_SLICE{"square1", 30.0, -55.0, "/"};
constexpr Puzzle SKEWB{"skewb", 30.0, -45.0, "R"};
constexpr Puzzle PYRAMINX{"pyraminx", 20.0, -45.0, "U"};

// A fixed scramble of the generator's kind, so every run paints the same state.
std::unique_ptr<RigidPuzzleModel> scrambled(const Puzzle& p) {
    std::mt19937_64 rng(20240611);
    auto model = make_rigid_puzzle_model(p.type);
    const std::string type = p.type;
    std::string text;
    if (type == "square1") {
        model->apply_move(SQUARE1_SCRAMBLE_ORIENTATION);
        text = random_square1_moves(rng, 12);
        // Up to its last slash, so that the slice can turn next.
        text = text.substr(0, text.rfind('/') + 1);
    } else if (type == "skewb") {
        text = random_skewb_moves(rng, 11);
    } else {
        text = random_pyraminx_moves(rng, 11);
    }
    if (type == "square1") {
        model->apply_scramble(text);
    } else {
        std::istringstream in(text);
        for (std::string move; in >> move;) model->apply_move(move, "wca");
    }
    return model;
}

void repaint(benchmark::State& state, const Puzzle& p, bool part_turned) {
    const auto model = scrambled(p);
    const auto turn = part_turned ? model->get_move_animation(p.turn, "wca") : std::nullopt;
    if (part_turned && !turn) {
        state.SkipWithError("no turn to show");
        return;
    }
    QImage image(800, 800, QImage::Format_ARGB32_Premultiplied);
    const ViewParams view{800, 800, p.rot_x, p.rot_y, 1.0};
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        // As the view does it: a still puzzle passes its piece centres.
        // As the view does it: piece centres while the stickers close the surface.
        const auto centres = face_piece_centres(*model);
        if (turn) {
            const FaceTurn shown{turn->matrix(0.4), faces_of_pieces(*model, turn->affected_pieces)};
            const bool closed = turn_keeps_surface_closed(*model, *turn);
            paint_puzzle_draw_list(painter, build_puzzle_draw_list(p.type, model->get_render_faces(), 0.0, view,
                                                                   closed ? &centres : nullptr, &shown));
        } else {
            paint_puzzle_draw_list(painter, build_puzzle_draw_list(p.type, model->get_render_faces(), 0.0, view, &centres));
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_repaint_square1_800px(benchmark::State& s) { repaint(s, SQUARE1, false); }
void BM_repaint_square1_800px_part_turned(benchmark::State& s) { repaint(s, SQUARE1, true); }
void BM_repaint_square1_800px_slice_turned(benchmark::State& s) { repaint(s, SQUARE1_SLICE, true); }
void BM_repaint_skewb_800px(benchmark::State& s) { repaint(s, SKEWB, false); }
void BM_repaint_skewb_800px_part_turned(benchmark::State& s) { repaint(s, SKEWB, true); }
void BM_repaint_pyraminx_800px(benchmark::State& s) { repaint(s, PYRAMINX, false); }
void BM_repaint_pyraminx_800px_part_turned(benchmark::State& s) { repaint(s, PYRAMINX, true); }

BENCHMARK(BM_repaint_square1_800px)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_repaint_square1_800px_part_turned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_repaint_square1_800px_slice_turned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_repaint_skewb_800px)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_repaint_skewb_800px_part_turned)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_repaint_pyraminx_800px)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_repaint_pyraminx_800px_part_turned)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
