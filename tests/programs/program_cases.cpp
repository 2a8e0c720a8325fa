#include "program_cases.h"

#include <cctype>

static bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// The word for a sign at text[i], or null when it is no sign. A '-'
// between two letters joins words and is no sign.
static const char *sign_word(const std::string &text, std::size_t i) {
  switch (text[i]) {
    case '-':
      if (i > 0 && i + 1 < text.size() && is_letter(text[i - 1]) && is_letter(text[i + 1]))
        return nullptr;
      return "minus";
    case '+': return "plus";
    case '*': return "times";
    case '/': return "over";
    case '^': return "pow";
    case '<': return "lt";
    case '>': return "gt";
    case '=': return "eq";
    default: return nullptr;
  }
}

std::string test_name(const std::string &text) {
  std::string name;
  bool gap = false;  // characters dropped since the last word
  auto add = [&](const std::string &part) {
    if (gap && !name.empty()) name += '_';
    name += part;
    gap = false;
  };
  for (std::size_t i = 0; i < text.size(); i++) {
    if (std::isalnum(static_cast<unsigned char>(text[i]))) {
      add(std::string(1, text[i]));
    } else if (const char *word = sign_word(text, i)) {
      gap = true;
      add(word);
      gap = true;
    } else {
      gap = true;
    }
  }
  return name;
}
