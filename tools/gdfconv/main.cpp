// gdfconv: converts GDF pictures into traces, metafiles and pictures.
#include "app.h"
#include "zhost/convert.h"

int main(int argc, char **argv) {
    const int status = gdfconv::RunProgram(std::vector<std::string>(argv + 1, argv + argc));
    // Cairo's and fontconfig's process-wide caches go back before the end, so
    // that leak checkers see a clean exit.
    zhost::ReleaseRenderCaches();
    return status;
}
