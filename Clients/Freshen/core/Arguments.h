// The updater's command line.
#pragma once

#include <string>
#include <vector>

namespace freshen {

struct Arguments {
  std::string firstBase;   // -h: a base address tried before the built-in ones
  std::string installer;   // -i: the installer's file name
  bool singleMode = false; // -i was given
};

// The arguments after the program's name. Considered only when there are exactly two;
// the first must begin with "-" or "/", and only its second character decides, case-
// sensitively: 'h' takes the second argument as the first base address, 'i' as the
// installer's name (single mode). Anything else leaves the defaults.
Arguments ParseArguments(const std::vector<std::string>& args);

}  // namespace freshen
