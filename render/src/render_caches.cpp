/*
 * Empties Cairo's static caches before Fontconfig's, whose objects Cairo's cached fonts may still
 * hold.
 */
#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include "zrender/render_options.h"

namespace zrender {

void ReleaseRenderCaches() {
    cairo_debug_reset_static_data();
    FcFini();
}

}  // namespace zrender
