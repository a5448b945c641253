// The filter's binding to the drawing library and the platform services.
#pragma once

#include "qzgdi/dl.h"
#include "zplatform/optutil.h"
#include "zplatform/win32.h"
