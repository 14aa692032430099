; The Windows installer of The Korvex Pellory.
;
; Puts TheKorvexPellory.scr into the 64-bit system folder for all users, makes preset files
; (.kvp) open in it (/i:"file", its import), adds a Start-menu folder and an Apps-and-
; features entry, and writes an uninstaller that leaves the user's settings alone unless
; asked. scripts/package builds it; so do the end-to-end tests:
;
;   makensis -DVERSION=0.62 -DSTAGE=<folder> -DOUTFILE=<file> packaging/TheKorvexPellory.nsi
;
; STAGE holds TheKorvexPellory.scr, README.md and LICENSE. The installer runs as a 32-bit
; program: the saver goes to the real System32 with file-system redirection off, and every
; HKLM key goes to the 64-bit registry view (SetRegView 64), where a 64-bit Explorer and the
; Apps-and-features list look.

Unicode true
ManifestDPIAware true
RequestExecutionLevel admin
SetCompressor /SOLID lzma
; A damaged download must never run: /NCRC cannot turn the check off.
CRCCheck force

!ifndef VERSION | STAGE | OUTFILE
  !error "give -DVERSION=x.yy -DSTAGE=<folder> -DOUTFILE=<file>"
!endif

!include MUI2.nsh
!include LogicLib.nsh
!include x64.nsh

!define PRODUCT "The Korvex Pellory"
!define PUBLISHER "Halvek"
!define SCR "TheKorvexPellory.scr"
!define PROGID "TheKorvexPellory.Preset"
!define UNINST_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TheKorvexPellory"
!define SETTINGS_KEY "Software\Halvek\The Korvex Pellory Screensaver"
; makensis works in this folder, so paths here are relative to it.
!define ICON "../resources/icon.ico"
; The windows a running saver shows: full screen, setup, and the import's name dialog.
!define SAVER_CLASS "The Korvex Pellory Screensaver"
!define SETUP_CLASS "The Korvex Pellory - Setup"
!define IMPORT_TITLE "The Korvex Pellory Screensaver: Save preset"
; Exit codes besides NSIS's own (0 done, 1 cancelled, 2 stopped by an error)
!define EXIT_NOT_X64 3
!define EXIT_RUNNING 4

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "$(MakeActive)"
!define MUI_FINISHPAGE_RUN_FUNCTION MakeActiveSaver
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
; Two boxes need no description panel; without it the settings box's text fits.
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

; The first is the fallback; otherwise the system's display language picks, as in the saver.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Czech"

LangString NotX64 ${LANG_ENGLISH} "${PRODUCT} needs a 64-bit Windows. This computer runs a 32-bit Windows, so the screensaver cannot be installed here."
LangString NotX64 ${LANG_CZECH} "${PRODUCT} potřebuje 64bitová Windows. V tomto počítači běží 32bitová Windows, spořič obrazovky zde proto nelze nainstalovat."
LangString Running ${LANG_ENGLISH} "${PRODUCT} is running (the screensaver, its settings or a preset import). Close it, then click Retry."
LangString Running ${LANG_CZECH} "${PRODUCT} právě běží (spořič obrazovky, jeho nastavení nebo import předvolby). Zavřete jej a klikněte na Opakovat."
LangString SettingsLink ${LANG_ENGLISH} "${PRODUCT} settings"
LangString SettingsLink ${LANG_CZECH} "Nastavení ${PRODUCT}"
LangString UninstallLink ${LANG_ENGLISH} "Uninstall ${PRODUCT}"
LangString UninstallLink ${LANG_CZECH} "Odinstalovat ${PRODUCT}"
LangString MakeActive ${LANG_ENGLISH} "Make ${PRODUCT} my screensaver"
LangString MakeActive ${LANG_CZECH} "Nastavit ${PRODUCT} jako můj spořič obrazovky"
LangString PresetType ${LANG_ENGLISH} "${PRODUCT} preset"
LangString PresetType ${LANG_CZECH} "Předvolba ${PRODUCT}"
LangString UnProgram ${LANG_ENGLISH} "${PRODUCT}"
LangString UnProgram ${LANG_CZECH} "${PRODUCT}"
LangString UnSettings ${LANG_ENGLISH} "Also remove my settings and presets"
LangString UnSettings ${LANG_CZECH} "Odstranit také moje nastavení a předvolby"

VIProductVersion "${VERSION}.0.0"
VIFileVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "${PRODUCT} ${VERSION} setup"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}"

