#include "app/startup.h"
#include "puzzle/builtin_sources.h"

int main(int argc, char** argv) {
    // The solver tables are built once the window has painted its first frame, below normal
    // priority; a scramble asked for before then waits for them with the waiting text.
    korvane::install_builtin_scramble_sources();
    korvane::ComponentProbes probes;
    probes.two_phase = [](QString* error) { return korvane::builtin_two_phase_available(error); };
    probes.random_state = [](QString* error) { return korvane::builtin_random_state_available(error); };
    probes.start_table_builds = [] { korvane::start_scramble_table_builds(); };
    return korvane::run_korvane(argc, argv, probes);
}
