// The driver's command language, as text: splitting a line into tokens, expanding
// variables, and sorting a command's tokens into positional arguments and options.
// Portable: no Win32 here.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace guidriver {

// One word of a line. Quoted parts ("...", with "" for a quote) keep their spaces; an
// unquoted beginning of the form name= marks a possible option (name is [a-z][a-z0-9-]*).
struct Token {
  std::string text;        // the whole word, quotes removed, variables not yet expanded
  std::string optionName;  // set when the word began with an unquoted name=
  std::string optionValue; // the part after the "="
};

// Splits one line; a word beginning with an unquoted # starts a comment. False (with a
// reason) on an unterminated quote.
bool Tokenize(const std::string& line, std::vector<Token>* tokens, std::string* error);

// A word taken as it is (command-line verbs): only the name= rule applies.
Token LiteralToken(const std::string& word);

// Replaces ${NAME} by the variable's value, ${env:NAME} by the environment's, and $$ by $.
// Variables are looked up through `lookup`, which returns false for an unknown name; an
// unknown name or an unterminated ${ is an error.
class VariableLookup {
 public:
  virtual bool Find(const std::string& name, std::string* value) const = 0;

 protected:
  ~VariableLookup() = default;
};
bool Expand(const std::string& text, const VariableLookup& lookup, std::string* out, std::string* error);

// A command ready to run: the words after its name, split by the options it accepts.
struct Command {
  std::string name;
  std::vector<std::string> args;
  std::map<std::string, std::string> options;

  bool Has(const std::string& option) const { return options.count(option) != 0; }
  std::string Option(const std::string& option, const std::string& fallback = std::string()) const {
    auto it = options.find(option);
    return it == options.end() ? fallback : it->second;
  }
};

}  // namespace guidriver
