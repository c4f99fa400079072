/*
 * Uses std::string and includes its header itself, so it compiles alone.
 */
#include <string>

int planted_whole() { return static_cast<int>(std::string("ok").size()); }
