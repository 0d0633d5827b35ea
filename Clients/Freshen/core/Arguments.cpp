/*
 * Turns the two arguments after the program's name into an Arguments value, returning the defaults
 * for any other shape.
 */
#include "Arguments.h"

namespace freshen {

Arguments ParseArguments(const std::vector<std::string>& args) {
  Arguments result;
  if (args.size() != 2) return result;
  const std::string& option = args[0];
  // The length test comes first so that option[1] exists.
  if (option.size() < 2 || (option[0] != '-' && option[0] != '/')) return result;
  if (option[1] == 'h') {
    result.firstBase = args[1];
  } else if (option[1] == 'i') {
    result.installer = args[1];
    result.singleMode = true;
  }
  return result;
}

}  // namespace freshen
