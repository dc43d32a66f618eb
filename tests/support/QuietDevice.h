#pragma once
// The options of a device under test: nothing on standard error, and the log kept for the test to read.

#include "engine/App.h"

namespace test {

inline engine::AppOptions quietOptions() {
    engine::AppOptions options;
    options.logToStandardError = false;
    options.keepLogLines = true;
    return options;
}

}  // namespace test
