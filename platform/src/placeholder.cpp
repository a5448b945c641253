// Filled in with the platform services.
