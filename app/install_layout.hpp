#pragma once
// Where the binary finds what it ships with. Nothing here is fixed when the game is
// built: an installed tree (or the build tree, which CMake lays out the same way)
// may be moved anywhere, because every path is taken relative to the running binary.
//
//   PREFIX/bin/expecting               the headless commands, and `play`'s launcher
//   PREFIX/bin/expecting-play          the window front end (`expecting play` runs it)
//   PREFIX/share/expecting/content/    the scenes, clips and build.json
//   PREFIX/share/expecting/fonts/      the window's font
//
// EXPECTING_CONTENT and EXPECTING_FONT, when set and not empty, win over the layout.
#include <filesystem>

namespace app {

// The folder of the running binary (through /proc/self/exe, so links and the
// working directory do not matter); empty when it cannot be read.
std::filesystem::path binary_dir();
// PREFIX/share/expecting for the running binary.
std::filesystem::path share_dir();

std::filesystem::path default_content_dir();
// The window's TrueType font: EXPECTING_FONT, the shipped copy, or the system's
// DejaVu Sans when the tree ships none.
std::filesystem::path default_font_file();
// The window front end beside this binary.
std::filesystem::path play_binary();
// `expecting play ARGS...`: replaces this process with `expecting-play play ARGS...`
// (same pid, standard streams and signals, so callers see no difference). Returns
// only on failure, with 2 and the reason on standard error: a build without the
// window front end, or a binary that cannot be run.
int exec_play(int argc, char** argv);

}  // namespace app
