// What the module shares with the batch and the library beside the computing: the names of a
// case's values, the bound of the jobs, the named ellipsoids, and the reader of batch files, which
// reads a file of cases as `prunik --batch` reads it (its lines, their values, names and faults,
// the header line), by the batch's own reader, with the GIL released, into numpy arrays. Its
// Python face is prunik/__init__.py (read_cases, VARIABLES, MAX_JOBS, WGS84, GRS80).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "batch/BatchCases.h"
#include "batch/BatchGeoJson.h"
#include "batch/BatchPipeline.h"
#include "batch/BatchRows.h"
#include "case/Variables.h"
#include "platform/streams/Streams.h"
#include "prunik/prunik.h"

namespace py = pybind11;

namespace prunik::python {

namespace {

using batch::LineContent;
using batch::LineRead;

// The cases of a file as they are read: a case a line that holds one.
struct CaseFile {
    std::vector<double> values;        // kVariableCount a case; NaN for a bad line's
    std::vector<std::int64_t> lines;   // each case's line number, from 1
    std::string names;                 // with named: the names, one after another
    std::vector<std::int64_t> ends;    // with named: where each case's name ends in names; a
                                       // name of no bytes is a case numbered by its line
    std::vector<std::int64_t> faulty;  // the cases of the bad lines, in order
    std::vector<std::string> faults;   // the batch's message of each, the program's own
    std::vector<std::string> english;  // and in English
    std::int64_t header = 0;           // the line taken as the columns' names, 0 for none
    std::uint32_t error = 0;           // the error code of a read that failed, else 0
    bool failed = false;               // the file can't be read to its end
};

struct FileSource {
    platform::PlatformFile file;
    std::uint32_t error;
};

std::ptrdiff_t ReadFile(void* context, char* buffer, std::size_t size) {
    FileSource& source = *static_cast<FileSource*>(context);
    return platform::PlatformReadSome(source.file, buffer, size, source.error);
}

void ReadCases(FileSource& source, bool named, CaseFile& out) {
    batch::BatchLineReader reader;
    batch::OpenLineReader(reader, ReadFile, &source);
    batch::HeaderRule header;
    batch::LineCase lineCase;
    std::string message;
    for (std::int64_t number = 1;; ++number) {
        std::string_view line;
        const LineRead read = batch::NextBatchLine(reader, line);
        if (read == LineRead::End)
            return;
        if (read == LineRead::ReadError) {
            out.failed = true;
            out.error = source.error;
            return;
        }
        if (header.IsHeader(read, line)) {
            out.header = number;
            continue;
        }
        batch::ReadLineCase(read, line, named, lineCase, message);
        if (lineCase.content == LineContent::Skipped)
            continue;
        const auto row = static_cast<std::int64_t>(out.lines.size());
        out.lines.push_back(number);
        if (named) {
            // A line whose name was refused is known by its number.
            out.names.append(lineCase.named ? lineCase.name : std::string_view());
            out.ends.push_back(static_cast<std::int64_t>(out.names.size()));
        }
        if (lineCase.content == LineContent::Values) {
            out.values.insert(out.values.end(), std::begin(lineCase.values),
                              std::end(lineCase.values));
        } else {
            // Not finite, as the library takes a case that is no case: its fault says why.
            out.values.insert(out.values.end(), cases::kVariableCount,
                              std::numeric_limits<double>::quiet_NaN());
            out.faulty.push_back(row);
            out.faults.push_back(message);
            // A bad line is rare: read again for its English.
            batch::LineCase again;
            batch::ReadLineCase(read, line, named, again, message, true);
            out.english.push_back(message);
        }
    }
}

// A vector as a numpy array that owns it, of the given shape.
template <typename T>
py::array_t<T> Owned(std::vector<T>&& data, std::vector<py::ssize_t> shape) {
    auto* owned = new std::vector<T>(std::move(data));
    py::capsule owner(owned, [](void* p) { delete static_cast<std::vector<T>*>(p); });
    return py::array_t<T>(shape, owned->data(), owner);
}

// (values, lines, names, ends, faulty, faults, english faults, header) of the file at path;
// names and ends are None without named. Raises OSError where the file can't be opened or read.
py::tuple ReadCaseFile(const std::string& path, bool named) {
    FileSource source{};
    std::uint32_t error = 0;
    if (!platform::PlatformOpenFile(path, source.file, error)) {
        errno = static_cast<int>(error);
        PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
        throw py::error_already_set();
    }
    CaseFile file;
    {
        py::gil_scoped_release released;
        ReadCases(source, named, file);
        platform::PlatformCloseFile(source.file);
    }
    if (file.failed) {
        errno = static_cast<int>(file.error);
        PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
        throw py::error_already_set();
    }
    const auto count = static_cast<py::ssize_t>(file.lines.size());
    py::list faults, english;
    for (const std::string& fault : file.faults)
        faults.append(py::str(fault));
    for (const std::string& fault : file.english)
        english.append(py::str(fault));
    py::object names = py::none(), ends = py::none();
    if (named) {
        names = py::bytes(file.names);
        ends = Owned(std::move(file.ends), {count});
    }
    return py::make_tuple(
        Owned(std::move(file.values), {count, static_cast<py::ssize_t>(cases::kVariableCount)}),
        Owned(std::move(file.lines), {count}), names, ends,
        Owned(std::move(file.faulty), {static_cast<py::ssize_t>(file.faults.size())}), faults,
        english, file.header);
}

template <typename T>
using Column = py::array_t<T, py::array::c_style | py::array::forcecast>;

// How a case is known in the case field or a feature: by its row, by its line's number, or by
// its name (a refused one, "", by its line's number).
struct CaseLabels {
    bool numbered = false, named = false;
    Column<std::int64_t> lines, ends;
    std::string_view names;

