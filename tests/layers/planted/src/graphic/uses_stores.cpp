// Allowed by the layer order, but three of these headers hand SQLite types to graphic.
#include "storage/exposed_store.h"
#include <storage/outer_store.h>
#include "storage/hidden_store.h"
#include "storage/forward_store.h"
