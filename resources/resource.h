// Resource ids shared by the saver's .rc files and its code. The numbers are part of the
// program (string tables, preset dialogs and image ordinals); only the names are new.
#pragma once

// Strings
#define IDS_INVALID_OPTION 1001
#define IDS_COUNTERS 9002       // the F12 counters line: frame rate, mouse moves, tracers, layers
#define IDS_FATAL_FORMAT 9100   // the fatal-error box: number, file, line, function, description
#define IDS_TRACER_ALLOC 9101
#define IDS_PATTERN_ALLOC 9102
#define IDS_SUPPLEMENT_ALLOC 9103
#define IDS_MOTION_BLUR_ALLOC 9104
#define IDS_DEJAVU_ALLOC 9105
#define IDS_BURSTS_ALLOC 9106
#define IDS_DROPS_ALLOC 9107
#define IDS_LIGHTNINGS_ALLOC 9108
#define IDS_FLASH_ALLOC 9109
#define IDS_CRASH_ALLOC 9110
#define IDS_WORK_QUEUE 9111       // the worker threads could not be given or finish their work
#define IDS_PRESET_ACTIVATED 7206
#define IDS_PRESET_REMOVE 7207          // "%s" = the name
#define IDS_PRESET_SELECT_TO_EXPORT 7208
#define IDS_PRESET_EXPORT_TITLE 7209
#define IDS_PRESET_IMPORT_TITLE 7210
#define IDS_PRESET_NAME_REQUIRED 9301
#define IDS_PRESET_CANNOT_OPEN 9302
#define IDS_PRESET_NOT_PRESET_FILE 9303
#define IDS_PRESET_OTHER_VERSION 9304   // two "%3.2f": the file's version, this program's
#define IDS_PRESET_LONGER_BODY 9305
#define IDS_PRESET_NO_FILE 9306
#define IDS_PRESET_DAMAGED_FILE 9309
#define IDS_PRESET_BODY_TOO_LARGE 9310
#define IDS_PRESET_CANNOT_STORE 9311
#define IDS_PRESET_CANNOT_WRITE 9312
#define IDS_PRESET_EXPORT_TOO_LARGE 9313
#define IDS_PRESET_MISSING 9314

// Dialogs and their controls
#define IDD_SAVE_PRESET 101
#define IDC_PRESET_NAME 101

// Images (ABITMAP ordinals): glyph set k (0-based) at IDB_GLYPHS + k x IDB_GLYPH_SET_STRIDE,
// the low-detail sets likewise from IDB_GLYPHS_LOW, the letter fonts at base + character code.
#define IDB_GLYPHS 0
#define IDB_GLYPHS_LOW 2000
#define IDB_GLYPH_SET_STRIDE 100
#define IDB_FONT1 400
#define IDB_FONT2 700
#define IDB_SETUP_HEADER 1001
#define IDB_SETUP_FOOTER 1002
#define IDB_SPRITE_GLOW 1003
#define IDB_SPRITE_LINE 1004
#define IDB_CLOSE_BUTTON 1010   // normal, hover, pressed
