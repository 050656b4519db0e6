#include "web/tmpl/render.hpp"

#include <array>
#include <vector>

#include "web/tmpl/escape.hpp"
#include "web/tmpl/functions.hpp"
#include "web/tmpl/lexer.hpp"
#include "web/tmpl/number_format.hpp"
#include "web/tmpl/output.hpp"

namespace web::tmpl {
namespace {

/// Runs templates into an output. Its steps return false on failure, once `error_` holds
/// the failure: a flag is cheaper than an error value on every step of a loop.
class Renderer {
public:
    Renderer(std::span<const Template* const> chain, const Binding& binding, std::string& out)
        : chain_(chain), binding_(binding), out_(out) {}

    /// Runs the template at `depth` of the chain.
    bool run(std::size_t depth) {
        const Template& tmpl = *chain_[depth];
        // The variables of a template's ranges, few as a rule, live on the stack: a render
        // runs under the engine's lock, where an allocation makes every waiter wait longer.
        std::array<Value, 8> few;
        std::vector<Value> many(tmpl.program.variables > few.size() ? tmpl.program.variables : 0);
        const Frame frame{tmpl, depth, many.empty() ? few.data() : many.data()};
        const Node* first = tmpl.program.nodes.data();
        return nodes(frame, first, first + tmpl.program.nodes.size(), 1, [](std::size_t) {});
    }

    const Error& error() const { return error_; }

    /// Cuts the output to what was written.
    void finish() { out_.finish(); }

private:
    /// One template running: its variables and where it stands in the chain.
    struct Frame {
        const Template& tmpl;
        std::size_t depth;
        Value* variables;
    };

    bool fail(const Frame& frame, int line, std::string_view message) {
        error_ = template_error(frame.tmpl.name, line, message);
        return false;
    }

    /// Runs the nodes from `first` to `end`, never none, `turns` times, each turn after
    /// `begin_turn(turn)`: a range's body turns here, with no call per element. The cursor
    /// stays in a register while texts and numbers go out, and is handed back to the output
    /// before anything else writes. Room is asked for by runs (`Node::room`): as a turn
    /// starts, and after each action that goes the general way.
    template <typename BeginTurn>
    bool nodes(const Frame& frame, const Node* first, const Node* end, std::size_t turns, BeginTurn begin_turn) {
        char* p = out_.room(0);
        for (std::size_t turn = 0; turn < turns; ++turn) {
            begin_turn(turn);
            p = out_.room_at(p, first->room);
            for (const Node* node = first; node != end; ++node) {
                p = Output::write_text(p, node->text);
                if (print_quickly(frame, node->shortcut, p)) continue;
                if (std::holds_alternative<std::monostate>(node->action)) continue;  // a body's or the template's last text
                out_.commit(p);
                node = act(frame, *node);
                if (node == nullptr) return false;
                p = out_.room(node + 1 != end ? node[1].room : 0);  // for the run after it
            }
        }
        out_.commit(p);
        return true;
    }

    /// Runs the action of `node`, and returns the last node it ran, or nullptr on failure.
    const Node* act(const Frame& frame, const Node& node) {
        if (const auto* print = std::get_if<Print>(&node.action)) return print_value(frame, *print) ? &node : nullptr;
        if (const auto* embedded = std::get_if<Embed>(&node.action)) return embed(frame, embedded->line) ? &node : nullptr;
        const Range& range = std::get<Range>(node.action);
        const Node* body_end = frame.tmpl.program.nodes.data() + range.end;
        return loop(frame, range, &node + 1, body_end) ? body_end - 1 : nullptr;
    }

    /// Runs a range's body once per element of `list`. Each turn sets only the values of
    /// the two variables: nothing else writes them while the loop runs, so they keep their kinds.
    template <typename Element, typename List>
    bool turns(const Frame& frame, const Node* body, const Node* end, List list, Value& index, Value& element) {
        auto& i = index.emplace<std::int64_t>();
        auto& current = element.emplace<Element>();
        return nodes(frame, body, end, list.size(), [&, list](std::size_t turn) {
            i = static_cast<std::int64_t>(turn);
            current = list[turn];
        });
    }

