#pragma once
// The program's start: the command line, the autoload it names, then the frame.
#include <functional>
#include <memory>
#include <string>

namespace kv {

class DLLMDI;
struct AutoLoadPrompts;

// The command-line text: the arguments after the program's name joined by single blanks, as
// one path (a path with blanks arrives in several arguments when it was not quoted).
std::string CommandLineText(int argc, const char* const* argv);

// The autoload's messages as message boxes: plain ones, and the abort question as Yes/No with the
// exclamation icon.
AutoLoadPrompts MessageBoxPrompts();

// Sets the help file (KELVANE.HLP beside the program, or in an installation's data folder), runs
// the autoload of a non-empty command line (its messages come before any window), then
// creates the frame, lets install give it its commands, and loads it: interactive with an empty
// command line, minimised with any other. The frame is the caller's to keep.
std::unique_ptr<DLLMDI> Main(const std::string& commandLine,
                             const std::function<void(DLLMDI&)>& install = {});

}  // namespace kv
