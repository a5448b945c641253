// Filled in with the test helpers.
