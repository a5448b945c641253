// The font and surface caches that Cairo and fontconfig keep for the whole
// process, given back before the program ends so that leak checkers see a
// clean exit.
#pragma once

namespace gdfconv {

void ReleaseRenderCaches();

}  // namespace gdfconv
