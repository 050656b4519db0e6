#pragma once

#include "web/context.hpp"
#include "web/server.hpp"

/// The home page: the sine table as an HTML table, in the default layout.
web::Result IndexHandler(web::Context& context);

/// The plot page: the sine table as JSON for the browser's plot, in the default layout.
web::Result PlotHandler(web::Context& context);

/// Registers the home page at "/" and the plot page at "/plot", for GET and HEAD.
void AddRoutes(web::Server& server);
