// What the input module offers: the binding language (key names, input words, expressions
// and their evaluation), the devices behind their switches and the mouse latch, named controls
// and control schemes. The queries by which the game reads its players' controls answer from
// the lock-step core's records and sit there (lockstep/control_queries.h).
#pragma once

#include "input/controls.h"
#include "input/devices.h"
#include "input/eval.h"
#include "input/globals.h"
#include "input/keys.h"
#include "input/leaf.h"
#include "input/module.h"
#include "input/node.h"
#include "input/scheme.h"
#include "input/value.h"
#include "input/words.h"
