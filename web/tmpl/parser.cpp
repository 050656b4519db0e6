/*
 * Turns a template's source into its program of nodes. The lexer's pieces come in order: texts are
 * fed to the HTML context and held until the next node, and each action becomes a node that
 * carries the text before it. A stack of open ranges and a list of names in scope follow the
 * nesting, so that `{{ end }}` fills in its range's end and drops that range's variables. Each
 * print takes the escaper of the place it stands in, and a shortcut when it fits one of two forms.
 * Once every piece is read, each node's room is measured from the last node back.
 */
#include "web/tmpl/parser.hpp"

#include <charconv>
#include <span>
#include <utility>

#include "web/tmpl/functions.hpp"
#include "web/tmpl/html_context.hpp"
#include "web/tmpl/lexer.hpp"
#include "web/tmpl/printf.hpp"

namespace web::tmpl {
namespace {

/// The layout's function, which the page takes the place of.
constexpr std::string_view embed_name = "embed";

/// The value of a quoted text token: "\"a\\\"b\"" is a"b.
bool decode_text(std::string_view token, std::string& out) {
    // The token keeps its quotes, so the loop skips its first and last byte.
    for (std::size_t i = 1; i + 1 < token.size(); ++i) {
        if (token[i] != '\\') {
            out += token[i];
            continue;
        }
        static constexpr std::string_view escapes = "\\\\\"\"n\nt\tr\r";  // pairs: escape, byte
        const std::size_t at = escapes.find(token[++i]);
        // `escapes` holds pairs, so a match is an escape only at an even place. An odd place is a
        // decoded byte, such as a real newline after the backslash, and is refused. For "\n", 'n'
        // is found at 4 and the newline at 5 is written.
        if (at == std::string_view::npos || at % 2 != 0) return false;
        out += escapes[at + 1];
    }
    return true;
}

// One parser reads one template once. Its state is the HTML context, the open ranges and the names
// in scope at the piece being read.
class Parser {
public:
    explicit Parser(Template& tmpl) : tmpl_(tmpl), program_(tmpl.program) {}

    Result run() {
        std::vector<Piece> pieces;
        // A lexing error is returned as it is, before any node is added.
        if (Result failed = lex(tmpl_.name, tmpl_.text(), pieces)) return failed;
        for (const Piece& piece : pieces) {
            line_ = piece.line;
            if (!piece.is_action) {
                // The context follows every text byte, so that the next action's escaper fits the
                // place where it stands.
                context_.feed(piece.text);
                text_ = piece.text;
            } else if (Result failed = action(piece.tokens)) {
                return failed;
            }
        }
        // Ranges left open are reported at the line of the innermost one.
        if (!ranges_.empty()) return template_error(tmpl_.name, ranges_.back().line, "range has no end");
        // The last node has no action and carries the text after the last action.
        add(std::monostate{});
        if (!context_.is_text()) return fail("the template ends in " + std::string(context_.where()));
        measure_runs();
        return std::nullopt;
    }

private:
    /// A range whose end is still to come.
    struct OpenRange {
        // The index of the Range node in `program_.nodes`, where `end` writes the body's end.
        std::size_t node;
        HtmlContext context;  ///< where its body starts
        // The size to cut `scope_` back to at the range's end, which drops the range's two names.
        std::size_t scope;    ///< variables in scope before it
        int line;
    };

    // Errors are reported at the line of the piece being read.
    Error fail(std::string_view message) const { return template_error(tmpl_.name, line_, message); }

    /// Adds a node with the text read since the last one.
    void add(Action action, Shortcut shortcut = {}) {
        // `text_` is reset so that each text goes to one node only.
        program_.nodes.push_back({text_, std::move(action), shortcut});
        text_ = no_text();
    }

    /// An empty text, which views the source all the same: the output copies from it.
    std::string_view no_text() const { return std::string_view(tmpl_.source).substr(0, 0); }

    Result action(std::span<const Token> tokens) {
        if (tokens.empty()) return fail("missing value for command");
        const Token& first = tokens.front();
        // Keywords count only as the first token and only as identifiers. Anything else is a
        // print, which needs an escaper for the current place.
        if (first.kind == TokenKind::identifier && first.text == "range") return range(tokens.subspan(1));
        if (first.kind == TokenKind::identifier && first.text == "end") return end(tokens.size());
        if (first.kind == TokenKind::identifier && first.text == embed_name) return embed(tokens.size());
        const std::optional<Escaper> escaper = context_.escaper();
        if (!escaper) return fail("an action in " + std::string(context_.where()) + " cannot be escaped");
        Print print{{}, *escaper, line_};
        if (Result failed = pipeline(tokens, print.pipeline)) return failed;
        const Shortcut quick = shortcut(print);
        // Moves the context past the printed value, before the text that follows is fed.
        context_.after_value();
        add(std::move(print), quick);
        return std::nullopt;
    }

