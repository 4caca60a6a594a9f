// Saved sheets: plain `key = value` text files, `#` comments, read strictly (one fault
// ends the reading, and no part of a faulty file is used) and written to a new file that
// is then renamed over the old one. Names resolve in $XDG_CONFIG_HOME/kovral/sheets/
// (default ~/.config/kovral/sheets/) as <name>.sheet.
#pragma once
#include <string>
#include <string_view>

#include "lenti/sheet.h"

namespace lenti {

struct SheetReading {
  bool ok = false;
  Sheet sheet;        // the file's sheet when ok, else the standard sheet
  int line = 0;       // the faulty line (0: the file as a whole)
  std::string fault;  // what is wrong, when not ok
};

// A sheet from text; keys not given keep the standard sheet's values.
SheetReading ParseSheet(std::string_view text);
SheetReading ReadSheetFile(const std::string& path);
// The file's text for a sheet, every key once.
std::string SheetText(const Sheet& sheet);
// Writes the sheet (making the folder when needed); empty on success, else why not.
std::string WriteSheetFile(const std::string& path, const Sheet& sheet);

// The folder of saved sheets; the name saved as default there.
std::string SheetFolder();
constexpr const char* kDefaultSheetName = "default";
// A name (letters, digits, '-', '_', '.') is a file in the folder; anything with a '/'
// or ending in ".sheet" is a path as given. Empty for a name that is neither.
std::string SheetPath(const std::string& name_or_path);

// The sheet to start with: the one named (a name or a path), else the one KOVRAL_SHEET
// names, else the one saved as default when there is one, else the standard sheet.
struct ChosenSheet {
  Sheet sheet;       // the standard sheet when the file was bad
  std::string path;  // the file read; empty for the standard sheet
  std::string fault;  // "file:line: fault" when the file could not be used
};
ChosenSheet ChooseSheet(const std::string& name_or_path = {});

// "file:line: fault" (or "file: fault") for the console.
std::string SheetFaultLine(const std::string& path, const SheetReading& reading);

}  // namespace lenti
