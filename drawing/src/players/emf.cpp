// Placeholder until the EMF player is written.
#include "qzgdi/players/emf.h"

namespace qzgdi {
std::vector<uint8_t> PlayEmf(const Recording &, const EmfOptions &) { return {}; }
}  // namespace qzgdi
