// Texts from the string table, cached for the life of the process: the program's one
// string cache.
#pragma once

// The text of string `id` in the user's language, NUL-terminated, at most 255 characters.
// The pointer stays valid until the process ends; an unknown id gives an empty text.
const char* loadResString(unsigned id);
