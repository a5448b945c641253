// The EMF player: walks the recorded picture into EMF records.
#include "qzgdi/players/emf.h"

#include <variant>

#include "emf_player.h"

namespace qzgdi {

std::vector<uint8_t> PlayEmf(const Recording &picture, const EmfOptions &options) {
    bool begun = false;
    for (const auto &record : picture) begun = begun || std::holds_alternative<rec::BeginPicture>(record);
    if (!begun) return {};
    emf::Player player;
    style::WalkOptions walk;
    walk.look = options.paperLook ? style::Look::Paper : style::Look::Screen;
    style::WalkPicture(picture, player, walk);
    return player.TakeBytes();
}

}  // namespace qzgdi
