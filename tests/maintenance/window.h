// Where the maintenance windows sit on the screen, for the tests that read them.
#pragma once

// Screen row of a row of the maintenance windows (rows 5..20).
inline constexpr int ROW = 5;
