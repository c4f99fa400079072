// Each upward include below is one the layer check must report.
#include "graphic/shown.h"
#include <graphic/shown.h>
#include "../graphic/shown.h"
#include "core/../graphic/shown.h"

// Allowed: the folder's own files and a lower layer, in each form.
#include "planted.h"
#include "../core/base.h"
#include <core/base.h>
