#include "app/startup.h"
#include "puzzle/builtin_sources.h"

int main(int argc, char** argv) {
    // The solver tables build on background threads while the window comes up.
    korvane::install_builtin_scramble_engines();
    korvane::ComponentProbes probes;
    probes.two_phase = [](QString* error) { return korvane::builtin_two_phase_available(error); };
    probes.random_state = [](QString* error) { return korvane::builtin_random_state_available(error); };
    return korvane::run_korvane(argc, argv, probes);
}
