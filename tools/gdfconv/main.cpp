// gdfconv: converts GDF pictures into traces, metafiles and pictures.
#include "app.h"

int main(int argc, char **argv) {
    return gdfconv::RunProgram(std::vector<std::string>(argv + 1, argv + argc));
}