    Result embed(std::size_t token_count) {
        if (token_count != 1) return fail("embed stands alone in its action");
        // The page starts in HTML text, and so must the place where it goes.
        if (!context_.is_text()) return fail("embed in " + std::string(context_.where()));
        add(Embed{line_});
        return std::nullopt;
    }

    Result range(std::span<const Token> tokens) {
        // At least five tokens are needed: $index, comma, $element, := and one token of the
        // pipeline. In the first range of a template, `range $i, $row := .rows` takes slots 0 and
        // 1.
        if (tokens.size() < 5 || tokens[0].kind != TokenKind::variable || tokens[1].kind != TokenKind::comma ||
            tokens[2].kind != TokenKind::variable || tokens[3].kind != TokenKind::declare)
            return fail("range needs the form \"range $index, $element := pipeline\"");
        const std::size_t index_slot = program_.variables++, element_slot = program_.variables++;
        Range range{{}, index_slot, element_slot, 0, line_};
        // The pipeline is parsed before the two names enter scope, so it cannot use them. An outer
        // range's names still resolve there.
        if (Result failed = pipeline(tokens.subspan(4), range.pipeline)) return failed;
        // `nodes.size()` taken before `add` is the index that the Range node gets.
        ranges_.push_back({program_.nodes.size(), context_, scope_.size(), line_});
        scope_.emplace_back(tokens[0].text, range.index_slot);
        scope_.emplace_back(tokens[2].text, range.element_slot);
        add(std::move(range));
        return std::nullopt;
    }

    Result end(std::size_t token_count) {
        if (ranges_.empty()) return fail("unexpected {{end}}");
        if (token_count != 1) return fail("end stands alone in its action");
        const OpenRange open = ranges_.back();
        ranges_.pop_back();
        // An empty action closes the body: its node holds the body's last text.
        add(std::monostate{});
        // Each turn of the loop starts where the turn before ended.
        if (!(context_ == open.context))
            return fail("range body ends in " + std::string(context_.where()) + ", not where it starts");
        // `end` is set only here and points past the closing node. A range left open keeps 0, but
        // `run` then fails.
        std::get<Range>(program_.nodes[open.node].action).end = program_.nodes.size();
        scope_.resize(open.scope);
        return std::nullopt;
    }

    /// Sets the room of each node, from the last: a shortcut print's run goes on with the
    /// node after it, which is in the same body (a body ends with a text before "{{ end }}").
    void measure_runs() {
        std::size_t after = 0;  // the room of the node after
        for (auto node = program_.nodes.rbegin(); node != program_.nodes.rend(); ++node) {
            // `text_overread` is added because `write_text` may write that far past a text.
            node->room = node->text.size() + text_overread;
            // Worked example: a cell print with a 10-byte text, then a plain node with 5 bytes.
            // The second node gets 5 + 32 = 37. The first gets 10 + 32 + shortcut_room + 37, and
            // with shortcut_room at 330 that is 409. Runs of shortcuts add up the same way.
            if (node->shortcut.kind != Shortcut::Kind::none) node->room += shortcut_room + after;
            after = node->room;
        }
    }

    /// The shortcut that `print` may take, or none.
    static Shortcut shortcut(const Print& print) {
        const Pipeline& p = print.pipeline;
        // Only prints in HTML text qualify, since a shortcut writes its digits without an escaper.
        if (print.escaper != Escaper::html) return {};
        // A command with no function holds exactly one operand, so `front()` has one to read. Only
        // a variable qualifies.
        if (p.size() == 1 && p[0].function == nullptr) {
            const auto* variable = std::get_if<Variable>(&p[0].arguments.front());
            return variable != nullptr ? Shortcut{Shortcut::Kind::integer, variable->slot} : Shortcut{};
        }
        // Otherwise only `index $row N | printf` with a single %f piece qualifies. printf's one
        // argument is its format, and the cell comes through the pipe. For example, `{{ index $row
        // 2 | printf "%.3f" }}` gives a cell shortcut for column 2 with the 3-decimal writer.
        if (p.size() != 2) return {};
        const Command &index = p[0], &printf = p[1];
        if (index.function != find_function("index") || index.arguments.size() != 2) return {};
        const auto* row = std::get_if<Variable>(&index.arguments[0]);
        const auto* column = std::get_if<Constant>(&index.arguments[1]);
        const auto* number = column ? std::get_if<std::int64_t>(&column->value) : nullptr;
        if (row == nullptr || number == nullptr || *number < 0) return {};
        if (printf.function != find_function("printf") || printf.arguments.size() != 1 || printf.format.size() != 1 ||
            printf.format[0].verb != FormatPiece::Verb::fixed)
            return {};
        const FixedWriter writer = fixed_writer(printf.format[0].decimals);
        // More than `max_writer_decimals` decimals has no writer, and the print goes the general
        // way.
        if (writer == nullptr) return {};
        return {Shortcut::Kind::cell, row->slot, static_cast<std::size_t>(*number), writer};
    }

