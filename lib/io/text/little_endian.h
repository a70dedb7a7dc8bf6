// The byte-order helpers live in base/byte_order.h (namespace zorv), where
// io code finds them unqualified; this header keeps io's include path.
#pragma once

#include "base/byte_order.h"
