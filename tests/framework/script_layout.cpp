// Scripted user program that builds a window layout from generated source lines instead
// of compiling them: once told "go", KVR_Ready reads layout.src from its directory and
// makes each line's call with the line's arguments (strings read as a compiler reads
// them), reports "built", and on "report" runs the window-information report in text
// window 0 and reports "reported".
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "framework/kovral.h"
#include "framework/window_info.h"
#include "script_support.h"

namespace {

// The line's arguments between its parentheses, the string ones with their quotes.
struct Call {
  std::string name;
  std::string arguments;
};

Call split(const std::string& line) {
  const size_t open = line.find('(');
  const size_t close = line.rfind(");");
  if (open == std::string::npos || close == std::string::npos || close < open) return {};
  return {line.substr(0, open), line.substr(open + 1, close - open - 1)};
}

std::vector<int> integers(const std::string& text) {
  std::vector<int> out;
  size_t at = 0;
  while (at < text.size()) {
    out.push_back(std::stoi(text.substr(at)));
    const size_t comma = text.find(',', at);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return out;
}

// The text of a string literal's inside, as a compiler reads it: \n, \t, \ooo and a
// backslash before any other character standing for that character.
std::string unescaped(const std::string& literal) {
  std::string out;
  for (size_t i = 0; i < literal.size(); ++i) {
    if (literal[i] != '\\' || i + 1 == literal.size()) {
      out += literal[i];
      continue;
    }
    const char c = literal[++i];
    if (c == 'n') {
      out += '\n';
    } else if (c == 't') {
      out += '\t';
    } else if (c >= '0' && c <= '7') {
      int value = 0;
      for (int digits = 0; digits < 3 && i < literal.size() && literal[i] >= '0' && literal[i] <= '7'; ++digits, ++i)
        value = value * 8 + (literal[i] - '0');
      --i;
      out += static_cast<char>(value);
    } else {
      out += c;
    }
  }
  return out;
}

// (k,"text"): the text is everything between the first and the last quote.
bool number_and_text(const std::string& arguments, int& k, std::string& text) {
  const size_t first = arguments.find('"');
  const size_t last = arguments.rfind('"');
  if (first == std::string::npos || last <= first) return false;
  k = std::stoi(arguments);
  text = unescaped(arguments.substr(first + 1, last - first - 1));
  return true;
}

bool run(const std::string& line) {
  if (line.rfind("\t//", 0) == 0) return true;
  const Call call = split(line.substr(line.rfind('\t') + 1));
  using Create = int (*)(unsigned, const char*, int, int, int, int, int);
  const struct {
    const char* name;
    Create create;
  } creations[] = {{"KVR_CreateImage", KVR_CreateImage},
                   {"KVR_CreateImageFL", KVR_CreateImageFL},
                   {"KVR_CreateImage8", KVR_CreateImage8},
                   {"KVR_CreateImage8FL", KVR_CreateImage8FL}};
  for (const auto& c : creations) {
    if (call.name != c.name) continue;
    // (i,"title",x,y,w,h,zoom): the numbers after the title's closing quote.
    const size_t title_end = call.arguments.rfind("\",");
    const size_t title_begin = call.arguments.find('"');
    if (title_end == std::string::npos || title_begin >= title_end) return false;
    const std::vector<int> rest = integers(call.arguments.substr(title_end + 2));
    if (rest.size() != 5) return false;
    const std::string title = unescaped(call.arguments.substr(title_begin + 1, title_end - title_begin - 1));
    return c.create(std::stoi(call.arguments), title.c_str(), rest[0], rest[1], rest[2], rest[3], rest[4]) == 0;
  }
  int k = 0;
  std::string text;
  if (call.name == "KVR_SetInputBoxTitle" && number_and_text(call.arguments, k, text)) {
    KVR_SetInputBoxTitle(k, text.c_str());
    return true;
  }
  if (call.name == "KVR_SetButtonBoxTitle" && number_and_text(call.arguments, k, text)) {
    KVR_SetButtonBoxTitle(k, text.c_str());
    return true;
  }
  if (call.name == "KVR_SetForeground" && call.arguments == "KVRMAINWINDOW") return KVR_SetForeground(KVRMAINWINDOW) == 0;
  const std::vector<int> n = call.arguments.empty() ? std::vector<int>{} : integers(call.arguments);
  if (call.name == "KVR_OpenTextWindow" && n.size() == 5) return KVR_OpenTextWindow(n[0], n[1], n[2], n[3], n[4]) == 0;
  if (call.name == "KVR_OpenInputBox" && n.size() == 3) KVR_OpenInputBox(n[0], n[1], n[2]);
  else if (call.name == "KVR_ResizeInputBox" && n.size() == 2) KVR_ResizeInputBox(n[0], n[1]);
  else if (call.name == "KVR_OpenButtonBox" && n.size() == 4) KVR_OpenButtonBox(n[0], n[1], n[2], n[3]);
  else if (call.name == "KVR_ResizeButtonBox" && n.size() == 2) KVR_ResizeButtonBox(n[0], n[1]);
  else return false;
  return true;
}

void wait_until_told(const char* word) {
  while (!ScriptToldTo(word)) KVR_Wait(10);
}

}  // namespace

void KVR_Ready() {
  wait_until_told("go");
  std::ifstream source("layout.src");
  std::string line;
  while (std::getline(source, line)) {
    if (!run(line)) ScriptReport("could not run '%s'", line.c_str());
  }
  ScriptReport("built");
  wait_until_told("report");
  KVR_WindowInfo(0);
  ScriptReport("reported");
}

void KVR_Main() {}
