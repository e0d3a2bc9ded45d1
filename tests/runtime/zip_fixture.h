#pragma once
// Zip archives for tests, made by Python's zipfile (an independent writer).
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace ziptest {

struct Member {
    std::string name;
    std::string data;
    std::string method;  // "stored", "deflated" or "bzip2"
};

inline std::string read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_bytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The system's interpreter starts fastest; any python3 on the path will do.
inline std::string python()
{
    return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

inline bool have_python() { return ::access("/usr/bin/python3", X_OK) == 0 || wipertest::have_program("python3"); }

// Writes the archive to `path`; false when Python could not make it.
inline bool make_zip(const wipertest::TempDir& tmp, const std::string& path, const std::vector<Member>& members,
                     const std::string& comment = "")
{
    static const char script[] = R"(import sys, zipfile
methods = {'stored': zipfile.ZIP_STORED, 'deflated': zipfile.ZIP_DEFLATED, 'bzip2': zipfile.ZIP_BZIP2}
out, comment, rest = sys.argv[1], sys.argv[2], sys.argv[3:]
with zipfile.ZipFile(out, 'w') as z:
    for i in range(0, len(rest), 3):
        name, method, source = rest[i:i + 3]
        with open(source, 'rb') as f:
            z.writestr(zipfile.ZipInfo(name, (2020, 1, 2, 3, 4, 6)), f.read(), methods[method])
    with open(comment, 'rb') as f:
        z.comment = f.read()
)";
    write_bytes(tmp.file("make_zip.py"), script);
    write_bytes(tmp.file("comment.bin"), comment);
    std::string command = python() + " '" + tmp.file("make_zip.py") + "' '" + path + "' '" + tmp.file("comment.bin") + "'";
    for (std::size_t i = 0; i < members.size(); ++i) {
        std::string source = tmp.file("member" + std::to_string(i) + ".bin");
        write_bytes(source, members[i].data);
        command += " '" + members[i].name + "' " + members[i].method + " '" + source + "'";
    }
    return wipertest::run_command(command) == 0;
}

// Bytes that compress but not to nothing: a text with some variety.
inline std::string sample_text(std::size_t size)
{
    std::string out;
    unsigned x = 12345;
    while (out.size() < size) {
        x = x * 1103515245u + 12345u;
        out += "line " + std::to_string(x % 1000) + " of the sample\n";
    }
    out.resize(size);
    return out;
}

inline std::string sample_binary(std::size_t size)
{
    std::string out(size, '\0');
    unsigned x = 99;
    for (auto& c : out) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return out;
}

}  // namespace ziptest
