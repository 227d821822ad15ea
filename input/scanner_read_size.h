// The read size of every flex scanner of the system (the rule language's
// and the diagnosis, planning and SQL front-ends'), included in the
// definitions section of each scanner before flex's own default.
//
// A refill reads as much as the buffer has room for. After every refill the
// token in progress is matched again from its start; with reads of a fixed
// size a token of n bytes would be matched n / size times (quadratic), while
// the buffer, which doubles whenever a token fills it, makes the rescans add
// up to a few times n. This holds for a scanner's own YY_INPUT and for
// flex's reading of its input file (a loop over fread) alike.
#pragma once

#include <climits>

#define YY_READ_BUF_SIZE (INT_MAX / 2)
