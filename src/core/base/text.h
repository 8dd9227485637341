#pragma once
// Small text helpers shared by every layer. Texts are UTF-8.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::text {

std::string Trim(std::string_view s);
// Upper/lower case of ASCII letters and the Latin-1 supplement (æ, ø, å, é ...).
std::string Upper(std::string_view s);
std::string Lower(std::string_view s);
// Upper case of the first character only (which may take several bytes).
std::string RaiseFirstLetter(const std::string& s);
bool EqualsNoCase(std::string_view a, std::string_view b);
std::vector<std::string> Split(std::string_view s, char sep);
// Number of characters (code points) in a UTF-8 text.
size_t Length(std::string_view s);
// The first n characters of a UTF-8 text.
std::string Left(std::string_view s, size_t n);
// Strict decimal integer; surrounding blanks allowed, nothing else.
std::optional<long long> ParseInt(std::string_view s);
std::optional<double> ParseDouble(std::string_view s);
// Why a text cannot be stored as it is: "" when it is valid UTF-8 without
// control characters (U+0000..U+001F, U+007F..U+009F), else a short reason
// such as "invalid UTF-8 at byte 7" or "control character U+0000 at character 3".
std::string PlainTextProblem(std::string_view s);
// The text with every byte that is not part of a valid UTF-8 sequence
// written as \xNN, so that stored damage can be shown and printed.
std::string EscapeInvalidUtf8(std::string_view s);
// The byte offset (from 0) of the first byte that is not part of a valid
// UTF-8 sequence; nullopt for valid UTF-8.
std::optional<size_t> InvalidUtf8At(std::string_view s);
// Column `index` of a "|"-separated text (column 0 first), trimmed; empty when absent.
std::string Column(std::string_view s, int index, char sep = '|');

}  // namespace qv::text