    Result pipeline(std::span<const Token> tokens, Pipeline& out) {
        // Splits at each pipe. An empty command, as from a leading, doubled or trailing pipe, is
        // an error. Every command after the first is parsed as piped.
        for (std::size_t start = 0;;) {
            std::size_t stop = start;
            while (stop < tokens.size() && tokens[stop].kind != TokenKind::pipe) ++stop;
            if (stop == start) return fail("missing command in pipeline");
            Command command;
            if (Result failed = parse_command(tokens.subspan(start, stop - start), !out.empty(), command)) return failed;
            out.push_back(std::move(command));
            if (stop == tokens.size()) return std::nullopt;
            start = stop + 1;
        }
    }

    // Without a function name, the command is one operand alone and cannot take a piped value.
    Result parse_command(std::span<const Token> tokens, bool piped, Command& command) {
        const Token& first = tokens.front();
        if (first.kind == TokenKind::identifier) {
            command.function = find_function(first.text);
            if (command.function == nullptr) return fail("function \"" + std::string(first.text) + "\" not defined");
            tokens = tokens.subspan(1);
        } else if (tokens.size() > 1 || piped) {
            return fail("only a function takes arguments or a piped value");
        }
        for (const Token& token : tokens) {
            if (Result failed = operand(token, command.arguments)) return failed;
        }
        // `count` includes the piped value, which the command takes as its last argument.
        const std::size_t count = command.arguments.size() + (piped ? 1 : 0);
        if (command.function == nullptr) return std::nullopt;
        if (count < command.function->min_arguments)
            return fail(std::string(command.function->name) + " needs at least " +
                        std::to_string(command.function->min_arguments) + " arguments");
        // printf's format is compiled here, once, at parse time.
        if (command.function->name == "printf") return printf_format(command, count);
        return std::nullopt;
    }

    Result printf_format(Command& command, std::size_t count) {
        // `count` includes the format. For `.x | printf "%d of %d" .n`, the two arguments and the
        // piped value make a count of 3, and the two verbs match count - 1.
        const auto* constant = command.arguments.empty() ? nullptr : std::get_if<Constant>(&command.arguments[0]);
        const auto* format = constant ? std::get_if<std::string_view>(&constant->value) : nullptr;
        if (format == nullptr) return fail("printf needs a quoted format first");
        // `fail` adds the template's name and line to printf's message.
        if (Result failed = compile_format(*format, command.format)) return fail(failed->text);
        const std::size_t verbs = verb_count(command.format);
        if (verbs != count - 1)
            return fail("printf format takes " + std::to_string(verbs) + " values, given " + std::to_string(count - 1));
        return std::nullopt;
    }

    Result operand(const Token& token, std::vector<Operand>& out) {
        switch (token.kind) {
        case TokenKind::field:
            // `substr(1)` drops the token's leading byte and leaves the key.
            out.push_back(Field{token.text.substr(1)});
            return std::nullopt;
        case TokenKind::variable:
            // The search starts from the innermost range, so an inner name hides an outer one with
            // the same spelling.
            for (auto it = scope_.rbegin(); it != scope_.rend(); ++it)
                if (it->first == token.text) {
                    out.push_back(Variable{it->second});
                    return std::nullopt;
                }
            return fail("undefined variable \"" + std::string(token.text) + "\"");
        case TokenKind::text: {
            // `program_.strings` is a deque, so adding a string does not move the earlier ones,
            // and the Constants that view them stay valid.
            std::string& text = program_.strings.emplace_back();
            if (!decode_text(token.text, text)) return fail("bad escape in " + std::string(token.text));
            out.push_back(Constant{std::string_view(text)});
            return std::nullopt;
        }
        case TokenKind::number: {
            std::int64_t number = 0;
            // `from_chars` accepts no '+', so one is skipped; it reads a '-' itself.
            // "99999999999999999999" fails as out of range.
            const char* first = token.text.data() + (token.text[0] == '+');
            const auto [end, error] = std::from_chars(first, token.text.data() + token.text.size(), number);
            if (error != std::errc{}) return fail("number out of range: " + std::string(token.text));
            out.push_back(Constant{number});
            return std::nullopt;
        }
        default:
            return fail("unexpected \"" + std::string(token.text) + "\" in command");
        }
    }

    Template& tmpl_;
    Program& program_;
    HtmlContext context_;
    std::vector<OpenRange> ranges_;
    std::string_view text_ = no_text();  ///< literal text since the last node
    // Names are pushed in the order of the ranges' nesting and cut back at each end.
    std::vector<std::pair<std::string_view, std::size_t>> scope_;  ///< variable names and slots
    int line_ = 1;
};

}  // namespace

// Each call uses a fresh parser, so no state carries over between templates.
Result parse(Template& tmpl) { return Parser(tmpl).run(); }

}  // namespace web::tmpl
