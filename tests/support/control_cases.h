// The control operations of dialogs as every backend must answer them, in
// one table: the recording backend's tests and the Qt backend's run the
// same cases, so a script, a test and a user see the same dialog.
#pragma once

#include "core/platform/backend.h"

// Opens each case's dialog over `owner` on the installed backend, runs its
// steps in InitDialog and reports with gtest every result that differs.
void RunControlCases(WindowHandle owner);