    bool loop(const Frame& frame, const Range& range, const Node* body, const Node* end) {
        const Value* value = nullptr;
        if (!pipeline(frame, range.pipeline, range.line, value)) return false;
        const Value list = *value;  // the loop's variables may be what it came from
        Value& index = frame.variables[range.index_slot];
        Value& element = frame.variables[range.element_slot];
        if (const auto* rows = std::get_if<Rows>(&list)) return turns<Row>(frame, body, end, *rows, index, element);
        if (const auto* row = std::get_if<Row>(&list)) return turns<double>(frame, body, end, *row, index, element);
        if (!std::holds_alternative<std::monostate>(list))  // nothing has no elements
            return fail(frame, range.line, "range cannot iterate over " + std::string(kind_name(list)));
        return true;
    }

    bool embed(const Frame& frame, int line) {
        if (frame.depth + 1 >= chain_.size()) return fail(frame, line, embed_unexpected);
        return run(frame.depth + 1);  // written as it is: the page escaped its own values
    }

    /// Writes a print straight at `p` by its shortcut and moves `p` to the end, when the
    /// value fits the shortcut; false for the general way.
    static bool print_quickly(const Frame& frame, const Shortcut& shortcut, char*& p) {
        if (shortcut.kind == Shortcut::Kind::none) return false;
        const Value& value = frame.variables[shortcut.slot];
        if (shortcut.kind == Shortcut::Kind::integer) {
            if (!std::holds_alternative<std::int64_t>(value)) return false;
            p = write_integer(p, std::get<std::int64_t>(value));
            return true;
        }
        if (!std::holds_alternative<Row>(value) || shortcut.column >= std::get<Row>(value).size()) return false;
        p = shortcut.writer(p, std::get<Row>(value)[shortcut.column]);
        return true;
    }

    bool print_value(const Frame& frame, const Print& print) {
        const Value* value = nullptr;
        if (!pipeline(frame, print.pipeline, print.line, value)) return false;
        // A table in a script, the bulk of a plot, goes straight out: its JSON needs no
        // escaping and, in brackets, no space from its neighbours.
        const auto* rows = std::get_if<Rows>(value);
        Result failed = rows != nullptr && print.escaper == Escaper::script ? write_json(out_, *rows)
                                                                            : tmpl::print(out_, *value, print.escaper);
        if (failed) return fail(frame, print.line, failed->text);
        return true;
    }

    /// Evaluates `commands` into `value`, which points to a variable, a constant, a bound
    /// value or a result.
    bool pipeline(const Frame& frame, const Pipeline& commands, int line, const Value*& value) {
        for (std::size_t c = 0; c < commands.size(); ++c) {
            const Command& command = commands[c];
            if (command.function == nullptr) {
                value = &operand(frame, command.arguments.front());
                continue;
            }
            arguments_.clear();
            for (const Operand& argument : command.arguments) arguments_.push_back(&operand(frame, argument));
            if (c > 0) arguments_.push_back(value);
            // A command's result may view the result of the one before, so they alternate.
            Value& result = results_[c % 2];
            std::string& text = texts_[c % 2];
            text.clear();
            if (Result failed = command.function->call(arguments_, command, result, text))
                return fail(frame, line, "error calling " + std::string(command.function->name) + ": " + failed->text);
            value = &result;
        }
        return true;
    }

    const Value& operand(const Frame& frame, const Operand& operand) const {
        static const Value nothing;
        if (const auto* variable = std::get_if<Variable>(&operand)) return frame.variables[variable->slot];
        if (const auto* constant = std::get_if<Constant>(&operand)) return constant->value;
        const Value* bound = binding_.find(std::get<Field>(operand).key);
        return bound != nullptr ? *bound : nothing;
    }

    std::span<const Template* const> chain_;
    const Binding& binding_;
    Output out_;
    Error error_;
    std::vector<const Value*> arguments_;
    std::array<Value, 2> results_;
    std::array<std::string, 2> texts_;
};

}  // namespace

Result execute(std::span<const Template* const> chain, const Binding& binding, std::string& out) {
    Renderer renderer(chain, binding, out);
    const bool done = renderer.run(0);
    renderer.finish();
    if (!done) return renderer.error();
    return std::nullopt;
}

}  // namespace web::tmpl
