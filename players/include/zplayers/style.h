// What the recorded codes look like, shared by every player (EMF, SVG, Cairo).
//
// These are the meaning tables: palette looks, dash patterns, marker shapes,
// fill patterns and hatches, font mapping, text metrics, arc flattening. The
// picture walker (zplayers/canvas.h) applies them for every player.
//
// Everything here is in device units, y up, as the recording holds them.
// Players map the picture window onto their page with MapWindowToPage.
//
// One header for each concern, in zplayers/style/; this one includes them all.
#pragma once

#include "zplayers/style/palette.h"
#include "zplayers/style/page_fit.h"
#include "zplayers/style/dashes.h"
#include "zplayers/style/markers.h"
#include "zplayers/style/fills.h"
#include "zplayers/style/fonts.h"
#include "zplayers/style/arcs.h"
#include "zplayers/style/images.h"
