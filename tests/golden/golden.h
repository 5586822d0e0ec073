// Golden screens: what a program shows on the terminal, compared whole with
// a file of tests/golden/screens/ that a reviewer reads in a diff. The file
// holds the 25 text rows, the foreground and the background of every cell
// (one letter a cell) and the cursor; cells whose text changes from run to
// run (a temporary folder's name) are masked with '~', in all three.
//
// QVR_GOLDEN_UPDATE=1 in the environment writes the files from the screens
// instead of comparing them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/harness/term_harness.h"

namespace golden {

// Cells of one row whose text is masked; `what` says why, in the file. A
// mask on CURSOR_ROW masks the cursor's place.
struct Mask {
    int row, col, width;
    const char* what;
};
constexpr int CURSOR_ROW = -1;

// The screen as its golden file holds it, under a header naming what it
// shows.
std::string render(term::Terminal& t, const std::string& what, const std::vector<Mask>& masks);

// Waits until the screen is the golden file `name`.screen, and fails with
// the rows that differ when it does not become it. With
// QVR_GOLDEN_UPDATE=1: waits until the screen no longer changes and writes
// the file. The caller first waits for a text that tells the screen is up.
::testing::AssertionResult matches(term::Terminal& t, const std::string& name,
                                   const std::string& what, const std::vector<Mask>& masks = {});

}  // namespace golden
