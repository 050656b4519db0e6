/*
 * Drives the template engine over in-memory files: load parses the ".html" files into pages named
 * by their path without the suffix. render runs one page against a Binding, optionally inside
 * layouts, appending to a string. Templates wraps the engine so each result is a plain string,
 * either the output or "error: " and the message, which keeps each check to one comparison. The
 * cases cover ranges, index and printf, HTML and JavaScript escaping, layouts, parse and runtime
 * errors, and a random run over shuffled fragments.
 */
#include "web/tmpl/engine.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_view_literals;
using web::tmpl::Binding;
using web::tmpl::Engine;
using web::tmpl::Rows;

/// An engine over in-memory files, given as (path, source) in any order.
class Templates {
public:
    // Sorting lets a case list its files in any order.
    Templates(std::initializer_list<web::EmbeddedFile> files) : files_(files) {
        std::sort(files_.begin(), files_.end(), [](const web::EmbeddedFile& a, const web::EmbeddedFile& b) {
            return web::FileTree::tree_order_less(a.path, b.path);
        });
    }

    Engine& engine() { return engine_; }

    /// The load's error text, or "".
    std::string load() {
        const web::Result failed = engine_.load();
        // A failed load gives its error's text; success gives "".
        return failed ? failed->text : "";
    }

    /// The output, or "error: " and the error's text.
    std::string render(std::string_view page, const Binding& binding = {}, std::vector<std::string_view> layouts = {}) {
        std::string out;
        // On failure, whatever was appended to out is dropped and only the error text is returned.
        if (web::Result failed = engine_.render(out, page, binding, layouts)) return "error: " + failed->text;
        return out;
    }

private:
    std::vector<web::EmbeddedFile> files_;
    // Declared after files_, so files_ is already filled when the tree is built from it.
    Engine engine_{web::FileTree(files_), ".html"};
};

// Three rows of two doubles shared by most cases; in the last row, -1.5 prints "-1.5" under
// "%0.1f", and 2.0004 gives 2.000 under "%.3f" but is written whole as 2.0004.
const std::array<std::array<double, 2>, 3> table{{{0, 0}, {0.1, 0.25}, {-1.5, 2.0004}}};

// Rows views table through a span; table lives at namespace scope for the whole run, so the view
// stays valid.
Binding table_binding() {
    Binding binding;
    binding.set("rows", Rows(std::span(table)));
    return binding;
}

TEST(Engine, RunsRangesIndexAndPrintf) {
    // A piped value comes last: "%v" gets $r, "%d" gets $i and "%.3f" the index's value.
    Templates t{{"t.html", "{{ range $i, $r := .rows }}{{ $i }}:{{ index $r 0 | printf \"%0.1f\" }}/"
                           "{{ index $r 1 | printf \"%v|%d%%|%.3f\" $r $i }};{{ end }}"}};
    ASSERT_EQ(t.load(), "");
    // For row 2: $i is 2 and index $r 0 is -1.5, written "-1.5"; index $r 1 is 2.0004, so printf
    // gets $r, 2 and 2.0004 and writes "[-1.5 2.0004]|2%|2.000".
    EXPECT_EQ(t.render("t", table_binding()),
              "0:0.0/[0 0]|0%|0.000;1:0.1/[0.1 0.25]|1%|0.250;2:-1.5/[-1.5 2.0004]|2%|2.000;");
    // Over a row, the elements are floats: "{{ $x }}" writes them the general way.
    Templates row{{"t.html", "{{ range $i, $x := index .rows 1 }}{{ $i }}={{ $x }};{{ end }}"}};
    ASSERT_EQ(row.load(), "");
    // Index 1 is the row {0.1, 0.25}, so the range runs over two floats.
    EXPECT_EQ(row.render("t", table_binding()), "0=0.1;1=0.25;");
}

// Each range writes $i and one cell to one decimal. With two variables, the first cells give
// "0"+"0.0", "1"+"0.1" and "2"+"-1.5". The twelve-variable page reads second cells, 0, 0.25 and
// 2.0004, which print as "0.0", "0.2" and "2.0".
TEST(Engine, KeepsTheVariablesOfRangesApartHoweverManyThereAre) {
    // Two ranges' variables and twelve: few enough for the stack, and more than it holds.
    const std::string two = "{{ range $i, $r := .rows }}{{ $i }}{{ index $r 0 | printf \"%0.1f\" }}{{ end }}";
    std::string twelve;
    // Six ranges, one per letter from 'a' to 'f', each followed by "|".
    for (char c = 'a'; c < 'g'; ++c)
        twelve += "{{ range $" + std::string(1, c) + ", $r" + c + " := .rows }}{{ $" + c + " }}{{ index $r" + c + " 1 | printf \"%0.1f\" }}{{ end }}|";
    Templates t{{"two.html", two}, {"twelve.html", twelve}};
    ASSERT_EQ(t.load(), "");
    EXPECT_EQ(t.render("two", table_binding()), "00.010.12-1.5");
    std::string expected;
    for (int i = 0; i < 6; ++i) expected += "00.010.222.0|";
    EXPECT_EQ(t.render("twelve", table_binding()), expected);
}

