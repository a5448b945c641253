// Filled in with the players.
