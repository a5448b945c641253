#include "render_caches.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

namespace gdfconv {

void ReleaseRenderCaches() {
    // Cairo lets go of its fonts first; only then can fontconfig be ended.
    cairo_debug_reset_static_data();
    FcFini();
}

}  // namespace gdfconv
