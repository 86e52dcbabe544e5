// The dialog templates of the program, as data; the records and the way
// the platform builds dialogs from them are the platform's.
#pragma once

#include "core/platform/dialog_template.h"
