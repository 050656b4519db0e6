#include "handlers.hpp"

// Placeholder until the pages land.
void AddRoutes(web::Server&) {}
