// Reading the data folder's text files: a whole file, and a line's blank-separated
// words up to a "#" comment.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace devserver {

inline bool ReadWhole(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

inline std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream s(line.substr(0, line.find('#')));
  std::string w;
  while (s >> w) out.push_back(w);
  return out;
}

}  // namespace devserver
