// Which container, if any, the bytes are.
#include "zhost/containers.h"

#include "zcommon/gdf_format.h"
#include "zhost/gdf_scan.h"

namespace zhost {
namespace {

// Ordinary GDF: a picture header framed to the end of the bytes.
bool IsFramedGdf(std::span<const uint8_t> bytes) {
    if (bytes.empty() || bytes[0] != zcommon::gdf::kPictureHeader) return false;
    const OrderScan scan = ScanOrders(bytes);
    return scan.headerFound && scan.framedToEnd;
}

}  // namespace

bool MayBeContainer(std::span<const uint8_t> head) {
    return BeginsLikeTransmit(head) || BeginsWithDescriptorWord(head, true) || BeginsWithDescriptorWord(head, false);
}

Container OpenContainer(std::span<const uint8_t> bytes) {
    if (BeginsLikeTransmit(bytes)) return ReadTransmit(bytes);
    Container container;
    for (const bool blocked : {true, false}) {
        if (!BeginsWithDescriptorWord(bytes, blocked)) continue;
        Unblocked unblocked = UnwrapDescriptorWords(bytes, blocked);
        // Records that together begin with a picture header, chained to the
        // very end of the bytes (ordinary GDF never is); a chain that breaks
        // is told only where the bytes are no GDF as they stand.
        if (unblocked.data.empty() || unblocked.data[0] != zcommon::gdf::kPictureHeader) continue;
        if (!unblocked.chain && IsFramedGdf(bytes)) return container;
        container.kind = Container::Kind::Records;
        container.description = std::string("records with descriptor words, RECFM ") + (blocked ? "VB" : "V");
        if (!unblocked.chain) container.failure = "the records with descriptor words break: " + unblocked.error;
        container.members.push_back({{}, {}, std::move(unblocked.data)});
        return container;
    }
    return container;
}

}  // namespace zhost