TEST(Engine, KeepsEveryByteOfLongRunsOfShortcutsAsTheOutputGrows) {
    // Room is asked for once for a run of texts and shortcut prints: turns of many sizes,
    // up to several prints' room, with the output growing between them and within them.
    static const std::vector<std::array<double, 2>> rows(100, {0.5, 0.25});
    Binding binding;
    binding.set("rows", Rows(std::span(rows)));
    // Each print adds "|0.2500000000000000000", 22 bytes, to a turn, so at 40 prints each of the
    // 100 rows writes 880 bytes plus its index and ";".
    for (int prints = 1; prints <= 40; ++prints) {
        std::string source = "{{ range $i, $r := .rows }}{{ $i }}", turn;
        for (int i = 0; i < prints; ++i) {
            source += "|{{ index $r 1 | printf \"%.19f\" }}";
            turn += "|0.2500000000000000000";
        }
        source += ";{{ end }}";
        std::string expected;
        // Row numbers run from 0 to 99, so the index takes one or two bytes.
        for (int i = 0; i < 100; ++i) expected += std::to_string(i) + turn + ";";
        Templates t{{"t.html", source}};
        ASSERT_EQ(t.load(), "");
        EXPECT_EQ(t.render("t", binding), expected) << prints << " prints";
    }
}

// A layout wraps the page where it says embed; of two layouts, the first named is the outer one,
// so frame_ ends up around base_.
TEST(Engine, PlacesThePageWhereTheLayoutCallsEmbed) {
    Templates t{{"base_.html", "<main>{{ embed }}</main>\n"},
                {"frame_.html", "[{{ embed }}]"},
                {"page.html", "<p>{{ .name }}</p>"}};
    ASSERT_EQ(t.load(), "");
    Binding binding;
    binding.set("name", "Tom & <Jerry>"sv);
    EXPECT_EQ(t.render("page", binding, {"base_"}), "<main><p>Tom &amp; &lt;Jerry&gt;</p></main>\n");
    EXPECT_EQ(t.render("page", binding, {"frame_", "base_"}), "[<main><p>Tom &amp; &lt;Jerry&gt;</p></main>\n]");
    EXPECT_EQ(t.render("page", binding), "<p>Tom &amp; &lt;Jerry&gt;</p>");
    // With nothing to embed, the call is an error rather than a loop.
    EXPECT_EQ(t.render("base_", binding), "error: template: base_:1: layoutName called unexpectedly");
}

TEST(Engine, WritesValuesInScriptsAsJson) {
    Templates t{{"t.html", "<script type=\"text/javascript\">var d = [{{ .rows }}], s = {{ .text }}, n = {{ .none }};</script>"
                           "{{ .text }}"}};
    ASSERT_EQ(t.load(), "");
    Binding binding = table_binding();
    binding.set("text", "</script><script>alert('x')"sv);
    EXPECT_EQ(t.render("t", binding),
              "<script type=\"text/javascript\">var d = [[[0,0],[0.1,0.25],[-1.5,2.0004]]], "
              "s = \"\\u003c/script\\u003e\\u003cscript\\u003ealert('x')\", n =  null ;</script>"
              "&lt;/script&gt;&lt;script&gt;alert(&#39;x&#39;)");
}

