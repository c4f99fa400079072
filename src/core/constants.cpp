/*
 * Storage for the two probe flags; both start out false.
 */
#include "core/constants.h"

namespace korvane {

bool random_state_available = false;
bool two_phase_available = false;

}  // namespace korvane
