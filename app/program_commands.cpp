/*
 * Tries a line against the fixed stop commands, then against verbs that hand the rest of the line
 * on as their argument.
 */
#include "app/program_commands.h"

#include <string_view>

#include "app/display_recording.h"
#include "app/quilt.h"

bool RunProgramCommand(const char* line) {
  const std::string_view command = line;
  // Comes before the verbs, because "record " would take stop for a file name.
  if (command == "record stop") {
    StopRecording("record stop");
    return true;
  }
  if (command == "record-quilt stop") {
    StopQuiltRecording("record-quilt stop");
    return true;
  }
  const struct {
    std::string_view verb;
    void (*run)(const std::string& argument);
  } commands[] = {{"record ", StartRecording}, {"record-quilt ", StartQuiltRecording}, {"quilt ", SaveQuilt}};
  for (const auto& c : commands) {
    if (!command.starts_with(c.verb) || command.size() == c.verb.size()) continue;
    c.run(std::string(command.substr(c.verb.size())));
    return true;
  }
  return false;
}
