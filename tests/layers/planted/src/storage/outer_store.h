#pragma once
// Names no SQLite type itself, but its own storage header does.
#include "storage/inner_statement.h"
