// Texts from the string table (cached for the life of the process) and the fatal-error box.
#pragma once
#include <cstddef>

// The text of string `id` in the user's language, NUL-terminated, at most 255 characters.
// The pointer stays valid until the process ends; an unknown id gives an empty text.
const char* LoadResString(unsigned id);

// The fatal-error box's text: `format` (string IDS_FATAL_FORMAT; the built-in English text
// when that is empty or missing) filled with the error number, the place and the
// description.
void FormatFatalText(char* out, size_t size, const char* format, int code, const char* file,
                     int line, const char* function, const char* description);

// The program's fatal reporter (sys::fatalReporter): shows the box with the text of
// `descriptionId`, then ends the process with `code`. Never returns.
[[noreturn]] void ShowFatalError(int code, int descriptionId, const char* file, int line,
                                 const char* function);
