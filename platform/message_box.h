// Modal message box with an OK button. Runs a nested loop that dispatches all messages of
// the calling thread, so its other windows stay alive; Enter, Esc or OK close it; a quit
// message ends it and is posted again.
// Threads: on the calling thread, which owns the box; an owner of another thread is
// only the box's transient parent.
#pragma once
#include <string_view>

#include "window.h"

namespace platform {

enum class MessageBoxIcon { none, information, error };

void message_box(WindowId owner, std::string_view text, std::string_view caption,
                 MessageBoxIcon icon = MessageBoxIcon::none);
// The same with Yes and No (the focus on No, so Enter does not say yes by accident);
// true for Yes. Esc and the close box say no.
bool ask_yes_no(WindowId owner, std::string_view text, std::string_view caption);

}  // namespace platform
