#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace web {

/// One file compiled into the executable: its slash-separated relative path and its bytes.
struct EmbeddedFile {
    std::string_view path;
    std::string_view bytes;
};

/// A read-only tree of embedded files. Directories are implied by the files' paths.
/// Names are relative and slash-separated ("static/css/main.css"); "." is the root.
class FileTree {
public:
    /// What a name stands for in the tree.
    struct Entry {
        bool is_directory = false;
        std::string_view bytes;  ///< a file's contents; empty for a directory
    };

    /// `files` must be in tree order (see `tree_order_less`) and outlive the tree.
    explicit FileTree(std::span<const EmbeddedFile> files) : files_(files) {}

    /// The view of the sub-tree at `dir`, in which each name stands for the same name
    /// under `dir`; nothing when `dir` is not a valid name. Only the form of `dir` is
    /// checked, not that it exists.
    std::optional<FileTree> sub(std::string_view dir) const;

    /// The file or directory of that name; nothing when the name is invalid or absent.
    std::optional<Entry> open(std::string_view name) const;

    /// Calls `visit` with each file's name and bytes, depth first, the entries of each
    /// directory in ascending byte order of their names.
    void for_each_file(const std::function<void(std::string_view name, std::string_view bytes)>& visit) const;

    /// A name is valid when it is UTF-8 and has no empty, "." or ".." segment, or is ".".
    static bool valid_name(std::string_view name);

    /// Orders paths depth first, by name within each directory: '/' sorts before every
    /// other byte, so "a/b" comes before "a-c".
    static bool tree_order_less(std::string_view a, std::string_view b);

private:
    FileTree(std::span<const EmbeddedFile> files, std::string prefix) : files_(files), prefix_(std::move(prefix)) {}

    std::span<const EmbeddedFile> files_;
    std::string prefix_;  ///< "" for the whole tree, else the sub-tree's directory and "/"
};

}  // namespace web
