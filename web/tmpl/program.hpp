#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "web/tmpl/escape.hpp"
#include "web/tmpl/number_format.hpp"
#include "web/tmpl/output.hpp"
#include "web/tmpl/value.hpp"

namespace web::tmpl {

struct Function;

/// ".key": the value bound to `key`, or nothing.
struct Field {
    std::string_view key;  ///< a view into the template's source
};
/// "$name": a variable of a range, by its slot.
struct Variable {
    std::size_t slot;
};
/// "\"text\"" or "12".
struct Constant {
    Value value;
};
/// An argument of a command.
using Operand = std::variant<Field, Variable, Constant>;

/// One piece of a printf format, compiled at load.
struct FormatPiece {
    enum class Verb : std::uint8_t {
        text,     ///< literal text, "%%" as "%"
        value,    ///< "%v": the text form of any value
        integer,  ///< "%d"
        fixed,    ///< "%f", "%0.3f": a float in fixed point
    };
    Verb verb;
    std::string_view text;  ///< for `text`
    int decimals = 6;       ///< for `fixed`
};

/// A function call, or one operand alone when `function` is null. In a pipeline, the
/// value of the command before is its last argument.
struct Command {
    const Function* function = nullptr;
    std::vector<Operand> arguments;
    std::vector<FormatPiece> format;  ///< printf's first argument, compiled
};

/// Commands joined by "|".
using Pipeline = std::vector<Command>;

/// A print in HTML text that the renderer writes without the general pipeline, when the
/// value it meets at run time fits: no escaping, no text of its own.
struct Shortcut {
    enum class Kind : std::uint8_t {
        none,     ///< the general way
        integer,  ///< "{{ $i }}": the variable, when it holds an integer
        cell,     ///< "{{ index $row 1 | printf "%0.3f" }}": $row, when it holds a row that long
    };
    Kind kind = Kind::none;
    std::size_t slot = 0;          ///< the variable
    std::size_t column = 0;        ///< for `cell`
    FixedWriter writer = nullptr;  ///< for `cell`: the printf's decimals
};

/// "{{ pipeline }}": the pipeline's value, written by the escaper of the action's place.
struct Print {
    Pipeline pipeline;
    Escaper escaper;
    int line;
};
/// "{{ embed }}": the page, or the next layout, of the render in progress.
struct Embed {
    int line;
};
/// "{{ range $index, $element := pipeline }}": the nodes up to `end` once per element.
struct Range {
    Pipeline pipeline;
    std::size_t index_slot;
    std::size_t element_slot;
    std::size_t end;  ///< the node after the body
    int line;
};
/// What a node does after its text: a print, an embed, a range, or nothing for the text
/// before "{{ end }}" or the template's end.
using Action = std::variant<std::monostate, Print, Embed, Range>;

/// The most that a shortcut writes.
inline constexpr std::size_t shortcut_room = std::max(fixed_room(max_writer_decimals), integer_room);

/// The literal text before an action, written byte for byte, and the action.
struct Node {
    std::string_view text;  ///< a view into the template's source
    Action action;
    Shortcut shortcut;  ///< for a print, the same output by a shorter way, when it applies
    /// The room for this node's text and shortcut and, after a shortcut, for the node after
    /// it: the renderer asks once for the room of such a run.
    std::size_t room = 0;
};

/// A parsed template: its nodes in order, the bodies of ranges inline after them; a body
/// ends with the node that holds the text before "{{ end }}".
struct Program {
    std::vector<Node> nodes;
    std::size_t variables = 0;        ///< slots of range variables
    std::deque<std::string> strings;  ///< decoded quoted texts, which Constants view
};

/// One template of the set: its source and the program that views it.
struct Template {
    std::string name;
    std::string source;  ///< the file's bytes, then `text_overread` zero bytes
    Program program;

    /// The file's bytes.
    std::string_view text() const { return std::string_view(source).substr(0, source.size() - text_overread); }
};

}  // namespace web::tmpl
