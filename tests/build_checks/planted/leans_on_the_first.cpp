// Uses std::vector without including <vector>: fine in a batch after batch_first.cpp,
// an error alone.
int planted_second() { return static_cast<int>(std::vector<int>{3}.size()); }
