// What the tests of both programs hold of a usage message against the program's option
// table.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/option_table.h"

// A usage line without its optional, bracketed, parts.
inline std::string WithoutOptionalParts(std::string line) {
    for (size_t open; (open = line.find('[')) != std::string::npos;) {
        line.erase(open, line.find(']', open) - open + 1);
    }
    return line;
}

// Every option of the table is in the usage, by its name and by its short name.
inline void ExpectUsageNamesEveryOption(const std::string& usage,
                                        const std::vector<Option>& options) {
    for (const Option& option : options) {
        EXPECT_NE(usage.find(option.name), std::string::npos) << option.name;
        if (!option.alias.empty()) {
            EXPECT_NE(usage.find(option.alias + "|"), std::string::npos) << option.alias;
        }
    }
}
