// The gdfconv program: command line in, exit status out.
#pragma once

#include <string>
#include <vector>

namespace gdfconv {

// Exit status: 0 every file converted, 1 any failed, 2 the command line cannot be used.
int RunProgram(const std::vector<std::string> &arguments);

}  // namespace gdfconv
