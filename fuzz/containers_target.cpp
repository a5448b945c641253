// libFuzzer target of the readers of containers off the host: the input is
// read as records with descriptor words or a TSO TRANSMIT file (with its
// library unload), and each member's bytes are scanned as GDF. Whatever the
// lengths claim, what the readers hold stays within the input's size.
#include <cstdlib>

#include "targets.h"
#include "zhost/containers.h"
#include "zhost/gdf_scan.h"

namespace fuzz {

int ContainersTarget(const uint8_t *data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const zhost::Container container = zhost::OpenContainer(bytes);
    size_t held = 0;
    for (const zhost::ContainerMember &member : container.members) {
        held += member.bytes.size();
        (void)zhost::ScanOrders(member.bytes);
    }
    if (held > size) std::abort();  // a reader made bytes out of nothing
    return 0;
}

}  // namespace fuzz
