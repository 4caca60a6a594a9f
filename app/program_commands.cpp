#include "app/program_commands.h"

#include <string_view>

#include "app/display_recording.h"
#include "app/quilt.h"

bool RunProgramCommand(const char* line) {
  const std::string_view command = line;
  if (command == "record stop") {
    StopRecording("record stop");
    return true;
  }
  for (const std::string_view verb : {"record ", "quilt "}) {
    if (!command.starts_with(verb) || command.size() == verb.size()) continue;
    const std::string argument(command.substr(verb.size()));
    if (verb == "record ") StartRecording(argument);
    else SaveQuilt(argument);
    return true;
  }
  return false;
}