// Every load error names the page, here t, and the line of the fault; faults come either from
// parsing or from where an action sits in the HTML.
TEST(Engine, RefusesTemplatesThatDoNotParseOrCannotBeEscaped) {
    struct Case {
        std::string_view source;
        std::string_view error;
    };
    const Case cases[] = {
        {"a\n{{ .x ", "template: t:2: unclosed action"},
        {"{{ }}", "template: t:1: missing value for command"},
        {"{{ .x | }}", "template: t:1: missing command in pipeline"},
        {"{{ nope 1 }}", "template: t:1: function \"nope\" not defined"},
        {"{{ $x }}", "template: t:1: undefined variable \"$x\""},
        {"{{ .x 1 }}", "template: t:1: only a function takes arguments or a piped value"},
        {"{{ 1 | .x }}", "template: t:1: only a function takes arguments or a piped value"},
        {"{{ \"a\\q\" }}", "template: t:1: bad escape in \"a\\q\""},
        {"{{ \"a }}", "template: t:1: unterminated quoted text"},
        {"{{ 99999999999999999999 }}", "template: t:1: number out of range: 99999999999999999999"},
        {"{{ 1x }}", "template: t:1: bad number 1x"},
        {"{{ ( }}", "template: t:1: unexpected \"(\" in action"},
        {"{{ index .x }}", "template: t:1: index needs at least 2 arguments"},
        {"{{ printf .f 1 }}", "template: t:1: printf needs a quoted format first"},
        {"{{ printf \"%d %d\" 1 }}", "template: t:1: printf format takes 2 values, given 1"},
        {"{{ printf \"%5d\" 1 }}", "template: t:1: printf: unsupported verb \"%5\""},
        {"{{ printf \"%.2d\" 1 }}", "template: t:1: printf: unsupported verb \"%.2d\""},
        {"{{ printf \"%.100f\" 1 }}", "template: t:1: printf: precision above 99"},
        {"{{ printf \"%\" }}", "template: t:1: printf: incomplete verb at the end of \"%\""},
        {"{{ range .x }}{{ end }}", "template: t:1: range needs the form \"range $index, $element := pipeline\""},
        {"\n{{ range $i, $e := .x }}", "template: t:2: range has no end"},
        {"{{ end }}", "template: t:1: unexpected {{end}}"},
        {"{{ range $i, $e := .x }}{{ end 1 }}", "template: t:1: end stands alone in its action"},
        {"{{ range $i, $e := .x }}{{ end }}{{ $e }}", "template: t:1: undefined variable \"$e\""},
        {"{{ range $i, $e := .x }}<script>{{ end }}</script>",
         "template: t:1: range body ends in JavaScript code, not where it starts"},
        {"{{ embed 1 }}", "template: t:1: embed stands alone in its action"},
        {"<script>{{ embed }}</script>", "template: t:1: embed in JavaScript code"},
        {"<a href=\"{{ .url }}\">", "template: t:1: an action in an attribute value cannot be escaped"},
        {"<a {{ .attr }}>", "template: t:1: an action in a tag cannot be escaped"},
        {"<!-- {{ .x }} -->", "template: t:1: an action in an HTML comment cannot be escaped"},
        {"<style>{{ .x }}</style>",
         "template: t:1: an action in a style element or a script that is not JavaScript cannot be escaped"},
        {"<script>s = \"{{ .x }}\"</script>", "template: t:1: an action in a JavaScript string cannot be escaped"},
        {"<p", "template: t:1: the template ends in a tag"},
    };
    for (const Case& c : cases) {
        // A new engine per case, each holding the single page t.
        Templates t{{"t.html", c.source}};
        EXPECT_EQ(t.load(), c.error) << c.source;
    }
}

TEST(Engine, LoadsOnceInTreeOrderAndKeepsWhatParsedBeforeAFailure) {
    // a/x.html and b.html parse before c.html fails; d.html is never parsed, a.txt is not a
    // template, and render("") finds no page.
    Templates t{{"b.html", "b"}, {"a/x.html", "x"}, {"c.html", "{{"}, {"d.html", "d"},
                {"a.txt", "not a template"}, {".html", "no name"}};
    EXPECT_EQ(t.load(), "template: c:1: unclosed action");
    EXPECT_EQ(t.load(), "");  // done once, even when it failed
    EXPECT_EQ(t.render("a/x"), "x");
    EXPECT_EQ(t.render("b"), "b");
    // After the failure nothing more was read, and no render loads again.
    EXPECT_EQ(t.render("d"), "error: render: template d does not exist");
    EXPECT_EQ(t.render("a"), "error: render: template a does not exist");
    EXPECT_EQ(t.render(""), "error: render: template  does not exist");
}

// render loads first when load was not called; the failed load is not retried, so the second
// render only finds no page.
TEST(Engine, LoadsOnTheFirstRenderWhenNotLoadedBefore) {
    Templates t{{"t.html", "{{"}};
    EXPECT_EQ(t.render("t"), "error: template: t:1: unclosed action");
    EXPECT_EQ(t.render("t"), "error: render: template t does not exist");
}

