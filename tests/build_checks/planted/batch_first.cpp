// Included first in a batch, it brings <vector> to the file after it.
#include <vector>

int planted_first() { return static_cast<int>(std::vector<int>{1, 2}.size()); }
