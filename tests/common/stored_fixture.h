#pragma once
// The stored regression images of tests/fixtures/<fault>/: each a gzip of the
// image and what the judging tool printed when it was made. Tests read them;
// a test that lets our code write works on an unpacked copy of its own.
#include <cstdint>
#include <string>
#include <vector>

namespace wipertest {

// The path of a file below tests/fixtures/.
std::string fixture_path(const std::string& relative);
// The bytes of a gzip fixture; empty when it cannot be read.
std::vector<std::uint8_t> gunzip_fixture(const std::string& relative);
// Unpacks a gzip fixture into the file `to`; false when either fails.
bool unpack_fixture(const std::string& relative, const std::string& to);
// A stored text (a tool's output) whole; empty when it cannot be read.
std::string fixture_text(const std::string& relative);

}  // namespace wipertest