// Names must match exactly, with no ".html" and the same case; the page is looked up before the
// layout, so a missing page hides a missing layout.
TEST(Engine, NamesTheMissingPageBeforeTheMissingLayout) {
    Templates t{{"index.html", "i"}};
    ASSERT_EQ(t.load(), "");
    for (std::string_view name : {"Index", "index.html", "base_"})
        EXPECT_EQ(t.render(name, {}, {"base_"}), "error: render: template " + std::string(name) + " does not exist");
    EXPECT_EQ(t.render("index", {}, {"base_"}), "error: render: LayoutName base_ does not exist");
}

// These pages all parse; their faults show only when the bound values are of the wrong kind or
// size. A missing value gives nothing: ranging over it runs zero times and printing it writes
// nothing, hence "[]".
TEST(Engine, ReportsErrorsWhileRunning) {
    Templates t{{"index.html", "{{ index .rows 3 }}"}, {"int.html", "{{ index .rows \"a\" }}"},
                {"flat.html", "{{ index .n 0 }}"}, {"range.html", "{{ range $i, $e := .n }}{{ end }}"},
                {"none.html", "[{{ range $i, $e := .missing }}x{{ end }}{{ .missing }}]"},
                {"nan.html", "<script>{{ .nan }}</script>"}, {"f.html", "{{ index .rows 0 | printf \"%f\" }}"},
                {"d.html", "{{ index .rows 0 0 | printf \"%d\" }}"},
                {"past.html", "{{ range $i, $r := .rows }}{{ index $r 2 | printf \"%0.1f\" }}{{ end }}"},
                {"float.html", "{{ range $i, $x := index .rows 1 }}{{ index $x 0 | printf \"%0.1f\" }}{{ end }}"}};
    ASSERT_EQ(t.load(), "");
    Binding binding = table_binding();
    binding.set("n", std::int64_t{5});
    // NaN has no JSON form, so writing it in the script fails.
    binding.set("nan", std::nan(""));
    EXPECT_EQ(t.render("index", binding), "error: template: index:1: error calling index: index out of range: 3");
    EXPECT_EQ(t.render("int", binding), "error: template: int:1: error calling index: index must be an integer, not text");
    EXPECT_EQ(t.render("flat", binding), "error: template: flat:1: error calling index: cannot index integer");
    EXPECT_EQ(t.render("range", binding), "error: template: range:1: range cannot iterate over integer");
    EXPECT_EQ(t.render("none", binding), "[]");
    EXPECT_EQ(t.render("f", binding), "error: template: f:1: error calling printf: %f needs a float, not row");
    EXPECT_EQ(t.render("d", binding), "error: template: d:1: error calling printf: %d needs an integer, not float");
    EXPECT_EQ(t.render("nan", binding), "error: template: nan:1: json: unsupported value: nan");
    // A row's cell in a range, where the row is too short or not a row.
    EXPECT_EQ(t.render("past", binding), "error: template: past:1: error calling index: index out of range: 2");
    EXPECT_EQ(t.render("float", binding), "error: template: float:1: error calling index: cannot index float");
}

// The fixed seed 42 makes the 3000 sources the same on every run. Each joins up to 12 pieces and
// is then cut at a random length, often mid-action. Sources that fail to load are skipped, and
// each one that loads must either render inside base_ or return an error.
TEST(Engine, SurvivesAnyTemplateText) {
    // Pieces of real templates, shuffled and cut: whatever loads must render or fail cleanly.
    const std::string_view pieces[] = {
        "{{ range $idx, $elm := .rows }}", "{{ end }}", "{{ $idx }}", "{{ index $elm 1 | printf \"%0.3f\" }}",
        "{{ .rows }}", "{{ embed }}", "<script type=\"text/javascript\">", "</script>", "<td>", "<a href=\"",
        "\">", "<!--", "-->", "{{", "}}", "\"", "'", "/", "`${", "<style>", "</style>", "\n", "\\", "{{ printf \"%v\" .rows }}",
    };
    std::mt19937 random(42);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1), count(0, 12);
    for (int round = 0; round < 3000; ++round) {
        std::string source;
        for (std::size_t n = count(random); n > 0; --n) source += pieces[pick(random)];
        source.resize(std::uniform_int_distribution<std::size_t>(0, source.size())(random));
        Templates t{{"t.html", source}, {"base_.html", "<main>{{ embed }}</main>"}};
        if (t.load() != "") continue;
        const std::string out = t.render("t", table_binding(), {"base_"});
        EXPECT_TRUE(out.starts_with("<main>") || out.starts_with("error: ")) << source;
    }
}

}  // namespace
