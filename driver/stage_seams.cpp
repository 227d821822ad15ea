#include "driver/stage_seams.h"

namespace quarn {}  // namespace quarn
