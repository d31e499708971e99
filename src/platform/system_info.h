// System information helpers shared with the tests.
#pragma once

// Worker threads for a core count: 0 => 1, 3 => 3, 7 => 6, 12 => 10.
unsigned int WorkersForCores(unsigned int cores);
