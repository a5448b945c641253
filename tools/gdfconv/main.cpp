// gdfconv: converts GDF pictures into traces, metafiles and pictures.
#include "app.h"
#include "render_caches.h"

int main(int argc, char **argv) {
    const int status = gdfconv::RunProgram(std::vector<std::string>(argv + 1, argv + argc));
    gdfconv::ReleaseRenderCaches();
    return status;
}
