#pragma once

#include "web/context.hpp"
#include "web/server.hpp"

/// Registers the home page at "/" and the plot page at "/plot", for GET and HEAD.
void AddRoutes(web::Server& server);
