#include "handlers.hpp"

#include <span>

#include "data/data.hpp"
#include "web/tmpl/value.hpp"

namespace {

/// The binding of both pages: the sine table under "sindata", by reference.
web::tmpl::Binding SinData() {
    web::tmpl::Binding binding;
    binding.set("sindata", web::tmpl::Rows(std::span(data::Get())));
    return binding;
}

}  // namespace

web::Result IndexHandler(web::Context& context) { return context.render("index", SinData()); }

web::Result PlotHandler(web::Context& context) { return context.render("plot", SinData()); }

void AddRoutes(web::Server& server) {
    server.get("/", IndexHandler);
    server.get("/plot", PlotHandler);
}
