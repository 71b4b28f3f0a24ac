#include "ports/flash_player.h"

// Here, in the small shared library that the program and the Flash viewer plugin both link, so
// the two share one FlashPlayer class.
FlashPlayer::~FlashPlayer() = default;
