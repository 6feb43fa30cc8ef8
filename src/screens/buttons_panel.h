// The menu classes are declared together in menus.h.
#pragma once

#include "screens/menus.h"
