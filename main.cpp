/*
 * Configures the server with the embedded templates and the "base_" layout, mounts the request
 * log, static files and both pages, then listens on port 8000.
 */
#include "handlers.hpp"
#include "helpers.hpp"
#include "web/base/log.hpp"
#include "web/request_log/request_log.hpp"
#include "web/server.hpp"

int main() {
    web::Config config;
    config.views = TemplateEngine(EmbeddedTemplates());
    config.views_layout = "base_";
    web::Server server(std::move(config));

    server.use(web::make_request_log());
    server.use("/static", GetStaticFs());
    AddRoutes(server);

    web::log::fatal(server.listen(":8000").text);
}
