#pragma once

#include <string>
#include <vector>

namespace trevian::batch {

// What the command line and the console are on each system: on Windows the arguments come as
// UTF-16 and the console has a code page of its own.

// Sets the standard streams up for the program: on Windows the console shows UTF-8, and the
// standard input and output carry the bytes as they are, with no CR added before an LF (the
// tables are the same bytes on every system).
void PrepareStandardStreams();

// The program's arguments as UTF-8, the program's name first.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Whether standard error is a terminal (or a console) that a progress line can be drawn on.
bool StandardErrorIsTerminal();

} // namespace trevian::batch
