// GTK's start-up as far as it can fail: connecting to the display, which is GDK's part.
#pragma once

namespace zelvora {

// Opens the default display the way GTK does, or ends the process with GTK's message and
// status 101. GDK parses only the program name: the rest of the command line is forwarded
// untouched.
void open_display_or_exit(const char* argv0);

}  // namespace zelvora
