// The C++ API over a file of cases, for tests/python's comparison with the batch: each line of
// standard input holds a case's thirteen values, read by strtod (so "inf", "nan" and an overflow
// are the non-finite doubles they name), and gives on standard output one line a point, or one
// line without a point, of
//   row,status,refusal,i,j,x,y,z,pf1,pf2,sum,angle,residual,latitude,longitude
// with the row from 0, the status and the cause by their values, and every double in the shortest
// digits that read back as it.
#include <prunik/prunik.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Append(double v, std::string& out) {
    char digits[32];
    out += ',';
    out.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
}

}  // namespace

int main() {
    char line[4096];
    std::string out;
    for (long row = 0; std::fgets(line, sizeof line, stdin) != nullptr; ++row) {
        double v[13];
        char* at = line;
        for (double& value : v) {
            char* end = nullptr;
            value = std::strtod(at, &end);
            if (end == at) {
                std::fprintf(stderr, "line %ld: not thirteen numbers\n", row + 1);
                return 2;
            }
            at = end;
        }
        const prunik::Result result = prunik::compute(prunik::case_from_values(v));
        const std::string head = std::to_string(row) + "," +
                                 std::to_string(static_cast<int>(result.status)) + "," +
                                 std::to_string(static_cast<int>(result.refusal));
        if (result.points.empty())
            out += head + ",,,,,,,,,,,,\n";
        for (const prunik::Point& p : result.points) {
            out += head + "," + std::to_string(p.i) + "," + std::to_string(p.j);
            for (double value :
                 {p.x, p.y, p.z, p.pf1, p.pf2, p.sum, p.angle, p.residual, p.latitude, p.longitude})
                Append(value, out);
            out += '\n';
        }
        if (out.size() > 65536) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 3;
}