; A running saver holds its file open, so it could not be replaced or removed: ask the
; user to close it (silent runs end with EXIT_RUNNING instead of waiting for nobody).
!macro CLOSE_RUNNING un
Function ${un}CloseRunning
  retry:
    FindWindow $0 "${SAVER_CLASS}"
    IntCmp $0 0 0 running running
    FindWindow $0 "${SETUP_CLASS}"
    IntCmp $0 0 0 running running
    FindWindow $0 "#32770" "${IMPORT_TITLE}"
    IntCmp $0 0 0 running running
    Return
  running:
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(Running)" /SD IDCANCEL IDRETRY retry
    SetErrorLevel ${EXIT_RUNNING}
    Quit
FunctionEnd
!macroend
!insertmacro CLOSE_RUNNING ""
!insertmacro CLOSE_RUNNING "un."

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "$(NotX64)" /SD IDOK
    SetErrorLevel ${EXIT_NOT_X64}
    Quit
  ${EndIf}
  SetRegView 64
  SetShellVarContext all
  Call CloseRunning
FunctionEnd

Section "-Program" SecProgram
  ${DisableX64FSRedirection}
  SetOutPath "$SYSDIR"
  File "${STAGE}/${SCR}"
  ${EnableX64FSRedirection}

  SetOutPath "$INSTDIR"
  File "${STAGE}/README.md"
  File "${STAGE}/LICENSE"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; An older version's shortcuts may carry another language's names.
  RMDir /r "$SMPROGRAMS\${PRODUCT}"
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\$(SettingsLink).lnk" "$SYSDIR\${SCR}" "/c" "$SYSDIR\${SCR}" 0
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\$(UninstallLink).lnk" "$INSTDIR\uninstall.exe"
SectionEnd

Section "-Registry"
  WriteRegStr HKLM "Software\Classes\.kvp" "" "${PROGID}"
  WriteRegStr HKLM "Software\Classes\${PROGID}" "" "$(PresetType)"
  WriteRegStr HKLM "Software\Classes\${PROGID}\DefaultIcon" "" "$SYSDIR\${SCR},0"
  WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open\command" "" '"$SYSDIR\${SCR}" /i:"%1"'
  ; SHCNE_ASSOCCHANGED: Explorer shows the new icon without a restart.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  WriteRegStr HKLM "${UNINST_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINST_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINST_KEY}" "DisplayIcon" "$SYSDIR\${SCR},0"
  WriteRegStr HKLM "${UNINST_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINST_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINST_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${UNINST_KEY}" "URLInfoAbout" "http://www.korvexpellory.example/"
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINST_KEY}" "NoRepair" 1
  SectionGetSize ${SecProgram} $0
  WriteRegDWORD HKLM "${UNINST_KEY}" "EstimatedSize" $0
SectionEnd

; The finish page's box: the system's screensaver settings open with this saver chosen.
Function MakeActiveSaver
  WriteRegStr HKCU "Control Panel\Desktop" "SCRNSAVE.EXE" "$SYSDIR\${SCR}"
  WriteRegStr HKCU "Control Panel\Desktop" "ScreenSaveActive" "1"
  ${DisableX64FSRedirection}
  Exec '"$SYSDIR\control.exe" desk.cpl,,@screensaver'
  ${EnableX64FSRedirection}
FunctionEnd

Function un.onInit
  SetRegView 64
  SetShellVarContext all
  Call un.CloseRunning
FunctionEnd

Section "un.$(UnProgram)" SecUnProgram
  SectionIn RO
  ${DisableX64FSRedirection}
  Delete /REBOOTOK "$SYSDIR\${SCR}"
  ${EnableX64FSRedirection}
  RMDir /r "$SMPROGRAMS\${PRODUCT}"

  ; .kvp goes only while it still opens in this saver; another program may have taken it.
  ReadRegStr $0 HKLM "Software\Classes\.kvp" ""
  ${If} $0 == "${PROGID}"
    DeleteRegKey HKLM "Software\Classes\.kvp"
  ${EndIf}
  DeleteRegKey HKLM "Software\Classes\${PROGID}"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

  ; The finish page may have made it the active screensaver; a missing file must not stay so.
  ReadRegStr $0 HKCU "Control Panel\Desktop" "SCRNSAVE.EXE"
  ${If} $0 == "$SYSDIR\${SCR}"
    DeleteRegValue HKCU "Control Panel\Desktop" "SCRNSAVE.EXE"
  ${EndIf}

  DeleteRegKey HKLM "${UNINST_KEY}"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\LICENSE"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
SectionEnd

; Off unless ticked: settings, presets and statistics are the user's, not the program's.
Section /o "un.$(UnSettings)" SecUnSettings
  DeleteRegKey HKCU "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKCU "Software\Halvek"
SectionEnd
