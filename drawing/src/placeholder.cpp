// Filled in with the drawing library.
