// Anchors the base library; its helpers are header-only so far.
#include "base/result.h"
