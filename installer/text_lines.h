// Files as lists of lines, the way the installer's operations see them.
//
// Files are UTF-8. On reading, LF, CR LF and a lone CR all end a line and
// become LF; every line keeps its LF, and only the last line may lack one.
// On writing, each LF becomes the platform's line end (CR LF on Windows).
#ifndef DROVIK_INSTALLER_TEXT_LINES_H_
#define DROVIK_INSTALLER_TEXT_LINES_H_

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text_files.h"

namespace drovik::installer {

#ifdef _WIN32
inline constexpr std::string_view kPlatformLineEnd = "\r\n";
#else
inline constexpr std::string_view kPlatformLineEnd = "\n";
#endif

// Returns the offset of the first byte that does not belong to well-formed
// UTF-8 (overlong forms, surrogates and code points above U+10FFFF are not
// well formed), or nothing when all of `bytes` is well formed.
std::optional<std::size_t> first_invalid_utf8(std::string_view bytes);

// Returns `text` with CR LF and lone CR turned into LF.
std::string to_lf(std::string_view text);

// Splits LF-ended text into lines that keep their LF. "" has no lines.
std::vector<std::string> split_lines(std::string_view lf_text);

// Returns `text` with every LF written as kPlatformLineEnd.
std::string to_platform_line_ends(std::string_view text);

// Reads the file at `path` as lines. Throws orbisk::Error (file) when the
// file cannot be read or is not UTF-8 ("cannot decode 'PATH' as UTF-8:
// invalid byte at offset N").
std::vector<std::string> read_lines(TextFiles& files, const std::filesystem::path& path);

// Replaces the file at `path` by the concatenation of `parts`, with the
// platform's line ends. Throws orbisk::Error (file) when a part is not UTF-8
// or the file cannot be written; the file then stays as it was.
void write_parts(TextFiles& files, const std::filesystem::path& path,
                 const std::vector<std::string>& parts);

}  // namespace drovik::installer

#endif  // DROVIK_INSTALLER_TEXT_LINES_H_
