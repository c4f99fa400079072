// Builds the two-phase tables and writes them as a C++ source file, which the puzzle library
// compiles in: the program then copies them at start instead of spending the best part of a
// second building them. Run by the build; the argument is the file to write. With --phase1 it
// writes the exact phase-1 distances instead, 35 MB, to the file the program maps.
#include "puzzle/two_phase_tables.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    const bool phase1 = argc == 3 && std::string(argv[1]) == "--phase1";
    if (argc != 2 && !phase1) {
        std::fprintf(stderr, "usage: two_phase_table_writer <file.cpp> | --phase1 <file>\n");
        return 2;
    }
    const auto tables = korvane::TwoPhaseTables::build();
    if (phase1) {
        const auto exact = korvane::Phase1Distances::build(*tables, 4);
        if (!exact || !exact->write_file(argv[2])) {
            std::fprintf(stderr, "two_phase_table_writer: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    const std::vector<std::uint8_t> bytes = tables->to_bytes();

    std::string text =
        "// Written by two_phase_table_writer while building; the bytes of TwoPhaseTables::to_bytes().\n"
        "#include <cstddef>\n\n"
        "namespace korvane {\n"
        "extern const unsigned char TWO_PHASE_TABLE_BYTES[];\n"
        "extern const std::size_t TWO_PHASE_TABLE_BYTE_COUNT;\n"
        "alignas(64) const unsigned char TWO_PHASE_TABLE_BYTES[] =\n";
    text.reserve(bytes.size() * 3);
    // Printable bytes as themselves, the others as three-digit octal escapes, which never
    // run on into a following digit.
    constexpr std::size_t LINE = 4096;
    for (std::size_t at = 0; at < bytes.size(); at += LINE) {
        text += '"';
        for (std::size_t i = at; i < bytes.size() && i < at + LINE; ++i) {
            const unsigned b = bytes[i];
            if (b >= 32 && b < 127 && b != '\\' && b != '"' && b != '?') {
                text += static_cast<char>(b);
            } else {
                text += '\\';
                text += static_cast<char>('0' + (b >> 6));
                text += static_cast<char>('0' + (b >> 3 & 7));
                text += static_cast<char>('0' + (b & 7));
            }
        }
        text += "\"\n";
    }
    text += ";\nconst std::size_t TWO_PHASE_TABLE_BYTE_COUNT = " + std::to_string(bytes.size()) + ";\n}  // namespace korvane\n";

    // Written beside the target and moved over it, so that a failed run leaves no half file
    // that the build would take as done.
    const std::filesystem::path target = argv[1];
    std::filesystem::path partial = target;
    partial += ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "two_phase_table_writer: cannot write %s\n", partial.c_str());
            return 1;
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, target, error);
    if (error) {
        std::fprintf(stderr, "two_phase_table_writer: cannot write %s\n", target.c_str());
        return 1;
    }
    return 0;
}
