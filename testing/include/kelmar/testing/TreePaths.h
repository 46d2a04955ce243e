// Folders and programs of the source and build trees, found by a test program at run
// time. The compile definitions that name them (kelmar_tree_paths in cmake/Kelmar.cmake)
// hold paths relative to the root of the source tree, so that no compile command
// carries the absolute path of a clone and every clone shares the compiler cache's
// objects. The program finds the root from its own file: every program is built into
// <build>/bin, and the configuration writes the root into <build>/kelmar-source-root.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <limits.h>
#include <unistd.h>

namespace KelmarTest {

// The root of the source tree the running program was built from.
inline const std::string& SourceRoot()
{
    static const std::string root = [] {
        char self[PATH_MAX];
        const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
        std::string file = length > 0 ? std::string(self, static_cast<std::size_t>(length)) : std::string();
        // <build>/bin/<program>
        file = file.substr(0, file.rfind('/'));
        file = file.substr(0, file.rfind('/')) + "/kelmar-source-root";
        std::ifstream in(file);
        std::string line;
        if (!std::getline(in, line) || line.empty()) {
            std::fprintf(stderr, "cannot read the source tree's root from '%s'\n", file.c_str());
            std::abort();
        }
        return line;
    }();
    return root;
}

// `relative` (a path relative to the source tree's root, as a compile definition of
// kelmar_tree_paths holds it) as an absolute path.
inline std::string TreePath(const std::string& relative)
{
    return SourceRoot() + "/" + relative;
}

} // namespace KelmarTest
