#pragma once
// Everything the run drives, in one include.

#include "host/application.h"
#include "host/autotext.h"
#include "host/call_hook.h"
#include "host/constants.h"
#include "host/document.h"
#include "host/error.h"
#include "host/formatting.h"
#include "host/options.h"
#include "host/range.h"
#include "host/revision.h"
#include "host/selection.h"
#include "host/window.h"
