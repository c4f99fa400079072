#include "app/startup.h"

int main(int argc, char** argv) {
    korvane::ComponentProbes probes;
    return korvane::run_korvane(argc, argv, probes);
}
