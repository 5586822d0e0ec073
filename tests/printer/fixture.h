// The printer tests' fixtures (tests/printer/fixtures).
#pragma once

#include <string>

#include "tests/testutil.h"

inline std::string fixture(const std::string& name)
{
    return testutil::read_file(std::string(QVR_FIXTURE_DIR) + "/" + name);
}
