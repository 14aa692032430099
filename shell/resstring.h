// Texts from the string table (cached for the life of the process) and the fatal-error box.
#pragma once

// The text of string `id` in the user's language, NUL-terminated, at most 255 characters.
// The pointer stays valid until the process ends; an unknown id gives an empty text.
const char* LoadResString(unsigned id);

// Shows string 9100 filled with the thread's last error number, the place and the text of
// `descriptionId`, then ends the process with that error number. Never returns.
[[noreturn]] void ReportFatalError(unsigned descriptionId, const char* sourceFile, int line,
                                   const char* function);
