#include "Script.h"

#include <cstdlib>

namespace guidriver {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The length of a leading "name=" (name: [a-z][a-z0-9-]*), or 0.
size_t OptionPrefix(const std::string& s) {
  if (s.empty() || s[0] < 'a' || s[0] > 'z') return 0;
  size_t i = 1;
  while (i < s.size() && ((s[i] >= 'a' && s[i] <= 'z') || (s[i] >= '0' && s[i] <= '9') || s[i] == '-')) ++i;
  return i < s.size() && s[i] == '=' ? i + 1 : 0;
}

}  // namespace

bool Tokenize(const std::string& line, std::vector<Token>* tokens, std::string* error) {
  tokens->clear();
  size_t i = 0;
  const size_t n = line.size();
  while (true) {
    while (i < n && IsSpace(line[i])) ++i;
    if (i >= n || line[i] == '#') return true;
    Token token;
    std::string unquotedStart;  // the word's text before its first quote
    bool quoteSeen = false;
    while (i < n && !IsSpace(line[i])) {
      if (line[i] != '"') {
        token.text += line[i];
        if (!quoteSeen) unquotedStart += line[i];
        ++i;
        continue;
      }
      quoteSeen = true;
      ++i;
      while (true) {
        if (i >= n) {
          *error = "unterminated quote";
          return false;
        }
        if (line[i] == '"') {
          if (i + 1 < n && line[i + 1] == '"') {
            token.text += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        token.text += line[i++];
      }
    }
    const size_t prefix = OptionPrefix(unquotedStart);
    if (prefix) {
      token.optionName = unquotedStart.substr(0, prefix - 1);
      token.optionValue = token.text.substr(prefix);
    }
    tokens->push_back(token);
  }
}

Token LiteralToken(const std::string& word) {
  Token token;
  token.text = word;
  const size_t prefix = OptionPrefix(word);
  if (prefix) {
    token.optionName = word.substr(0, prefix - 1);
    token.optionValue = word.substr(prefix);
  }
  return token;
}

bool Expand(const std::string& text, const VariableLookup& lookup, std::string* out, std::string* error) {
  out->clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '$' || i + 1 >= text.size()) {
      *out += text[i];
      continue;
    }
    if (text[i + 1] == '$') {
      *out += '$';
      ++i;
      continue;
    }
    if (text[i + 1] != '{') {
      *out += '$';
      continue;
    }
    const size_t end = text.find('}', i + 2);
    if (end == std::string::npos) {
      *error = "unterminated ${ in \"" + text + "\"";
      return false;
    }
    const std::string name = text.substr(i + 2, end - i - 2);
    std::string value;
    if (name.compare(0, 4, "env:") == 0) {
      const char* v = std::getenv(name.c_str() + 4);
      if (!v) {
        *error = "environment variable " + name.substr(4) + " is not set";
        return false;
      }
      value = v;
    } else if (!lookup.Find(name, &value)) {
      *error = "unknown variable ${" + name + "}";
      return false;
    }
    *out += value;
    i = end;
  }
  return true;
}

}  // namespace guidriver
