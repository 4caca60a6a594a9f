// The KOVRAL interface that user programs include: the entry points they supply, the
// run state, and the framework's calls, one header per area of the framework.
#pragma once

#include "framework/image/bitmap_font.h"
#include "framework/image/clear_image.h"
#include "framework/image/colour_models.h"
#include "framework/image/drawing_state.h"
#include "framework/image/image_store.h"
#include "framework/image/image_window.h"
#include "framework/image/shapes.h"
#include "framework/runtime/mailbox.h"
#include "framework/runtime/pumps.h"
#include "framework/runtime/run_state.h"
#include "framework/runtime/snapping.h"
#include "framework/runtime/startup.h"
#include "framework/runtime/status_text.h"
#include "framework/runtime/text_defaults.h"
#include "framework/runtime/timing.h"
#include "framework/runtime/user_program.h"
#include "framework/runtime/window_services.h"
#include "framework/text/button_box.h"
#include "framework/text/input_box.h"
#include "framework/text/text_window.h"
