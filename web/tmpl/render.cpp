#include "web/tmpl/render.hpp"

#include <array>
#include <vector>

#include "web/tmpl/functions.hpp"
#include "web/tmpl/lexer.hpp"

namespace web::tmpl {
namespace {

class Renderer {
public:
    Renderer(std::span<const Template* const> chain, const Binding& binding, std::string& out)
        : chain_(chain), binding_(binding), out_(out) {}

    /// Runs the template at `depth` of the chain.
    Result run(std::size_t depth) {
        const Template& tmpl = *chain_[depth];
        std::vector<Value> variables(tmpl.program.variables);
        Frame frame{tmpl, depth, variables};
        return nodes(frame, 0, tmpl.program.nodes.size());
    }

private:
    /// One template running: its variables and where it stands in the chain.
    struct Frame {
        const Template& tmpl;
        std::size_t depth;
        std::vector<Value>& variables;
    };

    Error fail(const Frame& frame, int line, std::string_view message) const {
        return syntax_error(frame.tmpl.name, line, message);
    }

    Result nodes(Frame& frame, std::size_t from, std::size_t to) {
        const std::vector<Node>& program = frame.tmpl.program.nodes;
        for (std::size_t i = from; i < to; ++i) {
            const Node& node = program[i];
            if (const auto* text = std::get_if<Text>(&node)) {
                out_ += text->bytes;
            } else if (const auto* print = std::get_if<Print>(&node)) {
                Value value;
                if (Result failed = pipeline(frame, print->pipeline, print->line, value)) return failed;
                if (Result failed = tmpl::print(out_, value, print->escaper)) return fail(frame, print->line, failed->text);
            } else if (const auto* range = std::get_if<Range>(&node)) {
                if (Result failed = loop(frame, *range, i + 1)) return failed;
                i = range->end - 1;
            } else if (Result failed = embed(frame, std::get<Embed>(node).line)) {
                return failed;
            }
        }
        return std::nullopt;
    }

    Result loop(Frame& frame, const Range& range, std::size_t body) {
        Value list;
        if (Result failed = pipeline(frame, range.pipeline, range.line, list)) return failed;
        auto turn = [&](std::size_t index, Value element) {
            frame.variables[range.index_slot] = static_cast<std::int64_t>(index);
            frame.variables[range.element_slot] = element;
            return nodes(frame, body, range.end);
        };
        if (const auto* rows = std::get_if<Rows>(&list)) {
            for (std::size_t i = 0; i < rows->size(); ++i)
                if (Result failed = turn(i, (*rows)[i])) return failed;
        } else if (const auto* row = std::get_if<Row>(&list)) {
            for (std::size_t i = 0; i < row->size(); ++i)
                if (Result failed = turn(i, (*row)[i])) return failed;
        } else if (!std::holds_alternative<std::monostate>(list)) {  // nothing has no elements
            return fail(frame, range.line, "range cannot iterate over " + std::string(kind_name(list)));
        }
        return std::nullopt;
    }

    Result embed(const Frame& frame, int line) {
        if (frame.depth + 1 >= chain_.size()) return fail(frame, line, embed_unexpected);
        return run(frame.depth + 1);  // written as it is: the page escaped its own values
    }

    Result pipeline(const Frame& frame, const Pipeline& commands, int line, Value& result) {
        for (std::size_t c = 0; c < commands.size(); ++c) {
            const Command& command = commands[c];
            if (command.function == nullptr) {
                result = operand(frame, command.arguments.front());
                continue;
            }
            arguments_.clear();
            for (const Operand& argument : command.arguments) arguments_.push_back(operand(frame, argument));
            if (c > 0) arguments_.push_back(result);
            // A text result may view the text of the command before, so they alternate.
            std::string& text = texts_[c % 2];
            if (Result failed = command.function->call(arguments_, command, result, text))
                return fail(frame, line, "error calling " + std::string(command.function->name) + ": " + failed->text);
        }
        return std::nullopt;
    }

    Value operand(const Frame& frame, const Operand& operand) const {
        if (const auto* variable = std::get_if<Variable>(&operand)) return frame.variables[variable->slot];
        if (const auto* constant = std::get_if<Constant>(&operand)) return constant->value;
        const Value* bound = binding_.find(std::get<Field>(operand).key);
        return bound != nullptr ? *bound : Value{};
    }

    std::span<const Template* const> chain_;
    const Binding& binding_;
    std::string& out_;
    std::vector<Value> arguments_;
    std::array<std::string, 2> texts_;
};

}  // namespace

Result execute(std::span<const Template* const> chain, const Binding& binding, std::string& out) {
    return Renderer(chain, binding, out).run(0);
}

}  // namespace web::tmpl
