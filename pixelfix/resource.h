// Resource ids shared by glimmora.rc and the code.
#pragma once

#define IDS_SAVER_NAME 1
#define IDS_HELP_LINK 2
#define IDI_GLIMMORA 1

#define IDC_SCR_MONITOR 101
#define IDC_HUNDRED_HZ 102
#define IDC_LINK_HOME 103
#define IDC_LINK_HELP 104
#define IDC_DESCRIPTION 105
