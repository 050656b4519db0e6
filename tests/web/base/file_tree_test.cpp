/*
 * Tests FileTree over a fixed table of embedded files. It covers opening files and the directories
 * their paths imply, views below one directory, walking every file, and the byte order the table
 * is kept in. The table is listed in that tree order, and one tree built from it at namespace
 * scope serves every test.
 */
#include "web/base/file_tree.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using web::EmbeddedFile;
using web::FileTree;

// In tree order: '/' sorts below every other byte.
constexpr EmbeddedFile files[] = {
    {"a/b.txt", "ab"},
    {"a-c", "ac"},
    {"static/css/main.css", "css"},
    {"static/js/x.js", "js"},
    {"templates/base_.html", "base"},
};
// Example of tree order: '-' is 0x2D and '/' is 0x2F, so plain byte order would put "a-c" first,
// while tree order puts "a/b.txt" first.
const FileTree tree{files};

TEST(FileTree, OpensFilesAndImpliedDirectories) {
    struct Case {
        std::string_view name;
        bool found;
        bool is_directory;
        std::string_view bytes;
    };
    // Only exact relative names match: '.', implied directories such as "a" and "static/css", and
    // stored files. These all miss: a prefix of a component ("stat"), other letter case, empty,
    // '.' or '..' components, a leading or trailing slash, and the empty name. Directories carry
    // no bytes.
    const Case cases[] = {
        {".", true, true, ""},
        {"static", true, true, ""},
        {"static/css", true, true, ""},
        {"static/css/main.css", true, false, "css"},
        {"a-c", true, false, "ac"},
        {"a", true, true, ""},
        {"stat", false, false, ""},
        {"static/CSS/main.css", false, false, ""},
        {"static/css/main.css/", false, false, ""},
        {"static//css/main.css", false, false, ""},
        {"static/./css/main.css", false, false, ""},
        {"static/../static/css/main.css", false, false, ""},
        {"/static/css/main.css", false, false, ""},
        {"", false, false, ""},
        {"static/\xff", false, false, ""},
    };
    for (const Case& c : cases) {
        const auto entry = tree.open(c.name);
        // A wrong found/missing answer ends the test, since the checks below need an entry.
        ASSERT_EQ(entry.has_value(), c.found) << c.name;
        if (!entry) continue;
        EXPECT_EQ(entry->is_directory, c.is_directory) << c.name;
        EXPECT_EQ(entry->bytes, c.bytes) << c.name;
    }
}

TEST(FileTree, SubTreeSeesNamesBelowItsDirectory) {
    // The subtree answers names relative to "templates", and "." is its own directory.
    const auto templates = tree.sub("templates");
    ASSERT_TRUE(templates);
    EXPECT_EQ(templates->open("base_.html")->bytes, "base");
    EXPECT_TRUE(templates->open(".")->is_directory);
    EXPECT_FALSE(templates->open("templates/base_.html"));
    // A malformed name, such as one with '..' or an empty one, gives no subtree at all.
    EXPECT_FALSE(tree.sub("../x"));
    EXPECT_FALSE(tree.sub(""));
    EXPECT_FALSE(tree.sub("missing")->open("."));  // only the form is checked up front
}

TEST(FileTree, WalksDepthFirstInNameOrder) {
    std::vector<std::string> seen;
    // The callback gets each file's name and bytes; only names are recorded here, and no directory
    // appears among them.
    tree.for_each_file([&](std::string_view name, std::string_view) { seen.emplace_back(name); });
    EXPECT_EQ(seen, (std::vector<std::string>{"a/b.txt", "a-c", "static/css/main.css", "static/js/x.js",
                                              "templates/base_.html"}));
}

TEST(FileTree, TreeOrderPutsTheSlashFirstAndAPrefixBeforeItsLongerNames) {
    const struct {
        std::string_view a, b;
        bool less;
    } cases[] = {
        {"a/b", "a-c", true},  {"a-c", "a/b", false}, {"a", "a/b", true}, {"a/b", "a", false},
        {"a", "a", false},     {"", "a", true},       {"a", "", false},   {"b", "ab", false},
        {"a\xff", "a/", false}, {"a\x7f", "a\x80", true},  // bytes above 127 sort as unsigned
    };
    // '/' sorts below every other byte, and a name sorts before any longer name it prefixes. Other
    // bytes compare as unsigned, so "a\x7f" < "a\x80" while "a\xff" is not below "a/".
    for (const auto& c : cases) EXPECT_EQ(FileTree::tree_order_less(c.a, c.b), c.less) << c.a << " < " << c.b;
}

}  // namespace
