// Every class of the navigation screens.
#pragma once

#include "screens/chapter_button.h"
#include "screens/end_of_chapter_panel.h"
#include "screens/end_of_subchapter_panel.h"
#include "screens/fade_panel.h"
#include "screens/home_panel.h"
#include "screens/menus.h"
#include "screens/scroll_view_component.h"
#include "screens/slider_background.h"
#include "screens/subchapter_button.h"
#include "screens/subchapter_panel.h"
#include "screens/top_bar.h"
