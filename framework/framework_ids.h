#pragma once

// The ids the framework itself gives meaning to. Plain #defines, so that an application's
// resource script can include this file and use them too.

// Resource type of a dialog's init data (the entries its combo boxes start with), read by
// Dialog when the dialog is created. Resource compilers that have no DLGINIT statement write the
// same records as a user-defined resource of this type.
#define RT_DIALOG_INIT 240

// The Help command: issued to the main window when F1 is pressed in any of the program's
// windows; an Application handles it with its default help.
#define ID_HELP_COMMAND 57670