    CaseLabels(const py::object& lineNumbers, const py::object& nameBytes,
               const py::object& nameEnds) {
        numbered = !lineNumbers.is_none();
        named = !nameBytes.is_none();
        if (numbered)
            lines = lineNumbers.cast<Column<std::int64_t>>();
        if (named) {
            names = nameBytes.cast<std::string_view>();
            ends = nameEnds.cast<Column<std::int64_t>>();
        }
    }
    // The cases there are labels for; any count without.
    bool Covers(std::size_t count) const {
        return (!numbered || static_cast<std::size_t>(lines.size()) >= count) &&
               (!named || static_cast<std::size_t>(ends.size()) >= count);
    }
    std::string_view Name(std::size_t row) const {
        if (!named)
            return {};
        const auto end = static_cast<std::size_t>(ends.data()[row]);
        const auto start = row == 0 ? 0 : static_cast<std::size_t>(ends.data()[row - 1]);
        return names.substr(start, end - start);
    }
    unsigned long long Number(std::size_t row) const {
        return static_cast<unsigned long long>(numbered ? lines.data()[row] : row);
    }
};

// The points of a result as a GeoJSON FeatureCollection: their case's row, labels and numbers
// (x y z PF1 PF2 sum angle residual latitude longitude), each case known by its label.
std::string GeoJson(const Column<std::int64_t>& pointCase, const Column<std::int8_t>& i,
                    const Column<std::int8_t>& j, const std::vector<Column<double>>& numbers,
                    const py::object& lines, const py::object& names, const py::object& ends) {
    const auto count = static_cast<std::size_t>(pointCase.size());
    if (numbers.size() != batch::kNumberColumns)
        throw py::value_error("a point has ten numbers");
    for (const auto* column : {&i, &j})
        if (static_cast<std::size_t>(column->size()) != count)
            throw py::value_error("the columns differ in length");
    for (const Column<double>& column : numbers)
        if (static_cast<std::size_t>(column.size()) != count)
            throw py::value_error("the columns differ in length");
    const CaseLabels labels(lines, names, ends);
    const std::int64_t* rows = pointCase.data();
    for (std::size_t k = 0; k < count; ++k)
        if (rows[k] < 0 || !labels.Covers(static_cast<std::size_t>(rows[k]) + 1))
            throw py::value_error("a point's case is none of the cases");
    batch::RowText out;
    {
        py::gil_scoped_release released;
        out.Append(batch::kGeoJsonOpening);
        double point[batch::kNumberColumns];
        for (std::size_t k = 0; k < count; ++k) {
            const auto row = static_cast<std::size_t>(rows[k]);
            const batch::FeatureCase c{labels.Name(row), labels.Number(row)};
            for (std::size_t n = 0; n < batch::kNumberColumns; ++n)
                point[n] = numbers[n].data()[k];
            batch::AppendGeoJsonFeature(c, i.data()[k], j.data()[k], point, k == 0, out);
        }
        out.Append(batch::kGeoJsonClosing);
    }
    return std::string(out.View());
}

// The bytes a call of CsvRows hands to write at a time: enough that the calls cost nothing
// beside forming the rows, few enough that the rows of many cases never stand in memory whole.
constexpr std::size_t kCsvBlock = 1 << 20;

// The batch's CSV rows of a result, the header first where asked, to write in blocks of about
// kCsvBlock bytes: a row a point, a row for each case without one, its message the cause's text
// (english or the program's) or the line's fault.
void CsvRows(const Column<std::int8_t>& status, const Column<std::int8_t>& refusal,
             const Column<std::int64_t>& pointCase, const Column<std::int8_t>& i,
             const Column<std::int8_t>& j, const std::vector<Column<double>>& numbers,
             const py::object& lines, const py::object& names, const py::object& ends,
             const std::vector<std::int64_t>& faulty, const std::vector<std::string>& faults,
             bool header, bool english, const py::function& write) {
    const auto count = static_cast<std::size_t>(status.size());
    const auto points = static_cast<std::size_t>(pointCase.size());
    const CaseLabels labels(lines, names, ends);
    if (numbers.size() != batch::kNumberColumns || faulty.size() != faults.size() ||
        static_cast<std::size_t>(refusal.size()) != count || !labels.Covers(count))
        throw py::value_error("the columns differ in length");
    const std::int64_t* rows = pointCase.data();
    for (std::size_t k = 0; k < points; ++k)
        if (rows[k] < 0 || static_cast<std::size_t>(rows[k]) >= count ||
            (k > 0 && rows[k] < rows[k - 1]))
            throw py::value_error("the points' cases are none of the cases, or out of order");
    batch::RowText out;
    out.Room(kCsvBlock + 4 * 1024);
    // The rows so far to write, under the GIL; an exception of write's ends the rows.
    const auto flush = [&out, &write] {
        py::gil_scoped_acquire held;
        write(py::bytes(out.data.get(), out.size));
        out.Clear();
    };
    {
        py::gil_scoped_release released;
        if (header)
            out.Append(batch::kBatchHeader);
        std::size_t point = 0, fault = 0;
        batch::RowText field;
        char digits[24];
        double row[batch::kNumberColumns];
        for (std::size_t c = 0; c < count; ++c) {
            const std::string_view name = labels.Name(c);
            field.Clear();
            if (!name.empty()) {
                batch::AppendCaseField(name, field);
            } else {
                const char* end = std::to_chars(digits, digits + sizeof digits, labels.Number(c)).ptr;
                field.Append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
            }
            if (out.size >= kCsvBlock)
                flush();
            const std::size_t first = point;
            for (; point < points && static_cast<std::size_t>(rows[point]) == c; ++point) {
                for (std::size_t n = 0; n < batch::kNumberColumns; ++n)
                    row[n] = numbers[n].data()[point];
                batch::AppendPointRow(field.View(), i.data()[point], j.data()[point], row, out);
            }
            while (fault < faulty.size() && static_cast<std::size_t>(faulty[fault]) < c)
                ++fault;
            if (point > first)
                continue;
            const auto cause = static_cast<prunik::Refusal>(refusal.data()[c]);
            std::string_view message = english ? prunik::english(cause) : prunik::message(cause);
            std::string_view kind = "refused";
            switch (static_cast<prunik::Status>(status.data()[c])) {
                case prunik::Status::computed:
                    kind = "none";
                    break;
                case prunik::Status::refused:
                case prunik::Status::out_of_range:
                    break;
                case prunik::Status::bad_input:
                    kind = "bad_input";
                    if (fault < faulty.size() && static_cast<std::size_t>(faulty[fault]) == c)
                        message = faults[fault];
                    break;
            }
            batch::AppendRowWithoutPoint(field.View(), kind, message, out);
        }
        if (!out.Empty())
            flush();
    }
}

}  // namespace

void BindFiles(py::module_& module) {
    module.def("csv_rows", &CsvRows, py::arg("status"), py::arg("refusal"), py::arg("case"),
               py::arg("i"), py::arg("j"), py::arg("numbers"), py::arg("lines"), py::arg("names"),
               py::arg("ends"), py::arg("faulty"), py::arg("faults"), py::arg("header"),
               py::arg("english"), py::arg("write"),
               "The batch's CSV rows of a result, to write(bytes) in blocks.");
    module.def("geojson", &GeoJson, py::arg("case"), py::arg("i"), py::arg("j"), py::arg("numbers"),
               py::arg("lines"), py::arg("names"), py::arg("ends"),
               "The points as a GeoJSON FeatureCollection, the batch's --format geojson.");
    module.def(
        "variables",
        [] {
            py::list names;
            for (const cases::VariableInfo& v : cases::kVariables)
                names.append(py::str(v.name.data(), v.name.size()));
            return names;
        },
        "The names of a case's thirteen values, as a batch file's columns have them.");
    module.def(
        "ellipsoids",
        [] {
            return py::make_tuple(py::make_tuple("WGS84", prunik::wgs84.ag, prunik::wgs84.bg),
                                  py::make_tuple("GRS80", prunik::grs80.ag, prunik::grs80.bg));
        },
        "(name, ag, bg) of each named ellipsoid.");
    module.attr("csv_header") = py::str(batch::kBatchHeader.data(), batch::kBatchHeader.size());
    module.def(
        "max_jobs", [] { return prunik::max_jobs; }, "The most jobs, as --jobs takes them.");
    module.def(
        "read_case_file", &ReadCaseFile, py::arg("path"), py::arg("named"),
        "(values, lines, names, ends, faulty, faults, english, header) of a batch file, read as "
        "prunik --batch (--id with named) reads it.");
}

}  // namespace prunik::python
