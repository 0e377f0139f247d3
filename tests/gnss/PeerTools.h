#pragma once
// Runs the independent command-line peers (PROJ's cct) and reads their answers.
#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace nvs::test {

inline std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    pclose(pipe);
    return out;
}

// Three numbers through cct with the given pipeline; empty on failure.
inline std::vector<double> Cct(const std::string& args, double a, double b, double c) {
    char input[256];
    std::snprintf(input, sizeof input, "%.10f %.10f %.10f", a, b, c);
    std::string out = RunCommand("echo '" + std::string(input) + "' | cct -d 10 " + args + " 2>/dev/null");
    std::istringstream in(out);
    std::vector<double> v(3);
    if (!(in >> v[0] >> v[1] >> v[2])) return {};
    return v;
}

}  // namespace nvs::test
